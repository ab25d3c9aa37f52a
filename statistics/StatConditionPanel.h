#pragma once

#include "StatConditions.h"
#include "StatExport.h"

#include <QGroupBox>
#include <QScopedPointer>

namespace Ui {
class TStatConditionPanel;
}

// The conditions panel "统计条件" that the receipt and the sales statistics windows share: the six condition
// boxes with their inputs, the display style and the buttons. Its boxes and the style are stored under keys
// both windows read, so a change in one window shows in the other at its next showing.
class TStatConditionPanel : public QGroupBox
{
    Q_OBJECT

public:
    explicit TStatConditionPanel(QWidget* parent = nullptr);
    ~TStatConditionPanel() override;

    // Selects the stored style without the style-change action: the export buttons keep their state.
    void LoadShowStyle();
    void LoadConditions();

    StatConditions conditions() const;
    ShowStyle showStyle() const;

    void chkReceiptDateClick();
    void chkReceiptNOClick();
    void chkPayTypeClick();
    void chkAccountantClick();
    void chkRecheckClick();
    void chkCashierClick();
    void cbShowStyleChange(int index);
    void imgRefreshPayTypeClick();
    void imgRefreshAccountantClick();
    void imgRefreshRecheckClick();
    void imgRefreshCashierClick();

signals:
    void statRequested();
    void exportRequested(ExportFormat format);
    // The style was changed by the user or loaded at a showing; the window shows the grid or the chart.
    void showStyleShown(ShowStyle style);

private:
    QScopedPointer<Ui::TStatConditionPanel> m_ui;
};
