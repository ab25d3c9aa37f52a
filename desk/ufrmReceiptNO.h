#pragma once

#include <QDialog>
#include <QScopedPointer>

class StatusCountdown;

namespace Ui {
class TfrmReceiptNO;
}

// The receipt-number scheme: custom prefix, date prefix and the counter, with a preview of the next number.
class TfrmReceiptNO : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmReceiptNO(QWidget* parent = nullptr);
    ~TfrmReceiptNO() override;

    void FormShow();
    void btnSaveClick();
    QString preview() const;
    QString message() const;
    StatusCountdown* countdown() const { return m_countdown; }

signals:
    // The scheme changed: the main window shows the number the next receipt gets.
    void saved();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdatePreview();

    QScopedPointer<Ui::TfrmReceiptNO> m_ui;
    StatusCountdown* m_countdown;
};
