// Every routine that writes a file, run against a small tmpfs that is full: each must report the failure and
// leave the file that was there before byte for byte. The tmpfs is mounted by the test, which needs root
// (CI runs as root); elsewhere the test is skipped with a message.

#include "ADOHelper.h"
#include "AppPaths.h"
#include "CurrentUser.h"
#include "DataFolder.h"
#include "DatabaseBackup.h"
#include "DatabaseFile.h"
#include "IniHelper.h"
#include "LayoutDocument.h"
#include "ReceiptStore.h"
#include "ReportRenderer.h"
#include "SafeFile.h"
#include "StatExport.h"
#include "StudentHelper.h"
#include "TestSupport.h"

#include <QDir>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

enum class Routine {
    Setting,
    SettingGroup,
    Layout,
    Pdf,
    StatXlsx,
    StatDocx,
    StatHtml,
    StudentXlsx,
    SafeCopy,
    Backup,
    Restore,
};

const QString kDiskFull = QString::fromLocal8Bit(std::strerror(ENOSPC));

// Fills the file system of `folder` to the last byte with one file, then gives `freeBytes` back.
bool fillUp(const QString& folder, qint64 freeBytes)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/filler"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'x');
    qint64 written = 0;
    for (;;) {
        const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
        if (n <= 0)
            break;
        written += n;
    }
    const bool full = errno == ENOSPC;
    const bool ok = full && ::ftruncate(fd, std::max<qint64>(0, written - freeBytes)) == 0;
    ::close(fd);
    return ok;
}

// The names in a folder, hidden ones included, so a temporary file left behind is seen.
QStringList namesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

StatTable someStatistics()
{
    StatTable table;
    table.title = QStringLiteral("收据统计");
    table.headings = {QStringLiteral("收据编号"), QStringLiteral("金额")};
    for (int i = 0; i < 200; ++i)
        table.rows.push_back({QStringLiteral("NO%1").arg(i), QStringLiteral("%1.00").arg(i)});
    table.numericColumns = {1};
    table.columnWidths = {120, 80};
    return table;
}

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void readOnlyProgramDataIsSaid();
    void writesFailAndKeepTheOldFile_data();
    void writesFailAndKeepTheOldFile();
    void failedCommitShowsTheDiskFullReason();

private:
    // Mounts a fresh tmpfs of `size` as the program folder, with Data/ holding the delivered Config.ini and a
    // database made from the schema.
    bool mountProgramFolder(const QString& size);

    QTemporaryDir m_outside; // a normal folder: backups to restore from, scratch
    QString m_mountPoint;
    bool m_mounted = false;
    std::unique_ptr<RecordingPrompts> m_prompts;
};

void TestFullDisk::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("mounting a full tmpfs needs root (CI runs as root); the full-disk tests are skipped");
    // Root in a container without the right to mount is told apart from a mount that should have worked.
    const QByteArray probe = QFile::encodeName(m_outside.filePath(QStringLiteral("probe")));
    QVERIFY(QDir().mkpath(m_outside.filePath(QStringLiteral("probe"))));
    if (::mount("tmpfs", probe.constData(), "tmpfs", 0, "size=64k") != 0) {
        if (errno == EPERM)
            QSKIP("this machine does not let root mount a tmpfs; the full-disk tests are skipped");
        QFAIL(qPrintable(
            QStringLiteral("cannot mount a tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)))));
    }
    ::umount2(probe.constData(), MNT_DETACH);
}

void TestFullDisk::init()
{
    m_prompts = std::make_unique<RecordingPrompts>();
    CurrentUser = {QStringLiteral("admin"), QStringLiteral("系统管理员"), kPowerAdmin};
    m_mountPoint = m_outside.path() + QStringLiteral("/program");
    QDir().mkpath(m_mountPoint);
}

void TestFullDisk::cleanup()
{
    if (m_mounted) {
        ::umount2(QFile::encodeName(m_mountPoint).constData(), MNT_DETACH);
        m_mounted = false;
    }
    m_prompts.reset();
}

bool TestFullDisk::mountProgramFolder(const QString& size)
{
    const QByteArray options = QStringLiteral("size=%1,mode=0755").arg(size).toUtf8();
    if (::mount("tmpfs", QFile::encodeName(m_mountPoint).constData(), "tmpfs", 0, options.constData()) != 0) {
        qWarning("cannot mount a tmpfs: %s", std::strerror(errno));
        return false;
    }
    m_mounted = true;
    QDir().mkpath(m_mountPoint + QStringLiteral("/Data/Template"));
    QFile::copy(QStringLiteral(PIAOANTONG_SOURCE_DIR "/Data/Config.ini"),
                m_mountPoint + QStringLiteral("/Data/Config.ini"));
    AppPaths::setProgramFolder(m_mountPoint);
    QString error;
    if (!CreateDatabaseFromSchema(AppPaths::databaseFile(), &error)) {
        qWarning("cannot create the database: %s", qPrintable(error));
        return false;
    }
    return true;
}

void TestFullDisk::writesFailAndKeepTheOldFile_data()
{
    QTest::addColumn<Routine>("routine");
    QTest::addColumn<QString>("target"); // relative to the program folder
    QTest::addColumn<bool>("reasonGiven");

    QTest::newRow("setting") << Routine::Setting << "Data/Config.ini" << false;
    QTest::newRow("group of settings") << Routine::SettingGroup << "Data/Config.ini" << false;
    QTest::newRow("layout") << Routine::Layout << "Data/Template/收据.fr3" << true;
    QTest::newRow("pdf") << Routine::Pdf << "收据.pdf" << true;
    QTest::newRow("statistics xlsx") << Routine::StatXlsx << "统计.xlsx" << true;
    QTest::newRow("statistics docx") << Routine::StatDocx << "统计.docx" << true;
    QTest::newRow("statistics html") << Routine::StatHtml << "统计.html" << true;
    QTest::newRow("student list") << Routine::StudentXlsx << "学生.xlsx" << true;
    QTest::newRow("copy") << Routine::SafeCopy << "Data/copy.bin" << true;
    QTest::newRow("backup") << Routine::Backup << "Data/Data.db" << true;
    QTest::newRow("restore") << Routine::Restore << "Data/Data.db" << true;
}

void TestFullDisk::writesFailAndKeepTheOldFile()
{
    QFETCH(Routine, routine);
    QFETCH(QString, target);
    QFETCH(bool, reasonGiven);

    QVERIFY(mountProgramFolder(QStringLiteral("2m")));
    const QString path = m_mountPoint + u'/' + target;
    // The file being replaced holds bytes of its own (Config.ini and Data.db are already in place).
    if (!QFileInfo::exists(path)) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QVERIFY(old.write("the old content\r\n") > 0);
    }
    // A backup to restore from, bigger than any room left: made outside, before the disk fills.
    const QString backup = m_outside.filePath(QStringLiteral("backup.bak"));
    if (routine == Routine::Restore) {
        ExecFixtureSql(QStringLiteral("insert into tb_Remark (Name) values (?)"), {QString(3000, u'备')});
        QString error;
        QVERIFY2(CopyDatabaseConsistently(AppPaths::databaseFile(), backup, &error), qPrintable(error));
        ExecFixtureSql(QStringLiteral("delete from tb_Remark"));
        ExecFixtureSql(QStringLiteral("vacuum"));
    }
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY(!before.isEmpty());
    QVERIFY(fillUp(m_mountPoint, 0));
    const QStringList namesBefore = namesIn(folder);

    bool ok = true;
    QString error;
    switch (routine) {
    case Routine::Setting:
        ok = WriteIniString(kMainSection, QStringLiteral("ReceiptNOBeginNum"), QString(5000, u'9'));
        break;
    case Routine::SettingGroup:
        ok = WriteIniValues(kMainSection, {{QStringLiteral("Lian1"), QString(3000, u'联')},
                                           {QStringLiteral("Lian2"), QStringLiteral("②")}});
        break;
    case Routine::Layout:
        ok = report::WriteLayoutFile(path, report::NewLayoutDocument(), &error);
        break;
    case Routine::Pdf:
        ok = report::WritePdf(path, report::PreparedReport(), &error);
        break;
    case Routine::StatXlsx:
        ok = WriteStatExport(ExportFormat::Xlsx, path, someStatistics(), &error);
        break;
    case Routine::StatDocx:
        ok = WriteStatExport(ExportFormat::Docx, path, someStatistics(), &error);
        break;
    case Routine::StatHtml:
        ok = WriteStatExport(ExportFormat::Html, path, someStatistics(), &error);
        break;
    case Routine::StudentXlsx: {
        QStandardItemModel model(50, 3);
        model.setHorizontalHeaderLabels(
            {QStringLiteral("学号"), QStringLiteral("姓名"), QStringLiteral("电话")});
        for (int r = 0; r < 50; ++r) {
            for (int c = 0; c < 3; ++c)
                model.setItem(r, c, new QStandardItem(QStringLiteral("学生%1-%2").arg(r).arg(c)));
        }
        QTableView view;
        view.setModel(&model);
        ok = ExportStudentList(&view, path, &error);
        break;
    }
    case Routine::SafeCopy:
        ok = CopyFileSafely(QStringLiteral(PIAOANTONG_SOURCE_DIR "/Data/Template/A4纸张（固定行数）.fr3"),
                            path, &error);
        break;
    case Routine::Backup: {
        QString file;
        ok = BackupDatabase(m_mountPoint + QStringLiteral("/Data"), QDateTime::currentDateTime(), &file,
                            &error);
        break;
    }
    case Routine::Restore: {
        const RestoreOutcome outcome = RestoreDatabase(backup, m_outside.filePath(QStringLiteral("kept")),
                                                       QDateTime::currentDateTime(), nullptr, &error);
        QCOMPARE(int(outcome), int(RestoreOutcome::ReplaceFailed));
        ok = false;
        break;
    }
    }

    QVERIFY2(!ok, "a write on a full disk reported success");
    if (reasonGiven)
        QVERIFY2(error.contains(kDiskFull), qPrintable(error));
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
    QCOMPARE(namesIn(folder), namesBefore);
}

void TestFullDisk::failedCommitShowsTheDiskFullReason()
{
    // Room for the journal of a small change but not for a receipt's many new pages, so the failure comes
    // when the transaction commits, and the rollback that follows has its own error to report.
    QVERIFY(mountProgramFolder(QStringLiteral("2m")));
    QVERIFY(fillUp(m_mountPoint, 48 * 1024));

    Receipt receipt;
    receipt.ReceiptNO = QStringLiteral("FULL-1");
    receipt.ReceiptDate = QDateTime::currentDateTime();
    receipt.StudentNO = QStringLiteral("S1");
    receipt.StudentName = QStringLiteral("学生");
    receipt.Remark = QString(2000, u'注');
    for (int i = 0; i < 50; ++i)
        receipt.lines.push_back({QStringLiteral("产品%1").arg(i) + QString(1000, u'品'), QStringLiteral("个"),
                                 QStringLiteral("1"), QStringLiteral("1.00"), QStringLiteral("1.00"),
                                 QString(1000, u'备')});
    receipt.totalCents = 5000;
    const SaveResult result = AddReceipt(receipt);
    QVERIFY(!result.saved);
    QVERIFY2(result.error.contains(QStringLiteral("磁盘空间不足，数据未能写入")) &&
                 result.error.contains(QStringLiteral("database or disk is full")),
             qPrintable(result.error));
    QVERIFY2(!result.error.contains(QStringLiteral("no transaction is active")), qPrintable(result.error));
    QCOMPARE(GetStringList(QStringLiteral("select ReceiptNO from tb_ReceiptMain")).value(), QStringList());
}

// A portable copy on a write-protected stick: its Data/ cannot be written, so the program works in the user's
// own folder, and the start says why the stick's receipts are not there.
void TestFullDisk::readOnlyProgramDataIsSaid()
{
    QVERIFY(mountProgramFolder(QStringLiteral("2m")));
    QVERIFY(::mount("tmpfs", QFile::encodeName(m_mountPoint).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                    nullptr) == 0);
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_outside.filePath(QStringLiteral("home"))));
    QString error;
    DataFolderStart start;
    const bool prepared = SetUpDataFolder(&error, &start);
    qunsetenv("XDG_DATA_HOME");
    QVERIFY2(prepared, qPrintable(error));
    QCOMPARE(start.readOnlyBeside, m_mountPoint + QStringLiteral("/Data"));
    QVERIFY(AppPaths::dataFolder().startsWith(m_outside.path()));
    QVERIFY(QFileInfo::exists(AppPaths::databaseFile()));
}

QTEST_MAIN(TestFullDisk)
#include "TestFullDisk.moc"
