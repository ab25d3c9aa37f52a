#pragma once

#include "RowTableModel.h"
#include "XlsxExport.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// What the operation-log window reads. Only an administrator reads the log: for anyone else every routine
// here answers nothing.

// Which rows the window lists.
struct OperationLogFilter
{
    int period = 0; // the receipt list's periods: 0 all, 1 today, 2 this month, 3 fifteen days either side,
                    // 4 the days `from` to `to`, both included
    QDate from;
    QDate to;
    QString userName; // empty: every user
    QString action;   // empty: every action
    // Rows whose receipt number, user name or detail contain the text, in any letter case; every character,
    // % and _ included, stands for itself.
    QString search;
};

// The log grows with every saved receipt; the window shows the newest rows of a filter, at most this many,
// and says how many there are in all. Narrowing the filter reaches older ones.
inline constexpr int kOperationLogShownRows = 10000;

// The rows of a filter, newest first: cells ID, LogTime, UserName, Action, ReceiptNO and the detail on one
// line (its beginning; the whole detail comes from OperationLogDetail).
struct OperationLogRows
{
    PackedRows rows;
    qint64 total = 0; // all rows of the filter, also those not read
};
std::optional<OperationLogRows> ReadOperationLog(const OperationLogFilter& filter, const QDateTime& now,
                                                 QString* error);

// The whole detail of one row.
QString OperationLogDetail(qint64 id);

// A stored detail as the window shows it: the program's own labels and words (a field's name, a power, a line
// count) in the interface's language, the values of the data as stored. `separator` parts the lines (a line
// break, or the grid's two spaces).
QString ShownLogDetail(const QString& detail, const QString& separator = QStringLiteral("\n"));

// The users named in the log, for the user filter.
QStringList OperationLogUsers();

// The rows of a filter as the window lists them, with the whole detail, for the export.
std::optional<SheetTable> OperationLogSheet(const OperationLogFilter& filter, const QDateTime& now,
                                            QString* error);
