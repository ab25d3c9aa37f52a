#pragma once

#include <QString>

// A voided receipt stays stored, number, date and lines, with a row of tb_ReceiptVoid beside it. Statements
// that must tell void receipts from valid ones inside the database (sums, the student's account, the print's
// record set, a list without void receipts) ask for that row through these conditions.
//
// An outside (ODBC) server's schema is not ours to extend: it keeps no marks, and there every receipt counts
// as valid.

// Whether the configured database keeps void marks.
bool VoidMarksKept();

// An SQL expression, 1 for a void receipt and 0 otherwise, for the receipt row `alias` (of tb_ReceiptMain).
QString VoidedFlagSql(const QString& alias);
// A condition admitting the receipts of `alias` that are not void; empty where no marks are kept.
QString NotVoidedSql(const QString& alias);

// What the list says of a void receipt and what a print of one carries across every part.
inline const QString kVoidWord = QStringLiteral("作废");
