#pragma once

#include <QDialog>
#include <QScopedPointer>

namespace Ui {
class TfrmDatabaseBackup;
}

class TfrmDatabaseBackup : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmDatabaseBackup(QWidget* parent = nullptr);
    ~TfrmDatabaseBackup() override;

    // Also run by the main window on every close; the outcome only goes to the message line.
    void btnBackupClick();
    // Backs up as the button does; false, with the reason in `error`, when no backup was made.
    bool backUpNow(QString* error);
    void imgSelectClick();
    void btnOpenClick();
    QString message() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QScopedPointer<Ui::TfrmDatabaseBackup> m_ui;
};
