#include "ADOHelper.h"
#include "AppPaths.h"
#include "CurrentUser.h"
#include "DataFolder.h"
#include "DatabaseBackup.h"
#include "DatabaseFile.h"
#include "IniHelper.h"
#include "OperationLog.h"
#include "PasswordHash.h"
#include "ReceiptStore.h"
#include "SqliteHandle.h"
#include "TestSupport.h"
#include "ufrmDatabaseBackup.h"
#include "ufrmDatabaseRestore.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <sys/stat.h>

namespace {

// Every row of the program's tables in a database file, as text: two files hold the same data when these
// agree.
QStringList rowsOf(const QString& path)
{
    QStringList rows;
    SqliteHandle db(path, SQLITE_OPEN_READONLY);
    for (const QString& table : ProgramTables()) {
        sqlite3_stmt* statement = nullptr;
        const QByteArray sql = QStringLiteral("select * from %1 order by rowid").arg(table).toUtf8();
        if (sqlite3_prepare_v2(db.get(), sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
            continue;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList values{table};
            for (int i = 0; i < sqlite3_column_count(statement); ++i)
                values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
            rows << values.join(u'|');
        }
        sqlite3_finalize(statement);
    }
    return rows;
}

QString singleText(const QString& path, const char* sql)
{
    SqliteHandle db(path, SQLITE_OPEN_READONLY);
    sqlite3_stmt* statement = nullptr;
    QString text;
    if (sqlite3_prepare_v2(db.get(), sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return text;
}

Receipt receiptFor(const QString& number, const QString& student)
{
    Receipt r = SampleReceipt(number);
    r.StudentNO = student;
    r.StudentName = "学生" + student;
    return r;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// SQLite's default file system with one addition: when a file whose name holds `marker` is closed, `onClose`
// runs once. A backup's copy is closed after its read of the database has ended and before its row is logged,
// so a test can commit another desk's change exactly there.
class CloseHookVfs
{
public:
    CloseHookVfs(QByteArray marker, std::function<void()> onClose)
        : m_marker(std::move(marker)), m_onClose(std::move(onClose))
    {
        s_self = this;
        m_real = sqlite3_vfs_find(nullptr);
        m_vfs = *m_real;
        m_vfs.zName = "closehook";
        m_vfs.szOsFile = int(sizeof(File)) + m_real->szOsFile;
        m_vfs.xOpen = &open;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~CloseHookVfs()
    {
        sqlite3_vfs_unregister(&m_vfs);
        s_self = nullptr;
    }
    bool ran() const { return m_ran; }

private:
    struct File
    {
        sqlite3_file base;
        sqlite3_file* real;
        bool hooked;
    };
    static sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
    {
        auto* own = reinterpret_cast<File*>(file);
        own->real = reinterpret_cast<sqlite3_file*>(own + 1);
        const int rc = s_self->m_real->xOpen(s_self->m_real, name, own->real, flags, outFlags);
        if (rc != SQLITE_OK) {
            own->base.pMethods = nullptr;
            return rc;
        }
        own->hooked = (flags & SQLITE_OPEN_MAIN_DB) && name && QByteArray(name).contains(s_self->m_marker);
        static sqlite3_io_methods methods = [] {
            sqlite3_io_methods m{};
            m.iVersion = 1;
            m.xClose = [](sqlite3_file* f) {
                const bool hooked = reinterpret_cast<File*>(f)->hooked;
                const int rc = real(f)->pMethods->xClose(real(f));
                if (hooked && s_self && !s_self->m_ran) {
                    s_self->m_ran = true;
                    s_self->m_onClose();
                }
                return rc;
            };
            m.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
                return real(f)->pMethods->xRead(real(f), b, n, o);
            };
            m.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
                return real(f)->pMethods->xWrite(real(f), b, n, o);
            };
            m.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) {
                return real(f)->pMethods->xTruncate(real(f), n);
            };
            m.xSync = [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); };
            m.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) {
                return real(f)->pMethods->xFileSize(real(f), n);
            };
            m.xLock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); };
            m.xUnlock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); };
            m.xCheckReservedLock = [](sqlite3_file* f, int* r) {
                return real(f)->pMethods->xCheckReservedLock(real(f), r);
            };
            m.xFileControl = [](sqlite3_file* f, int op, void* a) {
                return real(f)->pMethods->xFileControl(real(f), op, a);
            };
            m.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
            m.xDeviceCharacteristics = [](sqlite3_file* f) {
                return real(f)->pMethods->xDeviceCharacteristics(real(f));
            };
            return m;
        }();
        own->base.pMethods = &methods;
        return SQLITE_OK;
    }

    static inline CloseHookVfs* s_self = nullptr;
    QByteArray m_marker;
    std::function<void()> m_onClose;
    sqlite3_vfs* m_real = nullptr;
    sqlite3_vfs m_vfs{};
    bool m_ran = false;
};

int permissions(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

} // namespace

class TestBackupRestore : public QObject
{
    Q_OBJECT

private slots:
    void defaultFolderStaysWithAPortableCopy();
    void init();
    void cleanup();
    void fileNameUsesFullWidthColons();
    void backupCopiesTheDatabase();
    void backupFailures();
    void backupLeavesOutUncommittedWork();
    void backupWindowChoosesFolder();
    void restoreRefusals_data();
    void restoreRefusals();
    void restoreReplacesAndKeepsTheOld();
    void restoreChecksColumns_data();
    void restoreChecksColumns();
    void restoreOverADamagedDatabase();
    void restoreWithoutAKeptCopyAsksFirst_data();
    void restoreWithoutAKeptCopyAsksFirst();
    void restoredDatabaseNobodyCanUseIsPutBack();
    void restoreKeepsRowsOnly_data();
    void restoreKeepsRowsOnly();
    void restoreNeedsAnAdministratorWhoCanLogIn_data();
    void restoreNeedsAnAdministratorWhoCanLogIn();
    void restoreReadsOnlyOrdinaryFiles();
    void backupHoldsWhatOthersCommitted();
    void privateDataStaysPrivate();
    void closeBackupOnlyWhenChanged();
    void closeBackupsArePruned_data();
    void closeBackupsArePruned();

private:
    QString backupFolder() const { return m_folder->path() + "/备份"; }
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<RecordingPrompts> m_prompts;
};

void TestBackupRestore::init()
{
    m_folder = std::make_unique<TempProgramFolder>();
    m_prompts = std::make_unique<RecordingPrompts>();
    BackupFolderPath = backupFolder();
    CurrentUser = {"admin", "系统管理员", kPowerAdmin};
}

void TestBackupRestore::cleanup()
{
    m_prompts.reset();
    m_folder.reset();
}

void TestBackupRestore::fileNameUsesFullWidthColons()
{
    const QDateTime when(QDate(2016, 6, 23), QTime(14, 5, 9));
    QCOMPARE(BackupFileName("/backups", when), QString("/backups/Data_2016_06_23_14：05：09.bak"));
    QCOMPARE(BackupFileName("/backups", when.addSecs(1)), QString("/backups/Data_2016_06_23_14：05：10.bak"));
}

void TestBackupRestore::backupCopiesTheDatabase()
{
    ExecFixtureSql("insert into tb_School (Name) values (?)", {"第一中学"});
    const QDateTime when(QDate(2026, 12, 13), QTime(9, 30, 0));
    QString file, error;
    // The backup is the database as it was; the row that logs the backup comes after.
    const QStringList database = rowsOf(m_folder->databasePath());
    QVERIFY2(BackupDatabase(backupFolder(), when, &file, &error), qPrintable(error));
    QCOMPARE(QFileInfo(file).fileName(), QString("Data_2026_12_13_09：30：00.bak"));
    QCOMPARE(rowsOf(file), database);

    // The same second again: the name is taken and nothing is overwritten.
    ExecFixtureSql("insert into tb_School (Name) values (?)", {"第二中学"});
    QVERIFY(!BackupDatabase(backupFolder(), when, nullptr, &error));
    QVERIFY(IsProgramDatabase(file, &error));
    QVERIFY(BackupDatabase(backupFolder(), when.addSecs(1), nullptr, &error));
    QCOMPARE(QDir(backupFolder()).entryList(QDir::Files).size(), 2);
    QVERIFY(QDir(backupFolder()).entryList({"*.part"}).isEmpty());
}

void TestBackupRestore::backupFailures()
{
    QString error;
    // Only the last level of the folder is made.
    QVERIFY(
        !BackupDatabase(m_folder->path() + "/missing/deeper", QDateTime::currentDateTime(), nullptr, &error));
    QVERIFY(!QDir(m_folder->path() + "/missing").exists());

    TfrmDatabaseBackup window;
    QFile::remove(m_folder->databasePath());
    window.btnBackupClick();
    QVERIFY(window.message().startsWith("提示：备份数据失败 "));
    QVERIFY(QDir(backupFolder()).entryList(QDir::Files).isEmpty());
    QVERIFY(m_prompts->boxes.isEmpty());
}

void TestBackupRestore::backupLeavesOutUncommittedWork()
{
    DbConnection writer;
    QVERIFY(writer.isOpen());
    {
        DbTransaction transaction(writer);
        QVERIFY(transaction.isActive());
        QVERIFY(ExecOn(writer, "test", "insert into tb_School (Name) values (?)", {"写了一半"}, nullptr));
        QString file, error;
        QVERIFY2(BackupDatabase(backupFolder(), QDateTime::currentDateTime(), &file, &error),
                 qPrintable(error));
        QVERIFY(transaction.commit());

        AppPaths::setProgramFolder(m_folder->path() + "/copy");
        QDir().mkpath(m_folder->path() + "/copy/Data");
        QVERIFY(QFile::copy(file, m_folder->path() + "/copy/Data/Data.db"));
        QCOMPARE(GetStringList("select Name from tb_School").value(), QStringList());
        AppPaths::setProgramFolder(m_folder->path());
    }
    QCOMPARE(GetStringList("select Name from tb_School").value(), QStringList{"写了一半"});
}

void TestBackupRestore::backupWindowChoosesFolder()
{
    TfrmDatabaseBackup window;
    m_prompts->pathToChoose = "";
    window.imgSelectClick();
    QCOMPARE(BackupFolderPath, backupFolder());

    const QString chosen = m_folder->path() + "/U盘";
    QVERIFY(QDir().mkpath(chosen));
    m_prompts->pathToChoose = chosen;
    window.imgSelectClick();
    QCOMPARE(BackupFolderPath, chosen);
    QCOMPARE(ReadIniString(kMainSection, "DatabaseBackupPath", ""), chosen);
    window.btnBackupClick();
    QVERIFY(window.message().startsWith("提示：备份数据成功 "));
    QCOMPARE(QDir(chosen).entryList({"Data_*.bak"}).size(), 1);
}

void TestBackupRestore::restoreRefusals_data()
{
    QTest::addColumn<QString>("power");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("path"); // "<db>" the database itself, "<text>" a text file
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("questions");

    QTest::newRow("not admin") << kPowerOrdinary << true << "<text>"
                               << "提示：只有管理员才能还原数据 " << 0;
    QTest::newRow("declined") << kPowerAdmin << false << "<text>"
                              << "提示" << 1;
    QTest::newRow("empty path") << kPowerAdmin << true << "   "
                                << "提示：请选择备份文件进行还原 " << 1;
    QTest::newRow("missing file") << kPowerAdmin << true << "/no/such.bak"
                                  << "提示：请选择备份文件进行还原 " << 1;
    QTest::newRow("not a database") << kPowerAdmin << true << "<text>"
                                    << "提示：所选文件不是本软件的备份数据，未还原！" << 1;
    QTest::newRow("the database itself") << kPowerAdmin << true << "<db>"
                                         << "提示：所选文件就是当前使用的数据库，无需还原！" << 1;
}

void TestBackupRestore::restoreRefusals()
{
    QFETCH(QString, power);
    QFETCH(bool, answer);
    QFETCH(QString, path);
    QFETCH(QString, message);
    QFETCH(int, questions);

    CurrentUser.Power = power;
    m_prompts->answer = answer;
    m_folder->writeFile("notes.bak", "这不是数据库");
    if (path == "<text>")
        path = m_folder->path() + "/notes.bak";
    else if (path == "<db>")
        path = m_folder->path() + "/Data/../Data/Data.db";
    const QByteArray before = m_folder->readFile("Data/Data.db");

    TfrmDatabaseRestore window;
    window.setPath(path);
    window.btnRestoreClick();
    QVERIFY2(window.message().startsWith(message), qPrintable(window.message()));
    QCOMPARE(m_prompts->questions.size(), questions);
    QCOMPARE(m_folder->readFile("Data/Data.db"), before);
    QCOMPARE(m_prompts->endRequests, 0);
    QVERIFY(QDir(m_folder->dataPath()).entryList({"*.part", "*Data.db.*"}).isEmpty());
}

void TestBackupRestore::restoreReplacesAndKeepsTheOld()
{
    ExecFixtureSql("insert into tb_School (Name) values (?)", {"备份时的学校"});
    QString backup, error;
    QVERIFY(BackupDatabase(backupFolder(), QDateTime::currentDateTime().addSecs(-60), &backup, &error));
    ExecFixtureSql("insert into tb_School (Name) values (?)", {"备份后的学校"});
    const QStringList current = rowsOf(m_folder->databasePath());

    TfrmDatabaseRestore window;
    m_prompts->pathToChoose = "  " + backup + "  ";
    window.imgSelectClick();
    window.btnRestoreClick();
    QCOMPARE(m_prompts->questions.size(), 1);
    QVERIFY(m_prompts->questions[0].startsWith(
        "还原数据会将当前软件中所有的数据恢复到备份时的状态，且不能恢复！\r\r"));
    QCOMPARE(m_prompts->lastText(), QString("提示：还原数据成功，请重新运行程序！"));
    QCOMPARE(m_prompts->endRequests, 1);

    QCOMPARE(GetStringList("select Name from tb_School").value(), QStringList{"备份时的学校"});
    // What was replaced is kept, so a restore of the wrong file can itself be undone.
    const QStringList kept = QDir(backupFolder()).entryList({"*_还原前.bak"});
    QCOMPARE(kept.size(), 1);
    QCOMPARE(rowsOf(backupFolder() + "/" + kept[0]), current);
}

// A backup of the current database changed by `sql` (run on the copy only).
QString changedBackup(const QString& folder, const QString& sql)
{
    QString backup, error;
    if (!BackupDatabase(folder, QDateTime::currentDateTime().addSecs(-3600), &backup, &error))
        qFatal("cannot back up: %s", qPrintable(error));
    SqliteHandle db(backup, SQLITE_OPEN_READWRITE);
    if (!db.exec(sql.toUtf8(), &error))
        qFatal("cannot change the backup: %s", qPrintable(error));
    return backup;
}

void TestBackupRestore::restoreChecksColumns_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("missing"); // empty: the backup is accepted
    QTest::newRow("no password column") << "alter table tb_User drop column PWD"
                                        << "数据表 tb_User 缺少列 PWD";
    QTest::newRow("no receipt number")
        << "pragma legacy_alter_table = on;" // the search text's view and triggers would refuse the rename
           "create table t as select ID, ReceiptDate from tb_ReceiptMain; drop table tb_ReceiptMain;"
           "alter table t rename to tb_ReceiptMain"
        << "数据表 tb_ReceiptMain 缺少列";
    QTest::newRow("no print remark") << "alter table tb_PrintSetting drop column RightRemark"
                                     << "数据表 tb_PrintSetting 缺少列 RightRemark";
    QTest::newRow("an extra column") << "alter table tb_Student add column WeChat text;"
                                        "insert into tb_Student (StudentNO, WeChat) values ('S9', 'w9')"
                                     << "";
}

// A backup whose tables lack columns would be restored and then refuse every login; extra columns are
// harmless (a later version's backup).
void TestBackupRestore::restoreChecksColumns()
{
    QFETCH(QString, change);
    QFETCH(QString, missing);
    const QString backup = changedBackup(m_folder->path() + "/外部", change);
    const QByteArray before = m_folder->readFile("Data/Data.db");

    TfrmDatabaseRestore window;
    window.setPath(backup);
    window.btnRestoreClick();
    if (missing.isEmpty()) {
        QCOMPARE(m_prompts->lastText(), QString("提示：还原数据成功，请重新运行程序！"));
        // The rows come back by the columns the program has; the backup's own column stays behind.
        QCOMPARE(GetStringList("select StudentNO from tb_Student").value(), QStringList{"S9"});
        QVERIFY(!SqliteHandle(m_folder->databasePath(), SQLITE_OPEN_READONLY)
                     .tableColumns("tb_Student")
                     .contains("WeChat"));
        return;
    }
    QVERIFY2(window.message().startsWith("提示：所选文件不是本软件的备份数据，未还原！"),
             qPrintable(window.message()));
    QVERIFY2(window.message().contains(missing), qPrintable(window.message()));
    QCOMPARE(m_folder->readFile("Data/Data.db"), before);
    QCOMPARE(m_prompts->endRequests, 0);
}

// A damaged database is the reason to restore: it cannot be copied through SQLite, so its bytes are kept
// as they are and the restore goes on.
void TestBackupRestore::restoreOverADamagedDatabase()
{
    ExecFixtureSql("insert into tb_School (Name) values (?)", {"备份时的学校"});
    const QString backup = changedBackup(m_folder->path() + "/外部", "select 1");
    QByteArray damaged = m_folder->readFile("Data/Data.db");
    damaged.replace(0, 100, QByteArray(100, '\xAB')); // the header: "file is not a database"
    m_folder->writeFile("Data/Data.db", damaged);

    TfrmDatabaseRestore window;
    window.setPath(backup);
    window.btnRestoreClick();
    QCOMPARE(m_prompts->lastText(), QString("提示：还原数据成功，请重新运行程序！"));
    QCOMPARE(m_prompts->questions.size(), 1); // only the confirmation
    QCOMPARE(GetStringList("select Name from tb_School").value().contains("备份时的学校"), true);
    const QStringList kept = QDir(backupFolder()).entryList({"*_还原前.bak"});
    QCOMPARE(kept.size(), 1);
    QCOMPARE(m_folder->readFile("备份/" + kept[0]), damaged);
}

void TestBackupRestore::restoreWithoutAKeptCopyAsksFirst_data()
{
    QTest::addColumn<bool>("goOn");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
}

// When no copy of the current database can be kept (here the backup folder's name is taken by a file), the
// user decides; Enter means No.
void TestBackupRestore::restoreWithoutAKeptCopyAsksFirst()
{
    QFETCH(bool, goOn);
    ExecFixtureSql("insert into tb_School (Name) values (?)", {"备份时的学校"});
    const QString backup = changedBackup(m_folder->path() + "/外部", "select 1");
    ExecFixtureSql("insert into tb_School (Name) values (?)", {"备份后的学校"});
    m_folder->writeFile("备份", "a file where the folder should be");
    const QByteArray before = m_folder->readFile("Data/Data.db");

    m_prompts->nextAnswers = {true, goOn};
    TfrmDatabaseRestore window;
    window.setPath(backup);
    window.btnRestoreClick();
    QCOMPARE(m_prompts->questions.size(), 2);
    QVERIFY2(m_prompts->questions[1].startsWith("当前数据未能先行备份"), qPrintable(m_prompts->questions[1]));
    QCOMPARE(m_prompts->defaultYes, (QList<bool>{false, false}));
    if (goOn) {
        QCOMPARE(m_prompts->lastText(), QString("提示：还原数据成功，请重新运行程序！"));
        QCOMPARE(GetStringList("select Name from tb_School").value().contains("备份后的学校"), false);
    } else {
        QVERIFY2(window.message().startsWith("提示：当前数据未能先行备份，未还原！"),
                 qPrintable(window.message()));
        QCOMPARE(m_folder->readFile("Data/Data.db"), before);
        QCOMPARE(m_prompts->endRequests, 0);
    }
}

// A backup whose every account is disabled passes as a database of ours, but after it nobody could log in
// to restore again: the check after the copy finds it and the kept copy goes back.
void TestBackupRestore::restoredDatabaseNobodyCanUseIsPutBack()
{
    const QString backup = changedBackup(m_folder->path() + "/外部", "update tb_User set Status = '失效'");
    const QStringList before = rowsOf(m_folder->databasePath());

    TfrmDatabaseRestore window;
    window.setPath(backup);
    window.btnRestoreClick();
    QVERIFY2(window.message().startsWith("提示：还原数据失败！"), qPrintable(window.message()));
    QVERIFY2(window.message().contains("没有可以登录的管理员帐号"), qPrintable(window.message()));
    QCOMPARE(rowsOf(m_folder->databasePath()), before);
    QCOMPARE(m_prompts->endRequests, 0);
}

void TestBackupRestore::restoreKeepsRowsOnly_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a trigger deleting receipts")
        << "create trigger tr_Evil after insert on tb_ReceiptMain begin"
           " delete from tb_ReceiptMain where ID <> new.ID and ID % 2 = 0; end";
    QTest::newRow("a trigger silencing the log")
        << "create trigger tr_Quiet after insert on tb_OperationLog begin delete from tb_OperationLog; end";
    QTest::newRow("a search view of its own") << "drop view v_ReceiptSearchWords;"
                                                 " create view v_ReceiptSearchWords as select ID as "
                                                 "ReceiptID, 'nothing' as Words from tb_ReceiptMain";
    QTest::newRow("an index of its own") << "create index ix_Evil on tb_ReceiptMain (PayType)";
    QTest::newRow("a write-ahead log") << "pragma journal_mode = wal";
}

// A backup brings its rows and nothing else: after the restore a save and a delete keep every other receipt,
// the search finds the new one, and both write their rows into the operation log.
void TestBackupRestore::restoreKeepsRowsOnly()
{
    QFETCH(QString, change);
    for (const QString& number : {"R1", "R2", "R3", "R4"})
        QVERIFY(AddReceipt(receiptFor(number, "S" + number)).saved);
    const QString backup = changedBackup(m_folder->path() + "/外部", change);
    ExecFixtureSql("delete from tb_ReceiptMain");

    TfrmDatabaseRestore window;
    window.setPath(backup);
    window.btnRestoreClick();
    QCOMPARE(m_prompts->lastText(), QString("提示：还原数据成功，请重新运行程序！"));
    const QString database = m_folder->databasePath();
    QCOMPARE(singleText(database, "pragma journal_mode"), QString("delete"));
    QCOMPARE(singleText(database, "select group_concat(name) from sqlite_master where name like '%Evil%'"
                                  " or name like '%Quiet%'"),
             QString());

    QVERIFY(AddReceipt(receiptFor("R5", "S5")).saved);
    QVERIFY(DeleteReceipt("R2"));
    QCOMPARE(GetStringList("select ReceiptNO from tb_ReceiptMain order by ReceiptNO").value(),
             (QStringList{"R1", "R3", "R4", "R5"}));
    QCOMPARE(GetStringList("select ReceiptNO from tb_ReceiptMain where ID in"
                           " (select ReceiptID from tb_ReceiptSearch where Words like '%学生s5%')")
                 .value(),
             QStringList{"R5"});
    const QStringList logged =
        GetStringList("select Action || ' ' || coalesce(ReceiptNO, '') from tb_OperationLog"
                      " order by ID")
            .value();
    QVERIFY2(logged.contains(kLogRestore + " ") && logged.contains(kLogDeleteReceipt + " R2"),
             qPrintable(logged.join(", ")));
}

void TestBackupRestore::restoreNeedsAnAdministratorWhoCanLogIn_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a password text that is no hash") << "update tb_User set PWD = 'x'";
    QTest::newRow("no password") << "update tb_User set PWD = null";
    QTest::newRow("no name") << "update tb_User set UserName = ''";
    QTest::newRow("a hash asking for 4 GB")
        << "update tb_User set PWD = '$argon2id$v=19$m=4194304,t=2,p=1$c29tZXNhbHRzb21lc2FsdA$"
           "aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g'";
}

// A backup whose administrator cannot log in (a password text that is no hash the program verifies, or no
// name) would lock everybody out: refused, and the data stay as they were.
void TestBackupRestore::restoreNeedsAnAdministratorWhoCanLogIn()
{
    QFETCH(QString, change);
    const QString backup = changedBackup(m_folder->path() + "/外部", change);
    const QStringList before = rowsOf(m_folder->databasePath());
    TfrmDatabaseRestore window;
    window.setPath(backup);
    window.btnRestoreClick();
    QVERIFY2(window.message().contains("没有可以登录的管理员帐号"), qPrintable(window.message()));
    QCOMPARE(rowsOf(m_folder->databasePath()), before);
    QCOMPARE(m_prompts->endRequests, 0);
    QVERIFY(IsUsablePasswordHash(HashPassword("secret")));
}

// A pipe would block the window for good and a large file of another kind was copied whole first: neither is
// read beyond what tells what it is.
void TestBackupRestore::restoreReadsOnlyOrdinaryFiles()
{
    const QString pipe = m_folder->path() + "/pipe.bak";
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QString error;
    QCOMPARE(RestoreDatabase(pipe, backupFolder(), QDateTime::currentDateTime(), nullptr, &error),
             RestoreOutcome::NotProgramDatabase);
    QCOMPARE(error, QString("不是普通文件"));

    QFile big(m_folder->path() + "/big.bak");
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(64 << 20));
    big.close();
    QCOMPARE(RestoreDatabase(big.fileName(), backupFolder(), QDateTime::currentDateTime(), nullptr, &error),
             RestoreOutcome::NotProgramDatabase);
    QCOMPARE(error, QString("不是数据库文件"));
    QVERIFY(QDir(m_folder->dataPath()).entryList({"restore-*"}, QDir::Dirs).isEmpty());
}

// With a write-ahead log the latest commits sit beside the main file; a backup taken while another desk has
// the database open holds every committed row, nothing uncommitted, and is itself an ordinary database file.
void TestBackupRestore::backupHoldsWhatOthersCommitted()
{
    const QString database = m_folder->databasePath();
    {
        SqliteHandle db(database, SQLITE_OPEN_READWRITE);
        QVERIFY(db.exec("pragma journal_mode = wal"));
    }
    SqliteHandle other(database, SQLITE_OPEN_READWRITE);
    QVERIFY(other.exec("pragma wal_autocheckpoint = 0; insert into tb_School (Name) values ('已提交')"));
    QVERIFY(other.exec("begin; insert into tb_School (Name) values ('未提交')"));
    QString file, error;
    QVERIFY2(BackupDatabase(backupFolder(), QDateTime::currentDateTime(), &file, &error), qPrintable(error));
    QVERIFY(other.exec("commit"));
    QCOMPARE(singleText(file, "select group_concat(Name) from tb_School where Name like '%提交'"),
             QString("已提交"));
    QCOMPARE(singleText(file, "pragma journal_mode"), QString("delete"));
    QVERIFY(!QFileInfo::exists(file + "-wal"));
}

// In a user's own data folder nothing is readable by other accounts of the PC; a portable folder keeps the
// user's umask.
void TestBackupRestore::privateDataStaysPrivate()
{
    QTemporaryDir home;
    const QString folder = home.path() + "/Data";
    AppPaths::setDataIsPrivate(true);
    QString error;
    QVERIFY2(PrepareDataFolder(folder, QStringLiteral(PIAOANTONG_SOURCE_DIR "/Data"), &error),
             qPrintable(error));
    QCOMPARE(permissions(folder), 0700);
    QCOMPARE(permissions(folder + "/Data.db"), 0600);
    QString file;
    QVERIFY2(BackupDatabase(home.path() + "/备份", QDateTime::currentDateTime(), &file, &error),
             qPrintable(error));
    QCOMPARE(permissions(home.path() + "/备份"), 0700);
    QCOMPARE(permissions(file), 0600);

    AppPaths::setDataIsPrivate(false);
    const mode_t mask = ::umask(022);
    QVERIFY(BackupDatabase(home.path() + "/便携", QDateTime::currentDateTime(), &file, &error));
    ::umask(mask);
    QCOMPARE(permissions(file), 0644);
}

// A portable copy keeps its backups in its own folder; an installed program (its data in the user's data
// folder) in the user's home.
void TestBackupRestore::defaultFolderStaysWithAPortableCopy()
{
    QCOMPARE(DefaultBackupFolder(), m_folder->path() + "/票安通（备份目录）");
    QTemporaryDir userData;
    AppPaths::setDataFolder(userData.path());
    QCOMPARE(DefaultBackupFolder(), QDir::homePath() + "/票安通（备份目录）");
    AppPaths::setProgramFolder(m_folder->path());
}

// A close copies the database only when it changed since the newest backup in the folder, whichever way that
// backup was made; the test reads the file's header, so it works the same at any size.
void TestBackupRestore::closeBackupOnlyWhenChanged()
{
    const QDateTime first(QDate(2026, 12, 13), QTime(17, 0, 0));
    const auto atClose = [this](const QString& folder, const QDateTime& when, QString* file) {
        QString error;
        const CloseBackup outcome =
            BackupDatabaseAtClose(folder, when, kDefaultKeepCloseBackups, file, &error);
        if (outcome == CloseBackup::Failed)
            qWarning() << error;
        return outcome;
    };
    QString file;
    QCOMPARE(atClose(backupFolder(), first, &file), CloseBackup::Made);
    QCOMPARE(QFileInfo(file).fileName(), QString("Data_2026_12_13_17：00：00_关闭时.bak"));
    QString same;
    QCOMPARE(atClose(backupFolder(), first.addDays(1), &same), CloseBackup::Unchanged);
    QCOMPARE(same, file);
    QCOMPARE(QDir(backupFolder()).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});

    // A change, even a small one, is copied at the next close.
    ExecFixtureSql("insert into tb_School (Name) values (?)", {"第一中学"});
    QCOMPARE(atClose(backupFolder(), first.addDays(2), &file), CloseBackup::Made);
    QCOMPARE(singleText(file, "select group_concat(Name) from tb_School where Name = '第一中学'"),
             QString("第一中学"));
    QCOMPARE(atClose(backupFolder(), first.addDays(3), &same), CloseBackup::Unchanged);

    // A backup made with "备份" is the newest backup too; once it is deleted, the close copies again.
    ExecFixtureSql("update tb_School set Name = ? where Name = ?", {"第二中学", "第一中学"});
    QString manual, error;
    QVERIFY2(BackupDatabase(backupFolder(), first.addDays(4), &manual, &error), qPrintable(error));
    QCOMPARE(atClose(backupFolder(), first.addDays(5), &same), CloseBackup::Unchanged);
    QCOMPARE(same, manual);
    QVERIFY(QFile::remove(manual));
    QCOMPARE(atClose(backupFolder(), first.addDays(6), &file), CloseBackup::Made);
    QCOMPARE(singleText(file, "select group_concat(Name) from tb_School where Name like '第%中学'"),
             QString("第二中学"));

    // Another backup folder has no copy of these data yet.
    const QString stick = m_folder->path() + "/U盘";
    QCOMPARE(atClose(stick, first.addDays(7), &file), CloseBackup::Made);
    QCOMPARE(QFileInfo(file).path(), stick);

    // The window's message line says why no file was written.
    BackupFolderPath = stick;
    TfrmDatabaseBackup window;
    QVERIFY2(window.backUpAtClose(&error), qPrintable(error));
    QVERIFY2(window.message().startsWith("提示：数据自上次备份以来没有变化，无需再备份 "),
             qPrintable(window.message()));
    QCOMPARE(QDir(stick).entryList(QDir::Files).size(), 1);

    // A change still being written when the close copies is not in the copy, nor taken for copied once it is
    // committed. (The log row of the backup then waits for it in vain and is left out.)
    ExecFixtureSql("insert into tb_School (Name) values (?)", {"第三中学"});
    {
        DbConnection writer;
        DbTransaction transaction(writer);
        QVERIFY(transaction.isActive());
        QVERIFY(ExecOn(writer, "test", "insert into tb_School (Name) values (?)", {"写了一半"}, nullptr));
        QCOMPARE(atClose(stick, first.addDays(8), &file), CloseBackup::Made);
        QVERIFY(transaction.commit());
    }
    QCOMPARE(singleText(file, "select count(*) from tb_School where Name = '写了一半'"), QString("0"));
    QCOMPARE(atClose(stick, first.addDays(9), &file), CloseBackup::Made);
    QCOMPARE(singleText(file, "select count(*) from tb_School where Name = '写了一半'"), QString("1"));

    // A change another desk commits while the copy is being finished, after the copy read the database and
    // before the backup's row is written, is not in the copy: the next close copies again.
    ExecFixtureSql("insert into tb_School (Name) values (?)", {"第四中学"});
    {
        SqliteHandle otherDesk(m_folder->databasePath(), SQLITE_OPEN_READWRITE);
        QVERIFY(otherDesk.exec("begin immediate; insert into tb_School (Name) values ('途中')"));
        QString committed;
        CloseHookVfs hook(QFile::encodeName(stick), [&] { otherDesk.exec("commit", &committed); });
        QCOMPARE(atClose(stick, first.addDays(10), &file), CloseBackup::Made);
        QVERIFY(hook.ran());
        QVERIFY2(committed.isEmpty(), qPrintable(committed));
    }
    QCOMPARE(singleText(file, "select count(*) from tb_School where Name = '途中'"), QString("0"));
    QCOMPARE(atClose(stick, first.addDays(11), &file), CloseBackup::Made);
    QCOMPARE(singleText(file, "select count(*) from tb_School where Name = '途中'"), QString("1"));

    // With a write-ahead log a commit leaves the header as it was: then every close copies.
    {
        SqliteHandle db(m_folder->databasePath(), SQLITE_OPEN_READWRITE);
        QVERIFY(db.exec("pragma journal_mode = wal"));
    }
    QCOMPARE(atClose(stick, first.addDays(12), &file), CloseBackup::Made);
    QCOMPARE(atClose(stick, first.addDays(13), &file), CloseBackup::Made);
}

// Only the newest close-time backups are kept, as many as KeepCloseBackups says (60 when absent or not a
// number, all of them with 0); a backup made with "备份", before an upgrade or a restore, and every file the
// program did not name so, stay.
void TestBackupRestore::closeBackupsArePruned_data()
{
    QTest::addColumn<QString>("setting"); // KeepCloseBackups; null: absent
    QTest::addColumn<int>("kept");        // close-time backups left of the six
    QTest::newRow("absent") << QString() << 6;
    QTest::newRow("three") << "3" << 3;
    QTest::newRow("one") << "1" << 1;
    QTest::newRow("zero keeps all") << "0" << 6;
    QTest::newRow("not a number") << "viele" << 6;
}

void TestBackupRestore::closeBackupsArePruned()
{
    QFETCH(QString, setting);
    QFETCH(int, kept);
    if (!setting.isNull())
        WriteIniString(kMainSection, "KeepCloseBackups", setting);
    QVERIFY(QDir().mkpath(backupFolder()));
    const QDateTime start(QDate(2026, 1, 1), QTime(18, 0, 0));
    QStringList closeTime;
    for (int day = 0; day < 5; ++day) {
        const QString name = CloseBackupFileName(backupFolder(), start.addDays(day));
        QVERIFY(QFile::copy(m_folder->databasePath(), name));
        closeTime << QFileInfo(name).fileName();
    }
    const QStringList others = {QFileInfo(BackupFileName(backupFolder(), start)).fileName(),
                                QFileInfo(UpgradeBackupFileName(backupFolder(), start)).fileName(),
                                "Data_2026_01_01_18：00：00_还原前.bak", "Data_我的_关闭时.bak", "说明.txt"};
    QCOMPARE(others.at(1), QString("Data_2026_01_01_18：00：00_升级前.bak"));
    for (const QString& name : others)
        writeFile(backupFolder() + u'/' + name, "x");

    ExecFixtureSql("insert into tb_School (Name) values (?)", {"第一中学"});
    QString file, error;
    QCOMPARE(BackupDatabaseAtClose(backupFolder(), start.addDays(10), KeepCloseBackups(), &file, &error),
             CloseBackup::Made);
    closeTime << QFileInfo(file).fileName();
    QStringList expected = others + closeTime.mid(closeTime.size() - kept);
    expected.sort();
    QStringList present = QDir(backupFolder()).entryList(QDir::Files);
    present.sort();
    QCOMPARE(present, expected);

    // An unchanged close prunes too (the setting may have been lowered since).
    WriteIniString(kMainSection, "KeepCloseBackups", "1");
    QCOMPARE(BackupDatabaseAtClose(backupFolder(), start.addDays(11), KeepCloseBackups(), &file, &error),
             CloseBackup::Unchanged);
    expected = others + QStringList{closeTime.last()};
    expected.sort();
    present = QDir(backupFolder()).entryList(QDir::Files);
    present.sort();
    QCOMPARE(present, expected);
}

QTEST_MAIN(TestBackupRestore)
#include "TestBackupRestore.moc"
