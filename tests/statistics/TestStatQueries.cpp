// Which receipts the statistics conditions admit, what is summed, and what the charts are given.
#include "CurrentUser.h"
#include "Money.h"
#include "ReceiptStore.h"
#include "StatChart.h"
#include "StatChartMarks.h"
#include "StatFixture.h"
#include "StatQueries.h"

#include <QTest>

#include <memory>

// Registers StatConditions, so it can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(StatConditions)

class TestStatQueries : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void conditionsAdmitReceipts_data();
    void conditionsAdmitReceipts();
    void receiptTotalRowIsExact();
    void salesSumProductAndUnitAcrossReceipts();
    void salesFollowTheReceiptConditions();
    void unitPriceAndQuantityForms_data();
    void unitPriceAndQuantityForms();
    void dailyTotalsCoverEveryDayOfTheRange();
    void longRangesAreSummedCoarser_data();
    void longRangesAreSummedCoarser();
    void productTotalsKeepTheLargest();
    void pieGroupsSmallSlices_data();
    void pieGroupsSmallSlices();
    void pieLabelsDoNotOverlap();
    void receiptLinesOfANumberWithAnApostrophe();
    void namesIgnoreLetterCase();
    void voidReceiptsAreCountedApart_data();
    void voidReceiptsAreCountedApart();
    void voidReceiptsLeaveTheChartAndTheProducts();

private:
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<RecordingPrompts> m_prompts;
};

namespace {

// Covers May 2024 by whole days. Against the fixture, it admits SJ-0001, AB%_1, SJ-0002 and
// SJ-0003.
StatConditions mayOnly()
{
    StatConditions c;
    c.useDate = true;
    c.begin = QDate(2024, 5, 1);
    c.end = QDate(2024, 5, 31);
    return c;
}

std::vector<QStringList> gridOf(const ReceiptStatistics& statistics)
{
    std::vector<QStringList> grid;
    for (size_t i = 0; i < statistics.gridRows.size(); ++i) {
        QStringList cells;
        // Each grid row is a byte array whose cells are separated by the ASCII unit separator
        // 0x1f. Each cell is decoded as UTF-8.
        for (const QByteArray& cell : statistics.gridRows.at(i).toByteArray().split('\x1f'))
            cells << QString::fromUtf8(cell);
        grid.push_back(cells);
    }
    return grid;
}

// The receipt numbers listed, without the total row and the void receipts' row under it.
QStringList numbersOf(const ReceiptStatistics& statistics)
{
    QStringList numbers;
    const std::vector<QStringList> grid = gridOf(statistics);
    // The total row is always present. The void receipts' row under it is present only when at
    // least one admitted receipt is void.
    const size_t footRows = statistics.voided.receipts > 0 ? 2 : 1;
    // Written as i + footRows < grid.size(), with no subtraction, so a grid shorter than the foot
    // rows yields no numbers instead of wrapping around size_t.
    for (size_t i = 0; i + footRows < grid.size(); ++i)
        numbers << grid[i].at(1);
    return numbers;
}

// Voided as an administrator voids one at the desk.
void voidReceipt(const QString& number)
{
    // Sets the global CurrentUser first, so the void is attempted as an administrator. The user
    // stays set for the rest of the test function.
    CurrentUser = {QStringLiteral("admin"), QStringLiteral("系统管理员"), kPowerAdmin};
    const VoidOutcome outcome = VoidReceipt(number, QStringLiteral("开错了"));
    // On failure, the message is the outcome's error text.
    QVERIFY2(outcome.voided, qPrintable(outcome.error));
}

} // namespace

void TestStatQueries::init()
{
    // Skips each test function, giving the reason, when no test database is available.
    if (const QString why = TestDatabaseUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    m_folder = std::make_unique<TestDatabaseFolder>();
    m_prompts = std::make_unique<RecordingPrompts>();
    // The six-receipt fixture is inserted before every test function, after the database folder is
    // made.
    InsertStatFixture();
}

void TestStatQueries::cleanup()
{
    m_prompts.reset();
    m_folder.reset();
}

void TestStatQueries::conditionsAdmitReceipts_data()
{
    QTest::addColumn<StatConditions>("conditions");
    QTest::addColumn<QStringList>("expected");

    // All six receipts, in date order, as the query lists them when no condition is set.
    const QStringList all = {"SJ-0005", "SJ-0001", "AB%_1", "SJ-0002", "SJ-0003", "SJ-0004"};
    QTest::newRow("no condition: all, oldest first") << StatConditions() << all;

    // SJ-0005 at 2024-04-30 23:59:59 and SJ-0004 at 2024-06-01 00:00:00 fall just outside the
    // range. SJ-0001 at 00:00:00 on the first day and SJ-0003 at 23:59:59 on the last day fall
    // inside it.
    QTest::newRow("both end days whole")
        << mayOnly() << QStringList{"SJ-0001", "AB%_1", "SJ-0002", "SJ-0003"};
    StatConditions c = mayOnly();
    c.begin = c.end;
    QTest::newRow("one day, up to 23:59:59") << c << QStringList{"SJ-0003"};
    // c still has useDate set from mayOnly. A begin after the end admits nothing; the two dates
    // are not swapped.
    c.begin = QDate(2024, 6, 1);
    c.end = QDate(2024, 5, 1);
    QTest::newRow("begin after end") << c << QStringList();

    c = StatConditions();
    c.useReceiptNO = true;
    // "000" occurs in every SJ number but not in AB%_1.
    c.receiptNO = "000";
    QTest::newRow("number containing")
        << c << QStringList{"SJ-0005", "SJ-0001", "SJ-0002", "SJ-0003", "SJ-0004"};
    // The surrounding spaces are trimmed and letter case is ignored, so the text matches SJ-0002
    // only.
    c.receiptNO = " sj-0002 ";
    QTest::newRow("number containing, any letter case, trimmed") << c << QStringList{"SJ-0002"};
    // As LIKE wildcards, % and _ would match every number. Taken literally, only AB%_1 contains
    // them.
    c.receiptNO = "%";
    QTest::newRow("percent sign is literal") << c << QStringList{"AB%_1"};
    c.receiptNO = "_";
    QTest::newRow("underscore is literal") << c << QStringList{"AB%_1"};
    // With the number box on but its text empty, the number puts no restriction on the receipts.
    c.receiptNO = "";
    QTest::newRow("empty number text admits all") << c << all;
    c.useReceiptNO = false;
    c.receiptNO = "SJ-0002";
    QTest::newRow("number box off ignores the text") << c << all;

    c = StatConditions();
    c.usePayType = true;
    c.payType = "现金";
    QTest::newRow("pay type") << c << QStringList{"SJ-0005", "SJ-0001", "SJ-0003", "SJ-0004"};
    // An empty pay type matches the receipt stored with a null PayType, and only that one.
    c.payType = "";
    QTest::newRow("empty pay type finds the receipt without one") << c << QStringList{"AB%_1"};
    c.usePayType = false;
    c.payType = "微信";
    QTest::newRow("pay type box off") << c << all;

    c = StatConditions();
    c.useAccountant = true;
    // The apostrophe must reach the query without breaking it.
    c.accountant = "O'Neil";
    QTest::newRow("accountant with an apostrophe") << c << QStringList{"AB%_1"};
    c = StatConditions();
    c.useRecheck = true;
    c.recheck = "赵复核";
    QTest::newRow("reviewer") << c << QStringList{"AB%_1", "SJ-0002"};
    c = StatConditions();
    c.useCashier = true;
    c.cashier = "孙出纳";
    QTest::newRow("cashier") << c << QStringList{"SJ-0003"};
    // "王" is part of 王出纳, but the cashier must equal the text, so nothing is admitted.
    c.cashier = "王";
    QTest::newRow("cashier must be equal, not contained") << c << QStringList();

    c = mayOnly();
    c.usePayType = true;
    c.payType = "现金";
    c.useAccountant = true;
    c.accountant = "张会计";
    // Of the May receipts paid in 现金, only SJ-0001 has 张会计; SJ-0003 has 钱会计.
    QTest::newRow("date, pay type and accountant together") << c << QStringList{"SJ-0001"};
    c.useCashier = true;
    c.cashier = "王出纳";
    c.useRecheck = true;
    c.recheck = "李复核";
    c.useReceiptNO = true;
    c.receiptNO = "0001";
    // Setting all six conditions at once still admits SJ-0001 alone.
    QTest::newRow("all six") << c << QStringList{"SJ-0001"};
}

void TestStatQueries::conditionsAdmitReceipts()
{
    QFETCH(StatConditions, conditions);
    QFETCH(QStringList, expected);
    const auto rows = QueryReceiptStatistics(conditions);
    QVERIFY(rows.has_value());
    QCOMPARE(numbersOf(*rows), expected);
    // No message box was shown, so the query reported no error.
    QVERIFY(m_prompts->boxes.isEmpty());
}

void TestStatQueries::receiptTotalRowIsExact()
{
    // Ten receipts of 0.10 more: a floating-point sum would not land on the cent.
    for (int i = 0; i < 10; ++i)
        ExecFixtureSql("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, TotalMoney) values (?, ?, ?)",
                       {QString("T%1").arg(i), "2024-07-01 10:00:00", 0.10});
    // 16 receipts in all: the 6 in the fixture and the 10 added above.
    const auto rows = QueryReceiptStatistics(StatConditions());
    QVERIFY(rows.has_value());
    const std::vector<QStringList> grid = gridOf(*rows);
    // 16 receipt rows plus the total row make 17.
    QCOMPARE(grid.size(), size_t(17));
    QCOMPARE(grid.front(), (QStringList{"1", "SJ-0005", "2024-04-30 23:59:59", "现金", "张会计", "李复核",
                                        "王出纳", "9.99", ""}));
    QCOMPARE(grid[1].at(7), QString("100.10"));
    // 361.59 + 10 × 0.10 = 362.59. The count "16 张" sits in column 2, under the date heading, and
    // the sum in column 7.
    QCOMPARE(grid.back(), (QStringList{"合计", "", "16 张", "", "", "", "", "362.59", ""}));

    StatConditions nothing;
    nothing.useReceiptNO = true;
    nothing.receiptNO = "no such receipt";
    // When no receipt matches, the grid still holds the total row, with a count of 0 and a sum of
    // 0.00.
    const std::vector<QStringList> empty = gridOf(QueryReceiptStatistics(nothing).value());
    QCOMPARE(empty.size(), size_t(1));
    QCOMPARE(empty.back().at(2), QString("0 张"));
    QCOMPARE(empty.back().at(7), QString("0.00"));
}

void TestStatQueries::salesSumProductAndUnitAcrossReceipts()
{
    const auto rows = QuerySaleStatistics(StatConditions());
    QVERIFY(rows.has_value());
    const std::vector<QStringList> grid = SaleStatGridRows(*rows);
    // Lines are grouped by product and unit across receipts and listed by amount, largest first.
    // For example, 钢琴课/课时 is 2 + 1 = 3 units for 100.10 + 100.05 = 200.15, and 200.15 / 3 =
    // 66.716… gives 66.72. 赠品 has quantity 0, so it has no unit price. The sales total of 361.59
    // equals the receipts total.
    const std::vector<QStringList> expected = {
        {"1", "钢琴课", "课时", "3", "66.72", "200.15"}, {"2", "教材", "本", "4", "27.54", "110.14"},
        {"3", "钢琴课", "期", "1", "50.00", "50.00"},    {"4", "铅笔", "支", "10", "0.10", "1.00"},
        {"5", "教材", "套", "1", "0.30", "0.30"},        {"6", "赠品", "个", "0", "", "0.00"},
        {"合计", "6 项", "", "", "", "361.59"},
    };
    QCOMPARE(grid, expected);
}

void TestStatQueries::salesFollowTheReceiptConditions()
{
    StatConditions c = mayOnly();
    auto rows = QuerySaleStatistics(c);
    QVERIFY(rows.has_value());
    // May leaves out SJ-0005 and SJ-0004. 教材/本 keeps only SJ-0002's 3 units for 100.15, giving
    // 33.38 each, and the total falls to 301.60.
    std::vector<QStringList> expected = {
        {"1", "钢琴课", "课时", "3", "66.72", "200.15"}, {"2", "教材", "本", "3", "33.38", "100.15"},
        {"3", "铅笔", "支", "10", "0.10", "1.00"},       {"4", "教材", "套", "1", "0.30", "0.30"},
        {"合计", "4 项", "", "", "", "301.60"},
    };
    QCOMPARE(SaleStatGridRows(*rows), expected);

    c.useAccountant = true;
    c.accountant = "O'Neil";
    // Adding the accountant condition leaves only AB%_1's pencil line.
    rows = QuerySaleStatistics(c);
    QVERIFY(rows.has_value());
    expected = {{"1", "铅笔", "支", "10", "0.10", "1.00"}, {"合计", "1 项", "", "", "", "1.00"}};
    QCOMPARE(SaleStatGridRows(*rows), expected);
}

void TestStatQueries::unitPriceAndQuantityForms_data()
{
    QTest::addColumn<qint64>("amountCents");
    QTest::addColumn<qint64>("quantityHundredths");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("quantity");
    // 10000 / 4 = 2500 cents, so 25.00; a whole quantity is shown without decimals.
    QTest::newRow("whole") << qint64(10000) << qint64(400) << "25.00"
                           << "4";
    // 11014 / 4 = 2753.5 cents, which rounds to 2754, so 27.54.
    QTest::newRow("half a cent rounds up") << qint64(11014) << qint64(400) << "27.54"
                                           << "4";
    // 100 / 3 = 33.3 cents, so 0.33.
    QTest::newRow("thirds") << qint64(100) << qint64(300) << "0.33"
                            << "3";
    // 250 hundredths are 2.5 units, and 1000 / 2.5 = 400 cents, so 4.00.
    QTest::newRow("fractional quantity") << qint64(1000) << qint64(250) << "4.00"
                                         << "2.5";
    // 1 cent / 0.25 units = 4 cents, so 0.04.
    QTest::newRow("hundredths of a unit") << qint64(1) << qint64(25) << "0.04"
                                          << "0.25";
    // A negative amount rounds by magnitude: -2753.5 becomes -2754.
    QTest::newRow("refund") << qint64(-11014) << qint64(400) << "-27.54"
                            << "4";
    // With zero quantity there is no unit price, so the price text is empty.
    QTest::newRow("no quantity") << qint64(500) << qint64(0) << ""
                                 << "0";
}

void TestStatQueries::unitPriceAndQuantityForms()
{
    QFETCH(qint64, amountCents);
    QFETCH(qint64, quantityHundredths);
    QFETCH(QString, price);
    QFETCH(QString, quantity);
    QCOMPARE(FormatUnitPrice(amountCents, quantityHundredths), price);
    QCOMPARE(FormatQuantity(quantityHundredths), quantity);
}

void TestStatQueries::dailyTotalsCoverEveryDayOfTheRange()
{
    const StatConditions may = mayOnly();
    auto rows = QueryReceiptStatistics(may);
    QVERIFY(rows.has_value());
    QString period;
    // Gives one point per day of the range, including days without receipts, and writes a name for
    // the period through the last argument.
    std::vector<ChartPoint> points = DailyTotals(rows->dayTotals, may, &period);
    // The range lies inside one month, so the period names that month and the labels are day
    // numbers.
    QCOMPARE(period, QString("2024年05月"));
    QCOMPARE(points.size(), size_t(31));
    QCOMPARE(points.front().label, QString("01"));
    // Day 1 holds SJ-0001 (100.10). Index 9 is May 10 (AB%_1, 1.00), index 14 is May 15 (SJ-0002),
    // and index 30 is May 31 (SJ-0003).
    QCOMPARE(points.front().cents, qint64(10010));
    QCOMPARE(points[9].cents, qint64(100));
    QCOMPARE(points[14].cents, qint64(20020));
    QCOMPARE(points.back().label, QString("31"));
    QCOMPARE(points.back().cents, qint64(30));
    QCOMPARE(points[1].cents, qint64(0));

    // Without the date condition the range runs from the first to the last receipt's day.
    rows = QueryReceiptStatistics(StatConditions());
    QVERIFY(rows.has_value());
    points = DailyTotals(rows->dayTotals, StatConditions(), &period);
    QCOMPARE(period, QString("2024年"));
    // From April 30 to June 1 is 1 + 31 + 1 = 33 days. Within one year, the labels are month-day
    // and the period is the year.
    QCOMPARE(points.size(), size_t(33));
    QCOMPARE(points.front().label, QString("04-30"));
    QCOMPARE(points.back().label, QString("06-01"));
    QCOMPARE(points.back().cents, qint64(5000));

    StatConditions turnOfTheYear = mayOnly();
    turnOfTheYear.begin = QDate(2023, 12, 31);
    turnOfTheYear.end = QDate(2024, 1, 1);
    // Across a change of year, the labels are full dates and the period is empty. Empty day totals
    // still give one point for each day of the range.
    points = DailyTotals({}, turnOfTheYear, &period);
    QCOMPARE(points.size(), size_t(2));
    QCOMPARE(points.back().label, QString("2024-01-01"));
    QVERIFY(period.isEmpty());

    // With neither a date condition nor any day total, there is no range, and so no points.
    QVERIFY(DailyTotals({}, StatConditions()).empty());
}

void TestStatQueries::longRangesAreSummedCoarser_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("grain");
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("firstLabel");
    QTest::addColumn<QString>("lastLabel");
    QTest::addColumn<int>("wanted"); // -1: the automatic choice
    // The range starts on Wednesday 2020-01-01.
    QTest::newRow("1 day") << 1 << int(ChartGrain::Day) << 1 << "01"
                           << "01" << -1;
    // 2020 is a leap year, so its 60th day is February 29.
    QTest::newRow("60 days") << 60 << int(ChartGrain::Day) << 60 << "01-01"
                             << "02-29" << -1;
    // Up to 400 days stay daily, since 2020-01-01 + 399 = 2021-02-03. At 401 days the chart
    // switches to weeks: Wednesday January 1 to Sunday January 5 is the first week, then 57 weeks
    // starting on Mondays run to the week of 2021-02-01, which holds the last day, 2021-02-04.
    // That makes 58 points.
    QTest::newRow("400 days") << 400 << int(ChartGrain::Day) << 400 << "2020-01-01"
                              << "2021-02-03" << -1;
    // The first week is named by the range's first day, not by the Monday before it.
    QTest::newRow("401 days") << 401 << int(ChartGrain::Week) << 58 << "2020-01-01"
                              << "2021-02-01" << -1;
    // From 2020-01 to 2030-12 is 11 years of 12 months, 132 points.
    QTest::newRow("4,000 days") << 4000 << int(ChartGrain::Month) << 132 << "2020-01"
                                << "2030-12" << -1;
    // 50 × 365 + 13 leap days = 18263 days, ending on 2069-12-31.
    QTest::newRow("50 years") << 18263 << int(ChartGrain::Year) << 50 << "2020"
                              << "2069" << -1;
    // The grain the user chose, unless it gives more points than a chart can show.
    QTest::newRow("14 months by month") << 426 << int(ChartGrain::Month) << 15 << "2020-01"
                                        << "2021-03" << int(ChartGrain::Month);
    // The row above spans 426 days, from 2020-01-01 to 2021-03-01, which is 15 months. This row's
    // 60 days by week give the partial first week and the Mondays from January 6 to February 24: 9
    // points.
    QTest::newRow("60 days by week") << 60 << int(ChartGrain::Week) << 9 << "2020-01-01"
                                     << "2020-02-24" << int(ChartGrain::Week);
    QTest::newRow("60 days by year") << 60 << int(ChartGrain::Year) << 1 << "2020"
                                     << "2020" << int(ChartGrain::Year);
    // Day was asked for, but 4000 daily points would exceed kMostChartPoints, so the automatic
    // month grain is used.
    QTest::newRow("4,000 days by day") << 4000 << int(ChartGrain::Month) << 132 << "2020-01"
                                       << "2030-12" << int(ChartGrain::Day);
}

void TestStatQueries::longRangesAreSummedCoarser()
{
    QFETCH(int, days);
    QFETCH(int, grain);
    QFETCH(int, points);
    QFETCH(QString, firstLabel);
    QFETCH(QString, lastLabel);
    QFETCH(int, wanted);
    StatConditions range;
    range.useDate = true;
    range.begin = QDate(2020, 1, 1);
    range.end = range.begin.addDays(days - 1);
    // One cent on every day: whatever the grain, every cent is counted once.
    std::vector<std::pair<QDate, qint64>> dayTotals;
    for (QDate day = range.begin; day <= range.end; day = day.addDays(1))
        dayTotals.emplace_back(day, 1);
    ChartGrain chosen = ChartGrain::Day;
    const std::vector<ChartPoint> chart =
        DailyTotals(dayTotals, range, nullptr, &chosen,
                    wanted < 0 ? std::nullopt : std::optional<ChartGrain>(ChartGrain(wanted)));
    QCOMPARE(int(chosen), grain);
    QCOMPARE(int(chart.size()), points);
    QVERIFY(chart.size() <= size_t(kMostChartPoints));
    QCOMPARE(chart.front().label, firstLabel);
    QCOMPARE(chart.back().label, lastLabel);
    qint64 sum = 0;
    for (const ChartPoint& p : chart)
        sum += p.cents;
    // Every day is counted once at week, month and year boundaries.
    QCOMPARE(sum, qint64(days));
}

void TestStatQueries::productTotalsKeepTheLargest()
{
    const auto rows = QuerySaleStatistics(StatConditions());
    QVERIFY(rows.has_value());
    // Groups by product alone, merging its units, and lists products by amount, largest first.
    std::vector<ChartPoint> points = ProductTotals(*rows);
    QCOMPARE(points.size(), size_t(4));
    QCOMPARE(points[0].label, QString("钢琴课"));
    QCOMPARE(points[0].cents, qint64(25015)); // both units
    QCOMPARE(points[1].label, QString("教材"));
    // 110.14 from 教材/本 plus 0.30 from 教材/套.
    QCOMPARE(points[1].cents, qint64(11044));
    QCOMPARE(points[2].label, QString("铅笔"));
    // 赠品 sums to 0 but still gets a point.
    QCOMPARE(points[3].label, QString("赠品"));

    // With a limit of 2, the two largest are kept, and the rest are summed under 其他: 1.00 from 铅笔
    // plus 0 from 赠品.
    points = ProductTotals(*rows, 2);
    QCOMPARE(points.size(), size_t(3));
    QCOMPARE(points[2].label, QString("其他"));
    QCOMPARE(points[2].cents, qint64(100));
}

void TestStatQueries::pieGroupsSmallSlices_data()
{
    QTest::addColumn<QList<qint64>>("amounts");
    QTest::addColumn<QStringList>("slices"); // label=cents
    // Each amount is at least a fifth of the total, so all three keep their own slice.
    QTest::newRow("large enough") << QList<qint64>{500, 300, 200} << QStringList{"a=500", "b=300", "c=200"};
    // 1 in 1,000 and 2 in 1,000 are below the least share.
    QTest::newRow("two small ones") << QList<qint64>{600, 1, 397, 2}
                                    << QStringList{"a=600", "c=397", "其他=3"};
    // With a single small slice, the slice is not renamed 其他, so b=1 stays.
    QTest::newRow("one small one keeps its name")
        << QList<qint64>{600, 1, 399} << QStringList{"a=600", "b=1", "c=399"};
    // Zero and negative amounts get no slice.
    QTest::newRow("nothing and less") << QList<qint64>{0, 100, -50} << QStringList{"b=100"};
    // A day in each of 62 weeks, one of them large: the rest are too small to be told apart.
    QList<qint64> weeks(62, 100);
    weeks[5] = 1000;
    // The total is 7100. f (index 5) has 1000; the other 61 × 100 = 6100 go under 其他.
    QTest::newRow("62 slices") << weeks << QStringList{"f=1000", "其他=6100"};
    // 20 equal slices, each large enough: no more than a legend lists, the rest as one.
    QStringList eleven;
    for (int i = 0; i < 11; ++i)
        eleven << QString("%1=5").arg(QChar(u'a' + i));
    // Eleven named slices, and 9 × 5 = 45 under 其他: twelve slices in all.
    QTest::newRow("20 slices") << QList<qint64>(20, 5) << (eleven << "其他=45");
}

void TestStatQueries::pieGroupsSmallSlices()
{
    QFETCH(QList<qint64>, amounts);
    QFETCH(QStringList, slices);
    std::vector<ChartPoint> points;
    for (int i = 0; i < amounts.size(); ++i)
        points.push_back({QString(QChar(u'a' + i % 26)), amounts[i], QString()});
    QStringList made;
    for (const ChartPoint& p : PieSlices(points))
        made << QString("%1=%2").arg(p.label).arg(p.cents);
    QCOMPARE(made, slices);
}

// Labels of small neighbouring slices, as a pie of many days gives them, each beside the pie, none on
// another.
void TestStatQueries::pieLabelsDoNotOverlap()
{
    // An 800 × 300 area with the pie of radius 90 at its centre, (400, 150).
    const QRectF area(0, 0, 800, 300);
    const QPointF centre = area.center();
    std::vector<qreal> middles;
    std::vector<QSizeF> sizes;
    for (int i = 0; i < 11; ++i) {
        // The middle angles are 2 to 22 for the first six labels and 188 to 200 for the rest.
        middles.push_back(i < 6 ? 2 + i * 4 : 170 + i * 3); // crowded near twelve and six o'clock
        sizes.emplace_back(150, 16);
    }
    // Returns one box per label, in the same order as middles.
    const std::vector<QRectF> boxes = LayOutPieLabels(centre, 90, middles, sizes, area);
    QCOMPARE(boxes.size(), size_t(11));
    for (size_t i = 0; i < boxes.size(); ++i) {
        QVERIFY(area.contains(boxes[i]));
        // Clear of the pie.
        QVERIFY(boxes[i].left() > centre.x() + 90 || boxes[i].right() < centre.x() - 90);
        // Every pair of boxes is checked, and the message names the two indices that overlap.
        for (size_t j = i + 1; j < boxes.size(); ++j)
            QVERIFY2(!boxes[i].intersects(boxes[j]), qPrintable(QString("%1 %2").arg(i).arg(j)));
    }
}

void TestStatQueries::receiptLinesOfANumberWithAnApostrophe()
{
    // A line whose receipt number has an apostrophe, with no index and no main receipt row.
    ExecFixtureSql("insert into tb_ReceiptDetail (ReceiptNO, Product, ProUnit, Price, Num, SubTotal, Remark) "
                   "values (?, ?, ?, ?, ?, ?, ?)",
                   {"O'1", "吉他课", "期", 1234.5, 1.5, 1851.75, "分期"});
    auto lines = QueryReceiptLines("O'1");
    QVERIFY(lines.has_value());
    QCOMPARE(lines->size(), size_t(1));
    const StatDetailLine& line = lines->front();
    QCOMPARE(line.receiptNO, QString("O'1"));
    // The quantity drops its trailing zero, while the price and amount keep two decimals.
    QCOMPARE(line.quantity, QString("1.5"));
    QCOMPARE(line.price, QString("1234.50"));
    QCOMPARE(line.amount, QString("1851.75"));
    QCOMPARE(line.remark, QString("分期"));

    // An empty number is a successful query that returns no lines, not an error.
    lines = QueryReceiptLines(QString());
    QVERIFY(lines.has_value());
    QVERIFY(lines->empty());
}

// Products, units and pay types that differ only in letter case are one, as in the old database; the group
// shows its first stored spelling.
void TestStatQueries::namesIgnoreLetterCase()
{
    ExecFixtureSql("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, PayType, TotalMoney) values "
                   "('EN-1', '2030-01-02 09:00:00', 'Cash', 30)");
    ExecFixtureSql("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, PayType, TotalMoney) values "
                   "('EN-2', '2030-01-03 09:00:00', 'CASH', 12.5)");
    const char* lines[][4] = {{"EN-1", "Piano", "Hour", "20"},
                              {"EN-1", "piano", "hour", "10"},
                              {"EN-2", "PIANO", "HOUR", "12.5"},
                              {"EN-2", "PIANO", "Term", "5"}};
    for (const auto& line : lines)
        ExecFixtureSql(
            "insert into tb_ReceiptDetail ([index], ReceiptNO, Product, ProUnit, Price, Num, SubTotal) "
            "values (1, ?, ?, ?, ?, 1, ?)",
            {line[0], line[1], line[2], QString(line[3]).toDouble(), QString(line[3]).toDouble()});
    StatConditions c;
    c.useDate = true;
    c.begin = QDate(2030, 1, 1);
    c.end = QDate(2030, 1, 31);
    c.usePayType = true;
    // "cash" admits both Cash and CASH.
    c.payType = "cash";
    const auto receipts = QueryReceiptStatistics(c);
    QVERIFY(receipts.has_value());
    QCOMPARE(numbersOf(*receipts), (QStringList{"EN-1", "EN-2"}));
    const auto sales = QuerySaleStatistics(c);
    QVERIFY(sales.has_value());
    // One spelling for the product in every unit, and the chart groups and names it as the grid does.
    const std::vector<QStringList> expected = {{"1", "Piano", "Hour", "3", "14.17", "42.50"},
                                               {"2", "Piano", "Term", "1", "5.00", "5.00"},
                                               {"合计", "2 项", "", "", "", "47.50"}};
    // The Piano/Hour group sums 20 + 10 + 12.5 = 42.50 over 3 units, and 42.50 / 3 = 14.166… gives
    // 14.17. It shows the spellings of its first stored line, while Term is a separate unit.
    QCOMPARE(SaleStatGridRows(*sales), expected);
    const std::vector<ChartPoint> chart = ProductTotals(*sales);
    QCOMPARE(chart.size(), size_t(1));
    QCOMPARE(chart.front().label, QString("Piano"));
    // The chart merges units: 42.50 + 5.00 is 4750 cents.
    QCOMPARE(chart.front().cents, qint64(4750));
}

// SJ-0002 (200.20 by 微信, in May) and SJ-0005 (9.99, in April) voided.
void TestStatQueries::voidReceiptsAreCountedApart_data()
{
    QTest::addColumn<StatConditions>("conditions");
    QTest::addColumn<QString>("before"); // the total before the voids
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("total");
    QTest::addColumn<int>("voided");
    QTest::addColumn<QString>("voidedAmount");
    QTest::addColumn<QString>("salesTotal");

    // 361.59 − 200.20 − 9.99 = 151.40, and the two void receipts sum to 210.19.
    QTest::newRow("no condition") << StatConditions() << "361.59"
                                  << QStringList{"SJ-0001", "AB%_1", "SJ-0003", "SJ-0004"} << "151.40" << 2
                                  << "210.19"
                                  << "151.40";
    // SJ-0005 is in April, so only SJ-0002 is void in May: 301.60 − 200.20 = 101.40.
    QTest::newRow("May") << mayOnly() << "301.60" << QStringList{"SJ-0001", "AB%_1", "SJ-0003"} << "101.40"
                         << 1 << "200.20"
                         << "101.40";
    StatConditions c;
    c.usePayType = true;
    c.payType = "微信";
    // SJ-0002 is the only 微信 receipt. Once voided, no receipt is listed and the total is 0.00.
    QTest::newRow("only the void one admitted") << c << "200.20" << QStringList() << "0.00" << 1 << "200.20"
                                                << "0.00";
    c = StatConditions();
    c.useAccountant = true;
    c.accountant = "O'Neil";
    // O'Neil's receipt is not void, so the count is 0. There is no void row, and the void amount
    // is never compared.
    QTest::newRow("no void one admitted: no row for them")
        << c << "1.00" << QStringList{"AB%_1"} << "1.00" << 0 << ""
        << "1.00";
}

void TestStatQueries::voidReceiptsAreCountedApart()
{
    QFETCH(StatConditions, conditions);
    QFETCH(QString, before);
    QFETCH(QStringList, numbers);
    QFETCH(QString, total);
    QFETCH(int, voided);
    QFETCH(QString, voidedAmount);
    QFETCH(QString, salesTotal);

    auto receipts = QueryReceiptStatistics(conditions);
    QVERIFY(receipts.has_value());
    // Before voiding, the receipt and sales totals agree and no receipt is void.
    QCOMPARE(gridOf(*receipts).back().at(7), before);
    QCOMPARE(SaleStatGridRows(QuerySaleStatistics(conditions).value()).back().at(5), before);
    QCOMPARE(QueryVoidedTotal(conditions).value().receipts, 0);

    voidReceipt("SJ-0002");
    voidReceipt("SJ-0005");
    receipts = QueryReceiptStatistics(conditions);
    QVERIFY(receipts.has_value());
    QCOMPARE(numbersOf(*receipts), numbers);
    // The receipt count matches the number of rows listed.
    QCOMPARE(receipts->receipts, int(numbers.size()));
    QCOMPARE(FormatCents(receipts->totalCents), total);
    QCOMPARE(receipts->voided.receipts, voided);
    qint64 days = 0;
    for (const auto& day : receipts->dayTotals)
        days += day.second;
    // The day totals add up to the total, so void receipts are left out of the days as well.
    QCOMPARE(days, receipts->totalCents);

    const std::vector<QStringList> grid = gridOf(*receipts);
    const QStringList totalRow = {"合计", "", QString("%1 张").arg(numbers.size()), "", "", "", "",
                                  total,  ""};
    const QStringList voidRow = {"作废", "", QString("%1 张").arg(voided), "", "", "", "", voidedAmount, ""};
    // The receipt rows, the total row, and the void row only when something is void.
    QCOMPARE(grid.size(), size_t(numbers.size() + (voided > 0 ? 2 : 1)));
    QCOMPARE(grid[size_t(numbers.size())], totalRow);
    if (voided > 0)
        QCOMPARE(grid.back(), voidRow);

    // The sales leave the void receipts' lines out and count the receipts apart in the same words.
    const auto sales = QuerySaleStatistics(conditions);
    const auto voidedTotal = QueryVoidedTotal(conditions);
    QVERIFY(sales.has_value() && voidedTotal.has_value());
    QCOMPARE(voidedTotal->receipts, voided);
    QCOMPARE(voidedTotal->cents, receipts->voided.cents);
    // Given the void total, the sales grid appends a void row, with the count in column 1 and the
    // amount in column 5.
    const std::vector<QStringList> saleGrid = SaleStatGridRows(*sales, *voidedTotal);
    QCOMPARE(saleGrid.size(), sales->size() + (voided > 0 ? 2 : 1));
    QCOMPARE(saleGrid[sales->size()].at(5), salesTotal);
    if (voided > 0)
        QCOMPARE(saleGrid.back(),
                 (QStringList{"作废", QString("%1 张").arg(voided), "", "", "", voidedAmount}));
    QVERIFY(m_prompts->boxes.isEmpty());
}

void TestStatQueries::voidReceiptsLeaveTheChartAndTheProducts()
{
    voidReceipt("SJ-0002");
    voidReceipt("SJ-0005");
    const StatConditions may = mayOnly();
    const auto receipts = QueryReceiptStatistics(may);
    QVERIFY(receipts.has_value());
    const std::vector<ChartPoint> points = DailyTotals(receipts->dayTotals, may);
    QCOMPARE(points.size(), size_t(31));
    QCOMPARE(points[0].cents, qint64(10010));
    QCOMPARE(points[9].cents, qint64(100));
    QCOMPARE(points[14].cents, qint64(0)); // the void receipt's day
    QCOMPARE(points[30].cents, qint64(30));

    // Without conditions the chart runs from the first valid receipt's day: the void one of April is not one.
    QCOMPARE(QueryReceiptStatistics(StatConditions()).value().dayTotals.front().first, QDate(2024, 5, 1));

    const auto sales = QuerySaleStatistics(StatConditions());
    QVERIFY(sales.has_value());
    // Only SJ-0001 remains for 钢琴课/课时, 2 × 50.05 = 100.10. 教材/本 disappears, since both its
    // receipts are void.
    const std::vector<QStringList> expected = {
        {"1", "钢琴课", "课时", "2", "50.05", "100.10"},
        {"2", "钢琴课", "期", "1", "50.00", "50.00"},
        {"3", "铅笔", "支", "10", "0.10", "1.00"},
        {"4", "教材", "套", "1", "0.30", "0.30"},
        {"5", "赠品", "个", "0", "", "0.00"},
        {"合计", "5 项", "", "", "", "151.40"},
        {"作废", "2 张", "", "", "", "210.19"},
    };
    QCOMPARE(SaleStatGridRows(*sales, QueryVoidedTotal(StatConditions()).value()), expected);
    const std::vector<ChartPoint> products = ProductTotals(*sales);
    QCOMPARE(products.front().label, QString("钢琴课"));
    // 100.10 from 课时 plus 50.00 from 期.
    QCOMPARE(products.front().cents, qint64(15010));
}

QTEST_GUILESS_MAIN(TestStatQueries)
#include "TestStatQueries.moc"
