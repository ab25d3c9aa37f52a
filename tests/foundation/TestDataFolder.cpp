// Where the data folder lives (beside the program or in the user's own folder) and how a start lays it out
// from the delivered files: whole on the first start, only what is missing afterwards.
#include "AppPaths.h"
#include "DataFolder.h"
#include "DatabaseFile.h"
#include "IniHelper.h"
#include "SchemaVersion.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <unistd.h>

namespace {

const QString kDelivered = QStringLiteral(PIAOANTONG_SOURCE_DIR "/Data");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// A copy of the delivered files that a test may add to, as a newer program version would deliver.
void copyFolder(const QString& from, const QString& to)
{
    for (const QString& file : filesUnder(from)) {
        QVERIFY(QDir().mkpath(QFileInfo(to + u'/' + file).path()));
        QVERIFY(QFile::copy(from + u'/' + file, to + u'/' + file));
    }
}

} // namespace

class TestDataFolder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void choosesTheLayout_data();
    void choosesTheLayout();
    void firstStartSeedsTheFolder();
    void secondStartLeavesTheUserFilesAlone();
    void interruptedFirstStartIsBuiltAgain();
    void withoutDeliveredFilesNothingIsMade();
    void installedProgramWorksInTheUserFolder();
    void programCopiedAloneStarts();

private:
    QTemporaryDir m_xdg;
};

void TestDataFolder::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("piaoantong"));
    // The user's folder of every test lies in a temporary folder, never in the real home.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_xdg.path()));
}

void TestDataFolder::choosesTheLayout_data()
{
    QTest::addColumn<bool>("withData");
    QTest::addColumn<bool>("dataWritable");
    QTest::addColumn<bool>("portableMarker");
    QTest::addColumn<bool>("portable");
    QTest::newRow("writable program folder") << true << true << false << true;
    QTest::newRow("portable marker, no Data yet") << false << false << true << true;
    QTest::newRow("portable marker, read-only Data") << true << false << true << true;
    QTest::newRow("read-only program folder") << true << false << false << false;
    QTest::newRow("missing Data") << false << false << false << false;
}

void TestDataFolder::choosesTheLayout()
{
    QFETCH(bool, withData);
    QFETCH(bool, dataWritable);
    QFETCH(bool, portableMarker);
    QFETCH(bool, portable);

    QTemporaryDir program;
    const QString data = program.filePath(QStringLiteral("Data"));
    if (portableMarker)
        writeAll(program.filePath(QStringLiteral("portable")), QByteArray());
    bool mounted = false;
    if (withData) {
        QVERIFY(QDir().mkdir(data));
        if (!dataWritable) {
            // Root may write through any permission bits; only a read-only file system stops it.
            if (geteuid() == 0) {
                if (::mount("tmpfs", QFile::encodeName(data).constData(), "tmpfs", MS_RDONLY, "size=16k") !=
                    0)
                    QSKIP("this machine does not let root mount a read-only tmpfs");
                mounted = true;
            } else {
                QVERIFY(QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner));
            }
        }
    }
    const DataLayout chosen = ChooseDataLayout(program.path());
    if (mounted)
        ::umount(QFile::encodeName(data).constData());
    else if (withData)
        QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(chosen == DataLayout::Portable, portable);
}

void TestDataFolder::firstStartSeedsTheFolder()
{
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("piaoantong/Data"));
    QString error;
    QVERIFY2(PrepareDataFolder(folder, kDelivered, &error), qPrintable(error));

    QStringList expected = filesUnder(kDelivered) << QStringLiteral("Data.db");
    expected.sort();
    QCOMPARE(filesUnder(folder), expected);
    for (const QString& file : filesUnder(kDelivered)) {
        QCOMPARE(readAll(folder + u'/' + file), readAll(kDelivered + u'/' + file));
        QVERIFY2(QFileInfo(folder + u'/' + file).permission(QFile::WriteOwner), qPrintable(file));
    }
    const QString database = folder + QStringLiteral("/Data.db");
    QVERIFY2(IsProgramDatabase(database, &error), qPrintable(error));
    QCOMPARE(SqliteSchemaVersion(database, &error), std::optional<int>(KnownSchemaVersion()));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".part")));
}

void TestDataFolder::secondStartLeavesTheUserFilesAlone()
{
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("Data"));
    QString error;
    QVERIFY2(PrepareDataFolder(folder, kDelivered, &error), qPrintable(error));

    // The user's changes since the first start.
    const QString config = folder + QStringLiteral("/Config.ini");
    const QByteArray userConfig = readAll(config) + "\nSkin=MacOS\n";
    writeAll(config, userConfig);
    const QString layout =
        folder + QStringLiteral("/Template/") + filesUnder(folder + QStringLiteral("/Template")).first();
    writeAll(layout, "<TfrxReport/>");
    writeAll(folder + QStringLiteral("/Template/我的版式.fr3"), "<TfrxReport/>");
    QVERIFY(QFile::remove(folder + QStringLiteral("/Language/English.ini")));
    const QByteArray database = readAll(folder + QStringLiteral("/Data.db"));

    // A newer program delivers one more layout.
    QTemporaryDir newer;
    copyFolder(kDelivered, newer.path());
    writeAll(newer.filePath(QStringLiteral("Template/新版式.fr3")), "<TfrxReport Version=\"2\"/>");

    QVERIFY2(PrepareDataFolder(folder, newer.path(), &error), qPrintable(error));
    QCOMPARE(readAll(config), userConfig);
    QCOMPARE(readAll(layout), QByteArray("<TfrxReport/>"));
    QCOMPARE(readAll(folder + QStringLiteral("/Template/我的版式.fr3")), QByteArray("<TfrxReport/>"));
    QCOMPARE(readAll(folder + QStringLiteral("/Template/新版式.fr3")),
             QByteArray("<TfrxReport Version=\"2\"/>"));
    QCOMPARE(readAll(folder + QStringLiteral("/Language/English.ini")),
             readAll(kDelivered + QStringLiteral("/Language/English.ini")));
    QCOMPARE(readAll(folder + QStringLiteral("/Data.db")), database);

    // A database gone from the folder is made again from the schema, and the start is told so, for the user to
    // hear of it: an empty database never passes silently for the office's.
    QVERIFY(QFile::remove(folder + QStringLiteral("/Data.db")));
    bool made = false;
    QVERIFY2(PrepareDataFolder(folder, newer.path(), &error, &made), qPrintable(error));
    QVERIFY(made);
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/Data.db")));
}

void TestDataFolder::interruptedFirstStartIsBuiltAgain()
{
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("Data"));
    // What a first start cut short leaves: a half-made folder under the temporary name, never under the real
    // one.
    QVERIFY(QDir().mkpath(folder + QStringLiteral(".part/Template")));
    writeAll(folder + QStringLiteral(".part/Config.ini"), "[Main");
    QString error;
    QVERIFY2(PrepareDataFolder(folder, kDelivered, &error), qPrintable(error));
    QCOMPARE(readAll(folder + QStringLiteral("/Config.ini")),
             readAll(kDelivered + QStringLiteral("/Config.ini")));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/Data.db")));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".part")));
}

void TestDataFolder::withoutDeliveredFilesNothingIsMade()
{
    // Without delivered files there is nothing to lay out a folder from.
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("Data"));
    QString error;
    QVERIFY(PrepareDataFolder(folder, home.filePath(QStringLiteral("share/piaoantong/Data")), &error));
    QVERIFY(!QFileInfo::exists(folder));
}

void TestDataFolder::installedProgramWorksInTheUserFolder()
{
    // The installed layout: <prefix>/bin holds the program and no Data/, <prefix>/share/piaoantong/Data the
    // delivered files.
    QTemporaryDir prefix;
    QVERIFY(QDir().mkpath(prefix.filePath(QStringLiteral("bin"))));
    copyFolder(kDelivered, prefix.filePath(QStringLiteral("share/piaoantong/Data")));
    AppPaths::setProgramFolder(prefix.filePath(QStringLiteral("bin")));
    QString error;
    QVERIFY2(SetUpDataFolder(&error), qPrintable(error));
    const QString expected = m_xdg.filePath(QStringLiteral("piaoantong/Data"));
    QCOMPARE(AppPaths::dataFolder(), expected);
    QCOMPARE(PerUserDataFolder(), expected);
    QCOMPARE(AppPaths::databaseFile(), expected + QStringLiteral("/Data.db"));
    QVERIFY(QFileInfo::exists(AppPaths::databaseFile()));
    QCOMPARE(ReadIniString(kMainSection, QStringLiteral("CurrentLanguage"), QString()),
             QStringLiteral("简体中文"));
    QVERIFY(TestConnection(3));
    QVERIFY(!QFileInfo::exists(prefix.filePath(QStringLiteral("bin/Data"))));

    // The same program folder made portable keeps its data beside it.
    writeAll(prefix.filePath(QStringLiteral("bin/portable")), QByteArray());
    QVERIFY2(SetUpDataFolder(&error), qPrintable(error));
    QCOMPARE(AppPaths::dataFolder(), prefix.filePath(QStringLiteral("bin/Data")));
    QVERIFY(QFileInfo::exists(AppPaths::databaseFile()));
}

// The installed program copied alone with a "portable" file beside it (as an admin makes a stick from an
// installed office PC): no delivered folder beside it, so its Data/ comes from the copies built into it. A
// Data/ copied without its database gets one, and the start is told so.
void TestDataFolder::programCopiedAloneStarts()
{
    QTemporaryDir stick;
    const QString program = stick.filePath(QStringLiteral("piaoantong"));
    QVERIFY(QDir().mkpath(program));
    writeAll(program + QStringLiteral("/portable"), QByteArray());
    AppPaths::setProgramFolder(program);
    QString error;
    DataFolderStart start;
    start.madeDatabase = true;
    QVERIFY2(SetUpDataFolder(&error, &start), qPrintable(error));
    QVERIFY(!start.madeDatabase);
    QVERIFY(start.readOnlyBeside.isEmpty());
    QCOMPARE(AppPaths::dataFolder(), program + QStringLiteral("/Data"));
    QCOMPARE(readAll(program + QStringLiteral("/Data/Config.ini")), readAll(kDelivered + QStringLiteral("/Config.ini")));
    QCOMPARE(QDir(program + QStringLiteral("/Data/Template")).entryList({QStringLiteral("*.fr3")}),
             QDir(kDelivered + QStringLiteral("/Template")).entryList({QStringLiteral("*.fr3")}));
    QVERIFY(QFileInfo::exists(program + QStringLiteral("/Data/Language/English.ini")));
    QVERIFY(TestConnection(3));

    QVERIFY(QFile::remove(AppPaths::databaseFile()));
    QVERIFY2(SetUpDataFolder(&error, &start), qPrintable(error));
    QVERIFY(start.madeDatabase);
    QVERIFY(TestConnection(3));
    QVERIFY2(SetUpDataFolder(&error, &start), qPrintable(error));
    QVERIFY(!start.madeDatabase);
}

QTEST_MAIN(TestDataFolder)
#include "TestDataFolder.moc"
