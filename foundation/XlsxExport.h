#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

// How wide a text prints, in widths of a digit: a Chinese character takes two. Sizes the columns of the
// spreadsheet and document exports to their texts.
int PrintWidth(const QString& text);

// One table as an .xlsx workbook: its title lines (what the table is and what it covers, each across the
// table's width), a bold heading row, frozen with the title lines and repeated with them on every printed
// page, then the rows as shown. Cells of the numeric
// columns that read as numbers are written as numbers (so a spreadsheet can add them up), in the window's
// form: two decimals where the window shows two (amounts), as few as needed otherwise (a quantity of 4 stays
// 4); cells of the date columns ("yyyy-MM-dd hh:mm:ss") as dates, which a spreadsheet sorts and groups by
// their time; everything else as text. Columns are as wide as their texts, within a sensible maximum.
struct SheetTable
{
    QString sheetName;
    QStringList titleLines; // the first in large bold type
    QStringList headings;
    std::vector<QStringList> rows;
    QSet<int> numericColumns;
    QSet<int> dateColumns;
    int footRows =
        0; // the last rows (a total and what stands under it), printed bold as the other exports do
};

// A failed export leaves the file that was there before untouched and no half-written workbook.
bool WriteXlsx(const QString& path, const SheetTable& table, QString* error);
// Several tables, each on a sheet of its own (their names differ), in the order given.
bool WriteXlsxSheets(const QString& path, const std::vector<SheetTable>& tables, QString* error);
