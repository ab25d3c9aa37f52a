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
class TfrmStatReceipt;
}

class QChart;
class QChartView;
class RowTableModel;
class TStatConditionPanel;

// "收据统计": the receipts that the conditions admit, one row each with a total row, the lines of the picked
// receipt below, a chart of the daily totals, and the exports of the result.
class TfrmStatReceipt : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmStatReceipt(QWidget* parent = nullptr);
    ~TfrmStatReceipt() override;

    void InitGrid();
    void FormShow();
    void btnStatClick();
    void sgMainClick();
    void btnExportExcelClick();
    void btnExportDocClick();
    void btnExportHtmlClick();

    TStatConditionPanel* conditionPanel() const;
    RowTableModel* mainModel() const { return m_mainModel; }
    RowTableModel* detailModel() const { return m_detailModel; }
    QChart* chart() const;
    // What the chart shows for the last statistics.
    std::vector<ChartPoint> chartPoints() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showStyle(ShowStyle style);
    void exportResult(ExportFormat format);
    // No result: the grids, the chart and what an export would write are emptied together, so that a result
    // is never shown under conditions other than those that produced it.
    void clearResult();

    QScopedPointer<Ui::TfrmStatReceipt> m_ui;
    RowTableModel* m_mainModel = nullptr;
    RowTableModel* m_detailModel = nullptr;
    StatChartPanel m_chart;
    // The days of the last statistics, for the chart; the rows themselves live in the grid's model only.
    std::vector<std::pair<QDate, qint64>> m_dayTotals;
    StatConditions m_statConditions;
    bool m_hasResult = false;
};
