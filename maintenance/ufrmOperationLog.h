#pragma once

#include "OperationLogQuery.h"

#include <QDialog>
#include <QScopedPointer>

namespace Ui {
class TfrmOperationLog;
}
class SearchBoxPause;
class RowTableModel;

// The trail of every change (系统功能 → 操作日志), for administrators: newest first, narrowed by period,
// user, action and a search text; exported as shown. It only reads: no row can be changed or removed here.
class TfrmOperationLog : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmOperationLog(QWidget* parent = nullptr);
    ~TfrmOperationLog() override;

    // Lists the log for the filters as they stand.
    void LoadOperationLog();
    void btnExportExcelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillFilters();
    void ShowChosenDays();
    void ShowCurrentDetail();
    OperationLogFilter currentFilter() const;

    QScopedPointer<Ui::TfrmOperationLog> m_ui;
    RowTableModel* m_model = nullptr;
    SearchBoxPause* m_searchPause = nullptr;
    QString m_captionPattern;
};
