#pragma once

#include "StatConditions.h"
#include "StatQueries.h"

#include <QDate>
#include <QString>

#include <utility>
#include <vector>

class QChart;

// What the charts of the two statistics windows show, worked out from the statistics rows, and the chart
// drawn from it for each display style.

struct ChartPoint
{
    QString label;
    qint64 cents = 0;
};

// How finely a range of days is summed for a chart: no chart gets more points than it can show.
enum class ChartGrain { Day, Week, Month, Year };
inline constexpr int kMostChartPoints = 400;

// The sum of the receipts' totals over the range, every day (or week, month, year) of it included, those
// without receipts as 0. `dayTotals` are the days with receipts, oldest first. The range is the date
// condition's when it is used, otherwise from the first to the last receipt's day. A range of more than
// kMostChartPoints days is summed per week (from Monday), then per month, then per year, whichever first
// fits. Day labels are as short as tell the days apart ("05" within one month, "05-31" within one year);
// `period` gets what they leave out ("2024年05月", "2024年", or nothing). Weeks are labelled by their Monday,
// months "2024-05", years "2024".
std::vector<ChartPoint> DailyTotals(const std::vector<std::pair<QDate, qint64>>& dayTotals,
                                    const StatConditions& conditions, QString* period = nullptr,
                                    ChartGrain* grain = nullptr);
// The amount per product over all its units, largest first; beyond the `largest` products the rest is one
// point "其他".
std::vector<ChartPoint> ProductTotals(const std::vector<SaleStatRow>& rows, int largest = 20);

inline const QString kOtherProducts = QStringLiteral("其他");
// The one series every chart carries, by its name in the receipt layouts' and the old charts' terms.
inline const QString kChartSeriesName = QStringLiteral("TotalMoney");

struct ChartTexts
{
    QString title;
    QString axisX;
    QString axisY;
};

// Replaces the chart's series and axes with one series of the style; ShowStyle::Numbers leaves it empty.
void FillChart(QChart* chart, ShowStyle style, const std::vector<ChartPoint>& points,
               const ChartTexts& texts);
