#pragma once

#include <QString>

// The floor the benchmark sets for printing a receipt: Qt's QTextDocument printing an HTML table of a receipt
// with `lines` lines (the columns of a fixed-row receipt layout) to the PDF file `path`.
bool PrintReceiptTableWithQt(const QString& path, int lines);
