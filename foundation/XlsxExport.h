#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

// How wide a text prints, in widths of a digit: a Chinese character takes two. Sizes the columns of the
// spreadsheet and document exports to their texts.
int PrintWidth(const QString& text);

// One table as an .xlsx workbook: a bold, frozen heading row, then the rows as shown. Cells of the numeric
// columns that read as numbers are written as numbers (so a spreadsheet can add them up), in the window's
// form: two decimals where the window shows two (amounts), as few as needed otherwise (a quantity of 4 stays
// 4); everything else as text. Columns are as wide as their texts, within a sensible maximum.
struct SheetTable
{
    QString sheetName;
    QStringList headings;
    std::vector<QStringList> rows;
    QSet<int> numericColumns;
    bool lastRowIsTotal = false; // printed bold, as the window and the other exports show it
};

// A failed export leaves the file that was there before untouched and no half-written workbook.
bool WriteXlsx(const QString& path, const SheetTable& table, QString* error);
