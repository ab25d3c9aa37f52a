#include "ufrmProduct.h"
#include "ui_ufrmBaseForm.h"
#include "ui_ufrmProduct.h"

#include "ComboBoxHelper.h"
#include "FormTranslation.h"
#include "LanguageHelper.h"
#include "ListHelper.h"
#include "Money.h"
#include "NameListHelper.h"
#include "ProductHelper.h"
#include "RowTableModel.h"

#include <QKeyEvent>
#include <QShowEvent>

TfrmProduct::TfrmProduct(QWidget* parent)
    : TfrmBaseForm(parent, Translate::Later), m_fields(new Ui::TfrmProduct)
{
    setWindowTitle(QStringLiteral("课程项目"));
    auto* fields = new QWidget(m_ui->grpCtrl);
    m_fields->setupUi(fields);
    m_ui->layoutCtrl->insertWidget(1, fields);
    resize(width(), height() + 40);

    m_fields->imgRefreshUnit->setIcon(QIcon(QStringLiteral(":/icons/refresh.svg")));
    m_fields->imgRefreshRemark->setIcon(QIcon(QStringLiteral(":/icons/refresh.svg")));
    m_fields->edtPrice->installEventFilter(this);
    setTabOrder(m_ui->edtName, m_fields->edtCode);
    setTabOrder(m_fields->edtCode, m_fields->edtPrice);
    setTabOrder(m_fields->edtPrice, m_fields->cbUnit);
    setTabOrder(m_fields->cbUnit, m_fields->cbRemark);
    setTabOrder(m_fields->cbRemark, m_ui->btnAdd);

    InitGrid({QStringLiteral("序号"), QStringLiteral("ID"), QStringLiteral("助记码"),
              QStringLiteral("课程项目"), QStringLiteral("单位"), QStringLiteral("单价"),
              QStringLiteral("备注")},
             {60, -1, 120, 280, 135, 135, 190},
             {Qt::AlignCenter, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignCenter, Qt::AlignRight,
              Qt::AlignCenter});

    connect(m_ui->btnAdd, &QPushButton::clicked, this, &TfrmProduct::btnAddClick);
    connect(m_ui->btnUpdate, &QPushButton::clicked, this, &TfrmProduct::btnUpdateClick);
    connect(m_ui->btnDelete, &QPushButton::clicked, this, &TfrmProduct::btnDeleteClick);
    connect(m_ui->btnClean, &QPushButton::clicked, this, &TfrmProduct::btnCleanClick);
    connect(m_ui->sgList, &QTableView::clicked, this, &TfrmProduct::sgListClick);
    connect(m_fields->imgRefreshUnit, &QToolButton::clicked, this, &TfrmProduct::imgRefreshUnitClick);
    connect(m_fields->imgRefreshRemark, &QToolButton::clicked, this, &TfrmProduct::imgRefreshRemarkClick);
    TranslateForm(this);
}

TfrmProduct::~TfrmProduct() = default;

void TfrmProduct::showEvent(QShowEvent* event)
{
    TfrmBaseForm::showEvent(event);
    if (event->spontaneous())
        return;
    BindNameComboBox(QStringLiteral("tb_ProductUnit"), m_fields->cbUnit);
    BindNameComboBox(QStringLiteral("tb_Remark"), m_fields->cbRemark);
    BindProductGrid(gridModel(), m_ui->gbList);
}

bool TfrmProduct::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_fields->edtPrice && event->type() == QEvent::KeyPress)
        return edtPriceKeyPress(static_cast<QKeyEvent*>(event));
    return TfrmBaseForm::eventFilter(watched, event);
}

bool TfrmProduct::edtPriceKeyPress(QKeyEvent* event)
{
    // Only typed characters are filtered: keys for moving, deleting, selecting and the clipboard pass.
    const QString typed = event->text();
    if (typed.size() != 1 || !typed.at(0).isPrint() || (event->modifiers() & Qt::ControlModifier))
        return false;
    const QChar c = typed.at(0);
    if (c.isDigit() && c.unicode() < 128)
        return false;
    if (c == u'-')
        return false;
    if (c == u'.')
        return m_fields->edtPrice->text().contains(u'.');
    return true;
}

bool TfrmProduct::CheckInput()
{
    m_code = TrimInput(m_fields->edtCode->text());
    m_name = TrimInput(m_ui->edtName->text());
    const QString price = TrimInput(m_fields->edtPrice->text());
    m_remark = TrimInput(m_fields->cbRemark->currentText());
    // A unit is stored as typed, blanks included.
    m_unit = m_fields->cbUnit->currentText();
    if (m_name.isEmpty()) {
        ShowStatus(QStringLiteral("请填写名称！"));
        m_ui->edtName->setFocus();
        return false;
    }
    if (price.isEmpty()) {
        ShowStatus(QStringLiteral("请填写单价！"));
        m_fields->edtPrice->setFocus();
        return false;
    }
    // The key filter lets through a lone "-" or ".", a minus sign in the middle, and anything pasted.
    const std::optional<double> parsed = ParseNumber(price);
    if (!parsed) {
        ShowStatus(TranslatePattern(QStringLiteral("单价不是有效的数字: %1"), price));
        m_fields->edtPrice->setFocus();
        return false;
    }
    m_price = *parsed;
    return true;
}

void TfrmProduct::ClearInput()
{
    m_fields->edtCode->clear();
    m_ui->edtName->clear();
    m_fields->edtPrice->clear();
}

void TfrmProduct::btnAddClick()
{
    if (!CheckInput())
        return;
    if (NameExists(QStringLiteral("tb_Product"), m_name)) {
        ShowStatus(TranslatePattern(QStringLiteral("名称已存在: %1"), m_name));
        return;
    }
    if (!InsertProduct({m_code, m_name, m_unit, m_price, m_remark})) {
        ShowStatus(QStringLiteral("增加失败！"));
        return;
    }
    ShowStatus(QStringLiteral("增加成功！"));
    BindProductGrid(gridModel(), m_ui->gbList);
    ClearInput();
}

void TfrmProduct::btnUpdateClick()
{
    if (!CheckInput())
        return;
    // No name check: a product may take the name another product has.
    if (!UpdateProduct(m_id, {m_code, m_name, m_unit, m_price, m_remark})) {
        ShowStatus(QStringLiteral("修改失败！"));
        return;
    }
    ShowStatus(QStringLiteral("修改成功！"));
    BindProductGrid(gridModel(), m_ui->gbList);
    SetChangeButtonsEnabled(false);
    ClearInput();
}

void TfrmProduct::btnDeleteClick()
{
    if (!DeleteProduct(m_id)) {
        ShowStatus(QStringLiteral("删除失败！"));
        return;
    }
    ShowStatus(QStringLiteral("删除成功！"));
    BindProductGrid(gridModel(), m_ui->gbList);
    SetChangeButtonsEnabled(false);
    ClearInput();
}

void TfrmProduct::btnCleanClick()
{
    ClearInput();
}

void TfrmProduct::sgListClick(const QModelIndex& index)
{
    const QStringList cells = ClickedRowCells(index);
    if (cells.isEmpty())
        return;
    m_id = cells.value(1);
    m_fields->edtCode->setText(cells.value(2));
    m_ui->edtName->setText(cells.value(3));
    // A unit or remark that has left its list is shown as stored, so that a change of the price keeps it.
    ShowStoredText(m_fields->cbUnit, cells.value(4));
    m_fields->edtPrice->setText(cells.value(5));
    ShowStoredText(m_fields->cbRemark, cells.value(6));
    SetChangeButtonsEnabled(true);
}

void TfrmProduct::imgRefreshUnitClick()
{
    BindNameComboBox(QStringLiteral("tb_ProductUnit"), m_fields->cbUnit);
    ShowStatus(QStringLiteral("刷新单位列表成功！"));
}

void TfrmProduct::imgRefreshRemarkClick()
{
    BindNameComboBox(QStringLiteral("tb_Remark"), m_fields->cbRemark);
    ShowStatus(QStringLiteral("刷新备注列表成功！"));
}
