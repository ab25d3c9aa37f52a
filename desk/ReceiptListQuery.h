#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>

// The periods of the receipt list: 0 all, 1 today, 2 this month, 3 fifteen days either side of today.
// Any other index lists every receipt. Bounds are the stored date texts, both ends included.
std::optional<std::pair<QString, QString>> ReceiptListPeriod(int filterIndex, const QDateTime& now);
