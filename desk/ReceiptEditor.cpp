#include "ReceiptEditor.h"
#include "ui_ReceiptEditor.h"

#include "ADOHelper.h"
#include "ComboBoxHelper.h"
#include "DateBoxes.h"
#include "LanguageHelper.h"
#include "LineGridDelegate.h"
#include "Money.h"
#include "MoneyCapitals.h"
#include "Prompts.h"
#include "ReceiptNumbering.h"
#include "ReceiptStore.h"
#include "ReferenceData.h"
#include "VoidMarks.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>

namespace {

constexpr int kRowHeight = 30;
using Col = LineGridDelegate::Column;

const QStringList kLineHeadings = {
    QStringLiteral("序号"), QStringLiteral("课程项目"), QStringLiteral("单位"),    QStringLiteral("数量"),
    QStringLiteral("单价"), QStringLiteral("金额"),     QStringLiteral("明细备注")};
const int kLineWidths[] = {50, 370, 130, 130, 130, 130, 200};
const Qt::Alignment kLineAlignments[] = {
    Qt::AlignCenter, Qt::AlignLeft | Qt::AlignVCenter,  Qt::AlignCenter,
    Qt::AlignCenter, Qt::AlignRight | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter,
    Qt::AlignCenter};

const QStringList kPickerHeadings = {QStringLiteral("序号"),     QStringLiteral("助记码"),
                                     QStringLiteral("课程项目"), QStringLiteral("单位"),
                                     QStringLiteral("单价"),     QStringLiteral("明细备注")};
const int kPickerWidths[] = {50, 100, 200, 100, 100, 150};
const Qt::Alignment kPickerAlignments[] = {
    Qt::AlignCenter, Qt::AlignLeft | Qt::AlignVCenter,  Qt::AlignLeft | Qt::AlignVCenter,
    Qt::AlignCenter, Qt::AlignRight | Qt::AlignVCenter, Qt::AlignCenter};

std::function<QDateTime()>& receiptClock()
{
    static std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    return now;
}

// The editor's date and time are whole seconds, as they are stored.
QDateTime clockNow()
{
    const QDateTime now = receiptClock()();
    return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
}

QString conversionError(const QString& text)
{
    return QStringLiteral("“%1”不是有效的数字").arg(text);
}

QTableWidgetItem* cellItem(QTableWidget* grid, int row, int column)
{
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    return item;
}

} // namespace

TReceiptEditor::TReceiptEditor(QWidget* parent) : QWidget(parent), m_ui(new Ui::TReceiptEditor)
{
    m_ui->setupUi(this);
    const QIcon refresh(QStringLiteral(":/icons/refresh.svg"));
    for (QToolButton* button : findChildren<QToolButton*>()) {
        if (button->objectName().startsWith(QLatin1String("imgRefresh")))
            button->setIcon(refresh);
    }
    m_ui->btnAdd->setIcon(QIcon(QStringLiteral(":/icons/add.svg")));
    m_ui->btnEdit->setIcon(QIcon(QStringLiteral(":/icons/edit.svg")));
    m_ui->btnClean->setIcon(QIcon(QStringLiteral(":/icons/delete.svg")));
    QFont bold = m_ui->edtReceiptNO->font();
    bold.setBold(true);
    for (QWidget* box :
         {static_cast<QWidget*>(m_ui->edtReceiptNO), static_cast<QWidget*>(m_ui->edtTotalMoney),
          static_cast<QWidget*>(m_ui->edtTotalMoneyBig)})
        box->setFont(bold);
    // Red without a skin; each skin gives the number a red that reads on its own field colour.
    QPalette numberColours = m_ui->edtReceiptNO->palette();
    numberColours.setColor(QPalette::Text, QColor(0xc0, 0x00, 0x00));
    m_ui->edtReceiptNO->setPalette(numberColours);
    m_ui->pnlAddTop->addAction(m_ui->minCleanStudent);
    m_ui->sgAdd->addAction(m_ui->mnCleanSGInput);
    m_ui->sgAdd->addAction(m_ui->mnCleanSGAllInput);

    m_delegate = new LineGridDelegate(m_ui->sgAdd);
    m_ui->sgAdd->setItemDelegate(m_delegate);
    m_picker = new QTableWidget(this);
    m_picker->setObjectName(QStringLiteral("sgSelectProduct"));
    m_picker->hide();

    connect(m_ui->imgRefreshCardNo, &QToolButton::clicked, this, [this] {
        BindTableComboBox(QStringLiteral("tb_Student"), QStringLiteral("StudentNO"), m_ui->cbbStudentNO);
        LoadStudent(StudentKey::ByNumber);
    });
    connect(m_ui->imgRefreshStudentName, &QToolButton::clicked, this, [this] {
        BindTableComboBox(QStringLiteral("tb_Student"), QStringLiteral("StudentName"), m_ui->cbbStudentName);
        LoadStudent(StudentKey::ByName);
    });
    const std::pair<QToolButton*, QString> nameRefreshes[] = {
        {m_ui->imgRefreshSchool, QStringLiteral("tb_School")},
        {m_ui->imgRefreshMajor, QStringLiteral("tb_Major")},
        {m_ui->imgRefreshTeacher, QStringLiteral("tb_Teacher")},
        {m_ui->imgRefreshStudyTime, QStringLiteral("tb_StudyTime")},
        {m_ui->imgRefreshPayType, QStringLiteral("tb_PayType")},
        {m_ui->imgRefreshAccountant, QStringLiteral("tb_Accountant")},
        {m_ui->imgRefreshRecheck, QStringLiteral("tb_Recheck")},
        {m_ui->imgRefreshCashier, QStringLiteral("tb_Cashier")},
        {m_ui->imgRefreshRemarkMain, QStringLiteral("tb_Remark")},
    };
    for (const auto& [button, table] : nameRefreshes)
        connect(button, &QToolButton::clicked, this, [this, table = table] { RefreshNameList(table); });

    connect(m_ui->cbbStudentNO, &QComboBox::activated, this, [this] { LoadStudent(StudentKey::ByNumber); });
    connect(m_ui->cbbStudentName, &QComboBox::activated, this, [this] { LoadStudent(StudentKey::ByName); });
    m_ui->edtReceiptNO->installEventFilter(this);
    connect(m_ui->edtTotalMoney, &QLineEdit::textChanged, this, &TReceiptEditor::edtTotalMoneyChange);

    connect(m_ui->sgAdd, &QTableWidget::cellClicked, this, &TReceiptEditor::sgAddClickCell);
    m_ui->sgAdd->installEventFilter(this);
    connect(m_delegate, &LineGridDelegate::numberEdited, this, &TReceiptEditor::recalcAt);
    connect(m_delegate, &LineGridDelegate::productEditorOpened, this,
            [this](QLineEdit* editor) { editor->installEventFilter(this); });
    connect(m_delegate, &LineGridDelegate::productTextEdited, this, [this](const QString& text) {
        FillProductPicker(text);
        showPicker();
    });
    connect(m_picker, &QTableWidget::cellClicked, this, [this] { TakeProduct(true); });
    // Tab, arrows, Enter or a click: however the current cell leaves the product column, the picker goes.
    connect(m_ui->sgAdd, &QTableWidget::currentCellChanged, this, [this](int, int column) {
        if (column != Col::Product)
            m_picker->hide();
    });
    connect(m_delegate, &LineGridDelegate::numberRefused, this, [](QLineEdit* editor, int reason) {
        QString hint = QStringLiteral("只能输入数字、一个正负号和一个小数点");
        if (reason == int(TypedNumber::TooManyDecimals))
            hint = QStringLiteral("数量和单价最多两位小数");
        else if (reason == int(TypedNumber::TooLarge))
            hint = QStringLiteral("数量、单价和金额都不能超过 999999999999.99");
        QToolTip::showText(editor->mapToGlobal(QPoint(0, editor->height())), TranslateText(hint), editor);
    });

    connect(m_ui->minCleanStudent, &QAction::triggered, this, &TReceiptEditor::ClearStudent);
    connect(m_ui->mnCleanSGInput, &QAction::triggered, this, [this] {
        ClearLine(m_ui->sgAdd->currentRow());
        RecalcAmounts();
    });
    connect(m_ui->mnCleanSGAllInput, &QAction::triggered, this, [this] {
        ClearAllLines();
        RecalcAmounts();
    });
    // The receipt is dated when it is written, not when the editor was last emptied: the boxes follow the
    // clock until the clerk changes either of them.
    SteadyCalendarDateBox(m_ui->deReceiptDate);
    auto* clockTimer = new QTimer(this);
    clockTimer->setObjectName(QStringLiteral("tmrReceiptClock"));
    clockTimer->start(1000);
    connect(clockTimer, &QTimer::timeout, this, &TReceiptEditor::followClock);
    auto changedByClerk = [this] {
        if (!m_settingDateTime)
            m_followsClock = false;
    };
    connect(m_ui->deReceiptDate, &QDateEdit::dateChanged, this, changedByClerk);
    connect(m_ui->tpReceiptTime, &QTimeEdit::timeChanged, this, changedByClerk);

    connect(m_ui->btnAdd, &QPushButton::clicked, this, &TReceiptEditor::addClicked);
    connect(m_ui->btnEdit, &QPushButton::clicked, this, &TReceiptEditor::editClicked);
    connect(m_ui->btnVoid, &QPushButton::clicked, this, &TReceiptEditor::voidClicked);
    setUpKeyboard();
}

void TReceiptEditor::setUpKeyboard()
{
    m_focusChain = {m_ui->cbbStudentNO,  m_ui->cbbStudentName, m_ui->edtPhone,   m_ui->edtQQ,
                    m_ui->cbbSchool,     m_ui->cbbMajor,       m_ui->cbbTeacher, m_ui->cbbStudyTime,
                    m_ui->deReceiptDate, m_ui->tpReceiptTime,  m_ui->edtIDCard,  m_ui->edtAddress,
                    m_ui->sgAdd,         m_ui->cbRemarkMain,   m_ui->cbPayType,  m_ui->cbAccountant,
                    m_ui->cbRecheck,     m_ui->cbCashier,      m_ui->btnAdd,     m_ui->btnEdit,
                    m_ui->btnVoid};
    for (qsizetype i = 0; i + 1 < m_focusChain.size(); ++i)
        QWidget::setTabOrder(m_focusChain.at(i), m_focusChain.at(i + 1));
    // The refresh pictures and the number box are for the mouse; Tab passes them by.
    for (QToolButton* button : findChildren<QToolButton*>())
        button->setFocusPolicy(Qt::NoFocus);
    m_ui->edtReceiptNO->setFocusPolicy(Qt::NoFocus);
    for (QWidget* field : std::as_const(m_focusChain)) {
        if (field != m_ui->sgAdd)
            field->installEventFilter(this);
    }
    // A clerk who types all day stores without the mouse; the hints name the keys.
    m_ui->btnAdd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_ui->btnEdit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    m_ui->btnAdd->setToolTip(QStringLiteral("添加并打印收据\nCtrl+S"));
    m_ui->btnEdit->setToolTip(QStringLiteral("修改收据\nCtrl+E"));
    m_delegate->setKeyHook([this](QKeyEvent* key) { return lineGridKey(key); });
    // The picker belongs to the product column being typed: it goes when the focus leaves the lines.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (m_picker->isVisible() && now && now != m_ui->sgAdd && !m_ui->sgAdd->isAncestorOf(now) &&
            !m_picker->isAncestorOf(now))
            m_picker->hide();
    });
}

void TReceiptEditor::focusAlongChain(QWidget* from, bool forward)
{
    const qsizetype at = m_focusChain.indexOf(from);
    if (at < 0)
        return;
    for (qsizetype i = at + (forward ? 1 : -1); i >= 0 && i < m_focusChain.size(); i += forward ? 1 : -1) {
        QWidget* next = m_focusChain.at(i);
        if (next->isEnabled() && next->isVisible()) {
            next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

int TReceiptEditor::lastFilledRow() const
{
    for (int r = kLineCount - 1; r >= 0; --r) {
        for (int c = Col::Product; c <= Col::Remark; ++c) {
            if (!lineCell(r, c).trimmed().isEmpty())
                return r;
        }
    }
    return -1;
}

bool TReceiptEditor::lineGridKey(QKeyEvent* key)
{
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
        return false;
    QTableWidget* grid = m_ui->sgAdd;
    const bool backward = key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier);
    const bool control = key->modifiers().testFlag(Qt::ControlModifier);
    // Ctrl+Tab leaves the lines at once; Tab leaves them after the last cell of the last filled line (and
    // Shift+Tab before the first cell), so that the lines never trap the keyboard.
    const bool leave =
        control ||
        (!backward && grid->currentColumn() == Col::Remark && grid->currentRow() >= lastFilledRow()) ||
        (backward && grid->currentRow() <= 0 && grid->currentColumn() <= Col::Product);
    if (!leave)
        return false;
    m_delegate->finishEditing(grid->indexWidget(grid->currentIndex()));
    m_picker->hide();
    focusAlongChain(grid, !backward);
    return true;
}

TReceiptEditor::~TReceiptEditor() = default;

QTableWidget* TReceiptEditor::lineGrid() const
{
    return m_ui->sgAdd;
}

void TReceiptEditor::InitGrids()
{
    QTableWidget* grid = m_ui->sgAdd;
    grid->setColumnCount(int(kLineHeadings.size()));
    grid->setRowCount(kLineCount);
    grid->setHorizontalHeaderLabels(kLineHeadings);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                          QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setColumnWidth(c, kLineWidths[c]);
    for (int r = 0; r < kLineCount; ++r) {
        for (int c = 0; c < grid->columnCount(); ++c) {
            QTableWidgetItem* item = cellItem(grid, r, c);
            item->setTextAlignment(kLineAlignments[c]);
            if (c == Col::No || c == Col::Amount)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        }
        grid->item(r, Col::No)->setText(QString::number(r + 1));
    }

    m_picker->setColumnCount(int(kPickerHeadings.size()));
    m_picker->setHorizontalHeaderLabels(kPickerHeadings);
    m_picker->verticalHeader()->hide();
    m_picker->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_picker->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_picker->setSelectionMode(QAbstractItemView::SingleSelection);
    m_picker->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_picker->setFocusPolicy(Qt::NoFocus);
    m_picker->setToolTip(QStringLiteral("按ESC: 关闭"));
    for (int c = 0; c < m_picker->columnCount(); ++c)
        m_picker->setColumnWidth(c, kPickerWidths[c]);
    m_picker->resize(750, 10 * kRowHeight);
}

void TReceiptEditor::setClockForTests(std::function<QDateTime()> now)
{
    if (now)
        receiptClock() = std::move(now);
    else
        receiptClock() = [] { return QDateTime::currentDateTime(); };
}

void TReceiptEditor::setDateTimeShown(const QDateTime& when)
{
    m_settingDateTime = true;
    m_ui->deReceiptDate->setDate(when.date());
    m_ui->tpReceiptTime->setTime(when.time());
    m_settingDateTime = false;
}

void TReceiptEditor::followClock()
{
    // On a server the counter is the office's: other desks move it on, and the number shown is the one this
    // desk's next save will use unless another desk takes it first.
    if (NumberingIsShared() && ++m_ticksSinceNumber >= 5 && m_ui->lblReceiptNO->text() == u"0") {
        m_ticksSinceNumber = 0;
        RefreshReceiptNO();
    }
    // A box being typed into is left alone: the clerk is about to change it.
    if (!m_followsClock || m_ui->deReceiptDate->hasFocus() || m_ui->tpReceiptTime->hasFocus())
        return;
    setDateTimeShown(clockNow());
}

QStringList TReceiptEditor::snapshot() const
{
    QStringList texts;
    for (const QComboBox* box : {m_ui->cbbStudentNO, m_ui->cbbStudentName, m_ui->cbbSchool, m_ui->cbbMajor,
                                 m_ui->cbbTeacher, m_ui->cbbStudyTime, m_ui->cbRemarkMain, m_ui->cbPayType,
                                 m_ui->cbAccountant, m_ui->cbRecheck, m_ui->cbCashier})
        texts << box->currentText();
    for (const QLineEdit* edit : {m_ui->edtPhone, m_ui->edtQQ, m_ui->edtIDCard, m_ui->edtAddress})
        texts << edit->text();
    // A date that follows the clock is no typing; one the clerk set is.
    texts
        << (m_followsClock
                ? QString()
                : QDateTime(m_ui->deReceiptDate->date(), m_ui->tpReceiptTime->time()).toString(Qt::ISODate));
    for (int r = 0; r < kLineCount; ++r) {
        for (int c = Col::Product; c <= Col::Remark; ++c)
            texts << lineCell(r, c);
    }
    return texts;
}

void TReceiptEditor::takeBaseline()
{
    m_baseline = snapshot();
}

bool TReceiptEditor::isModified() const
{
    // An open cell editor's text counts too: it has not reached the grid when the typing was a paste.
    if (QWidget* open = m_ui->sgAdd->indexWidget(m_ui->sgAdd->currentIndex())) {
        if (auto* edit = qobject_cast<QLineEdit*>(open);
            edit && edit->text() != lineCell(m_ui->sgAdd->currentRow(), m_ui->sgAdd->currentColumn()))
            return true;
    }
    return snapshot() != m_baseline;
}

void TReceiptEditor::LoadForShow()
{
    RefreshReceiptNO();
    m_followsClock = true;
    setDateTimeShown(clockNow());
    BindTableComboBox(QStringLiteral("tb_Student"), QStringLiteral("StudentNO"), m_ui->cbbStudentNO);
    BindTableComboBox(QStringLiteral("tb_Student"), QStringLiteral("StudentName"), m_ui->cbbStudentName);
    for (const QString& table :
         {QStringLiteral("tb_School"), QStringLiteral("tb_Major"), QStringLiteral("tb_Teacher"),
          QStringLiteral("tb_StudyTime"), QStringLiteral("tb_PayType"), QStringLiteral("tb_Accountant"),
          QStringLiteral("tb_Recheck"), QStringLiteral("tb_Cashier"), QStringLiteral("tb_Remark")})
        RefreshNameList(table);
    LoadStudent(StudentKey::ByNumber);
    takeBaseline();
}

void TReceiptEditor::RefreshReceiptNO()
{
    m_ui->edtReceiptNO->setText(GetNextReceiptNO());
}

QComboBox* TReceiptEditor::nameListBox(const QString& table) const
{
    const std::pair<const char*, QComboBox*> boxes[] = {
        {"tb_school", m_ui->cbbSchool},    {"tb_major", m_ui->cbbMajor},
        {"tb_teacher", m_ui->cbbTeacher},  {"tb_studytime", m_ui->cbbStudyTime},
        {"tb_paytype", m_ui->cbPayType},   {"tb_accountant", m_ui->cbAccountant},
        {"tb_recheck", m_ui->cbRecheck},   {"tb_cashier", m_ui->cbCashier},
        {"tb_remark", m_ui->cbRemarkMain},
    };
    for (const auto& [name, box] : boxes) {
        if (table.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return box;
    }
    return nullptr;
}

void TReceiptEditor::RefreshNameList(const QString& table)
{
    if (QComboBox* box = nameListBox(table))
        BindNameComboBox(table, box);
}

void TReceiptEditor::RefreshNameListKeepingChoice(const QString& table)
{
    QComboBox* box = nameListBox(table);
    if (!box)
        return;
    const QString shown = box->currentText();
    const bool typedRemark = box->isEditable();
    BindNameComboBox(table, box);
    // A name removed from its list meanwhile stays on the receipt being written, marked as such.
    if (typedRemark || !shown.isEmpty())
        ShowStoredText(box, shown);
}

QString TReceiptEditor::lineCell(int row, int column) const
{
    const QTableWidgetItem* item = m_ui->sgAdd->item(row, column);
    return item ? item->text() : QString();
}

void TReceiptEditor::setLineCell(int row, int column, const QString& text)
{
    cellItem(m_ui->sgAdd, row, column)->setText(text);
}

void TReceiptEditor::RecalcAmounts()
{
    recalcAt(m_ui->sgAdd->currentRow(), m_ui->sgAdd->currentColumn());
}

void TReceiptEditor::recalcAt(int row, int column)
{
    const QString price = lineCell(row, Col::Price).trimmed();
    const QString quantity = lineCell(row, Col::Quantity).trimmed();
    // "-", "+", "." on their way to a number: the amounts wait for the next keystroke.
    if (IsNumberInProgress(price) || IsNumberInProgress(quantity))
        return;
    if ((column == Col::Quantity || column == Col::Price) && !quantity.isEmpty() && !price.isEmpty()) {
        const std::optional<qint64> amount = LineAmountCents(quantity, price);
        if (!amount) {
            reportConversionError(ParseNumber(quantity) ? price : quantity);
            return;
        }
        setLineCell(row, Col::Amount, FormatCents(*amount));
    }
    qint64 total = 0;
    for (int r = 0; r < kLineCount; ++r) {
        const QString amount = lineCell(r, Col::Amount).trimmed();
        if (amount.isEmpty())
            continue;
        const std::optional<double> value = ParseNumber(amount);
        if (!value) {
            reportConversionError(amount);
            return;
        }
        total += MoneyToCents(*value);
    }
    setTotalCents(total);
}

void TReceiptEditor::reportConversionError(const QString& text)
{
    // Recalculation runs inside an editor's own signal; a box opened there lets the view delete the editor
    // under it. The box waits until the keystroke has been handled.
    QTimer::singleShot(0, this, [text] { ShowPlainBox(conversionError(text)); });
}

void TReceiptEditor::setTotalCents(qint64 cents)
{
    m_ui->edtTotalMoney->setText(FormatCents(cents));
}

void TReceiptEditor::edtTotalMoneyChange()
{
    const std::optional<double> total = ParseNumber(m_ui->edtTotalMoney->text());
    if (total)
        m_ui->edtTotalMoneyBig->setText(MoneyToCapitals(*total));
}

void TReceiptEditor::FillProductPicker(const QString& searchText)
{
    const Fetched<std::vector<ProductChoice>> products = FindProducts(searchText.trimmed());
    ReportSqlError(QStringLiteral("GetQuery"), products.result());
    m_picker->setRowCount(0);
    int row = 0;
    for (const ProductChoice& product : products ? *products : std::vector<ProductChoice>()) {
        m_picker->insertRow(row);
        const QStringList cells = {QString::number(row + 1),        product.code,  product.name, product.unit,
                                   FormatCents(product.priceCents), product.remark};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            item->setTextAlignment(kPickerAlignments[c]);
            m_picker->setItem(row, c, item);
        }
        ++row;
    }
    if (row > 0)
        m_picker->setCurrentCell(0, 0);
    m_picker->resize(750, 10 * kRowHeight);
}

void TReceiptEditor::placePicker(int row)
{
    QWidget* host = window();
    if (auto* main = qobject_cast<QMainWindow*>(host))
        host = main->centralWidget();
    if (m_picker->parentWidget() != host)
        m_picker->setParent(host);
    // Just under the line being typed, or above it when the space below is too small.
    QTableWidget* grid = m_ui->sgAdd;
    const QRect cell = grid->visualRect(grid->model()->index(qMax(row, 0), Col::Product));
    const QPoint below = grid->viewport()->mapTo(host, cell.bottomLeft());
    int top = below.y() + 2;
    if (top + m_picker->height() > host->height())
        top = qMax(0, grid->viewport()->mapTo(host, cell.topLeft()).y() - m_picker->height() - 2);
    m_picker->move(8, top);
}

void TReceiptEditor::showPicker()
{
    placePicker(m_ui->sgAdd->currentRow());
    m_picker->show();
    m_picker->raise();
}

void TReceiptEditor::sgAddClickCell(int row, int column)
{
    if (row < 0)
        return;
    if (column == Col::Product) {
        FillProductPicker(lineCell(row, Col::Product));
        showPicker();
    } else {
        m_picker->hide();
    }
}

void TReceiptEditor::TakeProduct(bool withRemark)
{
    const int pickerRow = m_picker->currentRow();
    QTableWidget* grid = m_ui->sgAdd;
    if (m_picker->rowCount() == 0 || pickerRow < 0 ||
        (!withRemark && grid->currentColumn() != Col::Product)) {
        m_picker->hide();
        return;
    }
    const int row = grid->currentRow() < 0 ? 0 : grid->currentRow();
    // The open editor would otherwise write the half-typed text over the product when it closes.
    m_delegate->finishEditing(m_delegate->productEditor());
    auto picked = [&](int column) { return m_picker->item(pickerRow, column)->text(); };
    setLineCell(row, Col::Product, picked(2));
    setLineCell(row, Col::Unit, picked(3));
    setLineCell(row, Col::Quantity, QStringLiteral("1"));
    setLineCell(row, Col::Price, picked(4));
    setLineCell(row, Col::Amount, picked(4));
    if (withRemark)
        setLineCell(row, Col::Remark, picked(5));
    m_picker->hide();
    grid->setCurrentCell(row, Col::Product);
    recalcAt(row, Col::Product);
}

bool TReceiptEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->sgAdd && event->type() == QEvent::KeyPress &&
        lineGridKey(static_cast<QKeyEvent*>(event)))
        return true;
    if (watched == m_ui->sgAdd && event->type() == QEvent::FocusIn) {
        // Entering the lines by keyboard starts at the product of the first empty line.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason)
            m_ui->sgAdd->setCurrentCell(qMin(lastFilledRow() + 1, kLineCount - 1), Col::Product);
        else if (reason == Qt::BacktabFocusReason)
            m_ui->sgAdd->setCurrentCell(qMax(lastFilledRow(), 0), Col::Remark);
    }
    if (event->type() == QEvent::KeyPress && watched != m_ui->sgAdd && m_focusChain.contains(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* field = static_cast<QWidget*>(watched);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        // Enter goes on to the next field in the header (a student number or name is looked up first, by the
        // drop-down's own Enter); Tab leaves a date or time whole instead of walking its parts.
        if (enter && m_focusChain.indexOf(field) < m_focusChain.indexOf(m_ui->sgAdd) &&
            !qobject_cast<QPushButton*>(field)) {
            QTimer::singleShot(0, this, [this, field] { focusAlongChain(field, true); });
            return qobject_cast<QComboBox*>(field) == nullptr;
        }
        if (tab && (field == m_ui->deReceiptDate || field == m_ui->tpReceiptTime)) {
            focusAlongChain(field,
                            key->key() == Qt::Key_Tab && !key->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
    }
    if (watched == m_ui->edtReceiptNO) {
        if (event->type() == QEvent::MouseButtonPress)
            RefreshReceiptNO();
        else if (event->type() == QEvent::MouseButtonDblClick)
            emit receiptNOWindowRequested();
        return false;
    }
    // Only a key is looked at here: the product editor also passes through while it is being destroyed, when
    // it is no longer a line edit to be asked after.
    const bool productKeys = event->type() == QEvent::KeyPress &&
                             (watched == m_delegate->productEditor() ||
                              (watched == m_ui->sgAdd && m_ui->sgAdd->currentColumn() == Col::Product));
    if (productKeys) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_picker->isVisible()) {
                TakeProduct(false);
                return true;
            }
            break;
        case Qt::Key_Escape:
            m_picker->hide();
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (m_picker->isVisible() && m_picker->rowCount() > 0) {
                const int step = key->key() == Qt::Key_Up ? -1 : 1;
                m_picker->setCurrentCell(qBound(0, m_picker->currentRow() + step, m_picker->rowCount() - 1),
                                         0);
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TReceiptEditor::LoadStudent(StudentKey key)
{
    const bool byNumber = key == StudentKey::ByNumber;
    const QString text = (byNumber ? m_ui->cbbStudentNO : m_ui->cbbStudentName)->currentText().trimmed();
    if (text.isEmpty())
        return;
    const Fetched<std::optional<TStudent>> found =
        FindStudent(byNumber ? StudentField::Number : StudentField::Name, text);
    ReportSqlError(QStringLiteral("GetQuery"), found.result());
    if (!found || !*found)
        return;
    const TStudent& s = **found;
    m_ui->cbbStudentNO->setEditText(s.StudentNO);
    m_ui->cbbStudentName->setEditText(s.StudentName);
    m_ui->cbbSchool->setEditText(s.School);
    m_ui->cbbMajor->setEditText(s.Major);
    m_ui->cbbTeacher->setEditText(s.Teacher);
    m_ui->cbbStudyTime->setEditText(s.StudyTime);
    m_ui->edtPhone->setText(s.Phone);
    m_ui->edtQQ->setText(s.QQ);
    m_ui->edtAddress->setText(s.Address);
    m_ui->edtIDCard->setText(s.IDCard);
}

void TReceiptEditor::ClearStudent()
{
    // The identity card number goes with the rest: kept, it landed on the next student's receipt and record.
    for (QComboBox* box : {m_ui->cbbStudentNO, m_ui->cbbStudentName, m_ui->cbbSchool, m_ui->cbbMajor,
                           m_ui->cbbTeacher, m_ui->cbbStudyTime})
        box->setEditText(QString());
    m_ui->edtPhone->clear();
    m_ui->edtQQ->clear();
    m_ui->edtAddress->clear();
    m_ui->edtIDCard->clear();
}

void TReceiptEditor::ClearLine(int row)
{
    if (row < 0 || row >= kLineCount)
        return;
    m_delegate->finishEditing(m_ui->sgAdd->indexWidget(m_ui->sgAdd->currentIndex()));
    for (int c = Col::Product; c <= Col::Remark; ++c)
        setLineCell(row, c, QString());
}

void TReceiptEditor::ClearAllLines()
{
    for (int r = 0; r < kLineCount; ++r) {
        for (int c = Col::Product; c <= Col::Remark; ++c)
            setLineCell(r, c, QString());
    }
    setTotalCents(0);
}

void TReceiptEditor::ClearEditor()
{
    m_picker->hide();
    m_delegate->finishEditing(m_ui->sgAdd->indexWidget(m_ui->sgAdd->currentIndex()));
    ClearStudent();
    m_ui->lblReceiptNO->setText(QStringLiteral("0"));
    m_loadedFingerprint.clear();
    // An emptied editor holds no stored receipt, so there is nothing for 修改收据 to change.
    setEditEnabled(false);
    m_ui->lblVoided->hide();
    m_followsClock = true;
    setDateTimeShown(clockNow());
    setTotalCents(0);
    m_ui->cbRemarkMain->setCurrentIndex(-1);
    m_ui->cbRemarkMain->setEditText(QString());
    // The names a loaded receipt brought along leave with it.
    for (QComboBox* box : {m_ui->cbPayType, m_ui->cbAccountant, m_ui->cbRecheck, m_ui->cbCashier})
        DropStoredText(box);
    ClearAllLines();
    m_ui->sgAdd->setCurrentCell(0, Col::Quantity);
    takeBaseline();
}

std::optional<Receipt> TReceiptEditor::CollectReceipt()
{
    // The text of a cell still being typed is part of the receipt.
    m_delegate->finishEditing(m_ui->sgAdd->indexWidget(m_ui->sgAdd->currentIndex()));
    std::vector<ReceiptGridLine> gridLines;
    gridLines.reserve(kLineCount);
    for (int row = 0; row < kLineCount; ++row) {
        gridLines.push_back({lineCell(row, Col::Product), lineCell(row, Col::Unit),
                             lineCell(row, Col::Quantity), lineCell(row, Col::Price),
                             lineCell(row, Col::Amount), lineCell(row, Col::Remark)});
    }
    const qint64 total = MoneyToCents(ParseNumber(m_ui->edtTotalMoney->text()).value_or(0));
    // A half-filled line is named before anything else: it is why a total can look wrong or zero.
    if (const std::optional<QString> bad = CheckReceiptAmounts(gridLines, total)) {
        ShowErrorBox(*bad);
        return std::nullopt;
    }
    if (total == 0) {
        ShowErrorBox(
            TranslatePattern(QStringLiteral("总金额不能为: %1\r\r无收据内容可保存！"), FormatCents(total)));
        return std::nullopt;
    }
    if (m_ui->edtReceiptNO->text().trimmed().isEmpty()) {
        ShowErrorBox(
            QStringLiteral("收据编号为空，收据未保存。\r\r请在“基础资料 › 收据编号”中检查编号设置。"));
        return std::nullopt;
    }
    Receipt r;
    r.ReceiptNO = m_ui->edtReceiptNO->text();
    if (m_followsClock)
        setDateTimeShown(clockNow());
    r.ReceiptDate = QDateTime(m_ui->deReceiptDate->date(), m_ui->tpReceiptTime->time());
    r.PayType = m_ui->cbPayType->currentText();
    r.Accountant = m_ui->cbAccountant->currentText();
    r.Recheck = m_ui->cbRecheck->currentText();
    r.Cashier = m_ui->cbCashier->currentText();
    r.totalCents = total;
    r.TotalMoneyBig = m_ui->edtTotalMoneyBig->text();
    r.Remark = m_ui->cbRemarkMain->currentText();
    r.StudentNO = m_ui->cbbStudentNO->currentText();
    r.StudentName = m_ui->cbbStudentName->currentText();
    r.School = m_ui->cbbSchool->currentText();
    r.Major = m_ui->cbbMajor->currentText();
    r.Teacher = m_ui->cbbTeacher->currentText();
    r.StudyTime = m_ui->cbbStudyTime->currentText();
    r.Phone = m_ui->edtPhone->text();
    r.QQ = m_ui->edtQQ->text();
    r.IDCard = m_ui->edtIDCard->text();
    r.Address = m_ui->edtAddress->text();
    r.lines = std::move(gridLines);
    return r;
}

void TReceiptEditor::LoadStoredReceipt(const QStringList& row, const QString& fingerprint,
                                       const std::optional<VoidMark>& voided)
{
    ClearEditor();
    m_loadedFingerprint = fingerprint;
    const QString number = row.value(1);
    m_ui->edtReceiptNO->setText(number);
    m_ui->lblReceiptNO->setText(number);
    QDateTime when = QDateTime::fromString(row.value(2), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid())
        when = QDateTime(QDate::fromString(row.value(2), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    // A stored receipt keeps its own date and time.
    m_followsClock = false;
    setDateTimeShown(when);
    m_ui->edtTotalMoney->setText(FormatMoney(ParseNumber(row.value(3)).value_or(0)));
    m_ui->cbbStudentNO->setEditText(row.value(4));
    m_ui->cbbStudentName->setEditText(row.value(5));
    m_ui->cbbSchool->setEditText(row.value(6));
    m_ui->cbbMajor->setEditText(row.value(7));
    m_ui->cbbTeacher->setEditText(row.value(8));
    m_ui->cbbStudyTime->setEditText(row.value(9));
    m_ui->edtPhone->setText(row.value(10));
    m_ui->edtQQ->setText(row.value(11));
    m_ui->edtIDCard->setText(row.value(12));
    m_ui->edtAddress->setText(row.value(13));
    // Who took the money is shown as stored, whether or not the lists still name them: a change of any other
    // detail must not rewrite it.
    ShowStoredText(m_ui->cbPayType, row.value(14));
    ShowStoredText(m_ui->cbAccountant, row.value(15));
    ShowStoredText(m_ui->cbRecheck, row.value(16));
    ShowStoredText(m_ui->cbCashier, row.value(17));
    ShowStoredText(m_ui->cbRemarkMain, row.value(18));

    const Fetched<std::vector<StoredLine>> lines = ReadReceiptLines(number);
    ReportSqlError(QStringLiteral("GetQuery"), lines.result());
    for (int r = 0; lines && r < kLineCount && r < int(lines->size()); ++r) {
        const StoredLine& line = (*lines)[size_t(r)];
        setLineCell(r, Col::Product, line.product);
        setLineCell(r, Col::Unit, line.unit);
        // Fixed notation: a quantity of a million must come back as digits the number editor accepts.
        setLineCell(r, Col::Quantity,
                    QLocale::c().toString(line.quantity, 'f', QLocale::FloatingPointShortest));
        setLineCell(r, Col::Price, FormatCents(line.priceCents));
        setLineCell(r, Col::Amount, FormatCents(line.amountCents));
        setLineCell(r, Col::Remark, line.remark);
    }
    setEditEnabled(!voided);
    m_ui->lblVoided->setVisible(voided.has_value());
    if (voided) {
        m_ui->lblVoided->setToolTip(TranslatePattern(QStringLiteral("作废人：%1\n作废时间：%2\n作废原因：%3"),
                                                     voided->user, voided->time, voided->reason));
    }
    takeBaseline();
}

int TReceiptEditor::heightForLineRows(int lineRows) const
{
    const QTableWidget* grid = m_ui->sgAdd;
    const int gridNeeded =
        grid->horizontalHeader()->height() + lineRows * kRowHeight + 2 * grid->frameWidth() +
        (grid->horizontalScrollBar()->isVisible() ? grid->horizontalScrollBar()->height() : 0);
    return height() - grid->height() + gridNeeded;
}

QString TReceiptEditor::storedReceiptNO() const
{
    return m_ui->lblReceiptNO->text();
}

void TReceiptEditor::setEditEnabled(bool enabled)
{
    m_ui->btnEdit->setEnabled(enabled);
    m_ui->btnVoid->setEnabled(enabled && VoidMarksKept());
}

void TReceiptEditor::placeButtons(bool ownRow)
{
    if (ownRow == m_buttonsOwnRow)
        return;
    QGridLayout* grid = m_ui->layoutBottom;
    grid->removeItem(m_ui->layoutButtons);
    if (ownRow)
        grid->addLayout(m_ui->layoutButtons, 2, 0, 1, grid->columnCount(), Qt::AlignRight);
    else
        grid->addLayout(m_ui->layoutButtons, 1, 13);
    m_buttonsOwnRow = ownRow;
}

void TReceiptEditor::fitWidth(int room)
{
    // Measured with the buttons beside the fields, once per look as shown (a skin or a language changes the
    // widths).
    if (m_widthBesideFields < 0 || !isVisible()) {
        placeButtons(false);
        m_ui->layoutBottom->invalidate();
        m_widthBesideFields = isVisible() ? m_ui->pnlAddBotton->minimumSizeHint().width() : -1;
        if (m_widthBesideFields < 0)
            return;
    }
    placeButtons(m_widthBesideFields + (width() - m_ui->pnlAddBotton->width()) > room);
}

void TReceiptEditor::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        m_widthBesideFields = -1;
    QWidget::changeEvent(event);
}
