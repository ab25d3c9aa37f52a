/*
 * Builds one student's account from three statements on one connection: the particulars, every
 * receipt with its void flag, and the valid receipts' lines summed per product and unit. It then
 * turns the account into statements, either a workbook through WriteXlsxSheets or an A4 PDF
 * printed from HTML. receiptRows, productRows and the heading helpers make the rows and texts that
 * both writers share, so the two statements show the same cells. Headings are translated when they
 * are built, in the language of the settings at that moment.
 */
#include "StudentAccount.h"

#include "LanguageHelper.h"
#include "Money.h"
#include "SafeFile.h"
#include "VoidMarks.h"
#include "XlsxExport.h"

#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

namespace {

// Both statements find the student's receipts through the index on lower(StudentNO); the lines through the
// detail index on ReceiptNO. Every stored two-decimal value is turned into whole hundredths before it is
// added, and PostgreSQL's sum of 64-bit integers (a numeric) is cast back to a whole number.
// The first stored student of that number, as the receipt editor finds one.
const QString kStudentSql = QStringLiteral(
    " select School, Major, Teacher, StudyTime, StudentNO, StudentName, Phone, QQ, IDCard, Address\r\n"
    " from tb_Student\r\n"
    " where lower(StudentNO) = lower(?)\r\n"
    " order by ID\r\n");

// Every receipt, the void ones with their mark: the account lists them all.
QString receiptsSql()
{
    // Each total is rounded to whole cents in SQL: a stored 12.4999999 becomes 1250, not 1249.
    // Voided comes last, at column 15, and School to Address sit at 5 to 14 in TStudent's order.
    // ReadStudentAccount reads all of them by position, so reordering this select list breaks it.
    return QStringLiteral(" select m.ReceiptNO, m.ReceiptDate, cast(round(m.TotalMoney * 100) as bigint) as "
                          "TotalCents, m.PayType, m.Remark,\r\n"
                          "        m.School, m.Major, m.Teacher, m.StudyTime, m.StudentNO, m.StudentName, "
                          "m.Phone, m.QQ, m.IDCard,\r\n"
                          "        m.Address, ") +
           VoidedFlagSql(QStringLiteral("m")) +
           QStringLiteral(" as Voided\r\n"
                          " from tb_ReceiptMain m\r\n"
                          " where lower(m.StudentNO) = lower(?)\r\n"
                          " order by m.ReceiptDate desc, m.ReceiptNO desc\r\n");
}

// What was paid for is what the valid receipts hold.
QString productsSql()
{
    // When NotVoidedSql yields no condition, the "and" clause is left out rather than left
    // dangling.
    const QString valid = NotVoidedSql(QStringLiteral("m"));
    // Grouping by lower(Product) and lower(ProUnit) merges "Piano" and "piano". min(d.ID) picks
    // the first stored line, and the join back through f shows its spelling. Each value is rounded
    // to hundredths before it is summed: quantities 1.5 and 2.25 become 150 and 225, summed to
    // 375, shown as 3.75.
    return QStringLiteral(" select f.Product, f.ProUnit, g.Quantity, g.Amount\r\n"
                          " from (select min(d.ID) as FirstID,\r\n"
                          "        cast(sum(cast(round(d.Num * 100) as bigint)) as bigint) as Quantity,\r\n"
                          "        cast(sum(cast(round(d.SubTotal * 100) as bigint)) as bigint) as Amount\r\n"
                          " from tb_ReceiptMain m\r\n"
                          " join tb_ReceiptDetail d on d.ReceiptNO = m.ReceiptNO\r\n"
                          " where lower(m.StudentNO) = lower(?)\r\n") +
           (valid.isEmpty() ? QString() : QStringLiteral("   and ") + valid + QStringLiteral("\r\n")) +
           QStringLiteral(" group by lower(d.Product), lower(d.ProUnit)) g\r\n"
                          " join tb_ReceiptDetail f on f.ID = g.FirstID\r\n"
                          " order by g.Amount desc, lower(f.Product) asc, lower(f.ProUnit) asc\r\n");
}

// Every heading in the language of the settings.
QStringList translated(QStringList texts)
{
    // The list arrives by value, so translating in place leaves the caller's list untouched.
    for (QString& text : texts)
        text = TranslateText(text);
    return texts;
}

QStringList receiptHeadings()
{
    return translated({QStringLiteral("收据编号"), QStringLiteral("收据日期"), QStringLiteral("合计总额"),
                       QStringLiteral("状态"), QStringLiteral("付款方式"), QStringLiteral("收据备注")});
}

QStringList productHeadings()
{
    return translated(
        {QStringLiteral("收费项目"), QStringLiteral("单位"), QStringLiteral("数量"), QStringLiteral("金额")});
}

// The receipts, the total of the valid ones, then the void ones counted apart when there are any; `footRows`
// says how many rows stand under the receipts.
std::vector<QStringList> receiptRows(const StudentAccount& account, int* footRows)
{
    std::vector<QStringList> rows;
    for (const AccountReceipt& r : account.receipts)
        rows.push_back(AccountReceiptCells(r));
    // The foot row keeps six cells so it lines up under the six headings. Its count and total
    // cover the valid receipts only.
    rows.push_back({TranslateText(QStringLiteral("合计")),
                    TranslatePattern(QStringLiteral("%1 张"), account.validReceipts),
                    FormatCents(account.totalCents), QString(), QString(), QString()});
    *footRows = 1;
    // The void row is added only when some receipt is void, so footRows ends at 1 or 2.
    if (account.voidedReceipts > 0) {
        rows.push_back({TranslateText(kVoidWord),
                        TranslatePattern(QStringLiteral("%1 张"), account.voidedReceipts),
                        FormatCents(account.voidedCents), QString(), QString(), QString()});
        ++*footRows;
    }
    return rows;
}

std::vector<QStringList> productRows(const StudentAccount& account)
{
    std::vector<QStringList> rows;
    // This sum is taken from the product rows themselves, which come only from valid receipts'
    // lines.
    qint64 sum = 0;
    for (const AccountProduct& p : account.products) {
        rows.push_back(
            {p.product, p.unit, FormatHundredths(p.quantityHundredths), FormatCents(p.amountCents)});
        sum += p.amountCents;
    }
    rows.push_back({TranslateText(QStringLiteral("合计")), QString(), QString(), FormatCents(sum)});
    return rows;
}

// The last `footRows` rows in bold; rows listed in `struck` greyed and struck through.
QString htmlTable(const QStringList& headings, const std::vector<QStringList>& rows, const QSet<int>& right,
                  int footRows, const QSet<size_t>& struck = {})
{
    QString html = QStringLiteral(
        "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"4\" style=\"border-collapse:"
        "collapse; border-color:#808080\"><thead><tr>");
    for (const QString& heading : headings)
        html += QStringLiteral("<th bgcolor=\"#e8e8e8\">%1</th>").arg(heading.toHtmlEscaped());
    html += QStringLiteral("</tr></thead>");
    for (size_t r = 0; r < rows.size(); ++r) {
        // The test is written as an addition so the size_t arithmetic never goes below zero. With
        // 5 rows and footRows 2, rows 3 and 4 are bold.
        const bool total = r + size_t(footRows) >= rows.size();
        html += QStringLiteral("<tr>");
        for (int c = 0; c < rows[r].size(); ++c) {
            // The cell text is escaped first, so any markup in the cell comes only from the tags
            // this function adds.
            QString cell = rows[r].at(c).toHtmlEscaped();
            if (total)
                cell = QStringLiteral("<b>%1</b>").arg(cell);
            // Empty cells are not wrapped. The indices in `struck` count from the first row, which
            // is where the receipts stand.
            if (struck.contains(r) && !cell.isEmpty())
                cell = QStringLiteral("<span style=\"color:#808080; text-decoration:line-through\">%1</span>")
                           .arg(cell);
            html += QStringLiteral("<td%1>%2</td>")
                        .arg(right.contains(c) ? QStringLiteral(" align=\"right\"") : QString(), cell);
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

} // namespace

Fetched<StudentAccount> ReadStudentAccount(const QString& studentNO)
{
    // One connection for the three statements: opening one costs more than this whole lookup.
    DbConnection connection;
    // A connection that does not open is reported as noDatabase, apart from a failed statement.
    if (!connection.isOpen())
        return SqlResult::noDatabase(connection.errorText());
    // Each statement has exactly one placeholder, the student number. Forward-only suffices
    // because each row is read once.
    const auto run = [&](QSqlQuery& query, const QString& sql) {
        query.setForwardOnly(true);
        if (!connection.prepare(query, sql))
            return false;
        query.addBindValue(studentNO);
        return query.exec();
    };
    // Reads ten consecutive columns from `first` in TStudent's field order: kStudentSql starts
    // them at 0, the receipts statement at 5.
    const auto particulars = [](const QSqlQuery& query, int first) {
        auto text = [&](int column) { return query.value(first + column).toString(); };
        return TStudent{text(0), text(1), text(2), text(3), text(4),
                        text(5), text(6), text(7), text(8), text(9)};
    };

    StudentAccount account;
    // The number as asked stays when neither the student list nor any receipt supplies
    // particulars.
    account.student.StudentNO = studentNO;
    QSqlQuery student(connection.database());
    if (!run(student, kStudentSql))
        return SqlResult::failed(student.lastError());
    // next() is false both for no row and for a failed read; the lastError check below tells the
    // two apart.
    const bool stored = student.next();
    if (stored)
        account.student = particulars(student, 0);
    if (student.lastError().isValid())
        return SqlResult::failed(student.lastError());

    QSqlQuery receipts(connection.database());
    if (!run(receipts, receiptsSql()))
        return SqlResult::failed(receipts.lastError());
    while (receipts.next()) {
        AccountReceipt receipt{receipts.value(0).toString(),   receipts.value(1).toString(),
                               receipts.value(2).toLongLong(), receipts.value(3).toString(),
                               receipts.value(4).toString(),   receipts.value(15).toInt() != 0};
        // A void receipt is counted and summed apart, never in the valid total.
        if (receipt.voided) {
            ++account.voidedReceipts;
            account.voidedCents += receipt.totalCents;
        } else {
            ++account.validReceipts;
            account.totalCents += receipt.totalCents;
        }
        // Receipts come newest first, so an unlisted student takes the particulars of the newest
        // receipt.
        if (!stored && account.receipts.empty())
            account.student = particulars(receipts, 5);
        account.receipts.push_back(std::move(receipt));
    }
    if (receipts.lastError().isValid())
        return SqlResult::failed(receipts.lastError());

    QSqlQuery lines(connection.database());
    if (!run(lines, productsSql()))
        return SqlResult::failed(lines.lastError());
    // Quantity and amount are already whole hundredths, cast to bigint by the statement.
    while (lines.next()) {
        account.products.push_back({lines.value(0).toString(), lines.value(1).toString(),
                                    lines.value(2).toLongLong(), lines.value(3).toLongLong()});
    }
    if (lines.lastError().isValid())
        return SqlResult::failed(lines.lastError());
    return account;
}

// FormatCents gives the hundredths with a decimal point. Trailing zeros and then a bare point are
// chopped: 250 gives "2.50", then "2.5"; 1000 gives "10.00", then "10.", then "10". The contains
// check keeps a text without a point, such as "100", from losing its zeros.
QString FormatHundredths(qint64 hundredths)
{
    QString text = FormatCents(hundredths);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

QStringList AccountReceiptCells(const AccountReceipt& receipt)
{
    return {receipt.receiptNO,
            receipt.receiptDate,
            FormatCents(receipt.totalCents),
            receipt.voided ? TranslateText(kVoidWord) : QString(),
            receipt.payType,
            receipt.remark};
}

QString StudentAccountTotalText(const StudentAccount& account)
{
    // With no void receipts the shorter sentence leaves out the void part entirely.
    if (account.voidedReceipts == 0)
        return TranslatePattern(QStringLiteral("共 %1 张收据，合计总额：%2"),
                                QString::number(account.validReceipts), FormatCents(account.totalCents));
    return TranslatePattern(QStringLiteral("共 %1 张收据，合计总额：%2；作废 %3 张，金额 %4"),
                            QString::number(account.validReceipts), FormatCents(account.totalCents),
                            QString::number(account.voidedReceipts), FormatCents(account.voidedCents));
}

QString StudentAccountHeading(const QString& receiptTitle)
{
    const QString words = TranslateText(QStringLiteral("学生缴费明细"));
    // A title of only spaces counts as no title.
    return receiptTitle.trimmed().isEmpty() ? words : receiptTitle.trimmed() + QStringLiteral(" — ") + words;
}

QString StudentAccountParticulars(const StudentAccount& account)
{
    const TStudent& s = account.student;
    QStringList parts;
    // The fields keep this order. Empty ones are skipped, and each label is translated before it
    // is joined.
    const std::pair<const char16_t*, QString> fields[] = {{u"学生编号", s.StudentNO},
                                                          {u"学生姓名", s.StudentName},
                                                          {u"在读学校", s.School},
                                                          {u"专业课程", s.Major},
                                                          {u"联系电话", s.Phone}};
    for (const auto& [label, value] : fields) {
        if (!value.isEmpty())
            parts << TranslatePattern(QStringLiteral("%1：%2"), TranslateText(QString::fromUtf16(label)),
                                      value);
    }
    return parts.join(QStringLiteral("    "));
}

bool WriteStudentAccountXlsx(const QString& path, const StudentAccount& account, const QString& receiptTitle,
                             QString* error)
{
    // Both sheets carry the same heading and particulars lines.
    const QStringList titleLines = {StudentAccountHeading(receiptTitle), StudentAccountParticulars(account)};
    int footRows = 0;
    // footRows comes from receiptRows, so the sheet's foot rows match the one or two total rows
    // actually built.
    SheetTable receipts{TranslateText(QStringLiteral("收据")),
                        titleLines,
                        receiptHeadings(),
                        receiptRows(account, &footRows),
                        {kAccountAmountColumn},
                        {1},
                        footRows};
    // The products sheet uses the same column indices 2 and 3 that the PDF right-aligns, and it
    // always has one foot row.
    SheetTable products{TranslateText(QStringLiteral("收费项目")),
                        titleLines,
                        productHeadings(),
                        productRows(account),
                        {2, 3},
                        {},
                        1};
    return WriteXlsxSheets(path, {receipts, products}, error);
}

bool WriteStudentAccountPdf(const QString& path, const StudentAccount& account, const QString& receiptTitle,
                            QString* error)
{
    // The particulars keep their spacing.
    QString html = QStringLiteral("<h2 align=\"center\">%1</h2><p style=\"white-space:pre\">%2</p>")
                       .arg(StudentAccountHeading(receiptTitle).toHtmlEscaped(),
                            StudentAccountParticulars(account).toHtmlEscaped());
    int footRows = 0;
    const std::vector<QStringList> receipts = receiptRows(account, &footRows);
    // The indices are positions in account.receipts, which receiptRows lists first and in the same
    // order, so only receipt rows are struck and never the foot rows.
    QSet<size_t> voided;
    for (size_t r = 0; r < account.receipts.size(); ++r)
        if (account.receipts[r].voided)
            voided.insert(r);
    html += QStringLiteral("<h3>%1</h3>").arg(TranslateText(QStringLiteral("收据")).toHtmlEscaped()) +
            htmlTable(receiptHeadings(), receipts, {kAccountAmountColumn}, footRows, voided);
    html += QStringLiteral("<h3>%1</h3>").arg(TranslateText(QStringLiteral("收费项目")).toHtmlEscaped()) +
            htmlTable(productHeadings(), productRows(account), {2, 3}, 1);
    // The figure under the tables is the valid receipts' total only.
    html += QStringLiteral("<p align=\"right\"><b>%1</b></p>")
                .arg(TranslatePattern(QStringLiteral("合计总额：%1"), FormatCents(account.totalCents))
                         .toHtmlEscaped());
    // The void receipts' sum stands apart from the total, never in it.
    if (account.voidedReceipts > 0)
        html += QStringLiteral("<p align=\"right\">%1</p>")
                    .arg(TranslatePattern(QStringLiteral("作废 %1 张，金额 %2"),
                                          QString::number(account.voidedReceipts),
                                          FormatCents(account.voidedCents))
                             .toHtmlEscaped());

    QTextDocument document;
    QFont font;
    // A list of families, so the Chinese text renders with whichever of these fonts is installed.
    font.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("WenQuanYi Micro Hei")});
    font.setPointSizeF(10);
    document.setDefaultFont(font);
    document.setHtml(html);

    // QPdfWriter does not report a failed write to its file; the document is made in memory and then put in
    // place the one checked way.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("票安通"));
        writer.setTitle(StudentAccountHeading(receiptTitle));
        // At 300 dpi the 15 mm margins and the 10-point text lay out the same whatever screen the
        // desk has.
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        document.print(&writer);
    }
    // An empty buffer means printing produced nothing; the error is set and no file is touched.
    if (buffer.data().isEmpty()) {
        if (error)
            *error = QStringLiteral("不能写入 PDF 文件 %1。").arg(path);
        return false;
    }
    // The PDF bytes reach disk only here, through WriteFileSafely, which reports a failure through
    // `error`.
    return WriteFileSafely(path, buffer.data(), error);
}
