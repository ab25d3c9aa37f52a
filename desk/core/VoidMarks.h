#pragma once

#include <QString>

// A voided receipt stays stored, number, date and lines, with a row of tb_ReceiptVoid beside it. The list,
// the statistics, the student's account and the print ask for that row through these conditions, so that
// every place agrees on what counts as void.
//
// An outside (ODBC) server's schema is not ours to extend: it keeps no marks, and there every receipt counts
// as valid.

// Whether the configured database keeps void marks.
bool VoidMarksKept();

// An SQL expression, 1 for a void receipt and 0 otherwise, for the receipt row `alias` (of tb_ReceiptMain).
QString VoidedFlagSql(const QString& alias);
// A condition admitting the receipts of `alias` that are not void; empty where no marks are kept.
QString NotVoidedSql(const QString& alias);
// The same admitting only the void ones; a condition that admits nothing where no marks are kept.
QString VoidedSql(const QString& alias);

// What the list says of a void receipt and what a print of one carries across every part.
inline const QString kVoidWord = QStringLiteral("作废");
