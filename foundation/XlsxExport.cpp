#include "XlsxExport.h"

#include "Money.h"
#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xlsxwriter.h>

bool WriteXlsx(const QString& path, const SheetTable& table, QString* error)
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
    const QByteArray sheetName =
        (table.sheetName.isEmpty() ? QStringLiteral("Sheet1") : table.sheetName).toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, sheetName.constData());
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format* money = workbook_add_format(workbook);
    format_set_num_format(money, "0.00");

    for (int c = 0; c < table.headings.size(); ++c) {
        const QByteArray text = table.headings.at(c).toUtf8();
        worksheet_write_string(sheet, 0, lxw_col_t(c), text.constData(), bold);
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), 14, nullptr);
    }
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const QStringList& row = table.rows[r];
        for (int c = 0; c < row.size(); ++c) {
            const lxw_row_t excelRow = lxw_row_t(r + 1);
            const std::optional<double> number =
                table.numericColumns.contains(c) ? ParseNumber(row.at(c)) : std::nullopt;
            if (number) {
                worksheet_write_number(sheet, excelRow, lxw_col_t(c), *number, money);
            } else if (!row.at(c).isEmpty()) {
                const QByteArray text = row.at(c).toUtf8();
                worksheet_write_string(sheet, excelRow, lxw_col_t(c), text.constData(), nullptr);
            }
        }
    }
    const lxw_error closed = workbook_close(workbook);
    if (closed != LXW_NO_ERROR)
        return fail(QString::fromUtf8(lxw_strerror(closed)));
    return CopyFileSafely(partial, path, error);
}
