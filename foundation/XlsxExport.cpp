#include "XlsxExport.h"

#include "Money.h"
#include "SafeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>

int PrintWidth(const QString& text)
{
    int width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x2E80 ? 2 : 1;
    return width;
}

namespace {

void writeSheet(lxw_workbook* workbook, const SheetTable& table)
{
    const QByteArray sheetName =
        (table.sheetName.isEmpty() ? QStringLiteral("Sheet1") : table.sheetName).toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, sheetName.constData());
    // Formats by weight (plain, bold) and number form (text, two decimals, as many as needed).
    lxw_format* formats[2][3] = {};
    for (int weight = 0; weight < 2; ++weight) {
        for (int form = 0; form < 3; ++form) {
            lxw_format* format = workbook_add_format(workbook);
            if (weight == 1)
                format_set_bold(format);
            if (form == 1)
                format_set_num_format(format, "0.00");
            // form 2 keeps the General format: 4 shows as 4, 2.5 as 2.5, as the window shows quantities.
            formats[weight][form] = format;
        }
    }

    lxw_format* dateFormats[2] = {};
    for (int weight = 0; weight < 2; ++weight) {
        dateFormats[weight] = workbook_add_format(workbook);
        format_set_num_format(dateFormats[weight], "yyyy-mm-dd hh:mm:ss");
        // Centred as the window's grid shows dates, not against the text of the next column as numbers are.
        format_set_align(dateFormats[weight], LXW_ALIGN_CENTER);
        if (weight == 1)
            format_set_bold(dateFormats[weight]);
    }
    const lxw_row_t headingRow = lxw_row_t(table.titleLines.size());

    std::vector<double> widths(size_t(table.headings.size()), 0);
    auto measure = [&widths](int column, const QString& text, bool bold) {
        if (column >= int(widths.size()))
            return;
        widths[size_t(column)] = std::max(widths[size_t(column)], PrintWidth(text) * (bold ? 1.1 : 1.0));
    };
    for (int c = 0; c < table.headings.size(); ++c) {
        const QByteArray text = table.headings.at(c).toUtf8();
        worksheet_write_string(sheet, headingRow, lxw_col_t(c), text.constData(), formats[1][0]);
        measure(c, table.headings.at(c), true);
    }
    const size_t dataRows =
        table.rows.size() - std::min(table.rows.size(), size_t(std::max(0, table.footRows)));
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const QStringList& row = table.rows[r];
        const int weight = r >= dataRows ? 1 : 0;
        for (int c = 0; c < row.size(); ++c) {
            const lxw_row_t excelRow = headingRow + 1 + lxw_row_t(r);
            const QString& cell = row.at(c);
            const std::optional<double> number =
                table.numericColumns.contains(c) ? ParseNumber(cell) : std::nullopt;
            const QDateTime stamp = table.dateColumns.contains(c)
                                        ? QDateTime::fromString(cell, QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                        : QDateTime();
            if (stamp.isValid()) {
                lxw_datetime when = {stamp.date().year(),   stamp.date().month(),
                                     stamp.date().day(),    stamp.time().hour(),
                                     stamp.time().minute(), double(stamp.time().second())};
                worksheet_write_datetime(sheet, excelRow, lxw_col_t(c), &when, dateFormats[weight]);
                measure(c, cell, weight == 1);
            } else if (number) {
                const qsizetype point = cell.indexOf(u'.');
                const bool twoDecimals = point >= 0 && cell.size() - point - 1 == 2;
                worksheet_write_number(sheet, excelRow, lxw_col_t(c), *number,
                                       formats[weight][twoDecimals ? 1 : 2]);
                measure(c, cell, weight == 1);
            } else if (!cell.isEmpty()) {
                const QByteArray text = cell.toUtf8();
                worksheet_write_string(sheet, excelRow, lxw_col_t(c), text.constData(), formats[weight][0]);
                measure(c, cell, weight == 1);
            } else if (weight == 1) {
                worksheet_write_blank(sheet, excelRow, lxw_col_t(c), formats[weight][0]);
            }
        }
    }
    double tableWidth = 0;
    for (size_t c = 0; c < widths.size(); ++c) {
        const double width = std::clamp(widths[c] + 2, 6.0, 60.0);
        tableWidth += width;
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr);
    }
    // The title lines span the table, so that they print with it on a page one table wide; a long line of
    // conditions wraps there instead of running past the table's edge.
    lxw_format* titleFormat = workbook_add_format(workbook);
    format_set_bold(titleFormat);
    format_set_font_size(titleFormat, 14);
    lxw_format* lineFormat = workbook_add_format(workbook);
    format_set_text_wrap(lineFormat);
    format_set_align(lineFormat, LXW_ALIGN_VERTICAL_TOP);
    const lxw_col_t lastColumn = lxw_col_t(std::max<qsizetype>(table.headings.size(), 1) - 1);
    for (int i = 0; i < table.titleLines.size(); ++i) {
        const QByteArray text = table.titleLines.at(i).toUtf8();
        lxw_format* format = i == 0 ? titleFormat : lineFormat;
        if (lastColumn > 0)
            worksheet_merge_range(sheet, lxw_row_t(i), 0, lxw_row_t(i), lastColumn, text.constData(), format);
        else
            worksheet_write_string(sheet, lxw_row_t(i), 0, text.constData(), format);
        const int lines =
            i == 0
                ? 1
                : std::max(1, int(std::ceil(PrintWidth(table.titleLines.at(i)) / std::max(tableWidth, 1.0))));
        worksheet_set_row(sheet, lxw_row_t(i), i == 0 ? 22 : 15 * lines, nullptr);
    }
    // The title lines and the headings stay in view while the rows scroll, and on every printed page; a wide
    // table prints across the page, one page wide, rather than its last columns on pages of their own.
    worksheet_freeze_panes(sheet, headingRow + 1, 0);
    worksheet_repeat_rows(sheet, 0, headingRow);
    worksheet_set_paper(sheet, 9); // A4
    if (table.headings.size() > 6)
        worksheet_set_landscape(sheet);
    worksheet_fit_to_pages(sheet, 1, 0);
}

} // namespace

bool WriteXlsx(const QString& path, const SheetTable& table, QString* error)
{
    return WriteXlsxSheets(path, {table}, error);
}

bool WriteXlsxSheets(const QString& path, const std::vector<SheetTable>& tables, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QFileInfo target(path);
    if (!target.dir().exists())
        return fail(QStringLiteral("文件夹不存在：%1").arg(target.absolutePath()));
    // libxlsxwriter writes the workbook itself and cannot be made to sync it; it is built in a scratch
    // folder and then put in place the one checked way, so a full disk cannot leave a cut workbook.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return fail(QStringLiteral("无法创建临时文件夹：%1").arg(scratch.errorString()));
    const QString partial = scratch.filePath(QStringLiteral("workbook.xlsx"));
    const QByteArray partialName = QFile::encodeName(partial);

    lxw_workbook* workbook = workbook_new(partialName.constData());
    if (!workbook)
        return fail(QStringLiteral("无法创建文件：%1").arg(path));
    for (const SheetTable& table : tables)
        writeSheet(workbook, table);
    const lxw_error closed = workbook_close(workbook);
    if (closed != LXW_NO_ERROR)
        return fail(QString::fromUtf8(lxw_strerror(closed)));
    return CopyFileSafely(partial, path, error);
}
