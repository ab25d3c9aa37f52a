// The operation log: every change of a receipt or a user, every backup and restore leaves exactly one row,
// written with the change; a change that fails or is refused leaves none. The log window only reads it, and
// narrows it as an administrator drives its filters and search box.
#include "ADOHelper.h"
#include "AppWindows.h"
#include "CurrentUser.h"
#include "DatabaseBackup.h"
#include "DatabaseFile.h"
#include "OperationLog.h"
#include "ReceiptStore.h"
#include "SqliteHandle.h"
#include "TestSupport.h"
#include "UserHelper.h"
#include "ufrmMain.h"
#include "ufrmOperationLog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Each value selects one branch of the switch in eachChangeWritesOneRow. Q_DECLARE_METATYPE below
// lets it serve as a QTest data column.
enum class Change {
    AddReceipt,
    ChangeReceipt,
    DeleteReceipt,
    DeleteAllReceipts,
    AddUser,
    ChangeUser,
    DeleteUser,
    Backup,
    Restore
};

// Holds one tb_OperationLog row as text, with fields in the same order as the columns logRows
// selects.
struct LogRow
{
    QString time;
    QString user;
    QString action;
    QString receiptNO;
    QString detail;
};

// Reads the whole log ordered by ID, so rows come back in the order they were written. An empty
// log gives an empty list, which the tests count as zero rows.
QList<LogRow> logRows()
{
    QList<LogRow> rows;
    Query query;
    GetQuery(query, QStringLiteral("select LogTime, UserName, Action, ReceiptNO, Detail from tb_OperationLog "
                                   "order by ID"));
    // The value indexes 0 to 4 follow the select list, so reordering the columns in the query
    // would shuffle the LogRow fields.
    while (query.next())
        rows.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                     query.value(3).toString(), query.value(4).toString()});
    return rows;
}

// The shared sample with capitals as a clerk may type them, a phone, a line remark and an empty grid row,
// which is no line.
Receipt sampleReceipt(const QString& number)
{
    Receipt receipt = SampleReceipt(number);
    receipt.TotalMoneyBig = QStringLiteral("壹佰元整");
    receipt.Phone = QStringLiteral("13800000000");
    receipt.lines[0].remark = QStringLiteral("首期");
    // The appended default line is the empty grid row. Because of it, the add-receipt detail still
    // expects "明细：1 行", and the changed receipt in eachChangeWritesOneRow, with one real line
    // added, expects "1 行 → 2 行".
    receipt.lines.push_back({});
    return receipt;
}

// If the query fails or finds no such user, value_or plus value(0) give an empty string.
// aRowThatCannotBeWrittenTakesTheChangeBack relies on that to tell a deleted account from a kept
// one.
QString userId(const QString& userName)
{
    return GetStringList(QStringLiteral("select ID from tb_User where UserName = ?"), {userName})
        .value_or(QStringList())
        .value(0);
}

// These are assigned to the global CurrentUser to play the acting user. The log's UserName is
// compared with the first field, "admin", not the real name.
const TCurrentUser kAdmin{QStringLiteral("admin"), QStringLiteral("系统管理员"), kPowerAdmin};
const TCurrentUser kClerk{QStringLiteral("clerk"), QStringLiteral("王会计"), kPowerOrdinary};

} // namespace

// Needed so QTest::addColumn<Change> and QFETCH can carry the enum through the data table.
Q_DECLARE_METATYPE(Change)

class TestOperationLog : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppWindows> m_app; // the windows of the start being played

private slots:
    // QtTest calls init before and cleanup after each test function, and again for each data row,
    // so every case starts with a fresh database folder and empty prompts.
    void init();
    void cleanup();
    void eachChangeWritesOneRow_data();
    void eachChangeWritesOneRow();
    void aChangeThatFailsWritesNoRow_data();
    void aChangeThatFailsWritesNoRow();
    void aRowThatCannotBeWrittenTakesTheChangeBack();
    void restoringABackupFromBeforeTheLogCreatesIt();
    void theWindowIsForAdministratorsOnly();
    void theWindowNarrowsTheLogAsItIsDriven();
    void theWindowReadsTheNewestOfALargeLog();

private:
    // One stored receipt R001 and one clerk account, and an empty log.
    void storeFixture();
    // Lies inside the temporary database folder, so backups vanish with m_folder.
    QString backupFolder() const { return m_folder->path() + QStringLiteral("/备份"); }

    // m_folder owns the test database location. m_prompts records what the code under test shows
    // (lastText) and answers its file dialog (pathToChoose).
    std::unique_ptr<TestDatabaseFolder> m_folder;
    std::unique_ptr<RecordingPrompts> m_prompts;
};

void TestOperationLog::init()
{
    // A skip leaves the function before m_folder is made, so cleanup then resets null pointers.
    if (const QString why = TestDatabaseUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    m_folder = std::make_unique<TestDatabaseFolder>();
    m_prompts = std::make_unique<RecordingPrompts>();
    // Every test starts as the administrator; cases that need a clerk switch CurrentUser
    // themselves.
    CurrentUser = kAdmin;
}

void TestOperationLog::cleanup()
{
    // The windows are released first, so none outlives the prompts or the database folder it was
    // built on.
    m_app.reset();
    m_prompts.reset();
    m_folder.reset();
}

void TestOperationLog::storeFixture()
{
    // AddReceipt writes its own log row, which the delete below clears along with any other row.
    QVERIFY(AddReceipt(sampleReceipt(QStringLiteral("R001"))).saved);
    // The clerk is inserted with raw SQL rather than InsertUser, so its creation writes no log
    // row. Its password is left empty.
    ExecFixtureSql(QStringLiteral("insert into tb_User (UserName, RealName, PWD, Power, Status) "
                                  "values ('clerk', '王会计', '', ?, ?)"),
                   {kPowerOrdinary, kStatusActive});
    // An empty log means each test counts only the rows its own action writes.
    ExecFixtureSql(QStringLiteral("delete from tb_OperationLog"));
}

void TestOperationLog::eachChangeWritesOneRow_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("receiptNO");
    QTest::addColumn<QStringList>("detailLines");

    // Each expected line is later looked up with contains among the detail's lines. So a row lists
    // only the lines that matter, in any order, and the detail may hold more.
    QTest::newRow("add receipt") << Change::AddReceipt << kLogAddReceipt << "R002"
                                 << QStringList{"开单日期：2026-12-13 09:30:05", "学生姓名：张三",
                                                "合计总额：100.00", "明细：1 行"};
    // Changed fields appear as "old → new", while the unchanged receipt number appears plainly.
    // The last entry is the kept first line, written with its cells joined by " | ".
    QTest::newRow("change receipt") << Change::ChangeReceipt << kLogChangeReceipt << "R001"
                                    << QStringList{"收据编号：R001", "学生姓名：张三 → 李四",
                                                   "合计总额：100.00 → 300.00", "明细：1 行 → 2 行",
                                                   "1. 学费 | 期 | 1.00 | 100.00 | 100.00 | 首期"};
    // A wrongly deleted receipt can be entered again from its row.
    QTest::newRow("delete receipt") << Change::DeleteReceipt << kLogDeleteReceipt << "R001"
                                    << QStringList{"收据编号：R001",
                                                   "开单日期：2026-12-13 09:30:05",
                                                   "付款方式：现金",
                                                   "合计总额：100.00",
                                                   "大写金额：壹佰元整",
                                                   "学生编号：S001",
                                                   "学生姓名：张三",
                                                   "联系电话：13800000000",
                                                   "1. 学费 | 期 | 1.00 | 100.00 | 100.00 | 首期"};
    // Deleting all receipts concerns many numbers, so ReceiptNO stays empty. The counts come from
    // the fixture's single receipt R001 with one real line.
    QTest::newRow("delete all receipts")
        << Change::DeleteAllReceipts << kLogDeleteAllReceipts << "" << QStringList{"收据 1 张，明细 1 行"};
    QTest::newRow("add user") << Change::AddUser << kLogAddUser << ""
                              << QStringList{"用户名：cashier", "真实姓名：李出纳", "用户权限：普通用户",
                                             "状态：有效"};
    QTest::newRow("change user") << Change::ChangeUser << kLogChangeUser << ""
                                 << QStringList{"用户名：clerk", "真实姓名：王会计 → 王出纳",
                                                "状态：有效 → 失效", "密码：已重新设置"};
    QTest::newRow("delete user") << Change::DeleteUser << kLogDeleteUser << ""
                                 << QStringList{"用户名：clerk", "真实姓名：王会计", "用户权限：普通用户"};
    // The backup and restore lines are only prefixes here. The test replaces detailLines with the
    // real paths once BackupDatabase and RestoreDatabase report them.
    QTest::newRow("backup") << Change::Backup << kLogBackup << "" << QStringList{"备份文件："};
    QTest::newRow("restore") << Change::Restore << kLogRestore << ""
                             << QStringList{"还原文件：", "还原前的数据："};
}

void TestOperationLog::eachChangeWritesOneRow()
{
    QFETCH(Change, change);
    QFETCH(QString, action);
    QFETCH(QString, receiptNO);
    QFETCH(QStringList, detailLines);
    storeFixture();

    const QString before = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QString error;
    QString file;
    switch (change) {
    case Change::AddReceipt:
        QVERIFY(AddReceipt(sampleReceipt(QStringLiteral("R002"))).saved);
        break;
    case Change::ChangeReceipt: {
        Receipt changed = sampleReceipt(QStringLiteral("R001"));
        changed.StudentName = QStringLiteral("李四");
        changed.lines.push_back({QStringLiteral("教材"), QStringLiteral("套"), QStringLiteral("2"),
                                 QStringLiteral("100.00"), QStringLiteral("200.00"), QString()});
        // 30000 cents is 300.00: the kept 100.00 line plus 2 × 100.00 = 200.00 from the added
        // line. This matches the expected "合计总额：100.00 → 300.00".
        changed.totalCents = 30000;
        QVERIFY(ReplaceReceipt(QStringLiteral("R001"), changed).saved);
        break;
    }
    case Change::DeleteReceipt:
        QVERIFY(DeleteReceipt(QStringLiteral("R001")));
        break;
    case Change::DeleteAllReceipts:
        QVERIFY(DeleteAllReceipts());
        break;
    case Change::AddUser:
        QVERIFY(InsertUser(QStringLiteral("cashier"), QStringLiteral("李出纳"), QStringLiteral("secret"),
                           kPowerOrdinary, kStatusActive));
        break;
    case Change::ChangeUser:
        // On failure, the last prompt text is printed, since UpdateUser reports its refusal
        // through a prompt rather than a return message.
        QVERIFY2(UpdateUser(userId(QStringLiteral("clerk")), QStringLiteral("王出纳"),
                            QStringLiteral("secret"), kPowerOrdinary, kStatusInactive),
                 qPrintable(m_prompts->lastText()));
        break;
    case Change::DeleteUser:
        QVERIFY(DeleteUser(userId(QStringLiteral("clerk"))));
        break;
    case Change::Backup:
        QVERIFY2(BackupDatabase(backupFolder(), QDateTime::currentDateTime(), &file, &error),
                 qPrintable(error));
        detailLines = {QStringLiteral("备份文件：") + file};
        break;
    case Change::Restore: {
        // The backup file is created first so there is something to restore. Its time argument is
        // a minute earlier than the restore's.
        QVERIFY2(BackupDatabase(backupFolder(), QDateTime::currentDateTime().addSecs(-60), &file, &error),
                 qPrintable(error));
        // The backup wrote its own row. Clearing it means the single row counted below can only be
        // the restore's.
        ExecFixtureSql(QStringLiteral("delete from tb_OperationLog"));
        QString kept;
        // kept receives the path where the data from before the restore was saved, and the
        // expected detail line is built from it.
        QCOMPARE(RestoreDatabase(file, backupFolder(), QDateTime::currentDateTime(), &kept, &error),
                 RestoreOutcome::Restored);
        detailLines = {QStringLiteral("还原文件：") + file, QStringLiteral("还原前的数据：") + kept};
        break;
    }
    }

    const QList<LogRow> rows = logRows();
    QCOMPARE(rows.size(), 1);
    const LogRow& row = rows.first();
    QCOMPARE(row.action, action);
    QCOMPARE(row.receiptNO, receiptNO);
    // The user column holds the login name of CurrentUser.
    QCOMPARE(row.user, QStringLiteral("admin"));
    // The pattern insists on the 19-character "yyyy-MM-dd HH:mm:ss" form. That fixed width is also
    // what makes the plain string comparison on the next line chronological.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                 .match(row.time)
                 .hasMatch(),
             qPrintable(row.time));
    QVERIFY2(row.time >= before, qPrintable(row.time));
    // Splitting on newlines means each expected entry must match one whole detail line exactly,
    // not just a substring of one.
    const QStringList lines = row.detail.split(u'\n');
    for (const QString& line : detailLines)
        QVERIFY2(lines.contains(line), qPrintable(line + QStringLiteral("\n--- in ---\n") + row.detail));
    // Passwords, even hashed, never reach the log.
    QVERIFY(!row.detail.contains(QStringLiteral("secret")) && !row.detail.contains(QStringLiteral("argon2")));

    // A backup holds the log as it was before the backup itself.
    if (change == Change::Backup) {
        // The backup must open as a program database. Read-only, its tb_OperationLog must already
        // have the Detail column.
        QVERIFY2(IsProgramDatabase(file, &error), qPrintable(error));
        SqliteHandle copy(file, SQLITE_OPEN_READONLY);
        QVERIFY(copy.tableColumns(QStringLiteral("tb_OperationLog")).contains(QStringLiteral("Detail")));
    }
}

void TestOperationLog::aChangeThatFailsWritesNoRow_data()
{
    // A string selects the branch below, and an unknown string ends the case through QFAIL.
    QTest::addColumn<QString>("change");
    QTest::newRow("save under a number another receipt holds") << "taken number";
    QTest::newRow("receipt changed by a clerk") << "clerk changes receipt";
    QTest::newRow("receipt deleted by a clerk") << "clerk deletes receipt";
    QTest::newRow("all receipts deleted by a clerk") << "clerk deletes all";
    QTest::newRow("a number that is not stored") << "delete unknown";
    QTest::newRow("user added by a clerk") << "clerk adds user";
    QTest::newRow("power of admin changed") << "admin power";
    QTest::newRow("admin deleted") << "delete admin";
    QTest::newRow("backup into a missing folder") << "backup nowhere";
    QTest::newRow("restore by a clerk") << "clerk restores";
}

void TestOperationLog::aChangeThatFailsWritesNoRow()
{
    QFETCH(QString, change);
    storeFixture();
    // R002 exists so "taken number" can try to save R002 under R001, which is already held. The
    // log is then cleared again so that this add is not counted.
    QVERIFY(AddReceipt(sampleReceipt(QStringLiteral("R002"))).saved);
    ExecFixtureSql(QStringLiteral("delete from tb_OperationLog"));

    QString error;
    if (change == u"taken number") {
        const SaveResult result =
            ReplaceReceipt(QStringLiteral("R002"), sampleReceipt(QStringLiteral("R001")));
        QVERIFY(!result.saved);
        QVERIFY(result.error.contains(QStringLiteral("R001")));
    } else if (change == u"clerk changes receipt") {
        CurrentUser = kClerk;
        QVERIFY(!ReplaceReceipt(QStringLiteral("R001"), sampleReceipt(QStringLiteral("R001"))).saved);
    } else if (change == u"clerk deletes receipt") {
        CurrentUser = kClerk;
        QVERIFY(!DeleteReceipt(QStringLiteral("R001")));
    } else if (change == u"clerk deletes all") {
        CurrentUser = kClerk;
        QVERIFY(!DeleteAllReceipts());
    } else if (change == u"delete unknown") {
        // The result is not checked; the only demand is that deleting an unstored number leaves no
        // row.
        DeleteReceipt(QStringLiteral("R999"));
    } else if (change == u"clerk adds user") {
        CurrentUser = kClerk;
        QVERIFY(!InsertUser(QStringLiteral("cashier"), QStringLiteral("李出纳"), QString(), kPowerAdmin,
                            kStatusActive));
    } else if (change == u"admin power") {
        // The only administrator would lose its administrator power, and that must be refused.
        QVERIFY(!UpdateUser(userId(QStringLiteral("admin")), QStringLiteral("系统管理员"), std::nullopt,
                            kPowerOrdinary, kStatusActive));
    } else if (change == u"delete admin") {
        QVERIFY(!DeleteUser(userId(QStringLiteral("admin"))));
    } else if (change == u"backup nowhere") {
        // A folder two levels deep that does not exist. The file output pointer may be null when
        // the caller does not need the path.
        QVERIFY(!BackupDatabase(m_folder->path() + QStringLiteral("/missing/deeper"),
                                QDateTime::currentDateTime(), nullptr, &error));
    } else if (change == u"clerk restores") {
        // The backup is taken as administrator so a real file exists, and its row is cleared. Only
        // the restore attempt runs as clerk, and it must come back NotAllowed.
        CurrentUser = kAdmin;
        QString file;
        QVERIFY(BackupDatabase(backupFolder(), QDateTime::currentDateTime(), &file, &error));
        ExecFixtureSql(QStringLiteral("delete from tb_OperationLog"));
        CurrentUser = kClerk;
        QCOMPARE(RestoreDatabase(file, backupFolder(), QDateTime::currentDateTime(), nullptr, &error),
                 RestoreOutcome::NotAllowed);
    } else {
        QFAIL("unknown change");
    }
    QCOMPARE(logRows().size(), 0);
}

void TestOperationLog::aRowThatCannotBeWrittenTakesTheChangeBack()
{
    storeFixture();
    // The log refuses every row; the change it would record must not happen either.
    ExecFixtureSql(QStringLiteral("drop table tb_OperationLog"));
    ExecFixtureSql(QStringLiteral("create table tb_OperationLog (ID integer, LogTime text, UserName text, "
                                  "Action text, ReceiptNO text, Detail text, check (ID is not null))"));
    // A snapshot of the receipt numbers before the refused changes, compared at the end to prove
    // nothing moved.
    const QStringList numbers = GetStringList(QStringLiteral("select ReceiptNO from tb_ReceiptMain")).value();

    QVERIFY(!AddReceipt(sampleReceipt(QStringLiteral("R002"))).saved);
    QVERIFY(!DeleteReceipt(QStringLiteral("R001")));
    QVERIFY(!DeleteUser(userId(QStringLiteral("clerk"))));
    // A backup changes no data: it is kept, only its row is missing, and the caller is told.
    QString error;
    // The backup still reports success, but error carries the warning that the log row was not
    // written.
    QVERIFY(BackupDatabase(backupFolder(), QDateTime::currentDateTime(), nullptr, &error));
    QVERIFY2(error.startsWith(QStringLiteral("备份已完成，但操作日志未能写入")), qPrintable(error));

    QCOMPARE(GetStringList(QStringLiteral("select ReceiptNO from tb_ReceiptMain")).value(), numbers);
    // R001's single real line must still be there; the empty grid row of the sample was never
    // stored.
    QCOMPARE(GetStringList(QStringLiteral("select count(*) from tb_ReceiptDetail")).value(),
             QStringList{"1"});
    QVERIFY(!userId(QStringLiteral("clerk")).isEmpty());
    // Exactly one file in the backup folder: the backup made above, kept even though its row
    // failed.
    QCOMPARE(QDir(backupFolder()).entryList(QDir::Files).size(), 1);
}

void TestOperationLog::restoringABackupFromBeforeTheLogCreatesIt()
{
    QTemporaryDir elsewhere;
    // The file is named in the backup file form with full-width colons. It lives in its own
    // temporary directory, outside backupFolder.
    const QString backup = elsewhere.filePath(QStringLiteral("Data_2016_06_23_10：00：00.bak"));
    {
        // PIAOANTONG_SOURCE_DIR is a compile-time macro pointing at the source tree. The schema
        // builds a database that has tb_User but no log table, as the two checks below confirm.
        QFile schema(QStringLiteral(PIAOANTONG_SOURCE_DIR "/tests/fixtures/schema-first.sql"));
        QVERIFY(schema.open(QIODevice::ReadOnly));
        // The block scope closes this handle before RestoreDatabase opens the file.
        SqliteHandle db(backup, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        QString error;
        QVERIFY2(db.exec(schema.readAll(), &error), qPrintable(error));
        QVERIFY(!db.tableColumns(QStringLiteral("tb_User")).isEmpty());
        QVERIFY(db.tableColumns(QStringLiteral("tb_OperationLog")).isEmpty());
    }
    QString error;
    QCOMPARE(RestoreDatabase(backup, backupFolder(), QDateTime::currentDateTime(), nullptr, &error),
             RestoreOutcome::Restored);
    // The table came with the upgrade, empty but for the restore's own row.
    const QList<LogRow> rows = logRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().action, kLogRestore);
    // And the desk goes on logging into it.
    QVERIFY(AddReceipt(sampleReceipt(QStringLiteral("R001"))).saved);
    // Two rows: the restore's own row plus this new receipt's.
    QCOMPARE(logRows().size(), 2);
}

void TestOperationLog::theWindowIsForAdministratorsOnly()
{
    // The windows are built while a clerk is logged in, so the menu item exists even for users who
    // may not open it.
    CurrentUser = kClerk;
    m_app = std::make_unique<AppWindows>();
    QAction* item = m_app->frmMain->findChild<QAction*>(QStringLiteral("mniOperationLog"));
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("操作日志"));
    // Right after the user window in the system menu.
    const QList<QAction*> items = m_app->frmMain->findChild<QMenu*>(QStringLiteral("mniSystem"))->actions();
    // Checks which action sits just before the log item in the system menu.
    QCOMPARE(items.value(items.indexOf(item) - 1)->objectName(), QStringLiteral("mniUser"));

    item->trigger();
    // The clerk is refused with a prompt, and the window is not shown.
    QCOMPARE(m_prompts->lastText(), QStringLiteral("只有管理员才能查看操作日志！"));
    QVERIFY(!m_app->frmOperationLog->isVisible());
    // Whoever shows the window, a clerk reads nothing in it.
    m_app->frmOperationLog->show();
    QCOMPARE(m_app->frmOperationLog->findChild<QTableView*>(QStringLiteral("sgList"))->model()->rowCount(),
             0);
    m_app->frmOperationLog->hide();

    // The same menu action, now triggered as administrator, opens the window.
    CurrentUser = kAdmin;
    item->trigger();
    QVERIFY(m_app->frmOperationLog->isVisible());
}

void TestOperationLog::theWindowNarrowsTheLogAsItIsDriven()
{
    // Three rows get the current time and one is dated 2020, so the today period and custom dates
    // can separate them.
    const QString today = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString insert =
        QStringLiteral("insert into tb_OperationLog (LogTime, UserName, Action, ReceiptNO, "
                       "Detail) values (?, ?, ?, ?, ?)");
    ExecFixtureSql(QStringLiteral("delete from tb_OperationLog"));
    ExecFixtureSql(insert, {QStringLiteral("2020-01-02 08:00:00"), QStringLiteral("clerk"), kLogChangeUser,
                            QString(), QStringLiteral("用户名：clerk\n真实姓名：甲 → 乙")});
    ExecFixtureSql(insert, {today, QStringLiteral("admin"), kLogAddReceipt, QStringLiteral("AB-100"),
                            QStringLiteral("学生姓名：张三\n合计总额：100.00")});
    // A lower-case number and a remark holding % and _ let the search show that case is ignored
    // and that these characters are matched literally.
    ExecFixtureSql(insert, {today, QStringLiteral("clerk"), kLogDeleteReceipt, QStringLiteral("ab-101"),
                            QStringLiteral("收据编号：ab-101\n收据备注：优惠100%_off\n明细 1 行")});
    ExecFixtureSql(insert, {today, QStringLiteral("admin"), kLogBackup, QString(),
                            QStringLiteral("备份文件：/备份/Data.bak")});

    TfrmOperationLog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* list = window.findChild<QTableView*>(QStringLiteral("sgList"));
    auto* caption = window.findChild<QGroupBox*>(QStringLiteral("gbList"));
    auto* period = window.findChild<QComboBox*>(QStringLiteral("cbbPeriod"));
    auto* user = window.findChild<QComboBox*>(QStringLiteral("cbbUser"));
    auto* action = window.findChild<QComboBox*>(QStringLiteral("cbbAction"));
    auto* search = window.findChild<QLineEdit*>(QStringLiteral("edtSearch"));
    auto* detail = window.findChild<QPlainTextEdit*>(QStringLiteral("edtDetail"));
    const QAbstractItemModel* model = list->model();
    // Column 3 holds the action and column 4 the receipt number, so an entry such as "备份/" is a
    // row with no number.
    auto numbers = [&] {
        QStringList shown;
        for (int row = 0; row < model->rowCount(); ++row)
            shown << model->index(row, 3).data().toString() + u'/' + model->index(row, 4).data().toString();
        return shown;
    };

    // Newest first, the first row's whole detail below the list, nothing to edit.
    QCOMPARE(caption->title(), QStringLiteral("日志条数：4"));
    // The three rows share the same time yet appear as backup, ab-101, AB-100, which is the
    // reverse of their insertion. The 2020 row comes last.
    QCOMPARE(numbers(), (QStringList{"备份/", "删除收据/ab-101", "添加收据/AB-100", "修改用户/"}));
    QCOMPARE(detail->toPlainText(), QStringLiteral("备份文件：/备份/Data.bak"));
    QVERIFY(detail->isReadOnly());
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Clicking row 1 moves the detail pane to that row, the deleted receipt.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model->index(1, 4)).center());
    QVERIFY(detail->toPlainText().contains(QStringLiteral("收据备注：优惠100%_off")));

    // The user box offers an entry for everyone plus each of the two names found in the log.
    QCOMPARE(user->count(), 3); // every user, admin, clerk
    user->setCurrentIndex(user->findText(QStringLiteral("clerk")));
    QCOMPARE(numbers(), (QStringList{"删除收据/ab-101", "修改用户/"}));
    period->setCurrentIndex(1); // today
    QCOMPARE(numbers(), QStringList{"删除收据/ab-101"});
    QCOMPARE(caption->title(), QStringLiteral("日志条数：1"));
    user->setCurrentIndex(0);
    action->setCurrentIndex(action->findText(kLogAddReceipt));
    QCOMPARE(numbers(), QStringList{"添加收据/AB-100"});
    action->setCurrentIndex(0);
    // With user and action back at index 0, only the period filters, leaving the three rows of
    // today.
    QCOMPARE(model->rowCount(), 3);

    // Chosen days, both ends whole; their pickers show only with their entry.
    auto* from = window.findChild<QDateEdit*>(QStringLiteral("dtpFrom"));
    auto* to = window.findChild<QDateEdit*>(QStringLiteral("dtpTo"));
    QVERIFY(!from->isVisible() && !to->isVisible());
    period->setCurrentIndex(period->findText(QStringLiteral("自定义日期")));
    QVERIFY(from->isVisible() && to->isVisible());
    // With only the start moved back to 2020-01-02, all four rows show. Setting the end to the
    // same day then keeps the 08:00 row, so that whole day counts.
    from->setDate(QDate(2020, 1, 2));
    QCOMPARE(model->rowCount(), 4);
    to->setDate(QDate(2020, 1, 2));
    QCOMPARE(numbers(), QStringList{"修改用户/"});
    // Going back to today hides the pickers again and restores the three rows of today.
    period->setCurrentIndex(1);
    QVERIFY(!from->isVisible());
    QCOMPARE(model->rowCount(), 3);

    // Typing narrows after a pause: any letter case, % and _ as themselves.
    search->setFocus();
    // "aB-10" matches both AB-100 and ab-101, which proves case is ignored. QTRY waits because the
    // search runs only after typing pauses.
    QTest::keyClicks(search, QStringLiteral("aB-10"));
    QTRY_COMPARE(numbers(), (QStringList{"删除收据/ab-101", "添加收据/AB-100"}));
    // Esc between the searches lists everything again at once, so each search is seen to narrow.
    QTest::keyClick(search, Qt::Key_Escape);
    // The count is read without QTRY, since Esc must list the rows again at once.
    QCOMPARE(model->rowCount(), 3);
    // Matched literally, "0%_" occurs only in ab-101's remark "100%_off". As LIKE wildcards it
    // would mean a 0 followed by any character, which AB-100 ("100") would also match.
    QTest::keyClicks(search, QStringLiteral("0%_"));
    QTRY_COMPARE(numbers(), QStringList{"删除收据/ab-101"});
    QTest::keyClick(search, Qt::Key_Escape);
    // Read literally, "_" is found only in ab-101's remark. As a wildcard it would match every
    // row.
    QTest::keyClicks(search, QStringLiteral("_"));
    QTRY_COMPARE(numbers(), QStringList{"删除收据/ab-101"});
    QTest::keyClick(search, Qt::Key_Escape);
    // Chinese arrives as an input method commits it.
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("张三"));
    QCoreApplication::sendEvent(search, &typed);
    // Among today's rows, only AB-100's detail holds 张三.
    QTRY_COMPARE(numbers(), QStringList{"添加收据/AB-100"});
    QCOMPARE(caption->title(), QStringLiteral("日志条数：1"));
    // Esc empties the box and lists everything at once; the window stays open.
    QTest::keyClick(search, Qt::Key_Escape);
    QCOMPARE(search->text(), QString());
    QCOMPARE(model->rowCount(), 3);
    QVERIFY(window.isVisible());

    // The export writes the rows as listed, with their whole detail.
    m_prompts->pathToChoose = m_folder->path() + QStringLiteral("/日志.xlsx");
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnExportExcel")), Qt::LeftButton);
    QCOMPARE(m_prompts->lastText(), QStringLiteral("导出成功！"));
    // An .xlsx file is a zip archive. unzip -p prints the shared-strings part to standard output,
    // so the unzip tool must be on the PATH.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-p"), m_prompts->pathToChoose, QStringLiteral("xl/sharedStrings.xml")});
    QVERIFY(unzip.waitForFinished(10000));
    const QString strings = QString::fromUtf8(unzip.readAllStandardOutput());
    QVERIFY2(strings.contains(QStringLiteral("AB-100")) && strings.contains(QStringLiteral("优惠100%_off")),
             qPrintable(strings.left(400)));
    QVERIFY(!strings.contains(QStringLiteral("修改用户"))); // not in today's period
}

void TestOperationLog::theWindowReadsTheNewestOfALargeLog()
{
    // A recursive CTE writes 100000 rows in one statement, numbered N1 to N100000 in ID order, all
    // with the same time.
    ExecFixtureSql(QStringLiteral("delete from tb_OperationLog"));
    ExecFixtureSql(
        QStringLiteral("insert into tb_OperationLog (LogTime, UserName, Action, ReceiptNO, Detail) "
                       "select '2026-01-01 00:00:00', 'admin', '添加收据', 'N' || i, '学生姓名：甲' from "
                       "(with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000) "
                       "select i from n) as s "
                       "order by i"));

    TfrmOperationLog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QAbstractItemModel* model = window.findChild<QTableView*>(QStringLiteral("sgList"))->model();
    // Only kOperationLogShownRows rows are loaded, while the caption reports both the total and
    // how many are shown.
    QCOMPARE(model->rowCount(), kOperationLogShownRows);
    // With all times equal, the newest-first order puts the last inserted row, N100000, on top.
    QCOMPARE(model->index(0, 4).data().toString(), QStringLiteral("N100000"));
    QCOMPARE(window.findChild<QGroupBox*>(QStringLiteral("gbList"))->title(),
             QStringLiteral("日志条数：100000（显示最新 10000 条）"));
    // The lower-case "n99999" matches exactly one number, N99999; no N999990 or larger exists.
    QTest::keyClicks(window.findChild<QLineEdit*>(QStringLiteral("edtSearch")), QStringLiteral("n99999"));
    QTRY_COMPARE(model->rowCount(), 1);
}

QTEST_MAIN(TestOperationLog)
#include "TestOperationLog.moc"
