#pragma once

#include "StatChart.h"
#include "StatConditions.h"
#include "StatExport.h"
#include "StatQueries.h"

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

    QScopedPointer<Ui::TfrmStatReceipt> m_ui;
    RowTableModel* m_mainModel = nullptr;
    RowTableModel* m_detailModel = nullptr;
    QChartView* m_chartView = nullptr;
    // The days of the last statistics, for the chart; the rows themselves live in the grid's model only.
    std::vector<std::pair<QDate, qint64>> m_dayTotals;
    StatConditions m_statConditions;
    bool m_hasResult = false;
};
