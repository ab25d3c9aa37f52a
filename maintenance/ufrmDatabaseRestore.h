#pragma once

#include <QDialog>
#include <QScopedPointer>

namespace Ui {
class TfrmDatabaseRestore;
}

class TfrmDatabaseRestore : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmDatabaseRestore(QWidget* parent = nullptr);
    ~TfrmDatabaseRestore() override;

    void btnRestoreClick();
    void imgSelectClick();
    void btnOpenClick();
    QString message() const;
    void setPath(const QString& path);

private:
    void showMessage(const QString& text);
    void showFailure(const QString& text, const QString& reason);

    QScopedPointer<Ui::TfrmDatabaseRestore> m_ui;
};
