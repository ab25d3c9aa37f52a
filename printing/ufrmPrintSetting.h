#pragma once

#include <QDialog>
#include <QScopedPointer>

namespace Ui {
class TfrmPrintSetting;
}
class QLabel;
class QLineEdit;
class StatusCountdown;

// What every printed receipt carries besides its own data (title, bottom remark, logo and QR code in the
// print-settings row) and how receipts are printed by default (orientation, copies, parts, in Config.ini).
class TfrmPrintSetting : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmPrintSetting(QWidget* parent = nullptr);
    ~TfrmPrintSetting() override;

    void LoadPrintSetting();
    void imgSelectLogoClick();
    void imgSelectQRCodeClick();
    void btnSaveBaseClick();
    void btnSaveLianClick();
    void chkLianClick();
    // Shows the warning that landscape cuts off part of a receipt whose layout is not a full sheet.
    void updateLandscapeWarning();

    QString logoPath() const { return m_logoPath; }
    QString qrCodePath() const { return m_qrCodePath; }
    StatusCountdown* countdown() const { return m_countdown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choosePicture(QString& currentPath, QLineEdit* edit, QLabel* preview);
    void showSaveResult(bool ok);

    QScopedPointer<Ui::TfrmPrintSetting> m_ui;
    QString m_logoPath;
    QString m_qrCodePath;
    bool m_fullSheet = true; // the current layout fills a whole sheet
    StatusCountdown* m_countdown = nullptr;
};
