#include "ufrmBaseForm.h"
#include "ui_ufrmBaseForm.h"

#include "FormTranslation.h"
#include "LanguageHelper.h"
#include "ListHelper.h"
#include "RowTableModel.h"
#include "StatusCountdown.h"

TfrmBaseForm::TfrmBaseForm(QWidget* parent) : TfrmBaseForm(parent, Translate::Now) {}

TfrmBaseForm::TfrmBaseForm(QWidget* parent, Translate translate) : QDialog(parent), m_ui(new Ui::TfrmBaseForm)
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    m_ui->btnAdd->setIcon(QIcon(QStringLiteral(":/icons/add.svg")));
    m_ui->btnUpdate->setIcon(QIcon(QStringLiteral(":/icons/edit.svg")));
    m_ui->btnDelete->setIcon(QIcon(QStringLiteral(":/icons/delete.svg")));
    m_ui->btnClean->setIcon(QIcon(QStringLiteral(":/icons/clear.svg")));
    m_ui->lblMsg->setProperty(kNoTranslateProperty, true);
    m_countdown = new StatusCountdown(this, [this] { ResetStatus(); });
    if (translate == Translate::Now) {
        // The bare base window (created once, shown by no menu) keeps the three columns of a name list.
        InitGrid({QStringLiteral("序号"), QStringLiteral("ID"), QString()}, {60, -1, 850},
                 {Qt::AlignCenter, Qt::AlignLeft, Qt::AlignLeft});
        TranslateForm(this);
    }
}

TfrmBaseForm::~TfrmBaseForm() = default;

QString TfrmBaseForm::message() const
{
    return m_ui->lblMsg->text();
}

void TfrmBaseForm::InitGrid(const QStringList& headings, const QList<int>& widths,
                            const QList<Qt::Alignment>& alignments)
{
    auto* model = new RowTableModel(headings, this);
    for (int column = 0; column < alignments.size(); ++column)
        model->setColumnAlignment(column, alignments.at(column));
    InitListView(m_ui->sgList, model, widths);
    delete m_model;
    m_model = model;
}

void TfrmBaseForm::ShowStatus(const QString& message)
{
    m_countdown->restart();
    m_ui->lblMsg->setText(StatusText(message));
}

void TfrmBaseForm::ResetStatus()
{
    m_ui->lblMsg->setText(IdleStatusText());
}

QStringList TfrmBaseForm::ClickedRowCells(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != m_model)
        return {};
    return m_model->rowCells(index.row());
}

void TfrmBaseForm::SetChangeButtonsEnabled(bool enabled)
{
    m_ui->btnUpdate->setEnabled(enabled);
    m_ui->btnDelete->setEnabled(enabled);
}
