/*
 * A dialog for two separate groups of receipt print settings, each saved by its own button.
 * Orientation, copy count and part labels are read and written through the ini helpers under
 * kMainSection. Logo path, QR code path, title and bottom remark come from ReadPrintSetting and go
 * back through SavePrintSetting. The constructor wires the controls and loads both groups before
 * TranslateForm runs. Both saves report through showSaveResult, which puts the outcome and time
 * into the window title; m_countdown gets a callback that sets the plain translated caption back.
 */
#include "ufrmPrintSetting.h"
#include "ui_ufrmPrintSetting.h"

#include "ADOHelper.h"
#include "FormTranslation.h"
#include "IniHelper.h"
#include "LanguageHelper.h"
#include "Prompts.h"
#include "ReceiptPrinter.h"
#include "SearchFileHelper.h"
#include "StatusCountdown.h"

#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QTime>

namespace {

const QString kCaption = QStringLiteral("打印设置");

// Blanks and control characters at both ends, as the saved texts are trimmed.
QString trimmed(const QString& text)
{
    // Every code unit at or below 0x20 counts as blank, so control characters such as \x01 are cut
    // as well as spaces. An all-blank text gives an empty string.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

void showPicture(QLabel* preview, const QString& path)
{
    // A picture that fails to load leaves the label showing whatever it showed before, rather than
    // clearing it.
    const QImage image = LoadPictureFile(path);
    if (!image.isNull())
        preview->setPixmap(QPixmap::fromImage(image));
}

} // namespace

TfrmPrintSetting::TfrmPrintSetting(QWidget* parent) : QDialog(parent), m_ui(new Ui::TfrmPrintSetting)
{
    m_ui->setupUi(this);
    setFixedSize(514, 442);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    m_ui->imgSelectLogo->setIcon(QIcon(QStringLiteral(":/icons/folder_open.svg")));
    m_ui->imgSelectQRCode->setIcon(QIcon(QStringLiteral(":/icons/folder_open.svg")));
    m_ui->btnSaveBase->setIcon(QIcon(QStringLiteral(":/icons/save.svg")));
    m_ui->btnSaveLian->setIcon(QIcon(QStringLiteral(":/icons/save.svg")));
    // With these filters, a mouse release on either preview label works like its folder button
    // (see eventFilter).
    m_ui->imgLogo->installEventFilter(this);
    m_ui->imgQRCode->installEventFilter(this);
    // Digits only; unlike the old box, Backspace still works so that a typed digit can be taken back.
    m_ui->edtPrintCopies->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_ui->edtPrintCopies));
    // The first part is always printed: its box stays checked.
    m_ui->chkLian1->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without focus the keyboard cannot toggle the box either, and chkLianClick checks it again
    // whenever any part box changes.
    m_ui->chkLian1->setFocusPolicy(Qt::NoFocus);

    connect(m_ui->imgSelectLogo, &QToolButton::clicked, this, &TfrmPrintSetting::imgSelectLogoClick);
    connect(m_ui->imgSelectQRCode, &QToolButton::clicked, this, &TfrmPrintSetting::imgSelectQRCodeClick);
    connect(m_ui->btnSaveBase, &QPushButton::clicked, this, &TfrmPrintSetting::btnSaveBaseClick);
    connect(m_ui->btnSaveLian, &QPushButton::clicked, this, &TfrmPrintSetting::btnSaveLianClick);
    // The warning depends on both the orientation and m_fullSheet, so it is recomputed on every
    // toggle; m_fullSheet is only set in LoadPrintSetting.
    connect(m_ui->rbtnLandscape, &QRadioButton::toggled, this, &TfrmPrintSetting::updateLandscapeWarning);
    for (QCheckBox* box : {m_ui->chkLian1, m_ui->chkLian2, m_ui->chkLian3})
        connect(box, &QCheckBox::toggled, this, &TfrmPrintSetting::chkLianClick);

    // The callback gives the plain translated caption, without the status and time that
    // showSaveResult appends.
    m_countdown = new StatusCountdown(this, [this] { setWindowTitle(TranslateText(kCaption)); });
    LoadPrintSetting();
    TranslateForm(this);
}

TfrmPrintSetting::~TfrmPrintSetting() = default;

void TfrmPrintSetting::updateLandscapeWarning()
{
    m_ui->lblLandscapeWarning->setVisible(m_ui->rbtnLandscape->isChecked() && !m_fullSheet);
}

void TfrmPrintSetting::LoadPrintSetting()
{
    // Missing keys fall back to one copy, portrait, and parts 2 and 3 off.
    m_ui->edtPrintCopies->setText(
        ReadIniString(kMainSection, QStringLiteral("PrintCopies"), QStringLiteral("1")));
    const bool portrait = ReadIniBool(kMainSection, QStringLiteral("isPortrait"), true);
    m_ui->rbtnPortrait->setChecked(portrait);
    m_ui->rbtnLandscape->setChecked(!portrait);
    const QString layoutName = CurrentReceiptTemplateName();
    // No current layout counts as a full sheet, so the landscape warning can only appear for a
    // named layout that LayoutIsFullSheet rejects.
    m_fullSheet = layoutName.isEmpty() || LayoutIsFullSheet(TemplateFilePath(layoutName));
    updateLandscapeWarning();
    m_ui->chkLian2->setChecked(ReadIniBool(kMainSection, QStringLiteral("isLian2"), false));
    m_ui->chkLian3->setChecked(ReadIniBool(kMainSection, QStringLiteral("isLian3"), false));
    m_ui->edtLian1->setText(ReadIniString(kMainSection, QStringLiteral("Lian1"), QStringLiteral("①存根联")));
    m_ui->edtLian2->setText(ReadIniString(kMainSection, QStringLiteral("Lian2"), QStringLiteral("②客户联")));
    m_ui->edtLian3->setText(ReadIniString(kMainSection, QStringLiteral("Lian3"), QStringLiteral("③财务联")));
    // setChecked emits toggled only on a change, so a box loaded as unchecked would otherwise
    // leave its label edit in the designer's enabled state.
    chkLianClick();

    const Fetched<std::optional<PrintSetting>> stored = ReadPrintSetting();
    ReportSqlError(QStringLiteral("GetQuery"), stored.result());
    // The ini group is already loaded at this point; a failed read or a missing row leaves the
    // picture, title and remark fields as they were.
    if (!stored || !*stored)
        return;
    const PrintSetting& setting = **stored;
    m_logoPath = setting.logo;
    m_ui->edtLogo->setText(m_logoPath);
    showPicture(m_ui->imgLogo, m_logoPath);
    m_qrCodePath = setting.qrCode;
    m_ui->edtQRCode->setText(m_qrCodePath);
    showPicture(m_ui->imgQRCode, m_qrCodePath);
    m_ui->edtRecepitTitle->setText(setting.receiptTitle);
    m_ui->mmBottomRemark->clear();
    m_ui->mmBottomRemark->setPlainText(
        QString(setting.bottomRemark).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

bool TfrmPrintSetting::eventFilter(QObject* watched, QEvent* event)
{
    // Only releases on the two preview labels are consumed; every other event goes on to QDialog.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_ui->imgLogo) {
            imgSelectLogoClick();
            return true;
        }
        if (watched == m_ui->imgQRCode) {
            imgSelectQRCodeClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmPrintSetting::choosePicture(QString& currentPath, QLineEdit* edit, QLabel* preview)
{
    const QString chosen = Prompts::handler().chooseOpenFile(
        QStringLiteral("选择 Logo 图片"), QStringLiteral("jpg (*.jpg);;png (*.png);;bmp (*.bmp)"));
    // A cancelled dialog returns empty text and keeps the current path; single quotes are stripped
    // from a chosen one. If the path is still blank, the edit and preview stay untouched.
    if (!chosen.isEmpty())
        currentPath = QString(chosen).remove(u'\'');
    if (currentPath.trimmed().isEmpty())
        return;
    edit->setText(currentPath);
    showPicture(preview, currentPath);
}

void TfrmPrintSetting::imgSelectLogoClick()
{
    choosePicture(m_logoPath, m_ui->edtLogo, m_ui->imgLogo);
}

void TfrmPrintSetting::imgSelectQRCodeClick()
{
    choosePicture(m_qrCodePath, m_ui->edtQRCode, m_ui->imgQRCode);
}

void TfrmPrintSetting::showSaveResult(bool ok)
{
    // For example, a successful save at 14:05:09 gives the caption, the status text and
    // "14:05:09", separated by spaces.
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    setWindowTitle(TranslateText(kCaption) + u' ' +
                   StatusText(ok ? QStringLiteral("保存成功") : QStringLiteral("保存失败")) + u' ' + time);
}

void TfrmPrintSetting::btnSaveBaseClick()
{
    // The paths are taken from the edits, so a path typed by hand is saved as well as one that was
    // chosen.
    m_logoPath = trimmed(m_ui->edtLogo->text());
    m_qrCodePath = trimmed(m_ui->edtQRCode->text());
    const QString title = trimmed(m_ui->edtRecepitTitle->text());
    // The remark is trimmed and then each LF becomes CRLF, the reverse of what LoadPrintSetting
    // does.
    const QString remark =
        trimmed(m_ui->mmBottomRemark->toPlainText()).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const SqlResult saved = SavePrintSetting({m_logoPath, m_qrCodePath, title, remark});
    ReportSqlError(QStringLiteral("ExecSql"), saved);
    // Success needs both a result without an SQL error and at least one affected row; a statement
    // that changes no row shows failure.
    showSaveResult(saved && saved.rowsAffected() > 0);
}

void TfrmPrintSetting::btnSaveLianClick()
{
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    // Part 1 has no on/off key and only its label is saved. The copy count is saved as typed and
    // can be empty, since the validator accepts "[0-9]*".
    const bool ok =
        WriteIniValues(kMainSection, {{QStringLiteral("isPortrait"), flag(m_ui->rbtnPortrait->isChecked())},
                                      {QStringLiteral("PrintCopies"), m_ui->edtPrintCopies->text()},
                                      {QStringLiteral("isLian2"), flag(m_ui->chkLian2->isChecked())},
                                      {QStringLiteral("isLian3"), flag(m_ui->chkLian3->isChecked())},
                                      {QStringLiteral("Lian1"), m_ui->edtLian1->text()},
                                      {QStringLiteral("Lian2"), m_ui->edtLian2->text()},
                                      {QStringLiteral("Lian3"), m_ui->edtLian3->text()}});
    showSaveResult(ok);
}

void TfrmPrintSetting::chkLianClick()
{
    // Part 1 stays checked and editable; the label edits for parts 2 and 3 are enabled only while
    // their boxes are checked.
    m_ui->chkLian1->setChecked(true);
    m_ui->edtLian1->setEnabled(true);
    m_ui->edtLian2->setEnabled(m_ui->chkLian2->isChecked());
    m_ui->edtLian3->setEnabled(m_ui->chkLian3->isChecked());
}
