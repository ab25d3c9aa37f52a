#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

// One table as an .xlsx workbook: a heading row, then the rows as shown. Cells of the numeric columns that
// read as numbers are written as numbers with two decimals (so a spreadsheet can add them up); everything
// else as text.
struct SheetTable
{
    QString sheetName;
    QStringList headings;
    std::vector<QStringList> rows;
    QSet<int> numericColumns;
};

// A failed export leaves the file that was there before untouched and no half-written workbook.
bool WriteXlsx(const QString& path, const SheetTable& table, QString* error);
