// The two statistics windows: their shared conditions, display style, result grids, charts and export
// buttons.
#include "CurrentUser.h"
#include "IniHelper.h"
#include "ReceiptStore.h"
#include "RowTableModel.h"
#include "StatChartMarks.h"
#include "StatConditionPanel.h"
#include "StatFixture.h"
#include "ufrmStatReceipt.h"
#include "ufrmStatSale.h"

#include <QAbstractButton>
#include <QAreaSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QLineSeries>
#include <QPieSeries>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedBarSeries>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QXYSeries>

#include <cmath>
#include <memory>

// Drives the receipt and sales statistics windows through their controls and checks the grids,
// charts, stored settings and files they produce. init gives every test function a fresh program
// folder and prompt recorder, and cleanup releases both. Tests pass file names in through the
// recorder's pathToChoose and read its lastText and boxes to see what a window told the user. Most
// tests insert the shared fixture, narrow the conditions to May 2024 with conditionsForMay, press
// btnStat and then inspect mainModel, detailModel, resultModel, chartPoints or chart. Condition
// boxes and the display style are written under the main ini section, so a change made in one
// window appears in the other at its next showing.
class TestStatWindows : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void withoutKeysEverythingIsOn();
    void conditionBoxesAreSharedBetweenTheWindows_data();
    void conditionBoxesAreSharedBetweenTheWindows();
    void styleChangeTogglesExportsAndChart();
    void styleIsSharedAndShowingKeepsTheExports();
    void refreshIconRefillsItsList();
    void statisticsFillTheGridAndPickedLinesShow();
    void salesStatisticsFillTheGrid();
    void chartsShowTheResult_data();
    void chartsShowTheResult();
    void reopenedWindowShowsNoEarlierResult();
    void receiptDateColumnFitsItsText();
    void chartMarksAreAmounts_data();
    void chartMarksAreAmounts();
    void paletteReadsOnWhite();
    void longRangesSummedAsChosen();
    void chartSavedAsPictureOrPdf_data();
    void chartSavedAsPictureOrPdf();
    void exportButtonWritesTheShownResult();
    void voidReceiptsStandUnderTheTotal();
    void noExportWithoutAResult();
    void escapeHides();

private:
    // Looks a control up by object name among all descendants of the window. A missing name calls
    // qFatal, which ends the whole test run instead of failing one test, so the return is never
    // null and callers dereference it directly.
    template <typename T> static T* child(QWidget* window, const char* name)
    {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    // The conditions that admit exactly the fixture's May receipts: only the date box on.
    static void conditionsForMay(QWidget* window);

    // Recreated by init before every test function and released by cleanup after it; the exports
    // below write their files into its path().
    std::unique_ptr<TempProgramFolder> m_folder;
    // Tests set pathToChoose before an export and read lastText and boxes afterwards to see which
    // prompts the windows raised.
    std::unique_ptr<RecordingPrompts> m_prompts;
};

void TestStatWindows::init()
{
    m_folder = std::make_unique<TempProgramFolder>();
    m_prompts = std::make_unique<RecordingPrompts>();
}

void TestStatWindows::cleanup()
{
    // Released in the reverse order of their creation in init.
    m_prompts.reset();
    m_folder.reset();
}

void TestStatWindows::conditionsForMay(QWidget* window)
{
    // Unchecks each of the five non-date boxes through click(), so the window's own toggle
    // handling runs as it would for a user and the shared setting is written. A box that is
    // already off is left alone, because clicking it would turn it back on; the date box is never
    // touched.
    for (const char* box : {"chkReceiptNO", "chkPayType", "chkAccountant", "chkRecheck", "chkCashier"}) {
        auto* check = child<QCheckBox>(window, box);
        if (check->isChecked())
            check->click();
    }
    // Both ends are set explicitly because each showing resets the dates to the current month.
    child<QDateEdit>(window, "deBegein")->setDate(QDate(2024, 5, 1));
    child<QDateEdit>(window, "deEnd")->setDate(QDate(2024, 5, 31));
}

void TestStatWindows::withoutKeysEverythingIsOn()
{
    // Both accountants exist before the window is built, so its first showing loads them; the one
    // inserted later is the one expected as selected below.
    ExecFixtureSql("insert into tb_Accountant (Name) values (?)", {"老会计"});
    ExecFixtureSql("insert into tb_Accountant (Name) values (?)", {"新会计"});
    TfrmStatReceipt window;
    window.show();
    // With no stored keys, every condition box starts checked, and every input it governs starts
    // enabled, as do the three export buttons; QVERIFY2 names the control that fails.
    for (const char* box :
         {"chkReceiptDate", "chkReceiptNO", "chkPayType", "chkAccountant", "chkRecheck", "chkCashier"})
        QVERIFY2(child<QCheckBox>(&window, box)->isChecked(), box);
    for (const char* input :
         {"deBegein", "deEnd", "edtReceiptNO", "cbPayType", "imgRefreshPayType", "cbAccountant",
          "imgRefreshAccountant", "cbRecheck", "imgRefreshRecheck", "cbCashier", "imgRefreshCashier",
          "btnExportExcel", "btnExportDoc", "btnExportHtml"})
        QVERIFY2(child<QWidget>(&window, input)->isEnabled(), input);
    // Style index 0 is the table display, which is why sgMain is visible and the chart view hidden
    // below.
    QCOMPARE(child<QComboBox>(&window, "cbShowStyle")->currentIndex(), 0);
    QCOMPARE(child<QComboBox>(&window, "cbShowStyle")->currentText(), QString("数值显示"));
    QVERIFY(child<QPushButton>(&window, "btnStat")->isDefault());
    // The dates default to the first of the current month through today; the test reads the clock
    // itself so it holds on any day.
    const QDate today = QDate::currentDate();
    QCOMPARE(child<QDateEdit>(&window, "deBegein")->date(), QDate(today.year(), today.month(), 1));
    QCOMPARE(child<QDateEdit>(&window, "deEnd")->date(), today);
    // The newest name first, selected.
    QCOMPARE(child<QComboBox>(&window, "cbAccountant")->currentText(), QString("新会计"));
    QCOMPARE(child<QComboBox>(&window, "cbPayType")->currentText(), QString("现金"));
    QVERIFY(child<QTableView>(&window, "sgMain")->isVisibleTo(&window));
    QVERIFY(!child<QChartView>(&window, "dbcht1")->isVisibleTo(&window));
    // Column 7 holds the amount, the same column the total row fills in the statistics test.
    QCOMPARE(window.mainModel()->headerData(7, Qt::Horizontal).toString(), QString("合计总额"));
    QCOMPARE(child<QTableView>(&window, "sgMain")->columnWidth(8), 200);
    QCOMPARE(child<QTableView>(&window, "sgDetail")->columnWidth(2), 200);
    // Opening the window alone raised no prompt.
    QVERIFY(m_prompts->boxes.isEmpty());
}

void TestStatWindows::conditionBoxesAreSharedBetweenTheWindows_data()
{
    // Each row pairs a condition box with the ini key it writes and the inputs it enables or
    // disables; the accountant key is StatAccount.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("inputs");
    QTest::newRow("date") << "chkReceiptDate"
                          << "StatReceiptDate" << QStringList{"deBegein", "deEnd"};
    QTest::newRow("number") << "chkReceiptNO"
                            << "StatReceiptNO" << QStringList{"edtReceiptNO"};
    QTest::newRow("pay type") << "chkPayType"
                              << "StatPayType" << QStringList{"cbPayType", "imgRefreshPayType"};
    QTest::newRow("accountant") << "chkAccountant"
                                << "StatAccount" << QStringList{"cbAccountant", "imgRefreshAccountant"};
    QTest::newRow("reviewer") << "chkRecheck"
                              << "StatRecheck" << QStringList{"cbRecheck", "imgRefreshRecheck"};
    QTest::newRow("cashier") << "chkCashier"
                             << "StatCashier" << QStringList{"cbCashier", "imgRefreshCashier"};
}

void TestStatWindows::conditionBoxesAreSharedBetweenTheWindows()
{
    QFETCH(QString, box);
    QFETCH(QString, key);
    QFETCH(QStringList, inputs);
    TfrmStatReceipt receipts;
    TfrmStatSale sales;
    receipts.show();
    auto* check = receipts.findChild<QCheckBox*>(box);
    check->click();
    QVERIFY(!check->isChecked());
    for (const QString& input : inputs)
        QVERIFY(!receipts.findChild<QWidget*>(input)->isEnabled());
    // The default of true means a false result can only come from a value the click wrote.
    QVERIFY(!ReadIniBool(kMainSection, key, true));

    // The sales window is shown only now, so at this showing it reads the setting the receipt
    // window has just written.
    sales.show();
    auto* twin = sales.findChild<QCheckBox*>(box);
    QVERIFY(!twin->isChecked());
    for (const QString& input : inputs)
        QVERIFY(!sales.findChild<QWidget*>(input)->isEnabled());

    // And back: checked in the sales window shows checked in the receipt window at its next showing.
    twin->click();
    // Here the default is false, so true proves the sales window wrote the key.
    QVERIFY(ReadIniBool(kMainSection, key, false));
    // Hiding and showing again is what makes the receipt window reread the setting; without the
    // reshow its box would still be off.
    receipts.hide();
    receipts.show();
    QVERIFY(check->isChecked());
    for (const QString& input : inputs)
        QVERIFY(receipts.findChild<QWidget*>(input)->isEnabled());
}

void TestStatWindows::styleChangeTogglesExportsAndChart()
{
    TfrmStatSale window;
    window.show();
    auto* style = child<QComboBox>(&window, "cbShowStyle");
    const QList<QWidget*> exports = {child<QWidget>(&window, "btnExportExcel"),
                                     child<QWidget>(&window, "btnExportDoc"),
                                     child<QWidget>(&window, "btnExportHtml")};
    // Choosing a chart style saves the index under StatShowStyle, disables the three table exports
    // and swaps the grid sg1 for the chart view.
    style->setCurrentIndex(2); // 饼型图表
    QCOMPARE(ReadIniInteger(kMainSection, "StatShowStyle", -1), 2);
    for (QWidget* button : exports)
        QVERIFY(!button->isEnabled());
    QVERIFY(!child<QTableView>(&window, "sg1")->isVisibleTo(&window));
    QVERIFY(child<QChartView>(&window, "dbcht1")->isVisibleTo(&window));

    // Back at index 0, every export is enabled again and the grid returns.
    style->setCurrentIndex(0);
    QCOMPARE(ReadIniInteger(kMainSection, "StatShowStyle", -1), 0);
    for (QWidget* button : exports)
        QVERIFY(button->isEnabled());
    QVERIFY(child<QTableView>(&window, "sg1")->isVisibleTo(&window));
    QVERIFY(!child<QChartView>(&window, "dbcht1")->isVisibleTo(&window));
}

void TestStatWindows::styleIsSharedAndShowingKeepsTheExports()
{
    TfrmStatReceipt receipts;
    TfrmStatSale sales;
    receipts.show();
    sales.show();
    // Only the sales window's style is changed by the user, so only that window disables its
    // exports.
    child<QComboBox>(&sales, "cbShowStyle")->setCurrentIndex(4);
    receipts.hide();
    // On the reshow the receipt window takes style 4 from the shared setting and shows the chart,
    // yet its btnExportExcel stays enabled.
    receipts.show();
    QCOMPARE(child<QComboBox>(&receipts, "cbShowStyle")->currentIndex(), 4);
    // Selecting the stored style at a showing is not the user's change: the export buttons stay as they were.
    QVERIFY(child<QWidget>(&receipts, "btnExportExcel")->isEnabled());
    QVERIFY(child<QChartView>(&receipts, "dbcht1")->isVisibleTo(&receipts));

    // The sales window's own change outlives its reshow: its exports stay disabled.
    sales.hide();
    sales.show();
    QVERIFY(!child<QWidget>(&sales, "btnExportHtml")->isEnabled());
}

void TestStatWindows::refreshIconRefillsItsList()
{
    TfrmStatReceipt window;
    window.show();
    // The new pay type is inserted after the window has loaded its list, so the combo still shows
    // 现金 until the refresh icon is clicked.
    ExecFixtureSql("insert into tb_PayType (Name) values (?)", {"刷卡"});
    QCOMPARE(child<QComboBox>(&window, "cbPayType")->currentText(), QString("现金"));
    child<QToolButton>(&window, "imgRefreshPayType")->click();
    // After the refresh the newest entry comes first and is selected, as the accountants were on
    // opening.
    QCOMPARE(child<QComboBox>(&window, "cbPayType")->currentText(), QString("刷卡"));
    ExecFixtureSql("insert into tb_Cashier (Name) values (?)", {"新出纳"});
    child<QToolButton>(&window, "imgRefreshCashier")->click();
    QCOMPARE(child<QComboBox>(&window, "cbCashier")->currentText(), QString("新出纳"));
}

void TestStatWindows::statisticsFillTheGridAndPickedLinesShow()
{
    InsertStatFixture();
    // An extra May receipt dated the 20th, with one line of 12.50; its number contains an
    // apostrophe, which the detail lookup has to handle when the row is selected later.
    ExecFixtureSql("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, TotalMoney) values (?, ?, ?)",
                   {"O'1", "2024-05-20 09:00:00", 12.5});
    ExecFixtureSql("insert into tb_ReceiptDetail (ReceiptNO, Product, ProUnit, Price, Num, SubTotal) "
                   "values (?, ?, ?, ?, ?, ?)",
                   {"O'1", "吉他课", "期", 12.5, 1, 12.5});
    TfrmStatReceipt window;
    window.show();
    conditionsForMay(&window);
    child<QAbstractButton>(&window, "btnStat")->click();

    RowTableModel* model = window.mainModel();
    // Five receipts plus the total row. The total reads 5 张 and 314.10: the fixture's May receipts
    // come to 301.60 (100.10 on the 1st, 200.20 on the 15th and 1.30 over the 10th and the 31st),
    // plus the 12.50 added above.
    QCOMPARE(model->rowCount(), 6);
    QCOMPARE(model->cell(0, 1), QString("SJ-0001"));
    QCOMPARE(model->cell(3, 1), QString("O'1"));
    QCOMPARE(model->rowCells(5), (QStringList{"合计", "", "5 张", "", "", "", "", "314.10", ""}));

    auto* grid = child<QTableView>(&window, "sgMain");
    auto* detailGroup = child<QGroupBox>(&window, "grpDetail");
    // Selecting a row refills the detail model with that receipt's lines and puts their count in
    // the group box title.
    grid->setCurrentIndex(model->index(0, 0));
    QCOMPARE(window.detailModel()->rowCount(), 1);
    QCOMPARE(window.detailModel()->rowCells(0),
             (QStringList{"1", "SJ-0001", "钢琴课", "课时", "2", "50.05", "100.10", "上午"}));
    QCOMPARE(detailGroup->title(), QString("收据明细 - 明细总数: 1"));

    grid->setCurrentIndex(model->index(2, 0)); // SJ-0002, two lines
    QCOMPARE(window.detailModel()->rowCount(), 2);
    QCOMPARE(window.detailModel()->cell(1, 0), QString("2"));
    QCOMPARE(detailGroup->title(), QString("收据明细 - 明细总数: 2"));

    grid->setCurrentIndex(model->index(3, 0)); // a number with an apostrophe
    QCOMPARE(window.detailModel()->rowCount(), 1);
    QCOMPARE(window.detailModel()->cell(0, 2), QString("吉他课"));

    grid->setCurrentIndex(model->index(5, 0)); // the total row has no number
    QCOMPARE(window.detailModel()->rowCount(), 0);
    QCOMPARE(detailGroup->title(), QString("收据明细 - 明细总数: 0"));

    // A receipt without lines.
    ExecFixtureSql("delete from tb_ReceiptDetail where ReceiptNO = ?", {"SJ-0003"});
    // The lines were deleted after the count ran, so the detail model is reread from the database
    // on selection and finds no lines for row 4, SJ-0003.
    grid->setCurrentIndex(model->index(4, 0));
    QCOMPARE(window.detailModel()->rowCount(), 0);
    QCOMPARE(detailGroup->title(), QString("收据明细 - 明细总数: 0"));
    // None of the lookups, the empty ones included, raised a prompt.
    QVERIFY(m_prompts->boxes.isEmpty());
}

void TestStatWindows::salesStatisticsFillTheGrid()
{
    InsertStatFixture();
    ExecFixtureSql("insert into tb_PayType (Name) values (?)", {"微信"}); // newest: selected
    TfrmStatSale window;
    window.show();
    conditionsForMay(&window);
    // Turning the pay-type box back on after conditionsForMay limits the count to receipts of the
    // selected 微信.
    child<QCheckBox>(&window, "chkPayType")->click();
    QCOMPARE(child<QComboBox>(&window, "cbPayType")->currentText(), QString("微信"));
    child<QAbstractButton>(&window, "btnStat")->click();
    RowTableModel* model = window.resultModel();
    // Two products plus the total row; the total, 2 项 and 200.20, is the sum of the subtotals
    // 100.15 and 100.05.
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->rowCells(0), (QStringList{"1", "教材", "本", "3", "33.38", "100.15"}));
    QCOMPARE(model->rowCells(1), (QStringList{"2", "钢琴课", "课时", "1", "100.05", "100.05"}));
    QCOMPARE(model->rowCells(2), (QStringList{"合计", "2 项", "", "", "", "200.20"}));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QString("产品名称"));
    QCOMPARE(child<QTableView>(&window, "sg1")->columnWidth(1), 345);
}

void TestStatWindows::chartsShowTheResult_data()
{
    QTest::addColumn<int>("style");
    QTest::newRow("bar") << 1;
    QTest::newRow("pie") << 2;
    QTest::newRow("line") << 3;
    QTest::newRow("area") << 4;
    QTest::newRow("scatter") << 5;
}

void TestStatWindows::chartsShowTheResult()
{
    QFETCH(int, style);
    InsertStatFixture();
    TfrmStatReceipt receipts;
    receipts.show();
    conditionsForMay(&receipts);
    child<QAbstractButton>(&receipts, "btnStat")->click();
    // The style is chosen after the count, so the chart is built from the result already in place.
    child<QComboBox>(&receipts, "cbShowStyle")->setCurrentIndex(style);

    QChart* chart = receipts.chart();
    // Whatever the style, there is exactly one series, and its name and object name are fixed.
    QCOMPARE(chart->series().size(), 1);
    QAbstractSeries* series = chart->series().front();
    QCOMPARE(series->name(), QString("TotalMoney"));
    QCOMPARE(series->objectName(), QString("Series1"));
    QVERIFY(!chart->title().isEmpty());
    // The daily totals of May: 31 days, 100.10 on the 1st, 200.20 on the 15th.
    if (auto* bars = qobject_cast<QStackedBarSeries*>(series)) {
        QCOMPARE(bars->count(), 31); // a set per day, so each bar has its own colour
        // Set i carries day i+1 at position i, so day 1 is at(0)->at(0) and day 15 is
        // at(14)->at(14), labelled 15.
        QCOMPARE(bars->barSets().at(0)->at(0), 100.10);
        QCOMPARE(bars->barSets().at(14)->at(14), 200.20);
        QCOMPARE(bars->barSets().at(14)->label(), QString("15"));
        QCOMPARE(ChartMarks::of(chart)->valueTexts().at(14), QString("200.20"));
    } else if (auto* pie = qobject_cast<QPieSeries*>(series)) {
        // A month's 31 days are too many slices: its weeks with money, those below a share that could be seen
        // (the 10th's and the 31st's) as one slice.
        QCOMPARE(pie->count(), 3);
        // The slices sum to 301.60: 100.10 for 1–5 May, 200.20 for 13–19 May and 1.30 for the
        // rest. They follow date order, with the merged slice last.
        QCOMPARE(pie->slices().at(0)->value(), 100.10);
        QCOMPARE(pie->slices().at(0)->label(), QString("2024-05-01 至 2024-05-05"));
        QCOMPARE(pie->slices().at(2)->label(), QString("其他"));
        QCOMPARE(ChartMarks::of(chart)->labels(),
                 (QStringList{"2024-05-01 至 2024-05-05：100.10", "2024-05-13 至 2024-05-19：200.20",
                              "其他：1.30"}));
        QVERIFY(chart->legend()->isVisible());
    } else {
        // Line and scatter series are QXYSeries themselves, while an area series keeps its points
        // in its upper series.
        QXYSeries* points = qobject_cast<QXYSeries*>(series);
        if (auto* area = qobject_cast<QAreaSeries*>(series))
            points = area->upperSeries();
        QVERIFY(points);
        QCOMPARE(points->count(), 31);
        // x is the zero-based day index, so the 15th sits at x = 14.
        QCOMPARE(points->at(14), QPointF(14, 200.20));
    }
    // A pie has no horizontal axis; every other style has one.
    QCOMPARE(chart->axes(Qt::Horizontal).size(), style == 2 ? 0 : 1);

    // The sales window, opened afterwards, starts in the style the receipt window stored, and it
    // charts one point per product rather than per day.
    TfrmStatSale sales;
    sales.show();
    conditionsForMay(&sales);
    child<QAbstractButton>(&sales, "btnStat")->click();
    QCOMPARE(child<QComboBox>(&sales, "cbShowStyle")->currentIndex(), style);
    const std::vector<ChartPoint> products = sales.chartPoints();
    QCOMPARE(products.size(), size_t(3));
    QCOMPARE(products[0].label, QString("钢琴课"));
    // Amounts travel as integer cents: 20015 is 200.15.
    QCOMPARE(products[0].cents, qint64(20015));
    QCOMPARE(sales.chart()->series().size(), 1);
    QCOMPARE(sales.chart()->series().front()->name(), QString("TotalMoney"));
}

// Shown again, the window resets its dates to this month: the result of the dates before goes with them, from
// the grid, the chart and the exports alike.
void TestStatWindows::reopenedWindowShowsNoEarlierResult()
{
    InsertStatFixture();
    TfrmStatReceipt window;
    window.show();
    conditionsForMay(&window);
    child<QDateEdit>(&window, "deBegein")->setDate(QDate(2023, 5, 1)); // 14 months
    child<QDateEdit>(&window, "deEnd")->setDate(QDate(2024, 6, 30));
    child<QAbstractButton>(&window, "btnStat")->click();
    QCOMPARE(window.mainModel()->rowCount(), 7);
    child<QTableView>(&window, "sgMain")->setCurrentIndex(window.mainModel()->index(0, 0));
    QCOMPARE(window.detailModel()->rowCount(), 1);
    child<QComboBox>(&window, "cbShowStyle")->setCurrentIndex(1);
    // Fourteen months give more points than a month's 31 days.
    QVERIFY(window.chartPoints().size() > 31);

    // The reshow resets the dates, and with them the grid, the details, the chart points and the
    // series must all be emptied.
    window.hide();
    window.show();
    QCOMPARE(child<QDateEdit>(&window, "deBegein")->date().day(), 1);
    QCOMPARE(child<QDateEdit>(&window, "deEnd")->date(), QDate::currentDate());
    QCOMPARE(window.mainModel()->rowCount(), 0);
    QCOMPARE(window.detailModel()->rowCount(), 0);
    QVERIFY(window.chartPoints().empty());
    QVERIFY(window.chart()->series().isEmpty());
    // The chart keeps a title, ending with the no-data marker, even without series.
    QVERIFY(window.chart()->title().endsWith("（无数据）"));
    // The test returns to the table style so the HTML export is enabled; the export must then
    // refuse with kNoStatResultText and write no file.
    child<QComboBox>(&window, "cbShowStyle")->setCurrentIndex(0);
    m_prompts->pathToChoose = m_folder->path() + "/旧结果.html";
    child<QAbstractButton>(&window, "btnExportHtml")->click();
    QCOMPARE(m_prompts->lastText(), kNoStatResultText);
    QVERIFY(!QFile::exists(m_prompts->pathToChoose));

    // The sales window clears its result in the same way on a reshow.
    TfrmStatSale sales;
    sales.show();
    conditionsForMay(&sales);
    child<QAbstractButton>(&sales, "btnStat")->click();
    QCOMPARE(sales.resultModel()->rowCount(), 5);
    sales.hide();
    sales.show();
    QCOMPARE(sales.resultModel()->rowCount(), 0);
    QVERIFY(sales.chartPoints().empty());
}

void TestStatWindows::receiptDateColumnFitsItsText()
{
    InsertStatFixture();
    TfrmStatReceipt window;
    window.show();
    conditionsForMay(&window);
    child<QAbstractButton>(&window, "btnStat")->click();
    auto* grid = child<QTableView>(&window, "sgMain");
    // This is the width of the first receipt's date text in the grid's own font. The column must
    // leave more than 6 pixels beyond it and be at least 120 wide.
    const int text = grid->fontMetrics().horizontalAdvance(window.mainModel()->cell(0, 2));
    QVERIFY2(grid->columnWidth(2) > text + 6,
             qPrintable(QString("%1 %2").arg(grid->columnWidth(2)).arg(text)));
    QVERIFY(grid->columnWidth(2) >= 120);
}

void TestStatWindows::chartMarksAreAmounts_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("text");
    // Each chart style that has value marks gets the same five amounts; the pie is not among them.
    // 123456789 cents must read 1234567.89, and -30 cents must read -0.30 with its leading zero
    // kept.
    for (const auto& [name, style] : {std::pair{"bar", 1}, {"line", 3}, {"area", 4}, {"scatter", 5}}) {
        QTest::addRow("%s, a million", name) << style << qint64(123456789) << "1234567.89";
        QTest::addRow("%s, half a yuan", name) << style << qint64(19882950) << "198829.50";
        QTest::addRow("%s, trailing zero", name) << style << qint64(171650) << "1716.50";
        QTest::addRow("%s, whole yuan", name) << style << qint64(433400) << "4334.00";
        QTest::addRow("%s, negative", name) << style << qint64(-30) << "-0.30";
    }
}

// A chart's value marks are amounts as the grids write them, never rounded nor in exponent form; days without
// money carry none.
void TestStatWindows::chartMarksAreAmounts()
{
    QFETCH(int, style);
    QFETCH(qint64, cents);
    QFETCH(QString, text);
    // The view takes ownership of the new chart. It is shown at a fixed size and waited on until
    // exposed, so the marks can be laid out.
    QChartView view(new QChart);
    view.resize(900, 500);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Days 01 and 03 have no money and day 04 has 250 cents, so the expected value texts are
    // empty, the row's amount, empty, and 2.50.
    const std::vector<ChartPoint> points = {{"01", 0, {}}, {"02", cents, {}}, {"03", 0, {}}, {"04", 250, {}}};
    FillChart(view.chart(), ShowStyle(style), points, {"收据统计", "开单日期", "金额（元）"});
    ChartMarks* marks = ChartMarks::of(view.chart());
    QVERIFY(marks);
    QCOMPARE(marks->valueTexts(), (QStringList{"", text, "", "2.50"}));
    QCOMPARE(marks->labels(), (QStringList{"01", "02", "03", "04"}));
    // QTRY_VERIFY polls because the shown texts appear only once the chart has been laid out and
    // painted. The day labels are shown even for a day without money.
    QTRY_VERIFY(marks->shownTexts().contains(text));
    QVERIFY(marks->shownTexts().contains("2.50"));
    QVERIFY(marks->shownTexts().contains("03"));
}

void TestStatWindows::paletteReadsOnWhite()
{
    // Relative luminance by the WCAG formula: each sRGB channel is linearised, then weighted
    // 0.2126, 0.7152 and 0.0722.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    std::vector<QColor> colours = ChartPalette();
    colours.push_back(ChartOtherColour());
    for (const QColor& colour : colours)
        QVERIFY2(1.05 / (luminance(colour) + 0.05) >= 4.5, qPrintable(colour.name()));
}

// 14 months come as weeks by themselves, the first named by the chosen start; the user may sum them by month.
void TestStatWindows::longRangesSummedAsChosen()
{
    InsertStatFixture();
    TfrmStatReceipt window;
    window.show();
    conditionsForMay(&window);
    // Starting on the 3rd shows that weeks are cut from the chosen day rather than from a calendar
    // week's start, so the first point is labelled 2023-05-03.
    child<QDateEdit>(&window, "deBegein")->setDate(QDate(2023, 5, 3));
    child<QDateEdit>(&window, "deEnd")->setDate(QDate(2024, 6, 30));
    child<QAbstractButton>(&window, "btnStat")->click();
    child<QComboBox>(&window, "cbShowStyle")->setCurrentIndex(1);
    auto* grain = child<QComboBox>(&window, "cbChartGrain");
    QVERIFY(grain->isVisibleTo(&window));
    QCOMPARE(grain->currentText(), QString("自动"));
    std::vector<ChartPoint> points = window.chartPoints();
    // 2023-05-03 to 2024-06-30 spans 425 days, counting 29 February 2024; 425 / 7 is 60.7, so
    // there are 61 weeks.
    QCOMPARE(points.size(), size_t(61));
    QCOMPARE(points.front().label, QString("2023-05-03"));
    QVERIFY(window.chart()->title().contains("每周"));

    // Choosing 按月 regroups the result without a new count.
    grain->setCurrentIndex(grain->findText("按月"));
    points = window.chartPoints();
    QCOMPARE(points.size(), size_t(14));
    QCOMPARE(points.front().label, QString("2023-05"));
    // May 2024 without the grid test's extra receipt: 100.10 + 200.20 + 1.30 = 301.60, which is
    // 30160 cents.
    QCOMPARE(points[12].cents, qint64(30160)); // May 2024
    QVERIFY(window.chart()->title().contains("每月"));
    // The marks are rebuilt from the regrouped points, one label per month.
    QCOMPARE(ChartMarks::of(window.chart())->labels().size(), 14);
}

void TestStatWindows::chartSavedAsPictureOrPdf_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    // A name without an ending is saved as a PNG, with .png appended.
    QTest::newRow("png") << "图表.png"
                         << "图表.png";
    QTest::newRow("pdf") << "图表.pdf"
                         << "图表.pdf";
    QTest::newRow("no ending") << "图表"
                               << "图表.png";
}

// The chart leaves the window by its own buttons, while the table's exports stay with 数值显示.
void TestStatWindows::chartSavedAsPictureOrPdf()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    InsertStatFixture();
    TfrmStatSale window;
    window.resize(1000, 700);
    window.show();
    conditionsForMay(&window);
    child<QAbstractButton>(&window, "btnStat")->click();
    child<QComboBox>(&window, "cbShowStyle")->setCurrentIndex(2);
    QVERIFY(!child<QWidget>(&window, "btnExportExcel")->isEnabled());
    auto* save = child<QPushButton>(&window, "btnSaveChart");
    QVERIFY(save->isVisibleTo(&window));
    QVERIFY(child<QPushButton>(&window, "btnPrintChart")->isVisibleTo(&window));
    QVERIFY(!window.findChild<QComboBox*>("cbChartGrain")); // products, not days

    m_prompts->pathToChoose = m_folder->path() + "/" + name;
    save->click();
    QCOMPARE(m_prompts->lastText(), QString("导出成功！"));
    QFile file(m_folder->path() + "/" + written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (written.endsWith(".pdf")) {
        // Every PDF file starts with the %PDF signature.
        QVERIFY(bytes.startsWith("%PDF"));
    } else {
        QImage image;
        QVERIFY(image.loadFromData(bytes, "PNG"));
        // The PNG is rendered at twice the chart's size.
        QCOMPARE(image.size(), (window.chart()->size() * 2).toSize());
    }
}

void TestStatWindows::exportButtonWritesTheShownResult()
{
    InsertStatFixture();
    TfrmStatReceipt window;
    window.show();
    conditionsForMay(&window);
    child<QAbstractButton>(&window, "btnStat")->click();
    m_prompts->pathToChoose = m_folder->path() + "/结果.html";
    child<QAbstractButton>(&window, "btnExportHtml")->click();
    QCOMPARE(m_prompts->lastText(), QString("导出成功！"));
    QFile file(m_prompts->pathToChoose);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    // The caption carries the title and the chosen date range. The total row counts 4 张, the
    // fixture's four May receipts, and SJ-0004, outside May, is absent.
    QVERIFY(html.contains("<caption>收据统计<br/>开单日期 2024-05-01 至 2024-05-31</caption>"));
    QVERIFY(html.contains("<td>SJ-0003</td>"));
    QVERIFY(html.contains("<tr class=\"total\"><td>合计</td><td></td><td>4 张</td>"));
    QVERIFY(!html.contains("SJ-0004"));
}

// SJ-0002 (200.20, 15 May) voided: both windows leave it out of their sums and show it in a row of its own,
// which the exports carry and which names no receipt to look up.
void TestStatWindows::voidReceiptsStandUnderTheTotal()
{
    InsertStatFixture();
    // The void is made as an administrator with the admin power before any window opens.
    CurrentUser = {QStringLiteral("admin"), QStringLiteral("系统管理员"), kPowerAdmin};
    const VoidOutcome outcome = VoidReceipt("SJ-0002", "开错了");
    QVERIFY2(outcome.voided, qPrintable(outcome.error));

    TfrmStatReceipt receipts;
    receipts.show();
    conditionsForMay(&receipts);
    child<QAbstractButton>(&receipts, "btnStat")->click();
    RowTableModel* model = receipts.mainModel();
    // The rows are three live receipts, the total and the 作废 row. 101.40 is 301.60 minus the
    // voided 200.20, and the void row shows 1 张 and 200.20 in the amount column.
    QCOMPARE(model->rowCount(), 5);
    QCOMPARE(model->cell(2, 1), QString("SJ-0003"));
    QCOMPARE(model->rowCells(3), (QStringList{"合计", "", "3 张", "", "", "", "", "101.40", ""}));
    QCOMPARE(model->rowCells(4), (QStringList{"作废", "", "1 张", "", "", "", "", "200.20", ""}));
    auto* grid = child<QTableView>(&receipts, "sgMain");
    grid->setCurrentIndex(model->index(0, 0));
    QCOMPARE(receipts.detailModel()->rowCount(), 1);
    // Selecting the void row loads no details, since that row names no receipt.
    grid->setCurrentIndex(model->index(4, 0));
    QCOMPARE(receipts.detailModel()->rowCount(), 0);
    QCOMPARE(child<QGroupBox>(&receipts, "grpDetail")->title(), QString("收据明细 - 明细总数: 0"));
    // The chart leaves out the voided amount too: the 15th, index 14, is zero.
    QCOMPARE(receipts.chartPoints().at(14).cents, qint64(0));

    m_prompts->pathToChoose = m_folder->path() + "/收据.html";
    child<QAbstractButton>(&receipts, "btnExportHtml")->click();
    QCOMPARE(m_prompts->lastText(), QString("导出成功！"));
    QFile html(m_prompts->pathToChoose);
    QVERIFY(html.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(html.readAll());
    // QVERIFY2 prints the whole page when the check fails.
    QVERIFY2(page.contains("<tr class=\"total\"><td>合计</td><td></td><td>3 张</td>"), qPrintable(page));
    // The void row is written with the total row's class, its amount in a number cell.
    QVERIFY2(
        page.contains("<tr class=\"total\"><td>作废</td><td></td><td>1 张</td><td></td><td></td><td></td>"
                      "<td></td><td class=\"number\">200.20</td>"),
        qPrintable(page));
    QVERIFY(!page.contains("SJ-0002"));

    TfrmStatSale sales;
    sales.show();
    conditionsForMay(&sales);
    child<QAbstractButton>(&sales, "btnStat")->click();
    RowTableModel* saleModel = sales.resultModel();
    // The sales rows are three products, the total with 3 项, and the void row, which counts
    // receipts as 1 张.
    QCOMPARE(saleModel->rowCount(), 5);
    QCOMPARE(saleModel->rowCells(3), (QStringList{"合计", "3 项", "", "", "", "101.40"}));
    QCOMPARE(saleModel->rowCells(4), (QStringList{"作废", "1 张", "", "", "", "200.20"}));

    // In a workbook both rows stand bold under the products, the amounts as numbers.
    m_prompts->pathToChoose = m_folder->path() + "/销量.xlsx";
    child<QAbstractButton>(&sales, "btnExportExcel")->click();
    QCOMPARE(m_prompts->lastText(), QString("导出成功！"));
    QProcess unzip;
    // An xlsx file is a zip archive. The external unzip tool prints the first sheet's XML to
    // standard output, so this test needs unzip on the path, and it waits up to ten seconds for
    // it.
    unzip.start("unzip", {"-p", m_prompts->pathToChoose, "xl/worksheets/sheet1.xml"});
    QVERIFY(unzip.waitForFinished(10000));
    const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
    // Finds a column-F cell whose numeric value is the given amount and captures its style index
    // s. The amounts are stored without trailing zeros, so 200.20 appears as 200.2.
    const auto styleOf = [&sheet](const char* amount) {
        return QRegularExpression(QString(R"x(<c r="F\d+" s="(\d+)"><v>%1</v>)x").arg(amount))
            .match(sheet)
            .captured(1);
    };
    QVERIFY2(!styleOf("200.2").isEmpty(), qPrintable(sheet));
    // The void and total amounts share one style, while a product's 100.1 has another.
    QCOMPARE(styleOf("200.2"), styleOf("101.4"));
    QVERIFY(styleOf("100.1") != styleOf("101.4"));
    // Exactly two prompts were raised, the success messages of the HTML and workbook exports.
    QVERIFY(m_prompts->boxes.size() == 2);
}

void TestStatWindows::noExportWithoutAResult()
{
    InsertStatFixture();
    TfrmStatSale window;
    window.show();
    m_prompts->pathToChoose = m_folder->path() + "/结果.html";
    // Never counted: nothing to export.
    child<QAbstractButton>(&window, "btnExportHtml")->click();
    QCOMPARE(m_prompts->lastText(), kNoStatResultText);
    QVERIFY(!QFile::exists(m_prompts->pathToChoose));

    // A count that failed leaves no result either, not the one before it.
    conditionsForMay(&window);
    // A first, successful count yields chart points.
    child<QAbstractButton>(&window, "btnStat")->click();
    QVERIFY(window.chartPoints().size() > 0);
    // Dropping the detail table makes the next count's query fail.
    ExecFixtureSql("drop table tb_ReceiptDetail");
    child<QAbstractButton>(&window, "btnStat")->click();
    // The failure is reported in a prompt that starts with 函数名：GetQuery, and the earlier result is
    // cleared rather than kept.
    QVERIFY(m_prompts->lastText().startsWith("函数名：GetQuery"));
    QVERIFY(window.chartPoints().empty());
    child<QAbstractButton>(&window, "btnExportHtml")->click();
    QCOMPARE(m_prompts->lastText(), kNoStatResultText);
    QVERIFY(!QFile::exists(m_prompts->pathToChoose));
}

void TestStatWindows::escapeHides()
{
    TfrmStatSale window;
    window.show();
    QVERIFY(window.isVisible());
    // A single Escape key press is enough to hide the window.
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
}

// QTEST_MAIN supplies main and the application object; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestStatWindows)
#include "TestStatWindows.moc"
