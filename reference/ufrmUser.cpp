#include "ufrmUser.h"
#include "ui_ufrmUser.h"

#include "ComboBoxHelper.h"
#include "CurrentUser.h"
#include "FormTranslation.h"
#include "LanguageHelper.h"
#include "ListHelper.h"
#include "RowTableModel.h"
#include "StatusCountdown.h"
#include "UserHelper.h"

#include <QHeaderView>
#include <QShowEvent>

TfrmUser::TfrmUser(QWidget* parent) : QDialog(parent), m_ui(new Ui::TfrmUser)
{
    m_ui->setupUi(this);
    // The status line is set at run time and so is not translated with the window; its first word is.
    m_ui->lblMsg->setText(TranslateText(m_ui->lblMsg->text()));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    m_ui->btnAdd->setIcon(QIcon(QStringLiteral(":/icons/add.svg")));
    m_ui->btnUpdate->setIcon(QIcon(QStringLiteral(":/icons/edit.svg")));
    m_ui->btnDelete->setIcon(QIcon(QStringLiteral(":/icons/delete.svg")));
    m_ui->btnClean->setIcon(QIcon(QStringLiteral(":/icons/clear.svg")));
    m_ui->lblMsg->setProperty(kNoTranslateProperty, true);
    m_countdown = new StatusCountdown(this, [this] { m_ui->lblMsg->setText(IdleStatusText()); });

    connect(m_ui->btnAdd, &QPushButton::clicked, this, &TfrmUser::btnAddClick);
    connect(m_ui->btnUpdate, &QPushButton::clicked, this, &TfrmUser::btnUpdateClick);
    connect(m_ui->btnDelete, &QPushButton::clicked, this, &TfrmUser::btnDeleteClick);
    connect(m_ui->btnClean, &QPushButton::clicked, this, &TfrmUser::ResetInput);
    connect(m_ui->sgList, &QTableView::clicked, this, &TfrmUser::sgListClick);

    InitGrid();
    TranslateForm(this);
}

TfrmUser::~TfrmUser() = default;

QString TfrmUser::message() const
{
    return m_ui->lblMsg->text();
}

void TfrmUser::InitGrid()
{
    m_model =
        new RowTableModel({QStringLiteral("序号"), QStringLiteral("ID"), QStringLiteral("用户名"),
                           QStringLiteral("真实姓名"), QStringLiteral("用户权限"), QStringLiteral("状态")},
                          this);
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_model->setColumnAlignment(column, Qt::AlignLeft);
    // A power and a status are stored words of the program, shown in the interface's language.
    for (int column : {4, 5})
        m_model->setColumnShown(column, [](const QString& stored) { return TranslateText(stored); });
    InitListView(m_ui->sgList, m_model, {60, -1, 150, 150, 150, 150});
    m_ui->sgList->horizontalHeader()->setStretchLastSection(true);
}

void TfrmUser::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    LoadUsers(m_model);
    m_ui->btnAdd->setEnabled(CanAddUsers(CurrentUser.Power));
}

void TfrmUser::ShowStatus(const QString& message)
{
    m_countdown->restart();
    m_ui->lblMsg->setText(StatusText(message));
}

void TfrmUser::SetChangeButtonsEnabled(bool enabled)
{
    m_ui->btnUpdate->setEnabled(enabled);
    m_ui->btnDelete->setEnabled(enabled);
}

bool TfrmUser::CheckInput()
{
    m_userName = TrimInput(m_ui->edtUserName->text());
    m_realName = TrimInput(m_ui->edtRealName->text());
    m_password = TrimInput(m_ui->edtPWD->text());
    m_power = TrimInput(ComboBoxValue(m_ui->cbPower));
    m_status = TrimInput(ComboBoxValue(m_ui->cbStatus));
    if (m_userName.isEmpty()) {
        ShowStatus(QStringLiteral("用户名不能为空！"));
        m_ui->edtUserName->setFocus();
        return false;
    }
    if (m_realName.isEmpty()) {
        ShowStatus(QStringLiteral("真实姓名不能为空！"));
        m_ui->edtRealName->setFocus();
        return false;
    }
    if (m_password != TrimInput(m_ui->edtConfPWD->text())) {
        ShowStatus(QStringLiteral("两次输入的密码不相同！"));
        return false;
    }
    return true;
}

void TfrmUser::btnAddClick()
{
    m_countdown->restart();
    if (!CanAddUsers(CurrentUser.Power)) {
        ShowStatus(QStringLiteral("增加失败！"));
        return;
    }
    if (!CheckInput())
        return;
    if (UserNameExists(m_userName)) {
        ShowStatus(QStringLiteral("用户名已存在！"));
        m_ui->edtUserName->setFocus();
        return;
    }
    if (RealNameExists(m_realName)) {
        ShowStatus(QStringLiteral("真实姓名已存在！"));
        m_ui->edtRealName->setFocus();
        return;
    }
    if (!InsertUser(m_userName, m_realName, m_password, m_power, m_status)) {
        ShowStatus(QStringLiteral("增加失败！"));
        return;
    }
    ShowStatus(QStringLiteral("增加成功！"));
    LoadUsers(m_model);
    ResetInput();
}

void TfrmUser::btnUpdateClick()
{
    m_countdown->restart();
    const AccountRights rights =
        SelectedAccountRights(CurrentUser.Power, CurrentUser.UserName, m_selectedUserName);
    if (!rights.update) {
        ShowStatus(QStringLiteral("修改失败！"));
        return;
    }
    if (!CheckInput())
        return;
    // Whoever may not change power and status passes the stored ones, whatever the boxes show.
    const QString power = rights.powerAndStatus ? m_power : m_selectedPower;
    const QString status = rights.powerAndStatus ? m_status : m_selectedStatus;
    // Both password boxes empty: the account keeps its password (an empty one would let anyone in).
    const std::optional<QString> newPassword =
        (m_password.isEmpty() && TrimInput(m_ui->edtConfPWD->text()).isEmpty())
            ? std::nullopt
            : std::optional<QString>(m_password);
    if (!UpdateUser(m_id, m_realName, newPassword, power, status)) {
        ShowStatus(QStringLiteral("修改失败！"));
        return;
    }
    ShowStatus(QStringLiteral("修改成功！"));
    LoadUsers(m_model);
    ResetInput();
}

void TfrmUser::btnDeleteClick()
{
    m_countdown->restart();
    const AccountRights rights =
        SelectedAccountRights(CurrentUser.Power, CurrentUser.UserName, m_selectedUserName);
    if (!rights.remove || !DeleteUser(m_id)) {
        ShowStatus(QStringLiteral("删除失败！"));
        return;
    }
    ShowStatus(QStringLiteral("删除成功！"));
    LoadUsers(m_model);
    SetChangeButtonsEnabled(false);
    ResetInput();
}

void TfrmUser::ResetInput()
{
    m_ui->btnAdd->setEnabled(CanAddUsers(CurrentUser.Power));
    SetChangeButtonsEnabled(false);
    m_ui->edtUserName->setEnabled(true);
    m_ui->cbStatus->setEnabled(true);
    m_ui->cbPower->setEnabled(true);
    m_ui->edtUserName->clear();
    m_ui->edtRealName->clear();
    m_ui->edtPWD->clear();
    m_ui->edtConfPWD->clear();
    m_ui->cbPower->setCurrentIndex(0);
    m_ui->cbStatus->setCurrentIndex(0);
}

void TfrmUser::sgListClick(const QModelIndex& index)
{
    if (!index.isValid() || index.model() != m_model)
        return;
    const QStringList cells = m_model->rowCells(index.row());
    // A stored account keeps its user name.
    m_ui->cbPower->setEnabled(false);
    m_ui->cbStatus->setEnabled(false);
    m_ui->edtUserName->setEnabled(false);

    m_id = cells.value(1);
    m_selectedUserName = cells.value(2);
    m_selectedPower = cells.value(4);
    m_selectedStatus = cells.value(5);
    m_ui->edtUserName->setText(m_selectedUserName);
    m_ui->edtRealName->setText(cells.value(3));
    SetComboBoxItemIndex(m_ui->cbPower, m_selectedPower);
    SetComboBoxItemIndex(m_ui->cbStatus, m_selectedStatus);

    m_ui->btnAdd->setEnabled(false);
    const AccountRights rights =
        SelectedAccountRights(CurrentUser.Power, CurrentUser.UserName, m_selectedUserName);
    m_ui->cbPower->setEnabled(rights.powerAndStatus);
    m_ui->cbStatus->setEnabled(rights.powerAndStatus);
    m_ui->btnUpdate->setEnabled(rights.update);
    m_ui->btnDelete->setEnabled(rights.remove);
}
