// Moving in from the old program: the copy into the current database, on the embedded file and on a server.
// The rules of our own tables are fed through an in-memory source; one copy goes end to end through the
// Access reader on a public sample file, with a table list of that file's shape.

#include "ADOHelper.h"
#include "AppWindows.h"

#include "CurrentUser.h"
#include "DatabaseBackup.h"
#include "DatabaseFile.h"
#include "IniHelper.h"
#include "JetReaderProcess.h"
#include "Money.h"
#include "OldDataImport.h"
#include "PasswordHash.h"
#include "ReceiptList.h"
#include "TestSupport.h"
#include "ufrmMain.h"
#include <memory>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTest>
#include <QTimer>

// Tests the move of data from the old program's .mdb files into the current database, on the
// embedded file or on a server, as TestDatabaseUnavailable and TestRunsOnServer allow. Most cases
// build an OldFile, turn it into a MemoryJetSource and call ImportTables with OldProgramTables and
// options(). They then read the tables back with rows(), or compare whole snapshot() lists taken
// before and after. The other cases go through OpenJetDatabase, ImportOldDatabase or the main
// window's menu action, where RecordingPrompts supplies the chosen path and records each message
// box. init seeds one receipt R-001 with one line, so every import meets a duplicate, and cleanup
// resets the global reader settings and the opener.
Q_DECLARE_METATYPE(JetType)
Q_DECLARE_METATYPE(ImportOutcome)

namespace {

// Presses 取消 in the progress window as soon as it shows, as a user who changed their mind does.
void pressCancelWhenProgressShows(QTimer& timer, const QWidget* mainWindow)
{
    // The timer is the connection's context, so the lambda is dropped with it, and the timer and
    // window must outlive the wait. With interval 0 it fires on every turn of the event loop,
    // including the loop that runs while the progress window is up.
    QObject::connect(&timer, &QTimer::timeout, &timer, [&timer, mainWindow] {
        auto* progress = mainWindow->findChild<QDialog*>("frmImportProgress");
        if (progress && progress->isVisible()) {
            // Stopped before the click so cancel is pressed once; the tests then check !isActive()
            // to prove the progress window did show.
            timer.stop();
            QTest::mouseClick(progress->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
        }
    });
    timer.start(0);
}

QString fixture(const QString& name)
{
    // PIAOANTONG_SOURCE_DIR is pasted in as a string literal, so fixtures are read from the source
    // tree, not the build folder.
    return QStringLiteral(PIAOANTONG_SOURCE_DIR "/tests/fixtures/mdb/") + name;
}

QDateTime utc(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    // Built in UTC so the old file's times arrive without a local offset; for example utc(2016, 6,
    // 23, 14, 5, 9) is expected back as "2016-06-23 14:05:09".
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss), Qt::UTC);
}

// Turns name/type pairs into the JetColumn list that describes a MemoryJetSource table.
QList<JetColumn> cols(const QList<std::pair<const char*, JetType>>& list)
{
    QList<JetColumn> columns;
    for (const auto& [name, type] : list)
        columns.append({QString::fromUtf8(name), type});
    return columns;
}

// The column order matches the row values in OldFile; refusalsChangeNothing removes index 3 of the
// receipt and user lists, which is TotalMoney and PWD.
const QList<JetColumn> kReceiptColumns = cols({{"ID", JetType::Integer},
                                               {"ReceiptNO", JetType::Text},
                                               {"ReceiptDate", JetType::DateTime},
                                               {"TotalMoney", JetType::Decimal},
                                               {"Remark", JetType::Text},
                                               {"StudentName", JetType::Text}});
const QList<JetColumn> kLineColumns = cols({{"ID", JetType::Integer},
                                            {"index", JetType::Integer},
                                            {"ReceiptNO", JetType::Text},
                                            {"Product", JetType::Text},
                                            {"Price", JetType::Decimal},
                                            {"Num", JetType::Double},
                                            {"SubTotal", JetType::Decimal}});
const QList<JetColumn> kUserColumns = cols({{"ID", JetType::Integer},
                                            {"UserName", JetType::Text},
                                            {"RealName", JetType::Text},
                                            {"PWD", JetType::Text},
                                            {"Power", JetType::Text},
                                            {"Status", JetType::Text}});
const QList<JetColumn> kNameColumns = cols({{"ID", JetType::Integer}, {"Name", JetType::Text}});
const QList<JetColumn> kPrintColumns =
    cols({{"id", JetType::Integer}, {"ReceiptTitle", JetType::Text}, {"BottomRemark", JetType::Text}});

// An old file as the old program left it: three receipts (one whose number is here already, in other
// letters), their lines, two users (one of them here already), payment methods and the print settings.
struct OldFile
{
    // Columns and rows are separate members, so a test can drop or retype one column together with
    // its values before calling source().
    QList<JetColumn> receiptColumns = kReceiptColumns;
    // Amounts are four-decimal texts. R-003's 0.0050 shows how half a cent is rounded, and its
    // null Remark comes back as empty text, as the trailing space in the receipt check shows.
    QList<QVariantList> receipts = {
        {1, "r-001", utc(2016, 6, 1, 9, 0, 0), "10.0000", "旧的", "甲"},
        {2, "R-002", utc(2016, 6, 23, 14, 5, 9), "1234.5000", "学费", "乙"},
        {3, "R-003", utc(2016, 6, 24, 8, 0, 0), "0.0050", QVariant(), "丙"},
    };
    QList<JetColumn> lineColumns = kLineColumns;
    QList<QVariantList> lines = {
        {1, 1, "r-001", "旧课", "10.0000", 1.0, "10.0000"},
        {2, 1, "R-002", "钢琴", "1000.0000", 1.0, "1000.0000"},
        {3, 2, "R-002", "教材", "117.2500", 2.0, "234.5000"},
        {4, 1, "R-003", "报名", "0.0050", 1.0, "0.0050"},
    };
    QList<JetColumn> userColumns = kUserColumns;
    // The spaces around " 123 " check that the password is trimmed before hashing; the hash later
    // verifies against "123".
    QList<QVariantList> users = {
        {1, "Admin", "老管理员", "old", "管理员", "有效"},
        {2, "clerk", "王小明", " 123 ", "普通用户", "有效"},
    };
    QList<QVariantList> payTypes = {{1, "现金"}, {2, "刷卡"}, {9, "POS"}};
    QList<QVariantList> print = {{1, "收 据（旧）", "旧的提示"}};
    // When false, source() leaves the lines table out, and the import must refuse that as a
    // missing table.
    bool withLines = true;

    // Builds a new source on each call, so changes to the members made beforehand are seen, and
    // the opener in menuEntryImportsAndTells can hand out a fresh one per import.
    std::unique_ptr<MemoryJetSource> source() const
    {
        auto s = std::make_unique<MemoryJetSource>();
        // Letter case of the file's own names does not matter.
        s->addTable("TB_RECEIPTMAIN", receiptColumns, receipts);
        if (withLines)
            s->addTable("tb_ReceiptDetail", lineColumns, lines);
        s->addTable("tb_User", userColumns, users);
        s->addTable("tb_paytype", kNameColumns, payTypes);
        s->addTable("tb_PrintSetting", kPrintColumns, print);
        return s;
    }
};

QStringList rows(const QString& sql, const QVariantList& params = {})
{
    // A failed query gives the single text "unreadable" instead of nothing, so a comparison fails
    // visibly and cannot pass against an expected empty list.
    return GetStringList(sql, params).value_or(QStringList{QStringLiteral("unreadable")});
}

// Everything an import could change, as one list of texts.
QStringList snapshot()
{
    QStringList all;
    // Covers every table in ProgramTables(), so a stray row, a moved ID or a changed setting in
    // any of them makes two snapshots differ.
    for (const QString& table : ProgramTables()) {
        Query query;
        // Ordering by the first column makes the same content always give the same list.
        GetQuery(query, QStringLiteral("select * from ") + table + QStringLiteral(" order by 1"));
        while (query.next()) {
            QStringList fields;
            for (int i = 0; i < query.record().count(); ++i)
                fields << query.value(i).toString();
            // Each row becomes "table:value|value|…"; null and empty values both turn into empty
            // text here.
            all << table + u':' + fields.join(u'|');
        }
    }
    return all;
}

} // namespace

// Qt Test calls init and cleanup around every slot and every data row, so each case starts from
// the seeded database with fresh prompts and folder.
class TestOldDataImport : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppWindows> m_app; // the windows of the start being played

private slots:
    void init();
    void cleanup();
    void endToEndThroughTheAccessReader();
    void receiptsUsersAndListsFollowTheirRules();
    void valuesConvertExactly_data();
    void valuesConvertExactly();
    void refusalsChangeNothing_data();
    void refusalsChangeNothing();
    void recordBeforeCommitSharesTheTransaction();
    void oldFilesRefused_data();
    void oldFilesRefused();
    void menuEntryImportsAndTells();
    void damagedFileLeavesTheDeskAsItWas_data();
    void damagedFileLeavesTheDeskAsItWas();
    void cancelStopsTheReader();

private:
    void openMainWindow();
    ImportOptions options() const;
    // Holds the files and backups a test writes; it is reset last in cleanup.
    std::unique_ptr<TestDatabaseFolder> m_folder;
    // Supplies through pathToChoose the path a file dialog would return, and records each message
    // box's kind and text.
    std::unique_ptr<RecordingPrompts> m_prompts;
};

void TestOldDataImport::init()
{
    // Skips the case before any state is set when the database for this run cannot be reached.
    if (const QString why = TestDatabaseUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    m_folder = std::make_unique<TestDatabaseFolder>();
    m_prompts = std::make_unique<RecordingPrompts>();
    // An administrator, because the import refuses any other user with NotAllowed.
    CurrentUser = {"admin", "系统管理员", kPowerAdmin};
    // .mdb files are read by a separate program set here, with caps set on the next line; cleanup
    // clears both.
    SetJetReaderProgram(QStringLiteral(PIAOANTONG_PROGRAM));
    // A reader that runs away is stopped within seconds here, not minutes.
    SetJetReaderLimits({512LL * 1024 * 1024, 10, 10});
    // The new program's own R-001 with one line. The file's r-001 matches it despite the letter
    // case, so each import meets one duplicate receipt and one duplicate line.
    ExecFixtureSql(
        "insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, TotalMoney, Remark) values (?, ?, ?, ?)",
        {"R-001", "2026-12-01 10:00:00", 50.0, "已在新程序中"});
    ExecFixtureSql("insert into tb_ReceiptDetail ([index], ReceiptNO, Product, SubTotal) values (?, ?, ?, ?)",
                   {1, "R-001", "新课", 50.0});
}

void TestOldDataImport::cleanup()
{
    // These settings are global and outlive the test object. The opener set in
    // menuEntryImportsAndTells captures a local OldFile that no longer exists by now.
    SetOldDatabaseOpener(nullptr);
    SetJetReaderProgram(QString());
    SetJetReaderLimits({});
    // The windows are closed before the prompts and the folder they may still use.
    m_app.reset();
    m_prompts.reset();
    m_folder.reset();
}

ImportOptions TestOldDataImport::options() const
{
    ImportOptions o;
    // The folder is only created when a backup is written; oldFilesRefused checks that it never
    // appears for a refused file.
    o.backupFolder = m_folder->path() + QStringLiteral("/备份");
    o.when = QDateTime(QDate(2026, 12, 13), QTime(20, 0, 0));
    o.requiredTables = OldProgramRequiredTables();
    return o;
}

void TestOldDataImport::endToEndThroughTheAccessReader()
{
    // Local tables shaped like the sample file's, made fresh each run so the counts below do not
    // depend on an earlier run.
    for (const char* sql :
         {"drop table if exists Shippers", "drop table if exists Categories",
          "create table Shippers (ShipperID integer primary key, CompanyName text, Phone text)",
          "create table Categories (CategoryID integer primary key, CategoryName text,"
          " Description text)"})
        ExecFixtureSql(QString::fromUtf8(sql));
    // A row of its own holds ID 1, and one shipper is here already under another letter case.
    ExecFixtureSql("insert into Shippers values (1, 'Local Courier', '110'), (2, 'united package', '120')");

    // Shippers match on CompanyName regardless of case, so the file's "United Package" is skipped
    // against the local "united package". listSkipped puts its value into skippedValues and the
    // summary.
    ImportTable shippers;
    shippers.name = "Shippers";
    shippers.idColumn = "ShipperID";
    shippers.columns = {{"CompanyName", ImportRule::Text, true}, {"Phone", ImportRule::Text, false}};
    shippers.uniqueColumn = "CompanyName";
    shippers.listSkipped = true;
    shippers.label = "承运人";
    shippers.unit = "家";
    // Categories has no uniqueColumn and no listing of skipped rows, so all eight of the file's
    // rows arrive.
    ImportTable categories;
    categories.name = "Categories";
    categories.idColumn = "CategoryID";
    categories.columns = {{"CategoryName", ImportRule::Text, true}, {"Description", ImportRule::Text, false}};
    categories.label = "类别";
    categories.unit = "个";

    QString error;
    const auto source = OpenJetDatabase(fixture("nwind.mdb"), &error);
    QVERIFY2(source, qPrintable(error));
    ImportOptions o = options();
    // The sample file has none of the old program's tables, so only these two are required. They
    // are named in lower case and matched against the file's mixed case.
    o.requiredTables = {"shippers", "categories"};
    QStringList seen;
    // Called once as each table starts, then once more with an empty name at the end, which is why
    // seen ends with "". Returning true lets the import continue.
    o.progress = [&seen](const QList<ImportCount>&, const QString& table) {
        seen << table;
        return true;
    };
    const ImportResult result = ImportTables(*source, {shippers, categories}, o);
    QCOMPARE(result.error, QString());
    QCOMPARE(result.outcome, ImportOutcome::Imported);
    QCOMPARE(seen, (QStringList{"Shippers", "Categories", ""}));
    // The backup is written before the copy, into the folder named in the options.
    QVERIFY(QFile::exists(result.backupFile));
    QCOMPARE(QFileInfo(result.backupFile).dir().path(), o.backupFolder);

    // The free IDs are kept; the taken one goes after them all.
    QCOMPARE(rows("select ShipperID || ' ' || CompanyName || ' ' || Phone from Shippers order by ShipperID"),
             (QStringList{"1 Local Courier 110", "2 united package 120", "3 Federal Shipping (503) 555-9931",
                          "4 Speedy Express (503) 555-9831"}));
    // Trace: two shippers are imported and one skipped. One kept its free file ID 3; the other,
    // whose ID a local row held, was renumbered to 4, after all the rest.
    QCOMPARE(result.counts.size(), 2);
    QCOMPARE(result.counts.at(0).imported, 2);
    QCOMPARE(result.counts.at(0).skipped, 1);
    QCOMPARE(result.counts.at(0).skippedValues, QStringList{"United Package"});
    QCOMPARE(result.counts.at(0).renumbered, 1);
    QCOMPARE(result.counts.at(1).imported, 8);
    QCOMPARE(rows("select CategoryID || ' ' || CategoryName from Categories order by CategoryID"),
             (QStringList{"1 Beverages", "2 Condiments", "3 Confections", "4 Dairy Products",
                          "5 Grains/Cereals", "6 Meat/Poultry", "7 Produce", "8 Seafood"}));
    QCOMPARE(rows("select Description from Categories where CategoryID = 2"),
             QStringList{"Sweet and savory sauces, relishes, spreads, and seasonings"});
    // The summary gives a count per table with the label and unit set above, adds a skipped count
    // only where rows were skipped, and lists the skipped values after a line break.
    QCOMPARE(ImportSummary(result),
             QString("导入完成：承运人 2 家（跳过 1 家重复），类别 8 个。\n跳过的承运人：United Package"));
}

void TestOldDataImport::receiptsUsersAndListsFollowTheirRules()
{
    // The file's table names differ in letter case from those in OldProgramTables.
    const ImportResult result = ImportTables(*OldFile().source(), OldProgramTables(), options());
    QCOMPARE(result.error, QString());
    QCOMPARE(result.outcome, ImportOutcome::Imported);

    // The receipt already here is not touched, nor are lines added to it; the others keep their IDs.
    QCOMPARE(rows("select ID || ' ' || ReceiptNO || ' ' || ReceiptDate || ' ' || Remark from tb_ReceiptMain"
                  " order by ID"),
             (QStringList{"1 R-001 2026-12-01 10:00:00 已在新程序中", "2 R-002 2016-06-23 14:05:09 学费",
                          "3 R-003 2016-06-24 08:00:00 "}));
    // Money is read back as a double and formatted, so the file's 0.0050 appears as 0.01: half a
    // cent rounds up.
    QStringList totals;
    for (const QString& total : rows("select TotalMoney from tb_ReceiptMain order by ID"))
        totals << FormatMoney(total.toDouble());
    QCOMPARE(totals, (QStringList{"50.00", "1234.50", "0.01"}));
    QCOMPARE(rows("select ReceiptNO || ' ' || [index] || ' ' || Product from tb_ReceiptDetail order by ID"),
             (QStringList{"R-001 1 新课", "R-002 1 钢琴", "R-002 2 教材", "R-003 1 报名"}));
    QCOMPARE(rows("select ID from tb_ReceiptDetail order by ID"), (QStringList{"1", "2", "3", "4"}));

    // A user of that name is here already; the other's password arrives only as its hash.
    QCOMPARE(rows("select UserName || ' ' || RealName from tb_User order by ID"),
             (QStringList{"admin 系统管理员", "clerk 王小明"}));
    const QString stored = rows("select PWD from tb_User where UserName = 'clerk'").value(0);
    QVERIFY(stored.startsWith("$argon2id$"));
    QVERIFY(VerifyPassword("123", stored));
    // The local admin matched the file's "Admin" despite the case, so it kept its own password,
    // which verifies the empty text, not the file's "old".
    QVERIFY(VerifyPassword("", rows("select PWD from tb_User where UserName = 'admin'").value(0)));

    // Names here already are not doubled; a taken ID is replaced by the next after the file's own.
    QCOMPARE(rows("select ID || ' ' || Name from tb_PayType order by ID"),
             (QStringList{"1 银行转账", "2 支付宝", "3 微信", "4 现金", "9 POS", "10 刷卡"}));
    // The office's own print texts replace the delivered ones; what the file does not hold stays.
    QCOMPARE(rows("select ReceiptTitle || ' ' || BottomRemark || ' ' || RightRemark from tb_PrintSetting"),
             QStringList{"收 据（旧） 旧的提示 白联：存根   红联：客户   黄联：财务"});

    // New rows after the import take counters past the imported ones, on a server too.
    ExecFixtureSql("insert into tb_PayType (Name) values ('新')");
    // Pay types above: six rows with two imported means four were there before, 现金 at 4 among
    // them, so the file's 现金 was skipped. POS kept its free ID 9, and 刷卡, whose ID 2 was taken,
    // got 10, one past the file's highest ID.
    ExecFixtureSql("insert into tb_ReceiptMain (ReceiptNO) values ('R-004')");
    // 11 and 4 show that the counters moved past the imported IDs, 10 and 3.
    QCOMPARE(rows("select ID from tb_PayType where Name = '新'"), QStringList{"11"});
    QCOMPARE(rows("select ID from tb_ReceiptMain where ReceiptNO = 'R-004'"), QStringList{"4"});

    // One part per table in the order of OldProgramTables. The print settings count items and have
    // no skipped part.
    QCOMPARE(
        ImportSummary(result),
        QString("导入完成：收据 2 张（跳过 1 张重复），收据明细 3 条（跳过 1 条重复），用户 1 个（跳过 1 "
                "个重复），"
                "付款方式 2 条（跳过 1 条重复），打印设置 1 项。\n跳过的收据：r-001\n跳过的用户：Admin"));
}

void TestOldDataImport::valuesConvertExactly_data()
{
    // Each row swaps one column's type and value in a one-receipt file and gives the text expected
    // back.
    QTest::addColumn<QString>("column");
    QTest::addColumn<JetType>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("stored");

    // Money rounds to two places with halves away from zero: 0.0050 gives 0.01, 0.0049 gives 0.00,
    // and -12.3450 gives -12.35.
    QTest::newRow("currency") << "TotalMoney" << JetType::Decimal << QVariant("1234.5000") << "1234.50";
    QTest::newRow("currency, half a cent up")
        << "TotalMoney" << JetType::Decimal << QVariant("0.0050") << "0.01";
    QTest::newRow("currency, under half a cent")
        << "TotalMoney" << JetType::Decimal << QVariant("0.0049") << "0.00";
    QTest::newRow("negative currency")
        << "TotalMoney" << JetType::Decimal << QVariant("-12.3450") << "-12.35";
    QTest::newRow("large currency") << "TotalMoney" << JetType::Decimal << QVariant("99999999.9900")
                                    << "99999999.99";
    QTest::newRow("double") << "TotalMoney" << JetType::Double << QVariant(19.99) << "19.99";
    QTest::newRow("whole number") << "TotalMoney" << JetType::Integer << QVariant(qint64(100)) << "100.00";
    // An amount held as text is trimmed before it is read, so " 12.5 " gives 12.50. An empty
    // amount becomes 0.00, and an empty date becomes empty text.
    QTest::newRow("text amount") << "TotalMoney" << JetType::Text << QVariant(" 12.5 ") << "12.50";
    QTest::newRow("empty amount") << "TotalMoney" << JetType::Decimal << QVariant() << "0.00";
    QTest::newRow("date and time") << "ReceiptDate" << JetType::DateTime
                                   << QVariant(utc(2016, 6, 23, 14, 5, 9)) << "2016-06-23 14:05:09";
    // Years keep four digits with leading zeros from 632 up to 9999. A date given as text with
    // slashes and one-digit parts is read and written in the database's form.
    QTest::newRow("date before 1000")
        << "ReceiptDate" << JetType::DateTime << QVariant(utc(632, 1, 1)) << "0632-01-01 00:00:00";
    QTest::newRow("year 9999") << "ReceiptDate" << JetType::DateTime
                               << QVariant(utc(9999, 12, 31, 23, 59, 59)) << "9999-12-31 23:59:59";
    QTest::newRow("date as text") << "ReceiptDate" << JetType::Text << QVariant("2016/6/3 8:05:09")
                                  << "2016-06-03 08:05:09";
    QTest::newRow("empty date") << "ReceiptDate" << JetType::DateTime << QVariant() << "";
    // Plain text is stored unchanged, with its spaces, quote and line break.
    QTest::newRow("text as stored") << "Remark" << JetType::Text << QVariant("  O'Neil\r\n第二行 ")
                                    << "  O'Neil\r\n第二行 ";
    QTest::newRow("empty text") << "Remark" << JetType::Text << QVariant() << "";
}

void TestOldDataImport::valuesConvertExactly()
{
    QFETCH(QString, column);
    QFETCH(JetType, type);
    QFETCH(QVariant, value);
    QFETCH(QString, stored);

    QList<JetColumn> receiptColumns = {{"ReceiptNO", JetType::Text},
                                       {"ReceiptDate", JetType::DateTime},
                                       {"TotalMoney", JetType::Decimal},
                                       {"Remark", JetType::Text}};
    QVariantList row = {"X-1", utc(2016, 1, 1), "1.0000", "备注"};
    // Matching by name means only the one column changes; the others keep the defaults set in row.
    for (int i = 0; i < receiptColumns.size(); ++i) {
        if (receiptColumns.at(i).name == column) {
            receiptColumns[i].type = type;
            row[i] = value;
        }
    }
    MemoryJetSource source;
    source.addTable("tb_ReceiptMain", receiptColumns, {row});
    // An empty lines table, because the import requires one. The other old tables are absent,
    // since options() does not require them.
    source.addTable("tb_ReceiptDetail", kLineColumns, {});
    const ImportResult result = ImportTables(source, OldProgramTables(), options());
    QCOMPARE(result.error, QString());
    QCOMPARE(result.outcome, ImportOutcome::Imported);

    Query query;
    GetQuery(query, "select " + column + " from tb_ReceiptMain where ReceiptNO = 'X-1'");
    QVERIFY(query.next());
    // Money is compared after FormatMoney, so the two-decimal text is checked whatever numeric
    // form the column returns.
    const QString actual =
        column == "TotalMoney" ? FormatMoney(query.value(0).toDouble()) : query.value(0).toString();
    QCOMPARE(actual, stored);
    // The receipt without ID in the file (none here) took the next counter.
    QCOMPARE(rows("select ID from tb_ReceiptMain where ReceiptNO = 'X-1'"), QStringList{"2"});
}

void TestOldDataImport::refusalsChangeNothing_data()
{
    // change names one alteration of the old file or the options. outcome and error are what the
    // import must return, with the database left exactly as before.
    QTest::addColumn<QString>("change");
    QTest::addColumn<ImportOutcome>("outcome");
    QTest::addColumn<QString>("error");
    QTest::newRow("no receipt lines")
        << "no lines" << ImportOutcome::MissingTables << "所选 Access 数据库中没有收据表（tb_ReceiptDetail）";
    QTest::newRow("receipts without amount")
        << "no TotalMoney" << ImportOutcome::MissingColumn << "表 tb_ReceiptMain 缺少列 TotalMoney";
    QTest::newRow("users without password")
        << "no PWD" << ImportOutcome::MissingColumn << "表 tb_User 缺少列 PWD";
    // Row numbers in the messages count from 1: the third line (index 2) holds the bad SubTotal,
    // and the second receipt the bad date.
    QTest::newRow("amount that is no number")
        << "bad amount" << ImportOutcome::BadValue
        << "表 tb_ReceiptDetail 第 3 行的 SubTotal 无法导入：不是金额：两百";
    QTest::newRow("date that is no date")
        << "bad date" << ImportOutcome::BadValue
        << "表 tb_ReceiptMain 第 2 行的 ReceiptDate 无法导入：不是日期时间：昨天";
    // Cancelling must still roll back after every table has been copied, at the final progress
    // call with the empty table name.
    QTest::newRow("cancelled during the lines") << "cancel lines" << ImportOutcome::Cancelled << "";
    QTest::newRow("cancelled at the end") << "cancel end" << ImportOutcome::Cancelled << "";
    QTest::newRow("record before commit fails")
        << "hook fails" << ImportOutcome::DatabaseFailed << "记录失败";
    QTest::newRow("clerk") << "clerk" << ImportOutcome::NotAllowed << "只有管理员才能导入旧数据";
}

void TestOldDataImport::refusalsChangeNothing()
{
    QFETCH(QString, change);
    QFETCH(ImportOutcome, outcome);
    QFETCH(QString, error);

    OldFile old;
    ImportOptions o = options();
    if (change == "no lines")
        old.withLines = false;
    if (change == "no TotalMoney") {
        // Index 3 of the receipt columns and of each row is TotalMoney.
        old.receiptColumns.removeAt(3);
        for (QVariantList& r : old.receipts)
            r.removeAt(3);
    }
    if (change == "no PWD") {
        // Index 3 of the user columns and of each row is PWD.
        old.userColumns.removeAt(3);
        for (QVariantList& r : old.users)
            r.removeAt(3);
    }
    if (change == "bad amount")
        old.lines[2][6] = "两百";
    if (change == "bad date") {
        // The date column becomes text so a non-date can be put in. The other receipts carry their
        // dates as text the import can still read.
        old.receiptColumns[2].type = JetType::Text;
        for (QVariantList& r : old.receipts)
            r[2] = r[2].toDateTime().toString("yyyy-MM-dd hh:mm:ss");
        old.receipts[1][2] = "昨天";
    }
    if (change == "cancel lines")
        o.progress = [](const QList<ImportCount>&, const QString& table) {
            return table != "tb_ReceiptDetail";
        };
    if (change == "cancel end")
        o.progress = [](const QList<ImportCount>&, const QString& table) { return !table.isEmpty(); };
    // A failing hook's message becomes the error and the outcome DatabaseFailed, with everything
    // copied so far rolled back.
    if (change == "hook fails")
        o.beforeCommit = [](DbConnection&, const ImportResult&, QString* why) {
            *why = "记录失败";
            return false;
        };
    if (change == "clerk")
        CurrentUser = {"clerk", "王小明", kPowerOrdinary};

    // Comparing snapshots proves that none of the rows written before a late refusal stayed.
    const QStringList before = snapshot();
    const ImportResult result = ImportTables(*old.source(), OldProgramTables(), o);
    QCOMPARE(result.outcome, outcome);
    QCOMPARE(result.error, error);
    QCOMPARE(snapshot(), before);
}

void TestOldDataImport::recordBeforeCommitSharesTheTransaction()
{
    ImportOptions o = options();
    QString seenInside;
    // Runs on the import's own connection before commit. The count of 3 is the local receipt plus
    // the two imported, visible there before they are committed.
    o.beforeCommit = [&seenInside](DbConnection& connection, const ImportResult&, QString* why) {
        QSqlQuery query(connection.database());
        if (!connection.prepare(query, "select count(*) from tb_ReceiptMain") || !query.exec() ||
            !query.next()) {
            *why = query.lastError().text();
            return false;
        }
        seenInside = query.value(0).toString();
        // This row is committed together with the import; returning true lets the commit go ahead.
        return ExecOn(connection, "test", "insert into tb_School (Name) values (?)", {"导入记录"});
    };
    const ImportResult result = ImportTables(*OldFile().source(), OldProgramTables(), o);
    QCOMPARE(result.outcome, ImportOutcome::Imported);
    QCOMPARE(seenInside, QString("3"));
    // The hook's row is in tb_School, so it was written in the same transaction and committed with
    // it.
    QCOMPARE(rows("select Name from tb_School"), QStringList{"导入记录"});
}

void TestOldDataImport::oldFilesRefused_data()
{
    QTest::addColumn<QString>("file"); // a fixture, or the content of a file of our own
    QTest::addColumn<ImportOutcome>("outcome");
    QTest::addColumn<QString>("error");
    QTest::newRow("Access file without receipts")
        << fixture("nwind.mdb") << ImportOutcome::MissingTables
        << "所选 Access 数据库中没有收据表（tb_ReceiptMain、tb_ReceiptDetail）";
    // The empty text is not an existing path, so the test writes an empty Data.mdb for it.
    QTest::newRow("empty file") << "" << ImportOutcome::NotJetDatabase
                                << "所选文件不是 Access 数据库（.mdb）";
    QTest::newRow("text file") << "ReceiptNO,TotalMoney" << ImportOutcome::NotJetDatabase
                               << "所选文件不是 Access 数据库（.mdb）";
}

void TestOldDataImport::oldFilesRefused()
{
    QFETCH(QString, file);
    QFETCH(ImportOutcome, outcome);
    QFETCH(QString, error);
    QString path = file;
    // A fixture path exists; any other text is file content, written to Data.mdb in the test
    // folder.
    if (!QFile::exists(file)) {
        path = m_folder->path() + "/Data.mdb";
        m_folder->writeFile("Data.mdb", file.toUtf8());
    }
    const QStringList before = snapshot();
    // ImportOldDatabase opens the path itself, so both the file check and the table check run
    // before any backup.
    const ImportResult result = ImportOldDatabase(path, options());
    QCOMPARE(result.outcome, outcome);
    QCOMPARE(result.error, error);
    QCOMPARE(snapshot(), before);
    // Refused before anything was written, the backup too.
    QVERIFY(!QDir(options().backupFolder).exists());
}

void TestOldDataImport::menuEntryImportsAndTells()
{
    if (TestRunsOnServer())
        QSKIP("the window is the same on every database");
    WriteIniString(kMainSection, "DatabaseBackupPath", m_folder->path() + "/备份");
    m_app = std::make_unique<AppWindows>();
    m_app->frmMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_app->frmMain));
    // Found by object name; it must be visible to an administrator.
    QAction* entry = m_app->frmMain->findChild<QAction*>("mniImportOldData");
    QVERIFY(entry && entry->isVisible());

    // An Access file of another program: refused, and said why.
    m_prompts->pathToChoose = fixture("nwind.mdb");
    entry->trigger();
    // Exactly one box, an error naming the missing receipt tables.
    QCOMPARE(m_prompts->boxes.size(), 1);
    QCOMPARE(m_prompts->boxes.last().kind, PromptHandler::BoxKind::Error);
    QVERIFY2(m_prompts->lastText().contains("没有收据表"), qPrintable(m_prompts->lastText()));

    // The old program's file, with receipts of today so that the list's period shows them.
    OldFile old;
    // Receipt dates move to today and keep their times, so the receipt list's default period can
    // show them.
    for (QVariantList& r : old.receipts)
        r[2] = QDateTime(QDate::currentDate(), r[2].toDateTime().time(), Qt::UTC);
    // Replaces the file opener: a path ending in Data.mdb gets a fresh source from old, and any
    // other path gets nothing. old is captured by reference, and cleanup clears the opener.
    SetOldDatabaseOpener([&old](const QString& path, QString*) -> std::unique_ptr<JetSource> {
        return path.endsWith("Data.mdb") ? old.source() : nullptr;
    });
    // The path need not exist, because the opener above never reads it.
    m_prompts->pathToChoose = "/media/usb/Data.mdb";

    // Cancel pressed in the progress window as soon as it shows: nothing changes, and the user is told so.
    const QStringList before = snapshot();
    QTimer cancel;
    pressCancelWhenProgressShows(cancel, m_app->frmMain);
    entry->trigger();
    // The timer stops only if the progress window showed and cancel was pressed.
    QVERIFY(!cancel.isActive());
    QCOMPARE(m_prompts->boxes.size(), 2);
    QCOMPARE(m_prompts->lastText(), QString("提示：导入已取消，数据未作任何改动"));
    QCOMPARE(snapshot(), before);

    // R-002 is absent before the real import, because the cancelled one added nothing.
    QVERIFY(m_app->frmMain->receiptList()->rowOfReceipt("R-002") < 0);
    entry->trigger();
    // The third box reports done, starts with the receipt counts and names the skipped r-001.
    QCOMPARE(m_prompts->boxes.size(), 3);
    QCOMPARE(m_prompts->boxes.last().kind, PromptHandler::BoxKind::Done);
    QVERIFY2(m_prompts->lastText().startsWith("导入完成：收据 2 张（跳过 1 张重复）"),
             qPrintable(m_prompts->lastText()));
    QVERIFY(m_prompts->lastText().contains("跳过的收据：r-001"));
    // One row in the log for the import, none for the cancelled one (its backup included).
    const QStringList logged = rows("select Action || '|' || Detail from tb_OperationLog");
    QCOMPARE(logged.size(), 1);
    QVERIFY2(logged.first().startsWith("导入旧数据|文件：" + QDir::toNativeSeparators("/media/usb/Data.mdb")),
             qPrintable(logged.first()));
    QVERIFY(logged.first().contains("收据 2 张（跳过 1 张重复）"));
    QVERIFY(m_app->frmMain->receiptList()->rowOfReceipt("R-002") >= 0);
    QVERIFY(m_app->frmMain->receiptList()->rowOfReceipt("R-003") >= 0);
    // A backup before each import that began, the cancelled one too.
    QCOMPARE(QDir(m_folder->path() + "/备份").entryList({"Data_*.bak"}).size(), 2);

    // A clerk is told that only an administrator may, and nothing is asked.
    CurrentUser = {"clerk", "王小明", kPowerOrdinary};
    // Emptied so that a file dialog shown by mistake would choose nothing; the refusal must come
    // before any question.
    m_prompts->pathToChoose.clear();
    entry->trigger();
    QCOMPARE(m_prompts->boxes.last().text, QString("提示：只有管理员才能导入旧数据"));
}

void TestOldDataImport::openMainWindow()
{
    // The same start as in menuEntryImportsAndTells, shared by the reader tests below.
    WriteIniString(kMainSection, "DatabaseBackupPath", m_folder->path() + "/备份");
    m_app = std::make_unique<AppWindows>();
    m_app->frmMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_app->frmMain));
}

void TestOldDataImport::damagedFileLeavesTheDeskAsItWas_data()
{
    QTest::addColumn<QString>("file");
    // Each damaged fixture must end in the damaged-file message, not in a crash or a hang.
    QTest::newRow("the catalog takes memory without end") << "damaged/catalog-memory-runaway.mdb";
    QTest::newRow("a catalog text crashes the reader library") << "damaged/catalog-text-crash.mdb";
    QTest::newRow("column definitions past the end of the file") << "damaged/columns-beyond-end.mdb";
}

// Each of these files once took the program down with the receipt being typed.
void TestOldDataImport::damagedFileLeavesTheDeskAsItWas()
{
    if (TestRunsOnServer())
        QSKIP("the reader is the same on every database");
    QFETCH(QString, file);
    openMainWindow();
    // A phone number typed into the open form stands for unsaved work that must survive the failed
    // import.
    auto* phone = m_app->frmMain->findChild<QLineEdit*>("edtPhone");
    QVERIFY(phone);
    QTest::keyClicks(phone, "13800138000");
    const QStringList before = snapshot();

    m_prompts->pathToChoose = fixture(file);
    m_app->frmMain->findChild<QAction*>("mniImportOldData")->trigger();
    QCOMPARE(m_prompts->boxes.size(), 1);
    QCOMPARE(m_prompts->boxes.last().kind, PromptHandler::BoxKind::Error);
    // The message names the file with native separators.
    QCOMPARE(m_prompts->lastText(), "导入旧数据失败，数据未作任何改动：\n所选文件已损坏，无法读取：" +
                                        QDir::toNativeSeparators(fixture(file)));
    QCOMPARE(snapshot(), before);
    // There is no backup folder because the damaged file was refused before any backup began.
    QVERIFY(!QDir(m_folder->path() + "/备份").exists());
    QCOMPARE(phone->text(), QString("13800138000"));
}

// Cancel answers while the reader is still at the catalog, before any table is known.
void TestOldDataImport::cancelStopsTheReader()
{
    if (TestRunsOnServer())
        QSKIP("the reader is the same on every database");
    openMainWindow();
    // This file keeps the reader busy at the catalog, so the progress window stays up long enough
    // to be cancelled.
    m_prompts->pathToChoose = fixture("damaged/catalog-memory-runaway.mdb");
    QTimer cancel;
    pressCancelWhenProgressShows(cancel, m_app->frmMain);
    m_app->frmMain->findChild<QAction*>("mniImportOldData")->trigger();
    QVERIFY(!cancel.isActive());
    // A single box, the cancel notice, with no error from the stopped reader.
    QCOMPARE(m_prompts->boxes.size(), 1);
    QCOMPARE(m_prompts->lastText(), QString("提示：导入已取消，数据未作任何改动"));
}

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestOldDataImport)
#include "TestOldDataImport.moc"
