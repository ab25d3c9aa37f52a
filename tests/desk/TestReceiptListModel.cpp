#include "TestSupport.h"

#include "ADOHelper.h"
#include "CurrentUser.h"
#include "ReceiptListModel.h"
#include "ReceiptStore.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The receipt list read page by page from the database: what it shows where, in which order, and how a change
// the program makes itself reaches it without listing everything again.
class TestReceiptListModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rowsAcrossTheWholeList_data();
    void rowsAcrossTheWholeList();
    void headingClickOrdersOnTheDatabase_data();
    void headingClickOrdersOnTheDatabase();
    void storeChangeAndDeleteWithoutReload_data();
    void storeChangeAndDeleteWithoutReload();
    void periodLeavesOutOtherDays();
    void searchFindsReceipts_data();
    void searchFindsReceipts();

private:
    void addReceipts(int count);
    static QStringList cellsOf(const ReceiptListModel& model, int column);

    std::unique_ptr<TestDatabaseFolder> m_folder;
    std::unique_ptr<RecordingPrompts> m_prompts;
};

namespace {
const QStringList kHeadings(19, QStringLiteral("列"));
constexpr int kManyReceipts = 10000;
} // namespace

void TestReceiptListModel::init()
{
    if (const QString why = TestDatabaseUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    m_folder = std::make_unique<TestDatabaseFolder>();
    m_prompts = std::make_unique<RecordingPrompts>();
    CurrentUser = {"admin", "系统管理员", kPowerAdmin};
}

void TestReceiptListModel::cleanup()
{
    if (m_prompts)
        QVERIFY2(m_prompts->boxes.isEmpty(), qPrintable(m_prompts->lastText()));
    m_prompts.reset();
    m_folder.reset();
}

// R00001 … R<count>, one minute apart, names and amounts cycling.
void TestReceiptListModel::addReceipts(int count)
{
    DbConnection connection;
    QVERIFY(connection.isOpen());
    DbTransaction transaction(connection);
    const QStringList names = {"张三", "李四", "王五", "阿明", "赵六"};
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
    // Several hundred rows a statement: a server answers each statement over the network.
    for (int first = 1; first <= count; first += 500) {
        QStringList rows;
        QVariantList params;
        for (int i = first; i <= std::min(count, first + 499); ++i) {
            rows << "(?, ?, ?, ?, ?)";
            params << QString("R%1").arg(i, 5, 10, QChar('0'))
                   << start.addSecs(60 * i).toString("yyyy-MM-dd HH:mm:ss") << 10.5 + i % 7
                   << QString("S%1").arg(i) << names.at(i % names.size());
        }
        ExecFixtureSql(
            connection,
            "insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, TotalMoney, StudentNO, StudentName) "
            "values " +
                rows.join(", "),
            params);
    }
    QVERIFY(transaction.commit());
}

QStringList TestReceiptListModel::cellsOf(const ReceiptListModel& model, int column)
{
    QStringList cells;
    for (int row = 0; row < model.rowCount(); ++row)
        cells << model.cell(row, column);
    return cells;
}

void TestReceiptListModel::rowsAcrossTheWholeList_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("total");
    // Newest number first.
    QTest::newRow("top") << 0 << "R10000"
                         << "2024-01-08 06:40:00"
                         << "14.50";
    QTest::newRow("last of the first page") << 99 << "R09901"
                                            << "2024-01-08 05:01:00"
                                            << "13.50";
    QTest::newRow("first of the second page") << 100 << "R09900"
                                              << "2024-01-08 05:00:00"
                                              << "12.50";
    QTest::newRow("middle") << 5000 << "R05000"
                            << "2024-01-04 19:20:00"
                            << "12.50";
    QTest::newRow("end") << 9999 << "R00001"
                         << "2024-01-01 08:01:00"
                         << "11.50";
}

void TestReceiptListModel::rowsAcrossTheWholeList()
{
    QFETCH(int, row);
    QFETCH(QString, number);
    QFETCH(QString, date);
    QFETCH(QString, total);
    addReceipts(kManyReceipts);
    ReceiptListModel model(kHeadings);
    // Every change the model announces is checked against what it then answers.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.load(std::nullopt));
    QCOMPARE(model.rowCount(), kManyReceipts);
    QCOMPARE(model.rowCells(row).mid(0, 4), (QStringList{QString::number(row + 1), number, date, total}));
    QCOMPARE(model.index(row, 1).data().toString(), number);

    // However far the view scrolls, only a few pages are held.
    for (int r = 0; r < model.rowCount(); r += 499)
        model.cell(r, 1);
    QVERIFY(model.heldRowCount() <= 12 * ReceiptListModel::kPageRows);
    QCOMPARE(model.cell(row, 1), number);
}

void TestReceiptListModel::headingClickOrdersOnTheDatabase_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("ascending"); // receipt numbers top to bottom
    // Names in pinyin order, numbers in the text as numbers, amounts as amounts, empty first.
    QTest::newRow("序号") << 0 << QStringList{"N4", "N3", "N2", "N1"};
    QTest::newRow("收据编号") << 1 << QStringList{"N1", "N2", "N3", "N4"};
    QTest::newRow("合计总额") << 3 << QStringList{"N4", "N2", "N1", "N3"};
    QTest::newRow("学生编号") << 4 << QStringList{"N4", "N2", "N1", "N3"};
    QTest::newRow("学生姓名") << 5 << QStringList{"N3", "N2", "N4", "N1"};
}

void TestReceiptListModel::headingClickOrdersOnTheDatabase()
{
    QFETCH(int, column);
    QFETCH(QStringList, ascending);
    const QList<QVariantList> receipts = {{"N1", 10.0, "S10", "张三"},
                                          {"N2", 9.5, "S9", "李四"},
                                          {"N3", 100.0, "S100", "阿明"},
                                          {"N4", -5.0, "", "王五"}};
    for (const QVariantList& r : receipts)
        ExecFixtureSql(
            "insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, TotalMoney, StudentNO, StudentName) "
            "values (?, '2024-05-01 10:00:00', ?, ?, ?)",
            r);
    ReceiptListModel model(kHeadings);
    // Every change the model announces is checked against what it then answers.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.load(std::nullopt));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.sort(column, Qt::AscendingOrder);
    QCOMPARE(cellsOf(model, 1), ascending);
    // A print of the whole list takes its receipts in the order shown.
    QCOMPARE(model.listedReceiptNumbers().value(), ascending);
    QCOMPARE(cellsOf(model, 0), (QStringList{"1", "2", "3", "4"}));
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    model.sort(column, Qt::DescendingOrder);
    QCOMPARE(cellsOf(model, 1), descending);
    QCOMPARE(model.listedReceiptNumbers().value(), descending);
    // Where each receipt stands is what the position query says, in both directions.
    for (int row = 0; row < descending.size(); ++row)
        QCOMPARE(model.rowOfReceipt(descending.at(row)), row);
    QCOMPARE(resets.count(), 0);
    // A new period opens in the list's own order again.
    QVERIFY(model.load(std::nullopt));
    QCOMPARE(cellsOf(model, 1), (QStringList{"N4", "N3", "N2", "N1"}));
}

void TestReceiptListModel::storeChangeAndDeleteWithoutReload_data()
{
    QTest::addColumn<int>("sortColumn");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("search");
    QTest::newRow("as opened") << 0 << int(Qt::AscendingOrder) << "";
    QTest::newRow("by name") << 5 << int(Qt::AscendingOrder) << "";
    QTest::newRow("by amount, largest first") << 3 << int(Qt::DescendingOrder) << "";
    // R00100 … R00199 and the stored R00125X; the deleted R00140 among them.
    QTest::newRow("searched, as opened") << 0 << int(Qt::AscendingOrder) << "r001";
    QTest::newRow("searched, by name") << 5 << int(Qt::AscendingOrder) << "r001";
    QTest::newRow("searched, by amount") << 3 << int(Qt::DescendingOrder) << "r001";
}

void TestReceiptListModel::storeChangeAndDeleteWithoutReload()
{
    QFETCH(int, sortColumn);
    QFETCH(int, order);
    QFETCH(QString, search);
    addReceipts(250);
    ReceiptListModel model(kHeadings);
    // Every change the model announces is checked against what it then answers.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.load(std::nullopt, search));
    model.sort(sortColumn, Qt::SortOrder(order));
    for (int r = 0; r < model.rowCount(); ++r)
        model.cell(r, 1); // every page held, so a stale one would show
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // What a fresh list of the same order shows is what the updated one must show.
    const auto sameAsFresh = [&] {
        ReceiptListModel fresh(kHeadings);
        QVERIFY(fresh.load(std::nullopt, search));
        fresh.sort(sortColumn, Qt::SortOrder(order));
        QCOMPARE(model.rowCount(), fresh.rowCount());
        QCOMPARE(cellsOf(model, 1), cellsOf(fresh, 1));
        QCOMPARE(cellsOf(model, 3), cellsOf(fresh, 3));
    };

    Receipt receipt = SampleReceipt("R00125X", "12.25");
    receipt.ReceiptDate = QDateTime(QDate(2024, 2, 1), QTime(9, 0));
    receipt.StudentName = "钱七";
    QVERIFY(AddReceipt(receipt).saved);
    const int at = model.insertStoredReceipt("R00125X");
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.last().at(1).toInt(), at);
    QCOMPARE(model.cell(at, 1), QString("R00125X"));
    // The rows below now count one further, and the view is told so.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.last().at(0).toModelIndex(), model.index(at + 1, 0));
    QCOMPARE(changed.last().at(1).toModelIndex(), model.index(model.rowCount() - 1, 0));
    QCOMPARE(model.cell(at + 1, 0), QString::number(at + 2));
    sameAsFresh();

    // A change moves the receipt to where its new values put it.
    const int before = model.rowOfReceipt("R00125X");
    receipt.StudentName = "阿三";
    receipt.lines[0].price = "99";
    receipt.lines[0].amount = "99.00";
    receipt.totalCents = 9900;
    QVERIFY(ReplaceReceipt("R00125X", receipt).saved);
    model.removeListedRow(before);
    model.insertStoredReceipt("R00125X");
    sameAsFresh();

    // A delete takes its row away.
    const int row = model.rowOfReceipt("R00140");
    QVERIFY(DeleteReceipt("R00140"));
    model.removeListedRow(row);
    QCOMPARE(removed.count(), 2);
    sameAsFresh();
    QCOMPARE(resets.count(), 0);
}

void TestReceiptListModel::periodLeavesOutOtherDays()
{
    addReceipts(3000); // 2024-01-01 08:01 … 2024-01-03 10:00
    ReceiptListModel model(kHeadings);
    // Every change the model announces is checked against what it then answers.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.load(std::make_pair(QString("2024-01-02 00:00:00"), QString("2024-01-02 23:59:59"))));
    QCOMPARE(model.rowCount(), 1440);
    QCOMPARE(model.cell(0, 1), QString("R02399"));
    QCOMPARE(model.cell(1439, 1), QString("R00960"));
    // Every receipt of the period, not only the pages read so far.
    const QStringList listed = model.listedReceiptNumbers().value();
    QCOMPARE(listed.size(), 1440);
    QCOMPARE(listed.first(), QString("R02399"));
    QCOMPARE(listed.at(399), QString("R02000"));
    QCOMPARE(listed.last(), QString("R00960"));
    // A receipt of another day is stored but not listed.
    QCOMPARE(model.insertStoredReceipt("R00001"), -1);
    QCOMPARE(model.rowCount(), 1440);
    QCOMPARE(model.rowOfReceipt("R02000"), 399);
}

void TestReceiptListModel::searchFindsReceipts_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("numbers");
    // Listed newest number first: C%7, B_100, A-002, A-001.
    QTest::newRow("student name") << "张三" << QStringList{"A-001"};
    QTest::newRow("number, other letter case") << "a-00" << QStringList{"A-002", "A-001"};
    QTest::newRow("student number, other letter case") << "S100" << QStringList{"B_100"};
    QTest::newRow("phone") << "1111" << QStringList{"A-001"};
    QTest::newRow("line product, other letter case") << "python" << QStringList{"A-002"};
    QTest::newRow("underscore is literal") << "_" << QStringList{"B_100"};
    QTest::newRow("percent is literal") << "%" << QStringList{"C%7", "B_100"};
    QTest::newRow("one character, name and product") << "课" << QStringList{"C%7", "A-001"};
    QTest::newRow("latin name") << "ANNA" << QStringList{"C%7"};
    QTest::newRow("never across two fields") << "张三138" << QStringList{};
    QTest::newRow("nothing found") << "不存在" << QStringList{};
}

void TestReceiptListModel::searchFindsReceipts()
{
    QFETCH(QString, search);
    QFETCH(QStringList, numbers);
    const QStringList receipts[] = {{"A-001", "S001", "张三", "13800001111", "钢琴课"},
                                    {"A-002", "S002", "李四", "13900002222", "Python 编程"},
                                    {"B_100", "s100", "王五", "021-5555", "美术 100%"},
                                    {"C%7", "X9", "Anna", "", "吉他课"}};
    for (const QStringList& r : receipts) {
        ExecFixtureSql(
            "insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, TotalMoney, StudentNO, StudentName, "
            "Phone) values (?, '2024-03-01 09:00:00', 10, ?, ?, ?)",
            {r[0], r[1], r[2], r[3]});
        ExecFixtureSql("insert into tb_ReceiptDetail ([index], ReceiptNO, Product) values (1, ?, '教材')",
                       {r[0]});
        ExecFixtureSql("insert into tb_ReceiptDetail ([index], ReceiptNO, Product) values (2, ?, ?)",
                       {r[0], r[4]});
    }
    ReceiptListModel model(kHeadings);
    // Every change the model announces is checked against what it then answers.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.load(std::nullopt, search));
    QCOMPARE(cellsOf(model, 1), numbers);
    QCOMPARE(model.listedReceiptNumbers().value(), numbers);

    // A receipt stored while searching is listed only when the search finds it.
    Receipt receipt;
    receipt.ReceiptDate = QDateTime(QDate(2024, 3, 2), QTime(9, 0));
    receipt.lines.resize(1);
    receipt.lines[0] = {"书法", "期", "1", "10", "10.00", ""};
    receipt.totalCents = 1000;
    receipt.ReceiptNO = "D-1";
    QVERIFY(AddReceipt(receipt).saved);
    QCOMPARE(model.insertStoredReceipt("D-1"), -1);
    receipt.ReceiptNO = "D-2";
    receipt.StudentName = search;
    QVERIFY(AddReceipt(receipt).saved);
    QCOMPARE(model.insertStoredReceipt("D-2"), 0);
    QCOMPARE(cellsOf(model, 1), QStringList{"D-2"} + numbers);
}

QTEST_MAIN(TestReceiptListModel)
#include "TestReceiptListModel.moc"
