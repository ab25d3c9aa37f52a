#pragma once

#include <QDialog>
#include <QScopedPointer>

class RowTableModel;
class StatusCountdown;

namespace Ui {
class TfrmUser;
}

// The accounts: who may log in, with which power. What the logged-in account may do to a selected one follows
// SelectedAccountRights; the routines behind the buttons hold the rules for the account admin themselves.
class TfrmUser : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmUser(QWidget* parent = nullptr);
    ~TfrmUser() override;

    QString message() const;
    RowTableModel* gridModel() const { return m_model; }

    void btnAddClick();
    void btnUpdateClick();
    void btnDeleteClick();
    void ResetInput();
    void sgListClick(const QModelIndex& index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void InitGrid();
    bool CheckInput();
    void ShowStatus(const QString& message);
    void SetChangeButtonsEnabled(bool enabled);

    QScopedPointer<Ui::TfrmUser> m_ui;
    RowTableModel* m_model = nullptr;
    StatusCountdown* m_countdown = nullptr;

    // The selected account, as listed.
    QString m_id;
    QString m_selectedUserName;
    QString m_selectedPower;
    QString m_selectedStatus;
    // The boxes, as taken by CheckInput.
    QString m_userName;
    QString m_realName;
    QString m_password;
    QString m_power;
    QString m_status;
};
