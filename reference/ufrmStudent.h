#pragma once

#include "StudentHelper.h"

#include <QDialog>
#include <QScopedPointer>

class QComboBox;
class RowTableModel;
class StatusCountdown;

namespace Ui {
class TfrmStudent;
}

// The student list: add, change, delete, clear, reload and export to a spreadsheet file.
class TfrmStudent : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmStudent(QWidget* parent = nullptr);
    ~TfrmStudent() override;

    QString message() const;
    RowTableModel* gridModel() const { return m_model; }

    void btnAddClick();
    void btnUpdateClick();
    void btnDeleteClick();
    void btnCleanClick();
    void btnRefreshStudentClick();
    void btnExportExcelClick();
    // The account of the selected student (or of the number typed) in its own window.
    void btnStudentAccountClick();
    void sgListClick(const QModelIndex& index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void InitGrid();
    bool CheckInput();
    void ClearInput();
    void ShowStatus(const QString& message);
    void RefreshNameList(const QString& table, QComboBox* box);

    QScopedPointer<Ui::TfrmStudent> m_ui;
    RowTableModel* m_model = nullptr;
    StatusCountdown* m_countdown = nullptr;
    QString m_id;
    TStudent m_student;
};
