// Where the data folder lives (beside the program or in the user's own folder) and how a start lays it out
// from the delivered files: whole on the first start, only what is missing afterwards.
#include "AppPaths.h"
#include "DataFolder.h"
#include "DatabaseFile.h"
#include "IniHelper.h"
#include "SchemaVersion.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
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

QString sha256Of(const QString& path)
{
    return QString::fromLatin1(QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha256).toHex());
}

// A delivered English.ini of an earlier version, as data folders laid out before this one hold it.
const QString kEarlierEnglish =
    QStringLiteral(PIAOANTONG_SOURCE_DIR "/tests/fixtures/delivered-earlier/Language/English.ini");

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
    void anEarlierDeliveryIsBroughtUpToDate();
    void aLaterDeliveryReplacesOnlyUnchangedCopies();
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

    QStringList expected = filesUnder(kDelivered)
                           << QStringLiteral("Data.db") << QStringLiteral("Delivered.sha256");
    expected.sort();
    QCOMPARE(filesUnder(folder), expected);
    // What was delivered is recorded, the settings apart (they are the user's from now on).
    QStringList recorded;
    for (const QString& file : filesUnder(kDelivered)) {
        if (file != QStringLiteral("Config.ini"))
            recorded << sha256Of(kDelivered + u'/' + file) + QStringLiteral("  ") + file;
    }
    QCOMPARE(QString::fromUtf8(readAll(folder + QStringLiteral("/Delivered.sha256")))
                 .split(u'\n', Qt::SkipEmptyParts),
             recorded);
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

    // A database gone from the folder is made again from the schema, and the start is told so, for the user
    // to hear of it: an empty database never passes silently for the office's.
    QVERIFY(QFile::remove(folder + QStringLiteral("/Data.db")));
    bool made = false;
    QVERIFY2(PrepareDataFolder(folder, newer.path(), &error, &made), qPrintable(error));
    QVERIFY(made);
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/Data.db")));
}

// A folder laid out by a version that kept no record of what it delivered: a file equal to an earlier
// delivered version is the program's and gets the newer one; a changed one is the user's and stays, with the
// newer one beside it; the user's own files and the settings are not touched.
void TestDataFolder::anEarlierDeliveryIsBroughtUpToDate()
{
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("Data"));
    QString error;
    QVERIFY2(PrepareDataFolder(folder, kDelivered, &error), qPrintable(error));
    QVERIFY(QFile::remove(folder + QStringLiteral("/Delivered.sha256")));
    const QString english = folder + QStringLiteral("/Language/English.ini");
    QVERIFY(QFile::remove(english));
    QVERIFY(QFile::copy(kEarlierEnglish, english));
    const QString layout = QStringLiteral("Template/A4纸张（固定行数）.fr3");
    writeAll(folder + u'/' + layout, "<TfrxReport 用户改过=\"1\"/>");
    writeAll(folder + QStringLiteral("/Template/我的版式.fr3"), "<TfrxReport/>");
    writeAll(folder + QStringLiteral("/Language/Deutsch.ini"), "[Translations]\n登录=Anmelden\n");
    const QByteArray config = readAll(folder + QStringLiteral("/Config.ini")) + "KeepCloseBackups=5\n";
    writeAll(folder + QStringLiteral("/Config.ini"), config);

    QList<DeliveredOffer> offered;
    QVERIFY2(PrepareDataFolder(folder, kDelivered, &error, nullptr, &offered), qPrintable(error));
    // The newer English file brings the texts added since.
    QCOMPARE(readAll(english), readAll(kDelivered + QStringLiteral("/Language/English.ini")));
    QVERIFY(!readAll(kEarlierEnglish).contains("以下文件曾被修改过"));
    QVERIFY(readAll(english).contains("以下文件曾被修改过"));
    // The layout the user changed stays; the delivered one is offered beside it.
    const QString beside = QStringLiteral("Template/A4纸张（固定行数）（新版）.fr3");
    QCOMPARE(offered, (QList<DeliveredOffer>{{layout, beside}}));
    QCOMPARE(readAll(folder + u'/' + layout), QByteArray("<TfrxReport 用户改过=\"1\"/>"));
    QCOMPARE(readAll(folder + u'/' + beside), readAll(kDelivered + u'/' + layout));
    QCOMPARE(readAll(folder + QStringLiteral("/Template/我的版式.fr3")), QByteArray("<TfrxReport/>"));
    QCOMPARE(readAll(folder + QStringLiteral("/Language/Deutsch.ini")),
             QByteArray("[Translations]\n登录=Anmelden\n"));
    QCOMPARE(readAll(folder + QStringLiteral("/Config.ini")), config);

    // Said once: the next start finds nothing new, and an offer the user deleted is not made again.
    QVERIFY(QFile::remove(folder + u'/' + beside));
    offered.clear();
    QVERIFY2(PrepareDataFolder(folder, kDelivered, &error, nullptr, &offered), qPrintable(error));
    QVERIFY(offered.isEmpty());
    QVERIFY(!QFileInfo::exists(folder + u'/' + beside));
    QCOMPARE(readAll(folder + u'/' + layout), QByteArray("<TfrxReport 用户改过=\"1\"/>"));
}

// A folder with its record: each later delivery replaces the copies the user left as they were (an earlier
// offer beside a changed file included) and offers the new version beside a file the user changed.
void TestDataFolder::aLaterDeliveryReplacesOnlyUnchangedCopies()
{
    const QString kept = QStringLiteral("Template/三等分无明细.fr3");
    const QString replaced = QStringLiteral("Template/二等分（固定行数）.fr3");
    const QString beside = QStringLiteral("Template/三等分无明细（新版）.fr3");
    const auto delivery = [](const QString& to, const QByteArray& version) {
        copyFolder(kDelivered, to);
        for (const QString& file :
             {QStringLiteral("Template/三等分无明细.fr3"), QStringLiteral("Template/二等分（固定行数）.fr3")})
            writeAll(to + u'/' + file, "<TfrxReport Version=\"" + version + "\"/>");
    };
    QTemporaryDir first, second, third, home;
    delivery(first.path(), "1");
    QVERIFY(QFile::remove(first.filePath(QStringLiteral("Language/English.ini"))));
    QVERIFY(QFile::copy(kEarlierEnglish, first.filePath(QStringLiteral("Language/English.ini"))));
    delivery(second.path(), "2");
    delivery(third.path(), "3");

    const QString folder = home.filePath(QStringLiteral("Data"));
    QString error;
    QVERIFY2(PrepareDataFolder(folder, first.path(), &error), qPrintable(error));
    writeAll(folder + u'/' + kept, "<TfrxReport 用户改过=\"1\"/>");

    QList<DeliveredOffer> offered;
    QVERIFY2(PrepareDataFolder(folder, second.path(), &error, nullptr, &offered), qPrintable(error));
    QCOMPARE(readAll(folder + QStringLiteral("/Language/English.ini")),
             readAll(kDelivered + QStringLiteral("/Language/English.ini")));
    QCOMPARE(readAll(folder + u'/' + replaced), QByteArray("<TfrxReport Version=\"2\"/>"));
    QCOMPARE(readAll(folder + u'/' + kept), QByteArray("<TfrxReport 用户改过=\"1\"/>"));
    QCOMPARE(readAll(folder + u'/' + beside), QByteArray("<TfrxReport Version=\"2\"/>"));
    QCOMPARE(offered, (QList<DeliveredOffer>{{kept, beside}}));

    // The next delivery replaces the untouched offer; once the user changes an offer too, the next one gets a
    // name of its own.
    offered.clear();
    QVERIFY2(PrepareDataFolder(folder, third.path(), &error, nullptr, &offered), qPrintable(error));
    QCOMPARE(readAll(folder + u'/' + replaced), QByteArray("<TfrxReport Version=\"3\"/>"));
    QCOMPARE(readAll(folder + u'/' + beside), QByteArray("<TfrxReport Version=\"3\"/>"));
    QCOMPARE(offered, (QList<DeliveredOffer>{{kept, beside}}));
    writeAll(folder + u'/' + beside, "<TfrxReport 也改过=\"1\"/>");
    offered.clear();
    QVERIFY2(PrepareDataFolder(folder, second.path(), &error, nullptr, &offered), qPrintable(error));
    const QString another = QStringLiteral("Template/三等分无明细（新版2）.fr3");
    QCOMPARE(offered, (QList<DeliveredOffer>{{kept, another}}));
    QCOMPARE(readAll(folder + u'/' + beside), QByteArray("<TfrxReport 也改过=\"1\"/>"));
    QCOMPARE(readAll(folder + u'/' + another), QByteArray("<TfrxReport Version=\"2\"/>"));
    QCOMPARE(readAll(folder + u'/' + kept), QByteArray("<TfrxReport 用户改过=\"1\"/>"));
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
    QCOMPARE(readAll(program + QStringLiteral("/Data/Config.ini")),
             readAll(kDelivered + QStringLiteral("/Config.ini")));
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
