#pragma once

#include <QByteArray>
#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

struct StatConditions;

// The shown statistics result as a table for export, and the three file formats it is written in.

struct StatTable
{
    QString title;      // the window's caption
    QString conditions; // the conditions that produced the result
    QStringList headings;
    std::vector<QStringList> rows; // data rows, then the total row and any row under it
    QSet<int> numericColumns;      // written as numbers in a workbook, aligned right elsewhere
    QSet<int> dateColumns;         // "yyyy-MM-dd hh:mm:ss" texts, written as dates in a workbook
    QString period;                // what the file name says the result covers (ExportPeriodText)
    std::vector<int> columnWidths; // pixels, as in the window's grid
    int footRows = 1; // the last rows: the total and the void receipts' row under it, printed bold
};

enum class ExportFormat { Xlsx, Docx, Html };

// A WordprocessingML package (zip) with a title paragraph, a conditions paragraph and the table. Empty with
// `error` set when the package could not be built.
QByteArray BuildDocx(const StatTable& table, QString* error);
// A UTF-8 HTML page whose table carries a caption naming the window and the conditions.
QByteArray BuildHtml(const StatTable& table);

// Writes the file atomically (temporary name, then rename): a failed export leaves no half-written file and
// keeps any file that was there.
bool WriteStatExport(ExportFormat format, const QString& path, const StatTable& table, QString* error);

// An export asked for before a statistics query has given a result (never run, or failed) writes nothing
// and says so: an empty table saved as a success would pass for "no receipts".
inline const QString kNoStatResultText = QStringLiteral("还没有可导出的统计结果，请先点击“统计”。");

// The export buttons' whole action: the save dialog through the prompt seam with a proposed name
// "<caption>(<period>).<ext>", the write, and the outcome in a box.
void ExportStatTable(ExportFormat format, const StatTable& table);
// The proposed file name (without folder).
QString ProposedExportName(const QString& caption, const QString& period, ExportFormat format);
// The period a result covers, for a file name: "2024年05月01日至2024年05月31日" with the date condition, one
// day once, and without it every date up to the day of the statistics, "全部日期（统计时间2024年06月03日）".
QString ExportPeriodText(const StatConditions& conditions, const QDate& today);
