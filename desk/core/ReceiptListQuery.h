#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>

// The periods of the receipt list: 0 all, 1 today, 2 this month, 3 fifteen days either side of today, 4 the
// days `from` to `to` (both included, in either order; every receipt while one of them is not a date).
// Any other index lists every receipt. Bounds are the stored date texts, both ends included.
std::optional<std::pair<QString, QString>> ReceiptListPeriod(int filterIndex, const QDateTime& now,
                                                             const QDate& from = {}, const QDate& to = {});

// The entry of the list's period drop-down that takes its two days from the date pickers.
inline constexpr int kCustomPeriodIndex = 4;
