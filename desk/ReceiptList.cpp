#include "ReceiptList.h"
#include "ui_ReceiptList.h"

#include "ADOHelper.h"
#include "CurrentUser.h"
#include "DateBoxes.h"
#include "ExportPath.h"
#include "IniHelper.h"
#include "LanguageHelper.h"
#include "PrintSink.h"
#include "Prompts.h"
#include "ReceiptListModel.h"
#include "ReceiptListQuery.h"
#include "ReceiptPrinter.h"
#include "ReceiptStore.h"
#include "SearchBox.h"
#include "SearchFileBoxes.h"
#include "VoidMarks.h"
#include "ufrmStudentAccount.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTimer>

namespace {
const QString kKeyListFrom = QStringLiteral("ReceiptListFrom");
const QString kKeyListTo = QStringLiteral("ReceiptListTo");
const QString kKeyListVoided = QStringLiteral("ReceiptListVoided");
const QString kIniDateFormat = QStringLiteral("yyyy-MM-dd");

const QStringList kListHeadings = {
    QStringLiteral("序号"),     QStringLiteral("收据编号"), QStringLiteral("收据日期"),
    QStringLiteral("合计总额"), QStringLiteral("学生编号"), QStringLiteral("学生姓名"),
    QStringLiteral("在读学校"), QStringLiteral("专业课程"), QStringLiteral("专业教师"),
    QStringLiteral("学习时间"), QStringLiteral("联系电话"), QStringLiteral("QQ/微信"),
    QStringLiteral("身份证号"), QStringLiteral("现在住址"), QStringLiteral("付款方式"),
    QStringLiteral("会计"),     QStringLiteral("复核"),     QStringLiteral("出纳"),
    QStringLiteral("收据备注")};
} // namespace

TReceiptList::TReceiptList(QGroupBox* captionBox, QWidget* parent)
    : QWidget(parent), m_ui(new Ui::TReceiptList), m_captionBox(captionBox),
      m_model(new ReceiptListModel(kListHeadings, this))
{
    m_ui->setupUi(this);
    m_ui->imgRefreshTemplate->setIcon(QIcon(QStringLiteral(":/icons/refresh.svg")));
    m_ui->btnPreviewReceipt->setIcon(QIcon(QStringLiteral(":/icons/preview.svg")));
    m_ui->btnPrintReceipt->setIcon(QIcon(QStringLiteral(":/icons/print.svg")));
    m_ui->sgList->setModel(m_model);
    // The layout choice, the save note and the print buttons as one part of the tool row, which can move
    // below the rest on a narrow screen. The note takes the room that is left and never widens the row.
    m_printTools = new QWidget(this);
    m_printTools->setObjectName(QStringLiteral("pnlPrintTools"));
    auto* printRow = new QHBoxLayout(m_printTools);
    printRow->setContentsMargins(0, 0, 0, 0);
    printRow->setSpacing(m_ui->layoutTools->spacing());
    for (QWidget* part : std::initializer_list<QWidget*>{m_ui->lbl4, m_ui->cbTemplate,
                                                         m_ui->imgRefreshTemplate, m_ui->lblSaveMessage,
                                                         m_ui->btnPreviewReceipt, m_ui->btnPrintReceipt}) {
        m_ui->layoutTools->removeWidget(part);
        printRow->addWidget(part);
    }
    m_ui->layoutTools->removeItem(m_ui->spacerTools);
    delete m_ui->spacerTools;
    m_ui->spacerTools = nullptr;
    m_ui->lblSaveMessage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    printRow->setStretchFactor(m_ui->lblSaveMessage, 1);
    m_ui->layoutTools->addWidget(m_printTools, 1);
    auto* separator1 = new QAction(this);
    separator1->setSeparator(true);
    auto* separator2 = new QAction(this);
    separator2->setSeparator(true);
    auto* separator3 = new QAction(this);
    separator3->setSeparator(true);
    auto* separator4 = new QAction(this);
    separator4->setSeparator(true);
    m_ui->sgList->addActions(
        {m_ui->mnPrintReceipt, m_ui->mnPreviewReceipt, separator4, m_ui->mnStudentAccount, separator1,
         m_ui->mnPrintListedReceipts, m_ui->mnPreviewListedReceipts, m_ui->mnExportListedReceipts, separator2,
         m_ui->mnVoidReceipt, m_ui->mnNDeleteReceipt, separator3, m_ui->mnDeleteAllReceipt});

    // The caption follows the count however the list changed: a new period, a save, a delete.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TReceiptList::showCount);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TReceiptList::showCount);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TReceiptList::showCount);
    connect(m_ui->cbListFilter, &QComboBox::activated, this, &TReceiptList::cbListFilterChange);
    m_ui->cbVoidFilter->setCurrentIndex(ReadIniInteger(kMainSection, kKeyListVoided, 0) == 1 ? 1 : 0);
    // A database that keeps no void marks has none to leave out.
    m_ui->cbVoidFilter->setVisible(VoidMarksKept());
    m_ui->mnVoidReceipt->setVisible(VoidMarksKept());
    connect(m_ui->cbVoidFilter, &QComboBox::activated, this, [this](int index) {
        LoadReceiptList();
        WriteIniInteger(kMainSection, kKeyListVoided, index);
    });
    const QDate today = QDate::currentDate();
    SteadyCalendarDateBox(m_ui->dtpListFrom);
    SteadyCalendarDateBox(m_ui->dtpListTo);
    m_ui->dtpListFrom->setDate(today);
    m_ui->dtpListTo->setDate(today);
    connect(m_ui->dtpListFrom, &QDateEdit::dateChanged, this, &TReceiptList::customDatesChanged);
    connect(m_ui->dtpListTo, &QDateEdit::dateChanged, this, &TReceiptList::customDatesChanged);
    m_searchPause = new SearchBoxPause(m_ui->edtListSearch, [this] { LoadReceiptList(); });
    connect(m_ui->sgList, &QTableView::clicked, this,
            [this](const QModelIndex& index) { sgListClick(index.row()); });
    connect(m_ui->imgRefreshTemplate, &QToolButton::clicked, this, &TReceiptList::BindTemplates);
    // What the database holds now, in the same period, search and order (another desk's receipts included).
    m_ui->btnRefreshList->setIcon(QIcon(QStringLiteral(":/icons/refresh.svg")));
    auto relist = [this] {
        m_searchPause->stop();
        if (mayAct())
            relistKeepingHighlight();
    };
    connect(m_model, &ReceiptListModel::changedElsewhere, this, &TReceiptList::relistKeepingHighlight,
            Qt::QueuedConnection);
    connect(m_ui->btnRefreshList, &QToolButton::clicked, this, relist);
    connect(new QShortcut(QKeySequence(Qt::Key_F5), this, nullptr, nullptr, Qt::WindowShortcut),
            &QShortcut::activated, this, relist);
    connect(m_ui->cbTemplate, &QComboBox::activated, this,
            [this](int index) { RememberTemplateChoice(index, m_ui->cbTemplate->itemText(index)); });
    connect(m_ui->btnPreviewReceipt, &QPushButton::clicked, this, [this] { PrintCurrentReceipt(true); });
    connect(m_ui->btnPrintReceipt, &QPushButton::clicked, this, [this] { PrintCurrentReceipt(false); });
    connect(m_ui->mnPreviewReceipt, &QAction::triggered, this, [this] { PrintCurrentReceipt(true); });
    connect(m_ui->mnPrintReceipt, &QAction::triggered, this, [this] { PrintCurrentReceipt(false); });
    connect(m_ui->mnPrintListedReceipts, &QAction::triggered, this,
            [this] { printListedReceipts(ListOutput::Print); });
    connect(m_ui->mnPreviewListedReceipts, &QAction::triggered, this,
            [this] { printListedReceipts(ListOutput::Preview); });
    connect(m_ui->mnExportListedReceipts, &QAction::triggered, this,
            [this] { printListedReceipts(ListOutput::Pdf); });
    connect(m_ui->mnStudentAccount, &QAction::triggered, this, &TReceiptList::mnStudentAccountClick);
    connect(m_ui->mnVoidReceipt, &QAction::triggered, this, &TReceiptList::mnVoidReceiptClick);
    connect(m_ui->mnNDeleteReceipt, &QAction::triggered, this, &TReceiptList::mnNDeleteReceiptClick);
    connect(m_ui->mnDeleteAllReceipt, &QAction::triggered, this, &TReceiptList::mnDeleteAllReceiptClick);
}

TReceiptList::~TReceiptList() = default;

void TReceiptList::InitGrid()
{
    QTableView* view = m_ui->sgList;
    m_model->setColumnAlignment(3, Qt::AlignRight);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(30);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->setSortingEnabled(true);
    view->horizontalHeader()->setSortIndicatorShown(false);
    view->setWordWrap(false);
    view->setColumnWidth(0, 50);
    for (int c = 1; c < m_model->columnCount(); ++c)
        view->setColumnWidth(c, 110);
    // A date with its time must show whole, in any font the skin uses.
    view->setColumnWidth(
        2, qMax(110, view->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 24));
}

void TReceiptList::showSaveMessage(const QString& text)
{
    if (!m_saveMessageTimer) {
        m_saveMessageTimer = new QTimer(this);
        m_saveMessageTimer->setSingleShot(true);
        connect(m_saveMessageTimer, &QTimer::timeout, m_ui->lblSaveMessage, &QLabel::clear);
    }
    m_ui->lblSaveMessage->setText(text);
    // A narrow screen may cut the note; the hint holds it whole.
    m_ui->lblSaveMessage->setToolTip(text);
    m_saveMessageTimer->start(5000);
}

int TReceiptList::heightForRows(int rows) const
{
    const QTableView* view = m_ui->sgList;
    const int viewNeeded = view->horizontalHeader()->height() + rows * 30 + 2 * view->frameWidth() +
                           view->horizontalScrollBar()->sizeHint().height();
    return height() - view->height() + viewNeeded;
}

void TReceiptList::BindTemplates()
{
    BindTemplateComboBox(m_ui->cbTemplate);
}

void TReceiptList::setTemplateIndex(int index)
{
    const QSignalBlocker blocker(m_ui->cbTemplate);
    m_ui->cbTemplate->setCurrentIndex(index >= 0 && index < m_ui->cbTemplate->count() ? index : -1);
}

void TReceiptList::PrintCurrentReceipt(bool preview)
{
    if (!mayAct())
        return;
    PrintReceiptWithTemplate(currentReceiptNO(), m_ui->cbTemplate->currentText(), preview);
}

void TReceiptList::printListedReceipts(ListOutput output)
{
    if (!mayAct())
        return;
    const Fetched<QStringList> numbers = m_model->listedReceiptNumbers();
    if (!numbers) {
        ReportSqlError(QStringLiteral("GetQuery"), numbers.result());
        return;
    }
    if (numbers->isEmpty()) {
        ShowNoticeBox(QStringLiteral("收据列表中没有可打印的收据。"));
        return;
    }
    const QString count = QString::number(numbers->size());
    if (numbers->size() > kAskBeforeListPrint) {
        const QString question =
            output == ListOutput::Print
                ? TranslatePattern(QStringLiteral("将打印 %1 张收据，是否继续？"), count)
            : output == ListOutput::Preview
                ? TranslatePattern(QStringLiteral("将预览 %1 张收据，是否继续？"), count)
                : TranslatePattern(QStringLiteral("将把 %1 张收据导出为 PDF，是否继续？"), count);
        if (!AskYesNo(question))
            return;
    }
    std::optional<PdfFileSink> pdf;
    if (output == ListOutput::Pdf) {
        const QString path = ChooseExportPath(
            QStringLiteral("全部收据导出为 PDF"),
            ProposedExportPath(QStandardPaths::DocumentsLocation, TranslateText(QStringLiteral("收据.pdf"))),
            QStringLiteral("PDF文件 (*.pdf)"), {QStringLiteral("pdf")});
        if (path.isEmpty())
            return;
        pdf.emplace(path);
    }

    // Shown only when the receipts take a moment; Cancel stops before anything is sent.
    const QString title =
        TranslateText(output == ListOutput::Print     ? QStringLiteral("打印列表中的全部收据")
                      : output == ListOutput::Preview ? QStringLiteral("预览列表中的全部收据")
                                                      : QStringLiteral("全部收据导出为 PDF"));
    QProgressDialog progress(window());
    progress.setWindowTitle(title);
    progress.setCancelButtonText(TranslateText(QStringLiteral("取消")));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // The caption shows whole, with room for the frame's buttons.
    progress.setMinimumWidth(progress.fontMetrics().horizontalAdvance(title) + 160);
    progress.setRange(0, int(numbers->size()));
    const auto step = [&](int done, int total) {
        if (progress.wasCanceled())
            return false;
        if (done < total) {
            progress.setLabelText(TranslatePattern(QStringLiteral("正在准备收据：%1 / %2"),
                                                   QString::number(done + 1), QString::number(total)));
            progress.setValue(done);
            return !progress.wasCanceled();
        }
        // The print and preview dialogs come next, and not behind this window; a PDF is written at once, for
        // a long list a few seconds, which the window says (there is no stopping it by then).
        if (!pdf || !progress.isVisible()) {
            progress.hide();
            return true;
        }
        progress.setCancelButton(nullptr);
        progress.setLabelText(TranslateText(QStringLiteral("正在写入 PDF 文件…")));
        progress.setValue(done);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    };
    const ListPrintOutcome outcome =
        PrintReceiptsWithTemplate(*numbers, m_ui->cbTemplate->currentText(), output == ListOutput::Preview,
                                  pdf ? &*pdf : nullptr, step);
    progress.hide();
    if (!pdf || outcome == ListPrintOutcome::Cancelled)
        return;
    if (outcome == ListPrintOutcome::Sent)
        ShowDoneBox(QStringLiteral("导出成功！"));
    else if (!pdf->error().isEmpty())
        ShowErrorBox(TranslatePattern(QStringLiteral("导出失败：%1"), TranslateText(pdf->error())));
}

void TReceiptList::setFilterIndex(int index)
{
    const QSignalBlocker blocker(m_ui->cbListFilter);
    m_ui->cbListFilter->setCurrentIndex(index >= 0 && index < m_ui->cbListFilter->count() ? index : -1);
    const QDate today = QDate::currentDate();
    for (const auto& [picker, key] :
         {std::pair{m_ui->dtpListFrom, kKeyListFrom}, std::pair{m_ui->dtpListTo, kKeyListTo}}) {
        const QDate remembered =
            QDate::fromString(ReadIniString(kMainSection, key, QString()), kIniDateFormat);
        const QSignalBlocker pickerBlocker(picker);
        picker->setDate(remembered.isValid() ? remembered : today);
    }
    showCustomDates();
}

void TReceiptList::showCustomDates()
{
    const bool custom = m_ui->cbListFilter->currentIndex() == kCustomPeriodIndex;
    m_ui->dtpListFrom->setVisible(custom);
    m_ui->lblListTo->setVisible(custom);
    m_ui->dtpListTo->setVisible(custom);
}

void TReceiptList::customDatesChanged()
{
    WriteIniValues(kMainSection, {{kKeyListFrom, m_ui->dtpListFrom->date().toString(kIniDateFormat)},
                                  {kKeyListTo, m_ui->dtpListTo->date().toString(kIniDateFormat)}});
    if (m_ui->cbListFilter->currentIndex() == kCustomPeriodIndex)
        LoadReceiptList();
}

QString TReceiptList::LoadReceiptList()
{
    // A search typed but not yet run is run now, with the period.
    m_searchPause->stop();
    m_model->load(ReceiptListPeriod(m_ui->cbListFilter->currentIndex(), QDateTime::currentDateTime(),
                                    m_ui->dtpListFrom->date(), m_ui->dtpListTo->date()),
                  m_ui->edtListSearch->text().trimmed(), m_ui->cbVoidFilter->currentIndex() == 1);
    return QString::number(m_model->rowCount());
}

void TReceiptList::showCount()
{
    // The running number of the last row must show whole: a million receipts need seven digits.
    QTableView* view = m_ui->sgList;
    const int needed = view->fontMetrics().horizontalAdvance(QString::number(m_model->rowCount())) +
                       2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 12;
    if (view->columnWidth(0) < needed)
        view->setColumnWidth(0, needed);
    if (m_captionBox)
        m_captionBox->setTitle(TranslatePattern(QStringLiteral(" 收据总数：%1"), m_model->rowCount()));
}

void TReceiptList::receiptStored(const QString& receiptNO, int replacedRow)
{
    m_model->removeListedRow(replacedRow);
    int row = m_model->insertStoredReceipt(receiptNO);
    // Another desk may have stored or deleted receipts since the list was read; its count and pages would
    // then be off by their number, and pages read by position would drop and swap rows.
    if (m_model->settleOwnChange())
        row = m_model->rowOfReceipt(receiptNO);
    // The receipt just stored is the one highlighted, wherever the order puts it: the view alone would keep
    // the highlight on the row number the changed receipt left, another student's receipt, which 打印收据
    // then printed. One the period or search leaves out leaves nothing highlighted.
    highlightRow(row);
}

void TReceiptList::highlightRow(int row)
{
    QTableView* view = m_ui->sgList;
    if (row < 0) {
        view->selectionModel()->clear();
        return;
    }
    const QModelIndex index = m_model->index(row, 1);
    view->selectionModel()->setCurrentIndex(index,
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(index);
}

void TReceiptList::relistKeepingHighlight()
{
    const QString highlighted = currentReceiptNO();
    QTableView* view = m_ui->sgList;
    const int top = view->rowAt(0);
    m_model->refresh();
    const int row = highlighted.isEmpty() ? -1 : m_model->rowOfReceipt(highlighted);
    highlightRow(row);
    if (row < 0 && top >= 0 && top < m_model->rowCount())
        view->scrollTo(m_model->index(top, 0), QAbstractItemView::PositionAtTop);
}

int TReceiptList::rowOfReceipt(const QString& receiptNO) const
{
    return m_model->rowOfReceipt(receiptNO);
}

void TReceiptList::cbListFilterChange()
{
    showCustomDates();
    LoadReceiptList();
    WriteIniInteger(kMainSection, QStringLiteral("ReceiptListFilter"), m_ui->cbListFilter->currentIndex());
}

int TReceiptList::currentRow() const
{
    // The row the user sees highlighted. After a delete the view moves its current index on to a neighbour
    // without highlighting it; that neighbour is not what a print or a delete may act on.
    const QModelIndexList selected = m_ui->sgList->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

QString TReceiptList::currentReceiptNO() const
{
    return m_model->cell(currentRow(), 1);
}

void TReceiptList::sgListClick(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    if (!CurrentUser.isAdmin()) {
        ShowNoticeBox(QStringLiteral("只有管理员才能修改收据！"));
        return;
    }
    const QStringList cells = m_model->rowCells(row);
    if (cells.value(1).isEmpty())
        return;
    emit receiptChosen(cells);
}

void TReceiptList::mnStudentAccountClick()
{
    const QString studentNO = m_model->cell(currentRow(), 4);
    if (studentNO.trimmed().isEmpty()) {
        ShowNoticeBox(QStringLiteral("请先在收据列表中选中一张有学生编号的收据！"));
        return;
    }
    OpenStudentAccount(this, studentNO);
}

namespace {
// A deletion or a void that did not happen is said: a refusal as a notice, the database's reason as an error
// report naming `operation`.
template <typename Outcome> void tellNotDone(const Outcome& outcome, const QString& operation)
{
    if (outcome || outcome.error.isEmpty())
        return;
    if (outcome.refused)
        ShowNoticeBox(outcome.error);
    else
        ShowErrorReport(operation, QStringLiteral("QSqlError"), outcome.error);
}
} // namespace

void TReceiptList::mnVoidReceiptClick()
{
    if (!CurrentUser.isAdmin()) {
        ShowNoticeBox(QStringLiteral("只有管理员才能作废收据！"));
        return;
    }
    if (!mayAct())
        return;
    const QString number = currentReceiptNO();
    if (number.isEmpty()) {
        ShowNoticeBox(QStringLiteral("请先在收据列表中选中要作废的收据！"));
        return;
    }
    VoidListedReceipt(number);
}

bool TReceiptList::VoidListedReceipt(const QString& receiptNO)
{
    int row = m_model->rowOfReceipt(receiptNO);
    QStringList cells = m_model->rowCells(row);
    // Not listed (the period leaves it out): named as stored, in the list's columns.
    if (row < 0) {
        if (const Fetched<std::optional<ReceiptForEditing>> stored = ReadReceiptForEditing(receiptNO);
            stored && *stored)
            cells = (*stored)->listRow;
    }
    // The question names the receipt; an empty reason or Cancel voids nothing.
    const QString reason =
        AskText(TranslatePattern(
                    QStringLiteral("作废收据 %1（学生：%2，合计总额：%3）。\n作废后收据编号、日期和明细保留，"
                                   "统计不再计入，且不能再修改。\n\n请填写作废原因："),
                    receiptNO, cells.value(5), cells.value(3)),
                QString());
    if (reason.trimmed().isEmpty())
        return false;
    const VoidOutcome outcome = VoidReceipt(receiptNO, reason);
    if (!outcome) {
        tellNotDone(outcome, QStringLiteral("InsertSql"));
        return false;
    }
    // The row stays where it is, struck through (or leaves a list of valid receipts only).
    m_model->refreshRow(row);
    if (m_model->settleOwnChange())
        row = m_model->rowOfReceipt(receiptNO);
    highlightRow(m_ui->cbVoidFilter->currentIndex() == 1 ? -1 : row);
    showSaveMessage(TranslatePattern(QStringLiteral("收据 %1 已作废"), receiptNO));
    emit receiptVoided(receiptNO);
    return true;
}

void TReceiptList::mnNDeleteReceiptClick()
{
    if (!CurrentUser.isAdmin()) {
        ShowNoticeBox(QStringLiteral("只有管理员才能删除收据！"));
        return;
    }
    if (!mayAct())
        return;
    const int row = currentRow();
    const QStringList cells = m_model->rowCells(row);
    const QString number = cells.value(1);
    if (number.isEmpty()) {
        ShowNoticeBox(QStringLiteral("请先在收据列表中选中要删除的收据！"));
        return;
    }
    // A money record that was issued by mistake is better voided than deleted: voiding keeps it, and its
    // number, for whoever checks the books later. That is offered first, and is what Enter picks.
    if (VoidMarksKept() && !m_model->isVoided(row)) {
        const int chosen = AskChoice(
            TranslatePattern(QStringLiteral("收据 %1（学生：%2，合计总额：%3）：作废还是删除？\r\r"
                                            "作废：保留收据编号、日期和明细，标记为作废，统计不再计入。\r"
                                            "删除：从数据库中删除，不能恢复。"),
                             number, cells.value(5), cells.value(3)),
            {QStringLiteral("作废"), QStringLiteral("删除")}, 0);
        if (chosen < 0)
            return;
        if (chosen == 0) {
            VoidListedReceipt(number);
            return;
        }
    }
    // One misclick must not remove a money record: the question names the receipt, and Enter keeps it.
    if (!AskYesNoDefaultNo(TranslatePattern(
            QStringLiteral(
                "确定删除收据 %1 "
                "吗？\r\r学生：%2\r合计总额：%3\r\r删除后不能恢复！选【是】删除，选【否】取消操作"),
            number, cells.value(5), cells.value(3))))
        return;
    const DeleteOutcome outcome = DeleteReceipt(number);
    if (!outcome) {
        tellNotDone(outcome, QStringLiteral("DeleteSql"));
        return;
    }
    m_model->removeListedRow(row);
    m_model->settleOwnChange();
    highlightRow(-1);
}

void TReceiptList::mnDeleteAllReceiptClick()
{
    if (!CurrentUser.isAdmin()) {
        ShowNoticeBox(QStringLiteral("只有管理员才能删除收据！"));
        return;
    }
    if (!mayAct() || !AskYesNoDefaultNo(QStringLiteral(
                         "将删除全部收据，删除后不能恢复！\r\r选【是】继续删除，选【否】取消操作")))
        return;
    tellNotDone(DeleteAllReceipts(), QStringLiteral("DeleteSql"));
    LoadReceiptList();
}

void TReceiptList::fitWidth(int room)
{
    auto* rows = qobject_cast<QBoxLayout*>(layout());
    const auto placeInOneRow = [&](bool oneRow) {
        if (oneRow == (m_ui->layoutTools->indexOf(m_printTools) >= 0))
            return;
        if (oneRow) {
            rows->removeWidget(m_printTools);
            m_ui->layoutTools->addWidget(m_printTools, 1);
        } else {
            m_ui->layoutTools->removeWidget(m_printTools);
            rows->insertWidget(rows->indexOf(m_ui->sgList), m_printTools);
        }
    };
    // Measured in one row, once per look (a skin or a language changes the widths).
    if (m_widthInOneRow < 0 || !isVisible()) {
        placeInOneRow(true);
        rows->invalidate();
        m_widthInOneRow = isVisible() ? minimumSizeHint().width() : -1;
        if (m_widthInOneRow < 0)
            return;
    }
    placeInOneRow(m_widthInOneRow <= room);
}

void TReceiptList::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        m_widthInOneRow = -1;
    QWidget::changeEvent(event);
}
