/*
 * Runs the sales statistics and shows one row per product and unit, or a chart of the amount per
 * product. btnStatClick queries the sales and then the void receipts. Only when both succeed does
 * it keep the rows and conditions, turn them into grid rows with SaleStatGridRows and pack them
 * into the model. The chart is built from the kept rows, not from the grid.
 */
#include "ufrmStatSale.h"
#include "ui_ufrmStatSale.h"

#include "FormTranslation.h"
#include "LanguageHelper.h"
#include "RowTableModel.h"
#include "StatWindowSupport.h"

namespace {

// The alignments here are what the old grid's alignment handler, sg1GetAlignment, gave each column.
const std::vector<GridColumn> kColumns = {
    {"序号", 50, Qt::AlignHCenter},  {"产品名称", 345, Qt::AlignLeft}, {"单位", 150, Qt::AlignHCenter},
    {"数量", 150, Qt::AlignHCenter}, {"单价", 150, Qt::AlignRight},    {"金额", 150, Qt::AlignRight},
};
// Quantity, unit price and amount, as indices into kColumns; the export treats them as numbers.
const QSet<int> kNumericColumns = {3, 4, 5};

} // namespace

TfrmStatSale::TfrmStatSale(QWidget* parent) : TStatWindow(parent), m_ui(new Ui::TfrmStatSale)
{
    m_ui->setupUi(this);
    m_ui->splMain->setStretchFactor(1, 1);
    InitGrid();
    SetUpStatWindow(m_ui->grpCondition, m_ui->sg1, false);
    TranslateForm(this);
}

TfrmStatSale::~TfrmStatSale() = default;

void TfrmStatSale::InitGrid()
{
    m_model = SetUpStatGrid(m_ui->sg1, kColumns);
}

void TfrmStatSale::forgetResult()
{
    m_rows.clear();
    m_model->clear();
}

void TfrmStatSale::btnStatClick()
{
    const StatConditions conditions = m_ui->grpCondition->conditions();
    Fetched<std::vector<SaleStatRow>> rows = QuerySaleStatistics(conditions);
    // The void receipts are counted once the sales are; a failure of either is the failure reported.
    const Fetched<VoidedTotal> voided =
        rows ? QueryVoidedTotal(conditions) : Fetched<VoidedTotal>(rows.result());
    if (!voided) {
        ReportSqlError(QStringLiteral("GetQuery"), voided.result());
        // The grid must not go on showing an older result as if current.
        clearResult();
        return;
    }
    // The rows are moved out only after both queries succeed, so a failure leaves no half result
    // behind.
    m_rows = std::move(*rows);
    m_statConditions = conditions;
    m_hasResult = true;
    // Built from m_rows, because rows was emptied by the move above.
    const std::vector<QStringList> grid = SaleStatGridRows(m_rows, *voided);
    std::vector<QByteArray> packed;
    packed.reserve(grid.size());
    for (const QStringList& cells : grid)
        packed.push_back(RowTableModel::packRow(cells));
    m_model->setRows(std::move(packed));
    showStyle(m_ui->grpCondition->showStyle());
}

std::vector<ChartPoint> TfrmStatSale::chartPoints() const
{
    return m_hasResult ? ProductTotals(m_rows) : std::vector<ChartPoint>();
}

void TfrmStatSale::showStyle(ShowStyle style)
{
    ShowGridOrChart(m_ui->sg1, m_chart, style);
    // The Numbers style shows only the grid; the chart is filled only for the other styles.
    if (style != ShowStyle::Numbers)
        FillChart(chart(), style, chartPoints(),
                  {QStringLiteral("销量统计：各产品金额"), QStringLiteral("产品名称"),
                   QStringLiteral("金额（元）")});
}

StatTable TfrmStatSale::shownTable() const
{
    return ShownTable(this, m_model, m_statConditions, kNumericColumns, kColumns);
}
