#pragma once

#include "StatChart.h"
#include "StatConditions.h"
#include "StatExport.h"
#include "StatQueries.h"
#include "StatWindowSupport.h"

#include <QScopedPointer>

#include <vector>

namespace Ui {
class TfrmStatSale;
}

class RowTableModel;

// "销量统计": what the admitted receipts sold, one row per product and unit with a total row, a chart of the
// amount per product, and the exports of the result.
class TfrmStatSale : public TStatWindow
{
    Q_OBJECT

public:
    explicit TfrmStatSale(QWidget* parent = nullptr);
    ~TfrmStatSale() override;

    void InitGrid();
    void btnStatClick() override;

    RowTableModel* resultModel() const { return m_model; }
    std::vector<ChartPoint> chartPoints() const;

private:
    void showStyle(ShowStyle style) override;
    void forgetResult() override;
    StatTable shownTable() const override;

    QScopedPointer<Ui::TfrmStatSale> m_ui;
    RowTableModel* m_model = nullptr;
    std::vector<SaleStatRow> m_rows;
};
