#include "ufrmNameList.h"
#include "ui_ufrmBaseForm.h"

#include "FormTranslation.h"
#include "LanguageHelper.h"
#include "ListHelper.h"
#include "ListRefresh.h"
#include "NameListHelper.h"
#include "RowTableModel.h"

#include <QHeaderView>
#include <QShowEvent>

namespace {

// The payment methods, accountants, reviewers, cashiers and study times are picked in every receipt, so the
// main window must offer a change at once; the other lists wait for the refresh picture beside their
// drop-down. The remark list holds an empty remark on purpose (a receipt line without a remark).
const NameListMembers kSchool{QStringLiteral("学校信息"), QStringLiteral("tb_School"), false, true, false};
const NameListMembers kMajor{QStringLiteral("专业课程"), QStringLiteral("tb_Major"), false, true, false};
const NameListMembers kTeacher{QStringLiteral("专业教师"), QStringLiteral("tb_Teacher"), false, false, false};
const NameListMembers kProductUnit{QStringLiteral("课程单位"), QStringLiteral("tb_ProductUnit"), false, true,
                                   false};
const NameListMembers kStudyTime{QStringLiteral("学习时间"), QStringLiteral("tb_StudyTime"), true, false,
                                 false};
const NameListMembers kPayType{QStringLiteral("付款方式"), QStringLiteral("tb_PayType"), true, false, false};
const NameListMembers kAccountant{QStringLiteral("会计"), QStringLiteral("tb_Accountant"), true, false,
                                  false};
const NameListMembers kReCheck{QStringLiteral("复核"), QStringLiteral("tb_ReCheck"), true, true, false};
const NameListMembers kCashier{QStringLiteral("出纳"), QStringLiteral("tb_Cashier"), true, true, false};
const NameListMembers kRemark{QStringLiteral("备注"), QStringLiteral("tb_Remark"), false, true, true};

} // namespace

TfrmNameList::TfrmNameList(const NameListMembers& members, QWidget* parent)
    : TfrmBaseForm(parent, Translate::Later), m_members(members)
{
    setWindowTitle(m_members.caption);
    InitGrid({QStringLiteral("序号"), QStringLiteral("ID"), m_members.caption}, {60, -1, 850},
             {Qt::AlignCenter, Qt::AlignLeft, Qt::AlignLeft});
    m_ui->sgList->horizontalHeader()->setStretchLastSection(true);
    connect(m_ui->btnAdd, &QPushButton::clicked, this, &TfrmNameList::btnAddClick);
    connect(m_ui->btnUpdate, &QPushButton::clicked, this, &TfrmNameList::btnUpdateClick);
    connect(m_ui->btnDelete, &QPushButton::clicked, this, &TfrmNameList::btnDeleteClick);
    connect(m_ui->btnClean, &QPushButton::clicked, this, &TfrmNameList::btnCleanClick);
    connect(m_ui->sgList, &QTableView::clicked, this, &TfrmNameList::sgListClick);
    TranslateForm(this);
}

void TfrmNameList::showEvent(QShowEvent* event)
{
    TfrmBaseForm::showEvent(event);
    if (!event->spontaneous())
        BindNameGrid(m_members.table, gridModel(), m_ui->gbList);
}

bool TfrmNameList::CheckInput()
{
    m_name = TrimInput(m_ui->edtName->text());
    if (m_name.isEmpty() && !m_members.acceptsEmptyName) {
        ShowStatus(QStringLiteral("请填写名称！"));
        m_ui->edtName->setFocus();
        return false;
    }
    return true;
}

void TfrmNameList::ClearInput()
{
    m_ui->edtName->clear();
}

void TfrmNameList::ReloadAfterChange()
{
    BindNameGrid(m_members.table, gridModel(), m_ui->gbList);
    if (m_members.refreshesMainList)
        RefreshMainNameList(m_members.table);
}

void TfrmNameList::btnAddClick()
{
    if (!CheckInput())
        return;
    if (NameExists(m_members.table, m_name)) {
        ShowStatus(TranslatePattern(QStringLiteral("名称已存在: %1"), m_name));
        return;
    }
    if (!InsertName(m_members.table, m_name)) {
        ShowStatus(QStringLiteral("增加失败！"));
        return;
    }
    ShowStatus(QStringLiteral("增加成功！"));
    ReloadAfterChange();
    ClearInput();
}

void TfrmNameList::btnUpdateClick()
{
    if (!CheckInput())
        return;
    // Two entries may end up with the same name: only an add looks for an equal one.
    if (!UpdateName(m_members.table, m_id, m_name)) {
        ShowStatus(QStringLiteral("修改失败！"));
        return;
    }
    ShowStatus(QStringLiteral("修改成功！"));
    ReloadAfterChange();
    if (m_members.disablesButtonsAfterChange)
        SetChangeButtonsEnabled(false);
    ClearInput();
}

void TfrmNameList::btnDeleteClick()
{
    if (!DeleteName(m_members.table, m_id)) {
        ShowStatus(QStringLiteral("删除失败！"));
        return;
    }
    ShowStatus(QStringLiteral("删除成功！"));
    ReloadAfterChange();
    if (m_members.disablesButtonsAfterChange)
        SetChangeButtonsEnabled(false);
    ClearInput();
}

void TfrmNameList::btnCleanClick()
{
    ClearInput();
}

void TfrmNameList::sgListClick(const QModelIndex& index)
{
    const QStringList cells = ClickedRowCells(index);
    if (cells.isEmpty())
        return;
    m_id = cells.value(1);
    m_name = cells.value(2);
    m_ui->edtName->setText(m_name);
    SetChangeButtonsEnabled(true);
}

TfrmSchool::TfrmSchool(QWidget* parent) : TfrmNameList(kSchool, parent) {}
TfrmMajor::TfrmMajor(QWidget* parent) : TfrmNameList(kMajor, parent) {}
TfrmTeacher::TfrmTeacher(QWidget* parent) : TfrmNameList(kTeacher, parent) {}
TfrmProductUnit::TfrmProductUnit(QWidget* parent) : TfrmNameList(kProductUnit, parent) {}
TfrmStudyTime::TfrmStudyTime(QWidget* parent) : TfrmNameList(kStudyTime, parent) {}
TfrmPayType::TfrmPayType(QWidget* parent) : TfrmNameList(kPayType, parent) {}
TfrmAccountant::TfrmAccountant(QWidget* parent) : TfrmNameList(kAccountant, parent) {}
TfrmReCheck::TfrmReCheck(QWidget* parent) : TfrmNameList(kReCheck, parent) {}
TfrmCashier::TfrmCashier(QWidget* parent) : TfrmNameList(kCashier, parent) {}
TfrmRemark::TfrmRemark(QWidget* parent) : TfrmNameList(kRemark, parent) {}
