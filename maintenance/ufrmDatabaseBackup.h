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

    void btnBackupClick();
    // Backs up as the button does; false, with the reason in `error`, when no backup was made.
    bool backUpNow(QString* error);
    // The backup of every close of the main window: skipped when nothing changed since the newest backup, the
    // oldest close-time backups beyond the kept number deleted (BackupDatabaseAtClose). The outcome goes to
    // the message line; false, with the reason in `error`, when a backup was due and could not be made.
    bool backUpAtClose(QString* error);
    void imgSelectClick();
    void btnOpenClick();
    QString message() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showOutcome(const QString& message, const QString& detail);

    QScopedPointer<Ui::TfrmDatabaseBackup> m_ui;
};
