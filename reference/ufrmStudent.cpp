#include "ufrmStudent.h"
#include "ui_ufrmStudent.h"

#include "ComboBoxHelper.h"
#include "ExportPath.h"
#include "FormTranslation.h"
#include "LanguageHelper.h"
#include "ListHelper.h"
#include "Prompts.h"
#include "ReceiptStore.h"
#include "RowTableModel.h"
#include "StatusCountdown.h"
#include "ufrmStudentAccount.h"

#include <QShowEvent>

TfrmStudent::TfrmStudent(QWidget* parent) : QDialog(parent), m_ui(new Ui::TfrmStudent)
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
    m_ui->btnRefreshStudent->setIcon(QIcon(QStringLiteral(":/icons/refresh.svg")));
    m_ui->btnExportExcel->setIcon(QIcon(QStringLiteral(":/icons/export.svg")));
    for (QToolButton* picture :
         {m_ui->imgRefreshSchool, m_ui->imgRefreshMajor, m_ui->imgRefreshTeacher, m_ui->imgRefreshStudyTime})
        picture->setIcon(QIcon(QStringLiteral(":/icons/refresh.svg")));
    m_ui->lblMsg->setProperty(kNoTranslateProperty, true);
    // The line is first set back one tick after creation, then five seconds after each message.
    m_countdown = new StatusCountdown(
        this, [this] { m_ui->lblMsg->setText(IdleStatusText()); }, 0);

    connect(m_ui->btnAdd, &QPushButton::clicked, this, &TfrmStudent::btnAddClick);
    connect(m_ui->btnUpdate, &QPushButton::clicked, this, &TfrmStudent::btnUpdateClick);
    connect(m_ui->btnDelete, &QPushButton::clicked, this, &TfrmStudent::btnDeleteClick);
    connect(m_ui->btnClean, &QPushButton::clicked, this, &TfrmStudent::btnCleanClick);
    connect(m_ui->btnRefreshStudent, &QPushButton::clicked, this, &TfrmStudent::btnRefreshStudentClick);
    connect(m_ui->btnExportExcel, &QPushButton::clicked, this, &TfrmStudent::btnExportExcelClick);
    connect(m_ui->btnStudentAccount, &QPushButton::clicked, this, &TfrmStudent::btnStudentAccountClick);
    connect(m_ui->sgList, &QTableView::clicked, this, &TfrmStudent::sgListClick);
    connect(m_ui->imgRefreshSchool, &QToolButton::clicked, this,
            [this] { RefreshNameList(QStringLiteral("tb_School"), m_ui->cbbSchool); });
    connect(m_ui->imgRefreshMajor, &QToolButton::clicked, this,
            [this] { RefreshNameList(QStringLiteral("tb_Major"), m_ui->cbbMajor); });
    connect(m_ui->imgRefreshTeacher, &QToolButton::clicked, this,
            [this] { RefreshNameList(QStringLiteral("tb_Teacher"), m_ui->cbbTeacher); });
    connect(m_ui->imgRefreshStudyTime, &QToolButton::clicked, this,
            [this] { RefreshNameList(QStringLiteral("tb_StudyTime"), m_ui->cbbStudyTime); });

    InitGrid();
    TranslateForm(this);
    // The buttons' designed width is a floor, not a limit: in a language with longer words the row makes the
    // window wider instead of cutting the words.
    for (QPushButton* button : {m_ui->btnExportExcel, m_ui->btnStudentAccount, m_ui->btnRefreshStudent,
                                m_ui->btnClean, m_ui->btnDelete, m_ui->btnUpdate, m_ui->btnAdd}) {
        button->ensurePolished();
        button->setMinimumWidth(qMax(button->minimumWidth(), button->sizeHint().width()));
    }
}

TfrmStudent::~TfrmStudent() = default;

QString TfrmStudent::message() const
{
    return m_ui->lblMsg->text();
}

void TfrmStudent::InitGrid()
{
    m_model =
        new RowTableModel({QStringLiteral("序号"), QStringLiteral("ID"), QStringLiteral("学生编号"),
                           QStringLiteral("学生姓名"), QStringLiteral("在读学校"), QStringLiteral("专业课程"),
                           QStringLiteral("专业教师"), QStringLiteral("学习时间"), QStringLiteral("联系电话"),
                           QStringLiteral("QQ/微信"), QStringLiteral("身份证号"), QStringLiteral("现在住址")},
                          this);
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_model->setColumnAlignment(column, Qt::AlignLeft);
    InitListView(m_ui->sgList, m_model, {60, -1, 100, 100, 100, 100, 100, 100, 100, 100, 200, 200});
}

void TfrmStudent::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    BindNameComboBox(QStringLiteral("tb_School"), m_ui->cbbSchool);
    BindNameComboBox(QStringLiteral("tb_Major"), m_ui->cbbMajor);
    BindNameComboBox(QStringLiteral("tb_Teacher"), m_ui->cbbTeacher);
    BindNameComboBox(QStringLiteral("tb_StudyTime"), m_ui->cbbStudyTime);
    LoadStudents(m_model, m_ui->grpList);
}

void TfrmStudent::ShowStatus(const QString& message)
{
    m_countdown->restart();
    m_ui->lblMsg->setText(StatusText(message));
}

void TfrmStudent::RefreshNameList(const QString& table, QComboBox* box)
{
    BindNameComboBox(table, box);
    m_countdown->restart();
}

bool TfrmStudent::CheckInput()
{
    m_student.Teacher = TrimInput(m_ui->cbbTeacher->currentText());
    m_student.School = TrimInput(m_ui->cbbSchool->currentText());
    m_student.Major = TrimInput(m_ui->cbbMajor->currentText());
    m_student.StudyTime = TrimInput(m_ui->cbbStudyTime->currentText());
    m_student.StudentNO = TrimInput(m_ui->edtCardNo->text());
    m_student.StudentName = TrimInput(m_ui->edtName->text());
    m_student.Phone = TrimInput(m_ui->edtPhone->text());
    m_student.QQ = TrimInput(m_ui->edtQQ->text());
    m_student.IDCard = TrimInput(m_ui->edtIDcard->text());
    m_student.Address = TrimInput(m_ui->edtAddr->text());
    if (m_student.StudentName.isEmpty()) {
        ShowStatus(QStringLiteral("请填写学生姓名！"));
        m_ui->edtName->setFocus();
        return false;
    }
    if (m_student.StudentNO.isEmpty()) {
        ShowStatus(QStringLiteral("请填写学生编号！"));
        m_ui->edtCardNo->setFocus();
        return false;
    }
    return true;
}

void TfrmStudent::ClearInput()
{
    m_ui->edtCardNo->clear();
    m_ui->edtName->clear();
    m_ui->edtPhone->clear();
    m_ui->edtQQ->clear();
    m_ui->edtIDcard->clear();
    m_ui->edtAddr->clear();
}

void TfrmStudent::btnAddClick()
{
    if (!CheckInput())
        return;
    const Fetched<bool> taken = StudentNOExists(m_student.StudentNO);
    if (!taken) {
        ReportSqlError(QStringLiteral("Exists"), taken.result());
        return;
    }
    if (*taken) {
        ShowStatus(TranslatePattern(QStringLiteral("学生编号已存在: %1"), m_student.StudentNO));
        return;
    }
    const SqlResult added = InsertStudent(m_student);
    ReportSqlError(QStringLiteral("ExecSql"), added);
    if (!added) {
        ShowStatus(QStringLiteral("增加失败！"));
        return;
    }
    ShowStatus(QStringLiteral("增加成功！"));
    LoadStudents(m_model, m_ui->grpList);
    ClearInput();
}

void TfrmStudent::btnUpdateClick()
{
    if (!CheckInput())
        return;
    // No number check: a student may be given the number another student has.
    if (!UpdateStudent(m_id, m_student)) {
        ShowStatus(QStringLiteral("修改失败！"));
        return;
    }
    ShowStatus(QStringLiteral("修改成功！"));
    LoadStudents(m_model, m_ui->grpList);
    ClearInput();
    m_ui->btnUpdate->setEnabled(false);
    m_ui->btnDelete->setEnabled(false);
}

void TfrmStudent::btnDeleteClick()
{
    m_countdown->restart();
    // A declined question changes nothing and, as ever, counts as not deleted.
    const bool confirmed = AskYesNo(
        QStringLiteral("即将删除所选学生信息，删除后无法恢复！\r\r选【是】执行删除，选【否】取消操作"));
    if (!confirmed || !DeleteStudent(m_id)) {
        ShowStatus(QStringLiteral("删除失败！"));
        return;
    }
    ShowStatus(QStringLiteral("删除成功！"));
    LoadStudents(m_model, m_ui->grpList);
    ClearInput();
    m_ui->btnUpdate->setEnabled(false);
    m_ui->btnDelete->setEnabled(false);
}

void TfrmStudent::btnCleanClick()
{
    ClearInput();
}

void TfrmStudent::btnRefreshStudentClick()
{
    if (!LoadStudents(m_model, m_ui->grpList)) {
        ShowStatus(QStringLiteral("刷新学生信息列表失败！"));
        return;
    }
    ShowStatus(QStringLiteral("刷新学生信息列表成功！"));
}

void TfrmStudent::btnExportExcelClick()
{
    ExportToChosenPath(
        QStringLiteral("导出Excel"), StudentExportFileName(windowTitle(), QDate::currentDate()),
        QStringLiteral("Excel文件 (*.xlsx)"), {QStringLiteral("xlsx")},
        [this](const QString& path, QString* error) { return ExportStudentList(m_ui->sgList, path, error); });
}

void TfrmStudent::btnStudentAccountClick()
{
    const QModelIndexList selected =
        m_ui->sgList->selectionModel() ? m_ui->sgList->selectionModel()->selectedRows() : QModelIndexList();
    const QString number = selected.isEmpty() ? TrimInput(m_ui->edtCardNo->text())
                                              : m_model->rowCells(selected.first().row()).value(2);
    if (number.isEmpty()) {
        ShowStatus(QStringLiteral("请先在学生列表中选中学生！"));
        return;
    }
    OpenStudentAccount(this, number);
}

void TfrmStudent::sgListClick(const QModelIndex& index)
{
    if (!index.isValid() || index.model() != m_model)
        return;
    const QStringList cells = m_model->rowCells(index.row());
    m_id = cells.value(1);
    m_ui->edtCardNo->setText(cells.value(2));
    m_ui->edtName->setText(cells.value(3));
    // The drop-downs take the stored text as it is, whether or not their list offers it.
    m_ui->cbbSchool->setCurrentText(cells.value(4));
    m_ui->cbbMajor->setCurrentText(cells.value(5));
    m_ui->cbbTeacher->setCurrentText(cells.value(6));
    m_ui->cbbStudyTime->setCurrentText(cells.value(7));
    m_ui->edtPhone->setText(cells.value(8));
    m_ui->edtQQ->setText(cells.value(9));
    m_ui->edtIDcard->setText(cells.value(10));
    m_ui->edtAddr->setText(cells.value(11));
    m_ui->btnUpdate->setEnabled(true);
    m_ui->btnDelete->setEnabled(true);
}
