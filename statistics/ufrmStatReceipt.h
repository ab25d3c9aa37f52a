#pragma once

#include "StatChart.h"
#include "StatConditions.h"
#include "StatExport.h"
#include "StatQueries.h"
#include "StatWindowSupport.h"

#include <QScopedPointer>

#include <vector>

namespace Ui {
class TfrmStatReceipt;
}

class RowTableModel;

// "收据统计": the receipts that the conditions admit, one row each with a total row, the lines of the picked
// receipt below, a chart of the daily totals, and the exports of the result.
class TfrmStatReceipt : public TStatWindow
{
    Q_OBJECT

public:
    explicit TfrmStatReceipt(QWidget* parent = nullptr);
    ~TfrmStatReceipt() override;

    void InitGrid();
    void btnStatClick() override;
    void sgMainClick();

    RowTableModel* mainModel() const { return m_mainModel; }
    RowTableModel* detailModel() const { return m_detailModel; }
    // What the chart shows for the last statistics.
    std::vector<ChartPoint> chartPoints() const;

private:
    void showStyle(ShowStyle style) override;
    void forgetResult() override;
    StatTable shownTable() const override;

    QScopedPointer<Ui::TfrmStatReceipt> m_ui;
    RowTableModel* m_mainModel = nullptr;
    RowTableModel* m_detailModel = nullptr;
    // The days of the last statistics, for the chart; the rows themselves live in the grid's model only.
    std::vector<std::pair<QDate, qint64>> m_dayTotals;
};
