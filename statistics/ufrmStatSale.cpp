#include "ufrmStatSale.h"
#include "ui_ufrmStatSale.h"

#include "AppWindows.h"
#include "FormTranslation.h"
#include "LanguageHelper.h"
#include "Prompts.h"
#include "RowTableModel.h"
#include "StatWindowSupport.h"

#include <QChartView>
#include <QPushButton>
#include <QShowEvent>

namespace {

// The alignments here are what the old grid's alignment handler, sg1GetAlignment, gave each column.
const std::vector<GridColumn> kColumns = {
    {"序号", 50, Qt::AlignHCenter},  {"产品名称", 345, Qt::AlignLeft}, {"单位", 150, Qt::AlignHCenter},
    {"数量", 150, Qt::AlignHCenter}, {"单价", 150, Qt::AlignRight},    {"金额", 150, Qt::AlignRight},
};
const QSet<int> kNumericColumns = {3, 4, 5};

} // namespace

TfrmStatSale::TfrmStatSale(QWidget* parent) : QDialog(parent), m_ui(new Ui::TfrmStatSale)
{
    m_ui->setupUi(this);
    // The chart beside the conditions needs room to be read.
    setProperty(kOpenSizeProperty, QSize(1100, 760));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    m_ui->splMain->setStretchFactor(1, 1);
    InitGrid();
    m_chart = CreateStatChartView(m_ui->sg1, false);
    ConnectChartButtons(
        m_chart, this, [this] { return m_hasResult; },
        [this]() -> const StatConditions& { return m_statConditions; });

    TStatConditionPanel* panel = m_ui->grpCondition;
    connect(panel, &TStatConditionPanel::statRequested, this, &TfrmStatSale::btnStatClick);
    connect(panel, &TStatConditionPanel::showStyleShown, this, &TfrmStatSale::showStyle);
    connect(panel, &TStatConditionPanel::exportRequested, this, &TfrmStatSale::exportResult);
    TranslateForm(this);
}

TfrmStatSale::~TfrmStatSale() = default;

void TfrmStatSale::InitGrid()
{
    m_model = SetUpStatGrid(m_ui->sg1, kColumns);
}

void TfrmStatSale::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmStatSale::FormShow()
{
    // The dates go back to this month: the result of other dates goes with them.
    clearResult();
    m_ui->grpCondition->LoadShowStyle();
    m_ui->grpCondition->LoadConditions();
}

void TfrmStatSale::clearResult()
{
    m_hasResult = false;
    m_rows.clear();
    m_statConditions = StatConditions();
    m_model->clear();
    showStyle(m_ui->grpCondition->showStyle());
}

void TfrmStatSale::btnStatClick()
{
    const StatConditions conditions = m_ui->grpCondition->conditions();
    Fetched<std::vector<SaleStatRow>> rows = QuerySaleStatistics(conditions);
    if (!rows) {
        ReportSqlError(QStringLiteral("GetQuery"), rows.result());
        // The grid must not go on showing an older result as if current.
        clearResult();
        return;
    }
    m_rows = std::move(*rows);
    m_statConditions = conditions;
    m_hasResult = true;
    const std::vector<QStringList> grid = SaleStatGridRows(m_rows);
    std::vector<QByteArray> packed;
    packed.reserve(grid.size());
    for (const QStringList& cells : grid)
        packed.push_back(RowTableModel::packRow(cells));
    m_model->setRows(std::move(packed));
    showStyle(m_ui->grpCondition->showStyle());
}

void TfrmStatSale::btnExportExcelClick()
{
    exportResult(ExportFormat::Xlsx);
}

void TfrmStatSale::btnExportDocClick()
{
    exportResult(ExportFormat::Docx);
}

void TfrmStatSale::btnExportHtmlClick()
{
    exportResult(ExportFormat::Html);
}

TStatConditionPanel* TfrmStatSale::conditionPanel() const
{
    return m_ui->grpCondition;
}

QChart* TfrmStatSale::chart() const
{
    return m_chart.view->chart();
}

std::vector<ChartPoint> TfrmStatSale::chartPoints() const
{
    return m_hasResult ? ProductTotals(m_rows) : std::vector<ChartPoint>();
}

void TfrmStatSale::showStyle(ShowStyle style)
{
    ShowGridOrChart(m_ui->sg1, m_chart, style);
    if (style != ShowStyle::Numbers)
        FillChart(chart(), style, chartPoints(),
                  {QStringLiteral("销量统计：各产品金额"), QStringLiteral("产品名称"),
                   QStringLiteral("金额（元）")});
}

void TfrmStatSale::exportResult(ExportFormat format)
{
    if (!m_hasResult) {
        ShowNoticeBox(kNoStatResultText);
        return;
    }
    ExportStatTable(format, ShownTable(this, m_model, m_statConditions, kNumericColumns, kColumns));
}
