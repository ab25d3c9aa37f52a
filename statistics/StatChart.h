#pragma once

#include "StatConditions.h"
#include "StatQueries.h"

#include <QString>

#include <vector>

class QChart;

// What the charts of the two statistics windows show, worked out from the statistics rows, and the chart
// drawn from it for each display style.

struct ChartPoint
{
    QString label;
    qint64 cents = 0;
};

// The sum of the receipts' totals for every day of the range, days without receipts included as 0. The range
// is the date condition's when it is used, otherwise from the first to the last receipt's day. Labels are as
// short as tell the days apart ("05" within one month, "05-31" within one year); `period` gets what they
// leave out
// ("2024年05月", "2024年", or nothing).
std::vector<ChartPoint> DailyTotals(const std::vector<ReceiptStatRow>& rows, const StatConditions& conditions,
                                    QString* period = nullptr);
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
