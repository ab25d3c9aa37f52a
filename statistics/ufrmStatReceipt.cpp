/*
 * Runs the receipt statistics and shows them as a grid or a chart, with the lines of the picked
 * receipt below the grid. btnStatClick reads the conditions and queries the receipts. On success
 * it keeps the daily totals and the conditions, loads the packed rows into the main grid and
 * empties the detail grid; on failure it reports the error and clears the result. Moving the
 * current row in the main grid loads that receipt's lines. showStyle and chartPoints build the
 * chart from the kept day totals, and shownTable gives the main grid to the exports.
 */
#include "ufrmStatReceipt.h"
#include "ui_ufrmStatReceipt.h"

#include "FormTranslation.h"
#include "LanguageHelper.h"
#include "RowTableModel.h"
#include "StatWindowSupport.h"

#include <QComboBox>

namespace {

// The order must match the cells of the rows QueryReceiptStatistics packs; the column constants
// below index into this list.
const std::vector<GridColumn> kMainColumns = {
    {"序号", 50, Qt::AlignHCenter},      {"收据编号", 120, Qt::AlignHCenter},
    {"开单日期", 120, Qt::AlignHCenter}, {"付款方式", 100, Qt::AlignHCenter},
    {"会计", 100, Qt::AlignHCenter},     {"复核", 100, Qt::AlignHCenter},
    {"出纳", 100, Qt::AlignHCenter},     {"合计总额", 100, Qt::AlignRight},
    {"收据备注", 200, Qt::AlignHCenter},
};
const std::vector<GridColumn> kDetailColumns = {
    {"序号", 50, Qt::AlignHCenter},  {"收据编号", 120, Qt::AlignHCenter}, {"产品名称", 200, Qt::AlignLeft},
    {"单位", 120, Qt::AlignHCenter}, {"数量", 120, Qt::AlignHCenter},     {"单价", 120, Qt::AlignRight},
    {"金额", 120, Qt::AlignRight},   {"明细备注", 140, Qt::AlignHCenter},
};
// Indices into kMainColumns; reordering the columns means changing these too.
constexpr int kReceiptNOColumn = 1;
constexpr int kReceiptDateColumn = 2;
constexpr int kTotalMoneyColumn = 7;
// The line count is appended through a "%1" pattern, so a translation can place the number itself.
const QString kDetailCaption = QStringLiteral("收据明细 - 明细总数: ");

// A grain the user chose holds for a pie too, its small slices grouped; only the automatic one is coarser.
int mostChartPoints(ShowStyle style, const StatChartPanel& chart)
{
    // Only a pie on the automatic grain is capped at kMostPieBuckets; a pie on a grain the user
    // chose gets as many points as a bar or line chart.
    return style == ShowStyle::Pie && !ChosenGrain(chart) ? kMostPieBuckets : kMostChartPoints;
}

} // namespace

TfrmStatReceipt::TfrmStatReceipt(QWidget* parent) : TStatWindow(parent), m_ui(new Ui::TfrmStatReceipt)
{
    m_ui->setupUi(this);
    m_ui->splMain->setStretchFactor(1, 1);
    m_ui->splResult->setStretchFactor(0, 1);
    m_ui->splResult->setSizes({260, 150});
    InitGrid();
    SetUpStatWindow(m_ui->grpCondition, m_ui->sgMain, true);
    // A new grain redraws the chart in the style currently chosen, without running the statistics
    // again.
    connect(m_chart.grain, &QComboBox::currentIndexChanged, this,
            [this] { showStyle(m_ui->grpCondition->showStyle()); });
    // Connected after InitGrid, so the signal comes from the selection model of the grid that
    // InitGrid set up.
    connect(m_ui->sgMain->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmStatReceipt::sgMainClick);
    TranslateForm(this);
}

TfrmStatReceipt::~TfrmStatReceipt() = default;

void TfrmStatReceipt::InitGrid()
{
    m_mainModel = SetUpStatGrid(m_ui->sgMain, kMainColumns);
    m_detailModel = SetUpStatGrid(m_ui->sgDetail, kDetailColumns);
}

void TfrmStatReceipt::forgetResult()
{
    m_dayTotals.clear();
    m_mainModel->clear();
    m_detailModel->clear();
    m_ui->grpDetail->setTitle(TranslatePattern(kDetailCaption + QStringLiteral("%1"), 0));
}

void TfrmStatReceipt::btnStatClick()
{
    const StatConditions conditions = m_ui->grpCondition->conditions();
    Fetched<ReceiptStatistics> result = QueryReceiptStatistics(conditions);
    if (!result) {
        ReportSqlError(QStringLiteral("GetQuery"), result.result());
        // The grids must not go on showing an older result as if current.
        clearResult();
        return;
    }
    m_dayTotals = std::move(result->dayTotals);
    // The conditions are kept with the result, so the chart and the exports describe the rows
    // shown, not conditions edited since.
    m_statConditions = conditions;
    m_hasResult = true;
    m_mainModel->setRows(std::move(result->gridRows));
    FitColumnToContents(m_ui->sgMain, kReceiptDateColumn, kMainColumns[kReceiptDateColumn].width);
    // The lines shown belonged to the previous result.
    m_detailModel->clear();
    m_ui->grpDetail->setTitle(TranslatePattern(kDetailCaption + QStringLiteral("%1"), 0));
    // Draws the chart for the new result when a chart style is chosen.
    showStyle(m_ui->grpCondition->showStyle());
}

void TfrmStatReceipt::sgMainClick()
{
    const QModelIndex current = m_ui->sgMain->currentIndex();
    // With no current row, an empty receipt number is still passed to the query.
    const QString receiptNO =
        current.isValid() ? m_mainModel->cell(current.row(), kReceiptNOColumn) : QString();
    const Fetched<std::vector<StatDetailLine>> lines = QueryReceiptLines(receiptNO);
    // On failure the detail grid keeps its previous lines and caption.
    if (!lines) {
        ReportSqlError(QStringLiteral("GetQuery"), lines.result());
        return;
    }
    std::vector<QByteArray> packed;
    packed.reserve(lines->size());
    // Pre-increment numbers the lines from 1: three lines give "1", "2", "3".
    int number = 0;
    for (const StatDetailLine& line : *lines) {
        packed.push_back(
            RowTableModel::packRow({QString::number(++number), line.receiptNO, line.product, line.unit,
                                    line.quantity, line.price, line.amount, line.remark}));
    }
    m_detailModel->setRows(std::move(packed));
    m_ui->grpDetail->setTitle(TranslatePattern(kDetailCaption + QStringLiteral("%1"), lines->size()));
}

std::vector<ChartPoint> TfrmStatReceipt::chartPoints() const
{
    // The same call that showStyle makes, without asking for the period and grain, so the points
    // match what the chart draws.
    return m_hasResult ? DailyTotals(m_dayTotals, m_statConditions, nullptr, nullptr, ChosenGrain(m_chart),
                                     mostChartPoints(m_ui->grpCondition->showStyle(), m_chart))
                       : std::vector<ChartPoint>();
}

void TfrmStatReceipt::showStyle(ShowStyle style)
{
    ShowGridOrChart(m_ui->sgMain, m_chart, style);
    // A receipt's lines are picked in the grid; beside a chart they would only take its room.
    m_ui->grpDetail->setVisible(style == ShowStyle::Numbers);
    if (style == ShowStyle::Numbers)
        return;
    QString period;
    // DailyTotals overwrites period and grain. Without a result they stay empty and Day, so the
    // axis carries no period and the title is the daily one.
    ChartGrain grain = ChartGrain::Day;
    const std::vector<ChartPoint> points =
        m_hasResult ? DailyTotals(m_dayTotals, m_statConditions, &period, &grain, ChosenGrain(m_chart),
                                  mostChartPoints(style, m_chart))
                    : std::vector<ChartPoint>();
    // When there is a period, it is added to the axis label in brackets.
    const QString axisX = period.isEmpty() ? QStringLiteral("开单日期")
                                           : TranslatePattern(QStringLiteral("开单日期（%1）"), period);
    // The title follows the grain DailyTotals chose. That can be coarser than a day when the
    // automatic grain has to fit the points into the limit.
    const QString title = grain == ChartGrain::Week    ? QStringLiteral("收据统计：每周合计总额")
                          : grain == ChartGrain::Month ? QStringLiteral("收据统计：每月合计总额")
                          : grain == ChartGrain::Year  ? QStringLiteral("收据统计：每年合计总额")
                                                       : QStringLiteral("收据统计：每日合计总额");
    FillChart(chart(), style, points, {title, axisX, QStringLiteral("金额（元）")});
}

StatTable TfrmStatReceipt::shownTable() const
{
    // The total column is passed as numeric, and the date column is passed separately in the last
    // argument.
    return ShownTable(this, m_mainModel, m_statConditions, {kTotalMoneyColumn}, kMainColumns,
                      {kReceiptDateColumn});
}
