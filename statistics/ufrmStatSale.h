#pragma once

#include "StatChart.h"
#include "StatConditions.h"
#include "StatExport.h"
#include "StatQueries.h"
#include "StatWindowSupport.h"

#include <QDialog>
#include <QScopedPointer>

#include <vector>

namespace Ui {
class TfrmStatSale;
}

class QChart;
class QChartView;
class RowTableModel;
class TStatConditionPanel;

// "销量统计": what the admitted receipts sold, one row per product and unit with a total row, a chart of the
// amount per product, and the exports of the result.
class TfrmStatSale : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmStatSale(QWidget* parent = nullptr);
    ~TfrmStatSale() override;

    void InitGrid();
    void FormShow();
    void btnStatClick();
    void btnExportExcelClick();
    void btnExportDocClick();
    void btnExportHtmlClick();

    TStatConditionPanel* conditionPanel() const;
    RowTableModel* resultModel() const { return m_model; }
    QChart* chart() const;
    std::vector<ChartPoint> chartPoints() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showStyle(ShowStyle style);
    void exportResult(ExportFormat format);
    // No result: the grid, the chart and what an export would write are emptied together.
    void clearResult();

    QScopedPointer<Ui::TfrmStatSale> m_ui;
    RowTableModel* m_model = nullptr;
    StatChartPanel m_chart;
    std::vector<SaleStatRow> m_rows;
    StatConditions m_statConditions;
    bool m_hasResult = false;
};
