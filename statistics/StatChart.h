#pragma once

#include "StatConditions.h"
#include "StatQueries.h"

#include <QColor>
#include <QDate>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QChart;

// What the charts of the two statistics windows show, worked out from the statistics rows, and the chart
// drawn from it for each display style.

struct ChartPoint
{
    QString label; // under its bar or point: as short as tells the points apart
    qint64 cents = 0;
    QString name; // the point named in full, where it stands alone (a pie's slice, its legend); empty: label
    QString fullName() const { return name.isEmpty() ? label : name; }
};

// How finely a range of days is summed for a chart: no chart gets more points than it can show.
enum class ChartGrain { Day, Week, Month, Year };
inline constexpr int kMostChartPoints = 400;

// The sum of the receipts' totals over the range, every day (or week, month, year) of it included, those
// without receipts as 0. `dayTotals` are the days with receipts, oldest first. The range is the date
// condition's when it is used, otherwise from the first to the last receipt's day. The grain is `wanted`
// unless that gives more than `mostPoints` points; without a wish (or past the limit) it is the finest of
// day, week (from Monday), month and year that fits. Day labels are as short as tell the days apart ("05"
// within one month, "05-31" within one year); `period` gets what they leave out ("2024年05月", "2024年", or
// nothing). Weeks are labelled by their first day in the range (the range's start for the first week, a
// Monday after it), months "2024-05", years "2024"; every point's name carries the whole date or span.
std::vector<ChartPoint> DailyTotals(const std::vector<std::pair<QDate, qint64>>& dayTotals,
                                    const StatConditions& conditions, QString* period = nullptr,
                                    ChartGrain* grain = nullptr,
                                    std::optional<ChartGrain> wanted = std::nullopt,
                                    int mostPoints = kMostChartPoints);
// A pie of more buckets than this says little even with its small slices grouped: its automatic grain is the
// finest that gives no more.
inline constexpr int kMostPieBuckets = 24;
// The amount per product over all its units, largest first, grouped and named as the result grid shows the
// products; beyond the `largest` products the rest is one point "其他".
std::vector<ChartPoint> ProductTotals(const std::vector<SaleStatRow>& rows, int largest = 20);

// A pie's slices: the points with an amount, in their order; those below kLeastPieShare of the whole, and
// beyond the kMostPieSlices - 1 largest, become one slice "其他" at the end (a single small one keeps its own
// name: "其他" would say less). Negative amounts cannot be a slice and are left out.
std::vector<ChartPoint> PieSlices(const std::vector<ChartPoint>& points);
inline constexpr double kLeastPieShare = 0.03;
inline constexpr int kMostPieSlices = 12;

inline const QString kOtherProducts = QStringLiteral("其他");
// The one series every chart carries, by its name in the receipt layouts' and the old charts' terms.
inline const QString kChartSeriesName = QStringLiteral("TotalMoney");

// A value mark: the amount as the grids write money, never in exponent form.
QString ChartValueText(qint64 cents);

// Colours of bars and slices in turn; each keeps 4.5:1 or more against the chart's white background (and
// white text on it), so no bar fades and a mark inside a bar stays readable.
const std::vector<QColor>& ChartPalette();
// The colour of "其他", apart from the palette's.
QColor ChartOtherColour();

struct ChartTexts
{
    QString title;
    QString axisX;
    QString axisY;
};

// Replaces the chart's series and axes with one series of the style, with value marks and date or product
// labels laid out for the room the chart has; ShowStyle::Numbers leaves it empty.
void FillChart(QChart* chart, ShowStyle style, const std::vector<ChartPoint>& points,
               const ChartTexts& texts);
