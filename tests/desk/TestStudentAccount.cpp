// A student's account: every receipt of one student number in any letter case, the sums per product and in
// all to the cent, the statement as a workbook and a PDF, and the window reached from the receipt list and
// the student window.
#include "ADOHelper.h"
#include "CurrentUser.h"
#include "IniHelper.h"
#include "Money.h"
#include "MoneyCapitals.h"
#include "ReceiptList.h"
#include "ReceiptListModel.h"
#include "ReceiptPrinter.h"
#include "ReceiptStore.h"
#include "RowTableModel.h"
#include "StudentAccount.h"
#include "TestSupport.h"
#include "ufrmStudent.h"
#include "ufrmStudentAccount.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The school title the tests store as the print setting in init and pass to the exporters; every
// statement heading checked below is this text followed by a dash and a heading.
const QString kTitle = QStringLiteral("实验学校收款收据");

// One receipt line held as the text a clerk would type; store copies each field into the receipt
// unchanged and parses only amount.
struct Line
{
    QString product, unit, quantity, price, amount;
};

// Builds and saves one cash receipt. Its total is the sum of the line amounts, not quantity times
// price, and its capitals are written from that total. If the save fails, QVERIFY2 records the
// error and returns from this helper only.
void store(const QString& number, const QString& studentNO, const QString& name, const QDateTime& when,
           const std::vector<Line>& lines)
{
    Receipt receipt;
    receipt.ReceiptNO = number;
    receipt.ReceiptDate = when;
    receipt.PayType = QStringLiteral("现金");
    receipt.StudentNO = studentNO;
    receipt.StudentName = name;
    for (const Line& l : lines) {
        receipt.lines.push_back({l.product, l.unit, l.quantity, l.price, l.amount, QString()});
        // For SJ-001 the amounts 0.83 and 1000.10 add up to 83 + 100010 = 100093 cents.
        receipt.totalCents += MoneyToCents(l.amount.toDouble());
    }
    // The amount in words is taken from the summed cents, so it always matches totalCents.
    receipt.TotalMoneyBig = MoneyToCapitals(CentsToMoney(receipt.totalCents));
    const SaveResult saved = AddReceipt(receipt);
    QVERIFY2(saved.saved, qPrintable(saved.error));
}

// Two receipts of S001 (its number typed in two letter cases), one of another student between them.
void storeFixture()
{
    // S001's first receipt, dated Dec 1. It spells the product "Piano" with a capital and has a
    // fractional quantity, 2.5.
    store(QStringLiteral("SJ-001"), QStringLiteral("S001"), QStringLiteral("张三"),
          QDateTime(QDate(2026, 12, 1), QTime(9, 0)),
          {{QStringLiteral("Piano"), QStringLiteral("节"), QStringLiteral("2.5"), QStringLiteral("0.33"),
            QStringLiteral("0.83")},
           {QStringLiteral("学费"), QStringLiteral("期"), QStringLiteral("1"), QStringLiteral("1000.10"),
            QStringLiteral("1000.10")}});
    // Another student's receipt, dated between S001's two. The account tests expect it never to
    // show up in S001's account.
    store(QStringLiteral("SJ-002"), QStringLiteral("S002"), QStringLiteral("李四"),
          QDateTime(QDate(2026, 12, 3), QTime(9, 0)),
          {{QStringLiteral("学费"), QStringLiteral("期"), QStringLiteral("1"), QStringLiteral("999.00"),
            QStringLiteral("999.00")}});
    // The same student typed as "s001", under a longer name and with the product spelt "piano". It
    // is the newest receipt, which tests case-insensitive lookup, grouping and which particulars
    // win.
    store(QStringLiteral("SJ-003"), QStringLiteral("s001"), QStringLiteral("张三丰"),
          QDateTime(QDate(2026, 12, 5), QTime(9, 0)),
          {{QStringLiteral("piano"), QStringLiteral("节"), QStringLiteral("0.5"), QStringLiteral("0.10"),
            QStringLiteral("0.05")},
           {QStringLiteral("学费"), QStringLiteral("期"), QStringLiteral("1"), QStringLiteral("0.10"),
            QStringLiteral("0.10")}});
}

// Reads one part of a zip archive, such as a workbook, by running the unzip tool with -p, which
// writes the entry to standard output. A timeout after 10 seconds or a non-zero exit gives an
// empty array, so the content checks that follow fail and print the empty text.
QByteArray unzipEntry(const QString& archive, const QString& entry)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, entry});
    if (!unzip.waitForFinished(10000) || unzip.exitCode() != 0)
        return QByteArray();
    return unzip.readAllStandardOutput();
}

// Reads the text of one grid column from top to bottom. A cell with no item reads as an empty
// string, so the blank status of a valid receipt can still be compared.
QStringList gridColumn(QTableWidget* grid, int column)
{
    QStringList cells;
    for (int row = 0; row < grid->rowCount(); ++row)
        cells << (grid->item(row, column) ? grid->item(row, column)->text() : QString());
    return cells;
}

} // namespace

class TestStudentAccount : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void accountHoldsTheStudentsReceiptsAndSums_data();
    void accountHoldsTheStudentsReceiptsAndSums();
    void particularsComeFromTheNewestReceiptWhenTheStudentIsNotStored();
    void studentNumberIsLookedUpThroughAnIndex();
    void workbookHoldsBothTables();
    void pdfHoldsTheStatement();
    void windowShowsTheAccountOfTheTypedNumber();
    void receiptListOpensTheAccountOfItsRow();
    void studentWindowOpensTheAccountOfTheSelectedStudent();
    void voidReceiptIsListedButNotSummed();
    // Last: the window language it sets holds until a window is next translated.
    void windowAndStatementInEnglish();

private:
    QString path(const QString& name) const { return m_files.filePath(name); }
    // Built in init and reset in cleanup, so each test gets its own database folder.
    std::unique_ptr<TestDatabaseFolder> m_folder;
    std::unique_ptr<RecordingPrompts> m_prompts;
    // Lives as long as the test object, so export files from every test land in the same temporary
    // folder.
    QTemporaryDir m_files;
};

// Runs before each test. It gives the test a fresh database, a prompt recorder whose lastText and
// pathToChoose the tests use, an admin user, the print title and the three fixture receipts.
void TestStudentAccount::init()
{
    // Skips the current test when no test database can be reached, so nothing below runs against a
    // missing database.
    if (const QString why = TestDatabaseUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    m_folder = std::make_unique<TestDatabaseFolder>();
    m_prompts = std::make_unique<RecordingPrompts>();
    CurrentUser = {QStringLiteral("admin"), QStringLiteral("系统管理员"), kPowerAdmin};
    // The window's export buttons receive no title from the tests, yet the PDF at 538 is expected
    // to start with kTitle, so this setting is where the title comes from.
    QVERIFY(SavePrintSetting({QString(), QString(), kTitle, QString()}));
    storeFixture();
}

// Deletes the account windows left open as top-level widgets, such as those opened from the
// receipt list or the student window. Windows made on a test's stack are already gone by now.
// Windows are closed before the prompts and the database folder are released.
void TestStudentAccount::cleanup()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<TfrmStudentAccount*>(window))
            delete window;
    m_prompts.reset();
    m_folder.reset();
}

void TestStudentAccount::accountHoldsTheStudentsReceiptsAndSums_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("as stored first") << "S001";
    QTest::newRow("lower case") << "s001";
}

// The same account is expected whether the number is typed as stored first or in lower case.
void TestStudentAccount::accountHoldsTheStudentsReceiptsAndSums()
{
    QFETCH(QString, typed);
    const Fetched<StudentAccount> account = ReadStudentAccount(typed);
    QVERIFY2(account, qPrintable(account.result().message()));
    // The particulars are S001 and 张三, not the newest receipt's s001 and 张三丰. The next test shows
    // that falling back to the newest receipt happens only once tb_Student is emptied.
    QCOMPARE(account->student.StudentNO, QStringLiteral("S001"));
    QCOMPARE(account->student.StudentName, QStringLiteral("张三"));

    // Newest first; the other student's receipt is not among them.
    QCOMPARE(account->receipts.size(), size_t(2));
    QCOMPARE(account->receipts[0].receiptNO, QStringLiteral("SJ-003"));
    QCOMPARE(account->receipts[0].receiptDate, QStringLiteral("2026-12-05 09:00:00"));
    // SJ-003's total: 0.05 + 0.10 = 5 + 10 = 15 cents.
    QCOMPARE(account->receipts[0].totalCents, qint64(15));
    QCOMPARE(account->receipts[0].payType, QStringLiteral("现金"));
    QCOMPARE(account->receipts[1].receiptNO, QStringLiteral("SJ-001"));
    QCOMPARE(account->receipts[1].totalCents, qint64(100093));
    // The grand total: 100093 + 15 = 100108 cents, which is 1001.08.
    QCOMPARE(account->totalCents, qint64(100108));

    // One line per product and unit in any letter case, spelt as first stored, largest amount first.
    QCOMPARE(account->products.size(), size_t(2));
    // 学费 comes first because its amount, 100020 cents, is larger than Piano's 88.
    QCOMPARE(account->products[0].product, QStringLiteral("学费"));
    QCOMPARE(account->products[0].unit, QStringLiteral("期"));
    // The quantities are kept in hundredths: 1 + 1 = 2, stored as 200.
    QCOMPARE(account->products[0].quantityHundredths, qint64(200));
    QCOMPARE(account->products[0].amountCents, qint64(100020));
    // The product keeps SJ-001's spelling, "Piano", although the newer SJ-003 writes "piano".
    QCOMPARE(account->products[1].product, QStringLiteral("Piano"));
    // 2.5 + 0.5 = 3, stored as 300 hundredths. The amount is 83 + 5 = 88 cents.
    QCOMPARE(account->products[1].quantityHundredths, qint64(300));
    QCOMPARE(account->products[1].amountCents, qint64(88));
    // FormatHundredths drops trailing zeros: 300 gives "3" and 250 gives "2.5".
    QCOMPARE(FormatHundredths(300), QStringLiteral("3"));
    QCOMPARE(FormatHundredths(250), QStringLiteral("2.5"));
}

void TestStudentAccount::particularsComeFromTheNewestReceiptWhenTheStudentIsNotStored()
{
    ExecFixtureSql(QStringLiteral("delete from tb_Student"));
    const Fetched<StudentAccount> account = ReadStudentAccount(QStringLiteral("S001"));
    QVERIFY(account);
    // With no student stored, the particulars come from SJ-003, the newest receipt, with its
    // spelling and name.
    QCOMPARE(account->student.StudentNO, QStringLiteral("s001"));
    QCOMPARE(account->student.StudentName, QStringLiteral("张三丰"));
    QCOMPARE(account->receipts.size(), size_t(2));

    // A number with no receipts is not a failure. The account echoes the number as typed, with no
    // receipts, no products and a zero total.
    const Fetched<StudentAccount> nobody = ReadStudentAccount(QStringLiteral("S999"));
    QVERIFY(nobody);
    QCOMPARE(nobody->student.StudentNO, QStringLiteral("S999"));
    QVERIFY(nobody->receipts.empty());
    QVERIFY(nobody->products.empty());
    QCOMPARE(nobody->totalCents, qint64(0));
}

void TestStudentAccount::studentNumberIsLookedUpThroughAnIndex()
{
    DbConnection connection;
    QSqlQuery query(connection.database());
    // The server branch uses PostgreSQL's EXPLAIN syntax, while the other branch uses SQLite's
    // EXPLAIN QUERY PLAN.
    if (TestRunsOnServer()) {
        // A table this small is read whole whatever the indexes; without sequential scans the plan shows
        // whether the index serves the lookup.
        QVERIFY(query.exec(QStringLiteral("set enable_seqscan = off")));
        QVERIFY(query.exec(QStringLiteral(
            "explain select ReceiptNO from tb_ReceiptMain where lower(StudentNO) = lower('S001')")));
    } else {
        QVERIFY(query.exec(QStringLiteral("explain query plan select ReceiptNO from tb_ReceiptMain where "
                                          "lower(StudentNO) = lower('S001')")));
    }
    QString plan;
    while (query.next())
        plan += query.value(query.record().count() - 1).toString() + u'\n';
    // The index name is matched without regard to case, because the two engines may report it in
    // different case.
    QVERIFY2(plan.contains(QStringLiteral("ix_receiptmain_lower_studentno"), Qt::CaseInsensitive),
             qPrintable(plan));
}

void TestStudentAccount::workbookHoldsBothTables()
{
    const Fetched<StudentAccount> account = ReadStudentAccount(QStringLiteral("s001"));
    QVERIFY(account);
    const QString file = path(QStringLiteral("明细.xlsx"));
    QString error;
    QVERIFY2(WriteStudentAccountXlsx(file, *account, kTitle, &error), qPrintable(error));

    // The workbook part names the two sheets: receipts and products.
    const QString workbook = QString::fromUtf8(unzipEntry(file, QStringLiteral("xl/workbook.xml")));
    QVERIFY2(workbook.contains(QStringLiteral("name=\"收据\"")), qPrintable(workbook));
    QVERIFY2(workbook.contains(QStringLiteral("name=\"收费项目\"")), qPrintable(workbook));
    // Text cells are kept in the shared-strings part, so titles, names, receipt numbers and
    // product names are looked for there.
    const QString strings = QString::fromUtf8(unzipEntry(file, QStringLiteral("xl/sharedStrings.xml")));
    for (const QString& text : {kTitle + QStringLiteral(" — 学生缴费明细"), QStringLiteral("学生姓名：张三"),
                                QStringLiteral("SJ-001"), QStringLiteral("SJ-003"), QStringLiteral("Piano")})
        QVERIFY2(strings.contains(text), qPrintable(text));
    // The other student's receipt must not leak into S001's workbook.
    QVERIFY(!strings.contains(QStringLiteral("SJ-002")));
    // Amounts and quantities are numbers a spreadsheet adds up.
    const QString receipts = QString::fromUtf8(unzipEntry(file, QStringLiteral("xl/worksheets/sheet1.xml")));
    // Sheet 1 holds the receipts: SJ-001's 1000.93 and the grand total 1001.08, each as a numeric
    // cell value.
    QVERIFY2(receipts.contains(QStringLiteral("<v>1000.93</v>")), qPrintable(receipts));
    QVERIFY(receipts.contains(QStringLiteral("<v>1001.08</v>")));
    const QString products = QString::fromUtf8(unzipEntry(file, QStringLiteral("xl/worksheets/sheet2.xml")));
    // Sheet 2 holds the products. Because the cells are numeric, 1000.20 is written as 1000.2, and
    // the quantity 3 appears as a plain number.
    QVERIFY2(products.contains(QStringLiteral("<v>1000.2</v>")), qPrintable(products));
    QVERIFY(products.contains(QStringLiteral("<v>0.88</v>")));
    QVERIFY(products.contains(QStringLiteral("<v>3</v>")));
}

void TestStudentAccount::pdfHoldsTheStatement()
{
    const Fetched<StudentAccount> account = ReadStudentAccount(QStringLiteral("S001"));
    QVERIFY(account);
    const QString file = path(QStringLiteral("明细.pdf"));
    QString error;
    QVERIFY2(WriteStudentAccountPdf(file, *account, kTitle, &error), qPrintable(error));
    // PDF amounts are printed text with two decimals, so 学费's total appears as 1000.20, unlike the
    // workbook's 1000.2.
    const QString text = PdfText(file);
    for (const QString& part :
         {kTitle + QStringLiteral(" — 学生缴费明细"), QStringLiteral("学生编号：S001"),
          QStringLiteral("SJ-001"), QStringLiteral("SJ-003"), QStringLiteral("2026-12-05 09:00:00"),
          QStringLiteral("1000.93"), QStringLiteral("Piano"), QStringLiteral("1000.20"),
          QStringLiteral("合计总额：1001.08")})
        QVERIFY2(text.contains(part), qPrintable(part + u'\n' + text));
    QVERIFY(!text.contains(QStringLiteral("SJ-002")));
}

void TestStudentAccount::windowShowsTheAccountOfTheTypedNumber()
{
    TfrmStudentAccount window;
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("学生缴费明细"));
    auto* number = window.findChild<QLineEdit*>(QStringLiteral("edtStudentNO"));
    QVERIFY(number);
    // The number is typed in lower case, and the query runs through the button.
    QTest::keyClicks(number, QStringLiteral("s001"));
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnQuery")), Qt::LeftButton);
    auto* receipts = window.findChild<QTableWidget*>(QStringLiteral("sgReceipts"));
    auto* products = window.findChild<QTableWidget*>(QStringLiteral("sgProducts"));
    QCOMPARE(gridColumn(receipts, 0), (QStringList{QStringLiteral("SJ-003"), QStringLiteral("SJ-001")}));
    // Column 2 shows each receipt total with two decimals, newest first: 15 cents reads as 0.15.
    QCOMPARE(gridColumn(receipts, 2), (QStringList{QStringLiteral("0.15"), QStringLiteral("1000.93")}));
    QCOMPARE(gridColumn(products, 0), (QStringList{QStringLiteral("学费"), QStringLiteral("Piano")}));
    // Product quantities go through FormatHundredths, so 200 and 300 read as 2 and 3.
    QCOMPARE(gridColumn(products, 2), (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
    QVERIFY2(
        window.findChild<QLabel*>(QStringLiteral("lblTotal"))->text().contains(QStringLiteral("1001.08")),
        qPrintable(window.findChild<QLabel*>(QStringLiteral("lblTotal"))->text()));

    // The export buttons write where the person chose, with the school's title.
    for (const auto& [button, name] :
         {std::pair{"btnExportExcel", "a.xlsx"}, std::pair{"btnExportPdf", "a.pdf"}}) {
        // The prompt recorder answers the save dialog with this path, so the export writes into
        // the temporary folder.
        m_prompts->pathToChoose = path(QString::fromLatin1(name));
        QTest::mouseClick(window.findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        QCOMPARE(m_prompts->lastText(), QStringLiteral("导出成功！"));
        QVERIFY(QFileInfo(m_prompts->pathToChoose).size() > 0);
    }
    QVERIFY(PdfText(path(QStringLiteral("a.pdf"))).contains(kTitle + QStringLiteral(" — 学生缴费明细")));

    // A number nobody paid under says so and empties the grids.
    number->setText(QStringLiteral("S999"));
    QTest::keyClick(number, Qt::Key_Return);
    QCOMPARE(m_prompts->lastText(), QStringLiteral("没有学生编号为 S999 的收据。"));
    QCOMPARE(receipts->rowCount(), 0);
    QCOMPARE(products->rowCount(), 0);
}

void TestStudentAccount::receiptListOpensTheAccountOfItsRow()
{
    TReceiptList list(nullptr);
    list.InitGrid();
    // Filter 0 lists every receipt, so SJ-003 is sure to be among the loaded rows.
    list.setFilterIndex(0); // 全部单据
    list.LoadReceiptList();
    list.show();
    const int row = list.rowOfReceipt(QStringLiteral("SJ-003"));
    QVERIFY(row >= 0);
    auto* view = list.findChild<QTableView*>(QStringLiteral("sgList"));
    view->selectRow(row);
    QAction* entry = nullptr;
    // The account entry is found among the table view's actions by its text, and triggering it
    // uses the selected row's receipt.
    for (QAction* action : view->actions())
        if (action->text() == QStringLiteral("学生缴费明细…"))
            entry = action;
    QVERIFY(entry);
    entry->trigger();

    // This call is expected to return the window the action opened: it must be visible and hold
    // s001, SJ-003's spelling, although no number is passed here.
    TfrmStudentAccount* window = OpenStudentAccount(nullptr, QString());
    QVERIFY(window->isVisible());
    QCOMPARE(window->findChild<QLineEdit*>(QStringLiteral("edtStudentNO"))->text(), QStringLiteral("s001"));
    QCOMPARE(window->account().receipts.size(), size_t(2));
    QCOMPARE(window->findChild<QTableWidget*>(QStringLiteral("sgReceipts"))->rowCount(), 2);
}

void TestStudentAccount::studentWindowOpensTheAccountOfTheSelectedStudent()
{
    TfrmStudent students;
    students.show();
    RowTableModel* model = students.gridModel();
    int row = -1;
    // Column 2 of the student grid holds the student number. The row for S002 is selected before
    // the button is clicked.
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->rowCells(r).value(2) == QStringLiteral("S002"))
            row = r;
    QVERIFY(row >= 0);
    auto* view = students.findChild<QTableView*>(QStringLiteral("sgList"));
    view->selectRow(row);
    QTest::mouseClick(students.findChild<QPushButton*>(QStringLiteral("btnStudentAccount")), Qt::LeftButton);

    TfrmStudentAccount* window = OpenStudentAccount(nullptr, QString());
    QVERIFY(window->isVisible());
    QCOMPARE(window->account().receipts.size(), size_t(1));
    QCOMPARE(window->account().receipts[0].receiptNO, QStringLiteral("SJ-002"));
    // S002 has one receipt, for 999.00, which is 99900 cents.
    QCOMPARE(window->account().totalCents, qint64(99900));
}

// SJ-001 (1000.93) voided: still listed, marked, struck through in the window, but out of every sum and
// counted apart, on screen and in both statements.
void TestStudentAccount::voidReceiptIsListedButNotSummed()
{
    // Voids SJ-001 with a reason. The receipt stays stored, so it is still counted in the lists
    // below.
    const VoidOutcome outcome = VoidReceipt(QStringLiteral("SJ-001"), QStringLiteral("重复开具"));
    QVERIFY2(outcome.voided, qPrintable(outcome.error));
    const Fetched<StudentAccount> account = ReadStudentAccount(QStringLiteral("S001"));
    QVERIFY(account);
    QCOMPARE(account->receipts.size(), size_t(2));
    QCOMPARE(account->receipts[0].receiptNO, QStringLiteral("SJ-003"));
    QVERIFY(!account->receipts[0].voided);
    QCOMPARE(account->receipts[1].receiptNO, QStringLiteral("SJ-001"));
    QVERIFY(account->receipts[1].voided);
    // A voided receipt keeps its own total of 100093. Only the sums leave it out, so the grand
    // total drops to SJ-003's 15.
    QCOMPARE(account->receipts[1].totalCents, qint64(100093));
    QCOMPARE(account->totalCents, qint64(15));
    QCOMPARE(account->validReceipts, 1);
    QCOMPARE(account->voidedReceipts, 1);
    QCOMPARE(account->voidedCents, qint64(100093));
    // Only the valid receipt's lines, spelt as it spells them.
    QCOMPARE(account->products.size(), size_t(2));
    QCOMPARE(account->products[0].product, QStringLiteral("学费"));
    // Only SJ-003's lines remain: 学费 with quantity 1 (100 hundredths) and 0.10 (10 cents), then
    // piano with 0.5 (50) and 0.05 (5).
    QCOMPARE(account->products[0].quantityHundredths, qint64(100));
    QCOMPARE(account->products[0].amountCents, qint64(10));
    // "piano" now appears in lower case, because SJ-003 is the only receipt still summed. It comes
    // second because 5 cents is less than 10.
    QCOMPARE(account->products[1].product, QStringLiteral("piano"));
    QCOMPARE(account->products[1].quantityHundredths, qint64(50));
    QCOMPARE(account->products[1].amountCents, qint64(5));

    TfrmStudentAccount window;
    window.show();
    auto* number = window.findChild<QLineEdit*>(QStringLiteral("edtStudentNO"));
    QTest::keyClicks(number, QStringLiteral("S001"));
    QTest::keyClick(number, Qt::Key_Return);
    auto* receipts = window.findChild<QTableWidget*>(QStringLiteral("sgReceipts"));
    QCOMPARE(receipts->horizontalHeaderItem(3)->text(), QStringLiteral("状态"));
    // The valid receipt's status cell is blank, and the voided one reads 作废.
    QCOMPARE(gridColumn(receipts, 3), (QStringList{QString(), QStringLiteral("作废")}));
    QCOMPARE(gridColumn(receipts, 2), (QStringList{QStringLiteral("0.15"), QStringLiteral("1000.93")}));
    QVERIFY(!receipts->item(0, 0)->font().strikeOut());
    // Both the number cell and the amount cell of the voided row are struck through.
    QVERIFY(receipts->item(1, 0)->font().strikeOut());
    QVERIFY(receipts->item(1, 2)->font().strikeOut());
    // The label counts valid and voided receipts apart: one for 0.15, and one voided for 1000.93.
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblTotal"))->text(),
             QStringLiteral("共 1 张收据，合计总额：0.15；作废 1 张，金额 1000.93"));
    auto* products = window.findChild<QTableWidget*>(QStringLiteral("sgProducts"));
    // Column 3 of the products grid shows the amounts from the valid receipt alone.
    QCOMPARE(gridColumn(products, 3), (QStringList{QStringLiteral("0.10"), QStringLiteral("0.05")}));

    m_prompts->pathToChoose = path(QStringLiteral("作废.xlsx"));
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnExportExcel")), Qt::LeftButton);
    QCOMPARE(m_prompts->lastText(), QStringLiteral("导出成功！"));
    const QString strings =
        QString::fromUtf8(unzipEntry(m_prompts->pathToChoose, QStringLiteral("xl/sharedStrings.xml")));
    // The voided receipt's status, and the count of voided receipts, appear as text in the
    // workbook.
    for (const QString& text : {QStringLiteral("状态"), QStringLiteral("作废"), QStringLiteral("1 张")})
        QVERIFY2(strings.contains(text), qPrintable(text + u'\n' + strings));
    const QString sheet =
        QString::fromUtf8(unzipEntry(m_prompts->pathToChoose, QStringLiteral("xl/worksheets/sheet1.xml")));
    QVERIFY2(sheet.contains(QStringLiteral("<v>0.15</v>")), qPrintable(sheet));
    QVERIFY(sheet.contains(QStringLiteral("<v>1000.93</v>")));
    // The old grand total, which included the voided receipt, must be absent from the receipts
    // sheet.
    QVERIFY(!sheet.contains(QStringLiteral("<v>1001.08</v>")));

    m_prompts->pathToChoose = path(QStringLiteral("作废.pdf"));
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnExportPdf")), Qt::LeftButton);
    QCOMPARE(m_prompts->lastText(), QStringLiteral("导出成功！"));
    const QString text = PdfText(m_prompts->pathToChoose);
    for (const QString& part : {QStringLiteral("SJ-001"), QStringLiteral("作废"),
                                QStringLiteral("合计总额：0.15"), QStringLiteral("作废 1 张，金额 1000.93")})
        QVERIFY2(text.contains(part), qPrintable(part + u'\n' + text));
    // The PDF must not carry the old total either.
    QVERIFY(!text.contains(QStringLiteral("1001.08")));
}

void TestStudentAccount::windowAndStatementInEnglish()
{
    // Puts the English language file into this test's data folder before the window is built, so
    // the window is translated as it is constructed.
    QVERIFY(QDir().mkpath(m_folder->dataPath() + "/Language"));
    QVERIFY(QFile::copy(PIAOANTONG_SOURCE_DIR "/Data/Language/English.ini",
                        m_folder->dataPath() + "/Language/English.ini"));
    QVERIFY(WriteIniString(kMainSection, "CurrentLanguage", "English"));
    TfrmStudentAccount window;
    // showStudent loads the account directly, with no typing and no button click.
    window.showStudent(QStringLiteral("S001"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Student Payments"));
    QCOMPARE(window.findChild<QPushButton*>(QStringLiteral("btnQuery"))->text(), QStringLiteral("Query"));
    QCOMPARE(window.findChild<QPushButton*>(QStringLiteral("btnExportPdf"))->text(),
             QStringLiteral("Export PDF"));
    QCOMPARE(window.findChild<QTableWidget*>(QStringLiteral("sgReceipts"))->horizontalHeaderItem(0)->text(),
             QStringLiteral("Receipt No."));
    // The total label takes its English form, with the same 1001.08 as in Chinese.
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblTotal"))->text(),
             QStringLiteral("2 receipts, grand total: 1001.08"));

    m_prompts->pathToChoose = path(QStringLiteral("english.pdf"));
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnExportPdf")), Qt::LeftButton);
    const QString text = PdfText(m_prompts->pathToChoose);
    // The stored title stays Chinese; only the heading after the dash is translated.
    for (const QString& part :
         {kTitle + QStringLiteral(" — Student Payments"), QStringLiteral("Student No.: S001"),
          QStringLiteral("Receipt No."), QStringLiteral("Grand total: 1001.08")})
        QVERIFY2(text.contains(part), qPrintable(part + u'\n' + text));
}

QTEST_MAIN(TestStudentAccount)
#include "TestStudentAccount.moc"
