#include "ufrmStudentAccount.h"
#include "ui_ufrmStudentAccount.h"

#include "ExportPath.h"
#include "FormTranslation.h"
#include "LanguageHelper.h"
#include "Money.h"
#include "Prompts.h"
#include "ReceiptPrinter.h"

#include <QHeaderView>
#include <QPointer>
#include <QTableWidget>

namespace {

void initGrid(QTableWidget* grid, const QStringList& headings, const QList<int>& widths)
{
    grid->setColumnCount(int(headings.size()));
    QStringList shown;
    for (const QString& heading : headings)
        shown << TranslateText(heading);
    grid->setHorizontalHeaderLabels(shown);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(30);
    grid->setWordWrap(false);
    for (int c = 0; c < widths.size(); ++c)
        grid->setColumnWidth(c, widths.at(c));
    grid->horizontalHeader()->setStretchLastSection(true);
}

// A struck row (a void receipt's) is greyed and struck through: listed, but plainly not part of the sums.
void setRow(QTableWidget* grid, int row, const QStringList& cells, const QSet<int>& right,
            bool struck = false)
{
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells.at(c));
        item->setTextAlignment(Qt::AlignVCenter | (right.contains(c) ? Qt::AlignRight : Qt::AlignLeft));
        if (struck) {
            QFont font = item->font();
            font.setStrikeOut(true);
            item->setFont(font);
            item->setForeground(grid->palette().color(QPalette::Disabled, QPalette::Text));
        }
        // A cut text shows whole in its hint.
        item->setToolTip(cells.at(c));
        grid->setItem(row, c, item);
    }
}

} // namespace

TfrmStudentAccount::TfrmStudentAccount(QWidget* parent) : QDialog(parent), m_ui(new Ui::TfrmStudentAccount)
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    m_ui->btnExportExcel->setIcon(QIcon(QStringLiteral(":/icons/export.svg")));
    m_ui->btnExportPdf->setIcon(QIcon(QStringLiteral(":/icons/export.svg")));
    // Set at run time from the database: names and sums, never words to translate.
    m_ui->lblStudent->setProperty(kNoTranslateProperty, true);
    m_ui->lblTotal->setProperty(kNoTranslateProperty, true);
    initGrid(m_ui->sgReceipts,
             {QStringLiteral("收据编号"), QStringLiteral("收据日期"), QStringLiteral("合计总额"),
              QStringLiteral("状态"), QStringLiteral("付款方式"), QStringLiteral("收据备注")},
             {140, 160, 100, 60, 100});
    initGrid(
        m_ui->sgProducts,
        {QStringLiteral("收费项目"), QStringLiteral("单位"), QStringLiteral("数量"), QStringLiteral("金额")},
        {220, 80, 100});
    m_ui->sgReceipts->setColumnWidth(
        1, qMax(160, fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 24));

    connect(m_ui->btnQuery, &QPushButton::clicked, this, &TfrmStudentAccount::btnQueryClick);
    connect(m_ui->edtStudentNO, &QLineEdit::returnPressed, this, &TfrmStudentAccount::btnQueryClick);
    connect(m_ui->btnExportExcel, &QPushButton::clicked, this, &TfrmStudentAccount::btnExportExcelClick);
    connect(m_ui->btnExportPdf, &QPushButton::clicked, this, &TfrmStudentAccount::btnExportPdfClick);
    TranslateForm(this);
}

TfrmStudentAccount::~TfrmStudentAccount() = default;

void TfrmStudentAccount::showStudent(const QString& studentNO)
{
    m_ui->edtStudentNO->setText(studentNO);
    btnQueryClick();
}

void TfrmStudentAccount::btnQueryClick()
{
    const QString number = m_ui->edtStudentNO->text().trimmed();
    if (number.isEmpty()) {
        ShowNoticeBox(QStringLiteral("请填写学生编号！"));
        m_ui->edtStudentNO->setFocus();
        return;
    }
    const Fetched<StudentAccount> account = ReadStudentAccount(number);
    if (!account) {
        ReportSqlError(QStringLiteral("GetQuery"), account.result());
        return;
    }
    m_account = *account;
    m_queried = true;
    fillGrids();
    if (m_account.receipts.empty())
        ShowNoticeBox(TranslatePattern(QStringLiteral("没有学生编号为 %1 的收据。"), number));
}

void TfrmStudentAccount::fillGrids()
{
    const TStudent& s = m_account.student;
    m_ui->lblStudent->setText(s.StudentName.isEmpty() ? s.StudentNO
                                                      : s.StudentNO + QStringLiteral("  ") + s.StudentName);
    QTableWidget* receipts = m_ui->sgReceipts;
    receipts->setRowCount(int(m_account.receipts.size()));
    for (int r = 0; r < int(m_account.receipts.size()); ++r) {
        const AccountReceipt& receipt = m_account.receipts[size_t(r)];
        setRow(receipts, r, AccountReceiptCells(receipt), {kAccountAmountColumn}, receipt.voided);
    }
    QTableWidget* products = m_ui->sgProducts;
    products->setRowCount(int(m_account.products.size()));
    for (int r = 0; r < int(m_account.products.size()); ++r) {
        const AccountProduct& product = m_account.products[size_t(r)];
        setRow(products, r,
               {product.product, product.unit, FormatHundredths(product.quantityHundredths),
                FormatCents(product.amountCents)},
               {2, 3});
    }
    m_ui->lblTotal->setText(StudentAccountTotalText(m_account));
}

bool TfrmStudentAccount::haveAccount()
{
    if (m_queried && !m_account.receipts.empty())
        return true;
    ShowNoticeBox(QStringLiteral("请先输入学生编号并点击“查询”。"));
    return false;
}

QString TfrmStudentAccount::proposedName(const QString& suffix) const
{
    return TranslateText(QStringLiteral("学生缴费明细")) + u'_' + m_account.student.StudentNO + u'.' + suffix;
}

namespace {
// The school's title from the print settings; without it (unreadable or unset) the statement has none.
QString receiptTitle()
{
    const Fetched<std::optional<PrintSetting>> setting = ReadPrintSetting();
    return setting && *setting ? (*setting)->receiptTitle : QString();
}
} // namespace

void TfrmStudentAccount::btnExportExcelClick()
{
    if (!haveAccount())
        return;
    const QString title = receiptTitle();
    ExportToChosenPath(
        QStringLiteral("导出Excel"),
        ProposedExportPath(QStandardPaths::DocumentsLocation, proposedName(QStringLiteral("xlsx"))),
        QStringLiteral("Excel文件 (*.xlsx)"), {QStringLiteral("xlsx")},
        [&](const QString& path, QString* error) {
            return WriteStudentAccountXlsx(path, m_account, title, error);
        });
}

void TfrmStudentAccount::btnExportPdfClick()
{
    if (!haveAccount())
        return;
    const QString title = receiptTitle();
    ExportToChosenPath(
        QStringLiteral("导出PDF"),
        ProposedExportPath(QStandardPaths::DocumentsLocation, proposedName(QStringLiteral("pdf"))),
        QStringLiteral("PDF文件 (*.pdf)"), {QStringLiteral("pdf")}, [&](const QString& path, QString* error) {
            return WriteStudentAccountPdf(path, m_account, title, error);
        });
}

TfrmStudentAccount* OpenStudentAccount(QWidget* parent, const QString& studentNO)
{
    static QPointer<TfrmStudentAccount> window;
    if (!window)
        window = new TfrmStudentAccount(parent ? parent->window() : nullptr);
    window->show();
    window->raise();
    window->activateWindow();
    if (!studentNO.trimmed().isEmpty())
        window->showStudent(studentNO.trimmed());
    return window;
}
