// The program against a real PostgreSQL server, as several desks use it. The server is named by the
// environment variable PIAOANTONG_TEST_PG ("host:port database user"), which scripts/test.sh sets after
// starting a throwaway cluster; without it the suite is skipped and says so.
#include "ADOHelper.h"
#include "AppPaths.h"
#include "ComboBoxHelper.h"
#include "CurrentUser.h"
#include "DatabaseBackup.h"
#include "DatabaseFile.h"
#include "IniHelper.h"
#include "Login.h"
#include "ReceiptListModel.h"
#include "ReceiptNumbering.h"
#include "ReceiptStore.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <thread>

class TestServerDatabase : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void operationsRunUnchanged();
    void receiptsAreStoredAndListed();
    void twoDesksSavingAtOnceGetTwoNumbers();
    void aNumberTakenAtTheLastMomentMovesOn();
    void backupAndRestoreThroughSqliteFiles();
    void unreachableServerFailsQuietly();

private:
    static Receipt receipt(const QString& number);
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<RecordingPrompts> m_prompts;
};

void TestServerDatabase::init()
{
    const QStringList server = TestServer();
    if (server.isEmpty())
        QSKIP("no PostgreSQL server named in PIAOANTONG_TEST_PG (\"host:port database user\"); "
              "scripts/test.sh starts one when PostgreSQL is installed");
    m_folder = std::make_unique<TempProgramFolder>(false);
    m_prompts = std::make_unique<RecordingPrompts>();
    // Reopening receipts and restoring are an administrator's work, checked by the routines themselves.
    CurrentUser = {"admin", "系统管理员", kPowerAdmin};
    UseTestServer(server);
    WriteIniString(kMainSection, kKeyPreCustom, "P");
    WriteIniString(kMainSection, kKeyPreDate, "0");
    WriteIniString(kMainSection, kKeyBeginNum, "0001");
    WriteIniString(kMainSection, "DatabaseBackupPath", m_folder->path() + "/备份");

    // A fresh schema for every test, from the delivered server schema.
    QString error;
    QVERIFY2(ResetTestServerSchema(&error), qPrintable(error));
}

void TestServerDatabase::cleanup()
{
    m_prompts.reset();
    m_folder.reset();
}

Receipt TestServerDatabase::receipt(const QString& number)
{
    Receipt r;
    r.ReceiptNO = number;
    r.ReceiptDate = QDateTime(QDate(2016, 6, 23), QTime(14, 5, 9));
    r.PayType = "微信";
    r.StudentNO = "S1";
    r.StudentName = "O'Neil";
    r.totalCents = 30050;
    r.TotalMoneyBig = "叁佰元伍角零分";
    r.lines.resize(50);
    r.lines[0] = {"钢琴课", "课时", "2", "150", "300.00", ""};
    r.lines[3] = {"资料", "本", "1", "0.5", "0.50", ""};
    return r;
}

void TestServerDatabase::operationsRunUnchanged()
{
    QVERIFY(TestConnection(3, "access"));
    QVERIFY(Exists("tb_User", "UserName", "ADMIN"));
    QVERIFY(InsertSql("insert into tb_Teacher (Name) values (?)", {"O'Neil"}));
    QVERIFY(InsertSql("insert into tb_Teacher (Name) values (?)", {"王老师"}));
    QVERIFY(!DeleteSql("delete from tb_Teacher where Name = ?", {"nobody"}));
    QComboBox box;
    BindNameComboBox("tb_Teacher", &box);
    QCOMPARE(box.itemText(0), QString("王老师"));
    QCOMPARE(box.itemText(1), QString("O'Neil"));
    // The delivered administrator logs in with the empty password, in any letter case.
    const std::optional<TCurrentUser> admin = CheckLogin("Admin", "");
    QVERIFY(admin.has_value());
    QCOMPARE(admin->Power, kPowerAdmin);
    QVERIFY(m_prompts->boxes.isEmpty());
}

void TestServerDatabase::receiptsAreStoredAndListed()
{
    QVERIFY(AddReceipt(receipt("P0001")).saved);
    QCOMPARE(GetStringList("select [index] || ':' || Product from tb_ReceiptDetail order by ID").value(),
             (QStringList{"1:钢琴课", "2:资料"}));
    ReceiptListModel listed(QStringList(19, "列"));
    QVERIFY(listed.load(std::nullopt));
    QCOMPARE(listed.rowCount(), 1);
    QCOMPARE(listed.rowCells(0).mid(0, 6),
             (QStringList{"1", "P0001", "2016-06-23 14:05:09", "300.50", "S1", "O'Neil"}));

    Receipt changed = receipt("P0001");
    changed.lines[0].product = "小提琴课";
    QVERIFY(ReplaceReceipt("P0001", changed).saved);
    QCOMPARE(GetStringList("select Product from tb_ReceiptDetail order by ID").value(),
             (QStringList{"小提琴课", "资料"}));
    // Numbers stay unique on the server too, in any letter case.
    QVERIFY(AddReceipt(receipt("P0002")).saved);
    const SaveResult clash = ReplaceReceipt("P0001", receipt("p0002"));
    QVERIFY(!clash.saved);
    QVERIFY(DeleteReceipt("P0002"));
    QCOMPARE(GetStringList("select ReceiptNO from tb_ReceiptMain").value(), QStringList{"P0001"});
}

void TestServerDatabase::twoDesksSavingAtOnceGetTwoNumbers()
{
    // Both desks compose the same number at the same moment; the server's unique index lets one win and the
    // other moves on to the next free number. Neither receipt is lost.
    SaveResult first, second;
    const Receipt r = receipt(GetNextReceiptNO());
    std::thread a([&] { first = AddReceipt(r); });
    std::thread b([&] { second = AddReceipt(r); });
    a.join();
    b.join();
    QVERIFY2(first.saved, qPrintable(first.error));
    QVERIFY2(second.saved, qPrintable(second.error));
    QVERIFY(first.receiptNO != second.receiptNO);
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptMain").value(), QStringList{"2"});
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptDetail").value(), QStringList{"4"});
}

void TestServerDatabase::aNumberTakenAtTheLastMomentMovesOn()
{
    // Another desk, numbering with another prefix, has just written P0001 and not yet committed: our check
    // cannot see it, our insert waits for it, and when it commits ours clashes (in the server's own language)
    // and the save goes round to the next free number.
    DbConnection other;
    DbTransaction otherSave(other);
    QVERIFY(otherSave.isActive());
    QVERIFY(ExecOn(other, "test", "insert into tb_ReceiptMain (ReceiptNO) values (?)", {"P0001"}));
    SaveResult result;
    std::thread desk([&] { result = AddReceipt(receipt("P0001")); });
    QTRY_VERIFY_WITH_TIMEOUT(GetStringList("select count(*) from pg_stat_activity where datname = "
                                           "current_database() and wait_event_type = 'Lock'")
                                     .value_or(QStringList()) == QStringList{"1"},
                             60000);
    QVERIFY(otherSave.commit());
    desk.join();
    QVERIFY2(result.saved, qPrintable(result.error));
    QCOMPARE(result.receiptNO, QString("P0002"));
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptDetail where ReceiptNO = 'P0002'").value(),
             QStringList{"2"});
    QVERIFY(m_prompts->boxes.isEmpty());
}

void TestServerDatabase::backupAndRestoreThroughSqliteFiles()
{
    QVERIFY(AddReceipt(receipt("P0001")).saved);
    QString backup, error;
    QVERIFY2(BackupDatabase(m_folder->path() + "/备份", QDateTime::currentDateTime().addSecs(-60), &backup,
                            &error),
             qPrintable(error));
    QVERIFY2(IsProgramDatabase(backup, &error), qPrintable(error));
    {
        QSqlDatabase file = QSqlDatabase::addDatabase("QSQLITE", "backup-check");
        file.setDatabaseName(backup);
        QVERIFY(file.open());
        QSqlQuery query("select count(*) from tb_ReceiptDetail where ReceiptNO = 'P0001'", file);
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 2);
    }
    QSqlDatabase::removeDatabase("backup-check");

    QVERIFY(AddReceipt(receipt("P0002")).saved);
    QString kept;
    QCOMPARE(RestoreDatabase(backup, m_folder->path() + "/备份", QDateTime::currentDateTime(), &kept, &error),
             RestoreOutcome::Restored);
    QCOMPARE(GetStringList("select ReceiptNO from tb_ReceiptMain").value(), QStringList{"P0001"});
    QVERIFY(QFile::exists(kept));
    // The counters continue above the restored rows.
    QVERIFY(AddReceipt(receipt("P0003")).saved);
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptMain").value(), QStringList{"2"});
    QVERIFY(CheckLogin("admin", "").has_value());
}

void TestServerDatabase::unreachableServerFailsQuietly()
{
    WriteIniString("postgresql", "DataSource", "127.0.0.1:1");
    QVERIFY(!TestConnection(3, "access"));
    QVERIFY(!GetStringList("select Name from tb_PayType").has_value());
    QVERIFY(!CheckLogin("admin", "").has_value());
    QVERIFY(m_prompts->boxes.isEmpty());
}

QTEST_MAIN(TestServerDatabase)
#include "TestServerDatabase.moc"
