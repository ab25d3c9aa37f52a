/*
 * Turns a period index into inclusive bounds from "yyyy-MM-dd 00:00:00" to "yyyy-MM-dd 23:59:59",
 * which compare as text with stored dates. Nullopt means no bound.
 */
#include "ReceiptListQuery.h"

#include <algorithm>

namespace {
const QString kDayStart = QStringLiteral(" 00:00:00");
const QString kDayEnd = QStringLiteral(" 23:59:59");

QString day(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}
} // namespace

std::optional<std::pair<QString, QString>> ReceiptListPeriod(int filterIndex, const QDateTime& now,
                                                             const QDate& from, const QDate& to)
{
    const QDate today = now.date();
    switch (filterIndex) {
    case 1:
        return std::make_pair(day(today) + kDayStart, day(today) + kDayEnd);
    case 2: {
        const QDate first(today.year(), today.month(), 1);
        // The last day is the first plus daysInMonth − 1; in a 29-day February, the first plus 28
        // days.
        return std::make_pair(day(first) + kDayStart, day(first.addDays(today.daysInMonth() - 1)) + kDayEnd);
    }
    case 3:
        // 360 hours is fifteen days, so the span runs from the day fifteen days back to the day
        // fifteen days ahead: 31 days in all.
        return std::make_pair(day(now.addSecs(-360 * 3600).date()) + kDayStart,
                              day(now.addSecs(360 * 3600).date()) + kDayEnd);
    case kCustomPeriodIndex:
        if (!from.isValid() || !to.isValid())
            return std::nullopt;
        // Days picked the wrong way round still mean the days between them.
        return std::make_pair(day(std::min(from, to)) + kDayStart, day(std::max(from, to)) + kDayEnd);
    default:
        return std::nullopt;
    }
}
