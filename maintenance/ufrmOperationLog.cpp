#include "ufrmOperationLog.h"
#include "ui_ufrmOperationLog.h"

#include "CurrentUser.h"
#include "DateBoxes.h"
#include "ExportPath.h"
#include "FormTranslation.h"
#include "LanguageHelper.h"
#include "OperationLog.h"
#include "ReceiptListQuery.h"
#include "RowTableModel.h"
#include "SearchBox.h"

#include <QDate>
#include <QDateEdit>
#include <QHeaderView>
#include <QSignalBlocker>

namespace {

enum Column { ColumnID, ColumnTime, ColumnUser, ColumnAction, ColumnReceiptNO, ColumnDetail };

} // namespace

TfrmOperationLog::TfrmOperationLog(QWidget* parent) : QDialog(parent), m_ui(new Ui::TfrmOperationLog)
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    m_ui->btnRefresh->setIcon(QIcon(QStringLiteral(":/icons/refresh.svg")));
    m_ui->btnExportExcel->setIcon(QIcon(QStringLiteral(":/icons/export.svg")));
    m_ui->btnClose->setIcon(QIcon(QStringLiteral(":/icons/close.svg")));
    m_ui->edtSearch->setToolTip(QStringLiteral("收据编号 / 用户名 / 内容"));
    m_ui->gbList->setProperty(kNoTranslateProperty, true);
    m_ui->cbbUser->setProperty(kNoTranslateProperty, true);
    m_ui->cbbAction->setProperty(kNoTranslateProperty, true);

    m_model =
        new RowTableModel({QStringLiteral("ID"), QStringLiteral("时间"), QStringLiteral("操作用户"),
                           QStringLiteral("操作"), QStringLiteral("收据编号"), QStringLiteral("操作内容")},
                          this);
    // The detail reads from its beginning, as the pane below shows it.
    m_model->setColumnAlignment(ColumnDetail, Qt::AlignLeft | Qt::AlignVCenter);
    // An action and the detail's labels are the program's stored words, shown in the interface's language.
    m_model->setColumnShown(ColumnAction, [](const QString& stored) { return TranslateText(stored); });
    m_model->setColumnShown(
        ColumnDetail, [](const QString& stored) { return ShownLogDetail(stored, QStringLiteral("  ")); });
    QTableView* view = m_ui->sgList;
    view->setModel(m_model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSortingEnabled(true);
    view->horizontalHeader()->setSortIndicatorShown(false);
    view->verticalHeader()->setDefaultSectionSize(30);
    view->verticalHeader()->hide();
    view->setColumnHidden(ColumnID, true);
    view->setColumnWidth(ColumnTime, 150);
    view->setColumnWidth(ColumnUser, 100);
    view->setColumnWidth(ColumnAction, 100);
    view->setColumnWidth(ColumnReceiptNO, 150);
    view->horizontalHeader()->setStretchLastSection(true);
    m_ui->splList->setStretchFactor(0, 3);
    m_ui->splList->setStretchFactor(1, 2);

    m_searchPause = new SearchBoxPause(m_ui->edtSearch, [this] { LoadOperationLog(); });
    for (QComboBox* box : {m_ui->cbbPeriod, m_ui->cbbUser, m_ui->cbbAction})
        connect(box, &QComboBox::currentIndexChanged, this, &TfrmOperationLog::LoadOperationLog);
    // The chosen days start at today and are there only while their entry is chosen.
    for (QDateEdit* day : {m_ui->dtpFrom, m_ui->dtpTo}) {
        SteadyCalendarDateBox(day);
        day->setDate(QDate::currentDate());
        connect(day, &QDateEdit::dateChanged, this, &TfrmOperationLog::LoadOperationLog);
    }
    connect(m_ui->cbbPeriod, &QComboBox::currentIndexChanged, this, &TfrmOperationLog::ShowChosenDays);
    ShowChosenDays();
    connect(m_ui->btnRefresh, &QPushButton::clicked, this, [this] {
        FillFilters();
        LoadOperationLog();
    });
    connect(m_ui->btnExportExcel, &QPushButton::clicked, this, &TfrmOperationLog::btnExportExcelClick);
    connect(m_ui->btnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmOperationLog::ShowCurrentDetail);
    // Sorting by a heading moves the rows under the current index.
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &TfrmOperationLog::ShowCurrentDetail);

    TranslateForm(this);
    // Hints inside boxes are not among the texts a form translates.
    m_ui->edtSearch->setPlaceholderText(TranslateText(m_ui->edtSearch->placeholderText()));
    m_ui->edtDetail->setPlaceholderText(TranslateText(QStringLiteral("选中一条日志，这里显示它的全部内容")));
}

TfrmOperationLog::~TfrmOperationLog() = default;

void TfrmOperationLog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FillFilters();
    LoadOperationLog();
}

void TfrmOperationLog::FillFilters()
{
    // The users the log names now; the choice made stays when that user is still among them.
    const QString user = m_ui->cbbUser->currentData().toString();
    const QString action = m_ui->cbbAction->currentData().toString();
    const QSignalBlocker userBlocker(m_ui->cbbUser);
    const QSignalBlocker actionBlocker(m_ui->cbbAction);
    m_ui->cbbUser->clear();
    m_ui->cbbUser->addItem(TranslateText(QStringLiteral("全部用户")), QString());
    for (const QString& name : OperationLogUsers())
        m_ui->cbbUser->addItem(name, name);
    m_ui->cbbUser->setCurrentIndex(qMax(0, m_ui->cbbUser->findData(user)));
    m_ui->cbbAction->clear();
    m_ui->cbbAction->addItem(TranslateText(QStringLiteral("全部操作")), QString());
    for (const QString& name : OperationLogActions())
        m_ui->cbbAction->addItem(TranslateText(name), name);
    m_ui->cbbAction->setCurrentIndex(qMax(0, m_ui->cbbAction->findData(action)));
}

OperationLogFilter TfrmOperationLog::currentFilter() const
{
    OperationLogFilter filter;
    filter.period = m_ui->cbbPeriod->currentIndex();
    filter.from = m_ui->dtpFrom->date();
    filter.to = m_ui->dtpTo->date();
    filter.userName = m_ui->cbbUser->currentData().toString();
    filter.action = m_ui->cbbAction->currentData().toString();
    filter.search = m_ui->edtSearch->text().trimmed();
    return filter;
}

void TfrmOperationLog::LoadOperationLog()
{
    m_searchPause->stop();
    QString error;
    std::optional<OperationLogRows> read =
        ReadOperationLog(currentFilter(), QDateTime::currentDateTime(), &error);
    m_ui->edtDetail->clear();
    if (!read) {
        m_model->clear();
        m_ui->gbList->setTitle(TranslateText(QStringLiteral("日志未能读取")));
        m_ui->gbList->setToolTip(error);
        return;
    }
    const qint64 total = read->total;
    const bool cut = total > qint64(read->rows.size());
    m_model->setRows(std::move(read->rows));
    m_ui->gbList->setToolTip(QString());
    m_ui->gbList->setTitle(cut ? TranslatePattern(QStringLiteral("日志条数：%1（显示最新 %2 条）"),
                                                  QString::number(total),
                                                  QString::number(kOperationLogShownRows))
                               : TranslatePattern(QStringLiteral("日志条数：%1"), QString::number(total)));
    if (m_model->rowCount() > 0)
        m_ui->sgList->selectRow(0);
}

void TfrmOperationLog::ShowChosenDays()
{
    const bool chosenDays = m_ui->cbbPeriod->currentIndex() == kCustomPeriodIndex;
    for (QWidget* part : std::initializer_list<QWidget*>{m_ui->dtpFrom, m_ui->lblTo, m_ui->dtpTo})
        part->setVisible(chosenDays);
}

void TfrmOperationLog::ShowCurrentDetail()
{
    const int row = m_ui->sgList->currentIndex().row();
    const QString id = row >= 0 ? m_model->cell(row, ColumnID) : QString();
    m_ui->edtDetail->setPlainText(id.isEmpty() ? QString()
                                               : ShownLogDetail(OperationLogDetail(id.toLongLong())));
}

void TfrmOperationLog::btnExportExcelClick()
{
    const QString proposed = TranslateText(QStringLiteral("操作日志")) +
                             QDate::currentDate().toString(QStringLiteral("(yyyy-MM-dd)")) +
                             QStringLiteral(".xlsx");
    ExportToChosenPath(QStringLiteral("导出Excel"), proposed, QStringLiteral("Excel文件 (*.xlsx)"),
                       {QStringLiteral("xlsx")}, [this](const QString& path, QString* error) {
                           const std::optional<SheetTable> sheet =
                               OperationLogSheet(currentFilter(), QDateTime::currentDateTime(), error);
                           return sheet && WriteXlsx(path, *sheet, error);
                       });
}
