#include "ufrmReceiptNO.h"
#include "ui_ufrmReceiptNO.h"

#include "CurrentUser.h"
#include "FormTranslation.h"
#include "IniHelper.h"
#include "LanguageHelper.h"
#include "Prompts.h"
#include "ReceiptNumbering.h"
#include "StatusCountdown.h"

#include <QRegularExpressionValidator>
#include <QShowEvent>

TfrmReceiptNO::TfrmReceiptNO(QWidget* parent) : QDialog(parent), m_ui(new Ui::TfrmReceiptNO)
{
    m_ui->setupUi(this);
    setFixedSize(size());
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    QFont bold = m_ui->lblPreview->font();
    bold.setBold(true);
    m_ui->lblPreview->setFont(bold);
    m_ui->lbl1->setStyleSheet(QStringLiteral("color: #c00000;"));
    m_ui->btnSave->setIcon(QIcon(QStringLiteral(":/icons/save.svg")));
    m_ui->edtBeginNum->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), m_ui->edtBeginNum));
    m_countdown = new StatusCountdown(this, [this] { m_ui->lblMsg->setText(IdleStatusText()); });
    // The entries as designed, never … year; the stored text stays behind each, whatever the language.
    for (CounterRestart each :
         {CounterRestart::Never, CounterRestart::Day, CounterRestart::Month, CounterRestart::Year})
        m_ui->cbResetEach->setItemData(int(each), CounterRestartText(each));

    connect(m_ui->chkNOPreCustom, &QCheckBox::clicked, this, &TfrmReceiptNO::UpdatePreview);
    connect(m_ui->chkNOPreDate, &QCheckBox::clicked, this, &TfrmReceiptNO::UpdatePreview);
    for (QLineEdit* edit : {m_ui->edtNOPreCustom, m_ui->edtNOPreDate, m_ui->edtBeginNum})
        connect(edit, &QLineEdit::textChanged, this, &TfrmReceiptNO::UpdatePreview);
    connect(m_ui->btnSave, &QPushButton::clicked, this, &TfrmReceiptNO::btnSaveClick);
    TranslateForm(this);
}

TfrmReceiptNO::~TfrmReceiptNO() = default;

void TfrmReceiptNO::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmReceiptNO::FormShow()
{
    const QDate today = NumberingToday();
    m_ui->edtNOPreDate->setText(today.toString(QStringLiteral("yyMMdd")));
    const QString prefix = ReadNumberingSetting(kKeyPreCustom);
    m_ui->edtNOPreCustom->setText(prefix);
    m_ui->chkNOPreCustom->setChecked(!prefix.isEmpty());
    const QString preDate = ReadNumberingSetting(kKeyPreDate);
    const std::optional<bool> withDate = IniTextToBool(preDate);
    if (!withDate)
        ShowPlainBox(PreDateConversionError(preDate));
    m_ui->chkNOPreDate->setChecked(withDate.value_or(false));
    const CounterRestart each = CounterRestartFromText(ReadNumberingSetting(kKeyResetEach));
    m_ui->cbResetEach->setCurrentIndex(m_ui->cbResetEach->findData(CounterRestartText(each)));
    // The counter the next receipt takes: after the turn of a period, the restarted one.
    m_ui->edtBeginNum->setText(ReceiptNOBeginNumFor(today));
    UpdatePreview();
}

void TfrmReceiptNO::UpdatePreview()
{
    const bool custom = m_ui->chkNOPreCustom->isChecked();
    const bool date = m_ui->chkNOPreDate->isChecked();
    m_ui->edtNOPreCustom->setEnabled(custom);
    m_ui->edtNOPreDate->setEnabled(date);
    m_ui->lblPreview->setText((custom ? m_ui->edtNOPreCustom->text().trimmed() : QString()) +
                              (date ? m_ui->edtNOPreDate->text().trimmed() : QString()) +
                              m_ui->edtBeginNum->text().trimmed());
}

void TfrmReceiptNO::btnSaveClick()
{
    const bool custom = m_ui->chkNOPreCustom->isChecked();
    m_countdown->restart();
    // On a server the numbering is the whole office's: only an administrator changes it.
    if (NumberingIsShared() && !IsAdminNow()) {
        m_ui->lblMsg->setText(StatusText(QStringLiteral("只有管理员才能修改全办公室共用的收据编号设置！")));
        return;
    }
    // The counter typed is this period's: it counts on until the period turns.
    const CounterRestart each = CounterRestartFromText(m_ui->cbResetEach->currentData().toString());
    QString error;
    const bool ok =
        WriteNumberingSettings({{kKeyPreCustom, custom ? m_ui->edtNOPreCustom->text().trimmed() : QString()},
                                {kKeyPreDate, BoolToIniText(m_ui->chkNOPreDate->isChecked())},
                                {kKeyBeginNum, m_ui->edtBeginNum->text().trimmed()},
                                {kKeyResetEach, CounterRestartText(each)},
                                {kKeyResetPeriod, CounterPeriod(each, NumberingToday())}},
                               &error);
    if (!ok) {
        m_ui->lblMsg->setText(NumberingIsShared()
                                  ? StatusText(QStringLiteral("保存失败，设置未能写入服务器！"))
                                  : StatusText(QStringLiteral("保存失败，设置未能写入 Config.ini！")));
        return;
    }
    emit saved();
    m_ui->lblMsg->setText(StatusText(QStringLiteral("保存成功！")));
}

QString TfrmReceiptNO::preview() const
{
    return m_ui->lblPreview->text();
}

QString TfrmReceiptNO::message() const
{
    return m_ui->lblMsg->text();
}
