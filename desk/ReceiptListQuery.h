#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// The periods of the receipt list: 0 all, 1 today, 2 this month, 3 fifteen days either side of today.
// Any other index lists every receipt. Bounds are the stored date texts, both ends included.
std::optional<std::pair<QString, QString>> ReceiptListPeriod(int filterIndex, const QDateTime& now);

// The list rows (packed for RowTableModel), receipt numbers descending as text, in the 19 list columns.
std::vector<QByteArray> LoadReceiptRows(const std::optional<std::pair<QString, QString>>& period);
