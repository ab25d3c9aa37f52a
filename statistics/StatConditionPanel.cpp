#include "StatConditionPanel.h"
#include "ui_StatConditionPanel.h"

#include "ComboBoxHelper.h"
#include "DateBoxes.h"
#include "IniHelper.h"

namespace {

const QString kPayTypeTable = QStringLiteral("tb_PayType");
const QString kAccountantTable = QStringLiteral("tb_Accountant");
const QString kRecheckTable = QStringLiteral("tb_Recheck");
const QString kCashierTable = QStringLiteral("tb_Cashier");

void enableAll(std::initializer_list<QWidget*> inputs, bool enabled)
{
    for (QWidget* input : inputs)
        input->setEnabled(enabled);
}

} // namespace

TStatConditionPanel::TStatConditionPanel(QWidget* parent)
    : QGroupBox(parent), m_ui(new Ui::TStatConditionPanel)
{
    m_ui->setupUi(this);
    for (QDateEdit* day : {m_ui->deBegein, m_ui->deEnd})
        SteadyCalendarDateBox(day);
    for (QToolButton* icon : {m_ui->imgRefreshPayType, m_ui->imgRefreshAccountant, m_ui->imgRefreshRecheck,
                              m_ui->imgRefreshCashier})
        icon->setIcon(QIcon(QStringLiteral(":/icons/refresh.svg")));
    m_ui->btnStat->setIcon(QIcon(QStringLiteral(":/icons/chart.svg")));
    for (QPushButton* button : {m_ui->btnExportExcel, m_ui->btnExportDoc, m_ui->btnExportHtml})
        button->setIcon(QIcon(QStringLiteral(":/icons/export.svg")));

    connect(m_ui->chkReceiptDate, &QCheckBox::clicked, this, &TStatConditionPanel::chkReceiptDateClick);
    connect(m_ui->chkReceiptNO, &QCheckBox::clicked, this, &TStatConditionPanel::chkReceiptNOClick);
    connect(m_ui->chkPayType, &QCheckBox::clicked, this, &TStatConditionPanel::chkPayTypeClick);
    connect(m_ui->chkAccountant, &QCheckBox::clicked, this, &TStatConditionPanel::chkAccountantClick);
    connect(m_ui->chkRecheck, &QCheckBox::clicked, this, &TStatConditionPanel::chkRecheckClick);
    connect(m_ui->chkCashier, &QCheckBox::clicked, this, &TStatConditionPanel::chkCashierClick);
    // Only a choice made by the user runs the style change; selecting from code goes through a blocker.
    connect(m_ui->cbShowStyle, &QComboBox::currentIndexChanged, this,
            &TStatConditionPanel::cbShowStyleChange);
    connect(m_ui->imgRefreshPayType, &QToolButton::clicked, this,
            &TStatConditionPanel::imgRefreshPayTypeClick);
    connect(m_ui->imgRefreshAccountant, &QToolButton::clicked, this,
            &TStatConditionPanel::imgRefreshAccountantClick);
    connect(m_ui->imgRefreshRecheck, &QToolButton::clicked, this,
            &TStatConditionPanel::imgRefreshRecheckClick);
    connect(m_ui->imgRefreshCashier, &QToolButton::clicked, this,
            &TStatConditionPanel::imgRefreshCashierClick);
    connect(m_ui->btnStat, &QPushButton::clicked, this, &TStatConditionPanel::statRequested);
    connect(m_ui->btnExportExcel, &QPushButton::clicked, this,
            [this] { emit exportRequested(ExportFormat::Xlsx); });
    connect(m_ui->btnExportDoc, &QPushButton::clicked, this,
            [this] { emit exportRequested(ExportFormat::Docx); });
    connect(m_ui->btnExportHtml, &QPushButton::clicked, this,
            [this] { emit exportRequested(ExportFormat::Html); });
}

TStatConditionPanel::~TStatConditionPanel() = default;

void TStatConditionPanel::LoadShowStyle()
{
    int style = ReadIniInteger(kMainSection, kStatShowStyleKey, 0);
    if (style < 0 || style >= kShowStyleCount)
        style = 0;
    {
        const QSignalBlocker blocker(m_ui->cbShowStyle);
        m_ui->cbShowStyle->setCurrentIndex(style);
    }
    emit showStyleShown(ShowStyle(style));
}

void TStatConditionPanel::LoadConditions()
{
    const QDate today = QDate::currentDate();
    m_ui->deBegein->setDate(QDate(today.year(), today.month(), 1));
    m_ui->deEnd->setDate(today);

    m_ui->chkReceiptDate->setChecked(ReadIniBool(kMainSection, kStatReceiptDateKey, true));
    enableAll({m_ui->deBegein, m_ui->deEnd}, m_ui->chkReceiptDate->isChecked());

    m_ui->chkReceiptNO->setChecked(ReadIniBool(kMainSection, kStatReceiptNOKey, true));
    m_ui->edtReceiptNO->setEnabled(m_ui->chkReceiptNO->isChecked());

    m_ui->chkPayType->setChecked(ReadIniBool(kMainSection, kStatPayTypeKey, true));
    enableAll({m_ui->cbPayType, m_ui->imgRefreshPayType}, m_ui->chkPayType->isChecked());
    BindNameComboBox(kPayTypeTable, m_ui->cbPayType);

    m_ui->chkAccountant->setChecked(ReadIniBool(kMainSection, kStatAccountKey, true));
    enableAll({m_ui->cbAccountant, m_ui->imgRefreshAccountant}, m_ui->chkAccountant->isChecked());
    BindNameComboBox(kAccountantTable, m_ui->cbAccountant);

    m_ui->chkRecheck->setChecked(ReadIniBool(kMainSection, kStatRecheckKey, true));
    enableAll({m_ui->cbRecheck, m_ui->imgRefreshRecheck}, m_ui->chkRecheck->isChecked());
    BindNameComboBox(kRecheckTable, m_ui->cbRecheck);

    m_ui->chkCashier->setChecked(ReadIniBool(kMainSection, kStatCashierKey, true));
    enableAll({m_ui->cbCashier, m_ui->imgRefreshCashier}, m_ui->chkCashier->isChecked());
    BindNameComboBox(kCashierTable, m_ui->cbCashier);
}

StatConditions TStatConditionPanel::conditions() const
{
    StatConditions c;
    c.useDate = m_ui->chkReceiptDate->isChecked();
    c.begin = m_ui->deBegein->date();
    c.end = m_ui->deEnd->date();
    c.useReceiptNO = m_ui->chkReceiptNO->isChecked();
    c.receiptNO = m_ui->edtReceiptNO->text();
    c.usePayType = m_ui->chkPayType->isChecked();
    c.payType = m_ui->cbPayType->currentText();
    c.useAccountant = m_ui->chkAccountant->isChecked();
    c.accountant = m_ui->cbAccountant->currentText();
    c.useRecheck = m_ui->chkRecheck->isChecked();
    c.recheck = m_ui->cbRecheck->currentText();
    c.useCashier = m_ui->chkCashier->isChecked();
    c.cashier = m_ui->cbCashier->currentText();
    return c;
}

ShowStyle TStatConditionPanel::showStyle() const
{
    const int index = m_ui->cbShowStyle->currentIndex();
    return index >= 0 && index < kShowStyleCount ? ShowStyle(index) : ShowStyle::Numbers;
}

void TStatConditionPanel::chkReceiptDateClick()
{
    const bool checked = m_ui->chkReceiptDate->isChecked();
    enableAll({m_ui->deBegein, m_ui->deEnd}, checked);
    WriteIniBool(kMainSection, kStatReceiptDateKey, checked);
}

void TStatConditionPanel::chkReceiptNOClick()
{
    const bool checked = m_ui->chkReceiptNO->isChecked();
    m_ui->edtReceiptNO->setEnabled(checked);
    WriteIniBool(kMainSection, kStatReceiptNOKey, checked);
}

void TStatConditionPanel::chkPayTypeClick()
{
    const bool checked = m_ui->chkPayType->isChecked();
    enableAll({m_ui->cbPayType, m_ui->imgRefreshPayType}, checked);
    WriteIniBool(kMainSection, kStatPayTypeKey, checked);
}

void TStatConditionPanel::chkAccountantClick()
{
    const bool checked = m_ui->chkAccountant->isChecked();
    enableAll({m_ui->cbAccountant, m_ui->imgRefreshAccountant}, checked);
    WriteIniBool(kMainSection, kStatAccountKey, checked);
}

void TStatConditionPanel::chkRecheckClick()
{
    const bool checked = m_ui->chkRecheck->isChecked();
    enableAll({m_ui->cbRecheck, m_ui->imgRefreshRecheck}, checked);
    WriteIniBool(kMainSection, kStatRecheckKey, checked);
}

void TStatConditionPanel::chkCashierClick()
{
    const bool checked = m_ui->chkCashier->isChecked();
    enableAll({m_ui->cbCashier, m_ui->imgRefreshCashier}, checked);
    WriteIniBool(kMainSection, kStatCashierKey, checked);
}

void TStatConditionPanel::cbShowStyleChange(int index)
{
    WriteIniInteger(kMainSection, kStatShowStyleKey, index);
    enableAll({m_ui->btnExportExcel, m_ui->btnExportDoc, m_ui->btnExportHtml}, index == 0);
    emit showStyleShown(showStyle());
}

void TStatConditionPanel::imgRefreshPayTypeClick()
{
    BindNameComboBox(kPayTypeTable, m_ui->cbPayType);
}

void TStatConditionPanel::imgRefreshAccountantClick()
{
    BindNameComboBox(kAccountantTable, m_ui->cbAccountant);
}

void TStatConditionPanel::imgRefreshRecheckClick()
{
    BindNameComboBox(kRecheckTable, m_ui->cbRecheck);
}

void TStatConditionPanel::imgRefreshCashierClick()
{
    BindNameComboBox(kCashierTable, m_ui->cbCashier);
}
