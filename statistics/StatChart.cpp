#include "StatChart.h"

#include "LanguageHelper.h"

#include "Money.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QHash>
#include <QLineSeries>
#include <QPieSeries>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// Beyond this many bars one colour reads better than a rainbow, and the per-bar sets would grow
// quadratically.
constexpr int kMostColouredBars = 40;
// Beyond this many points the value marks would cover each other.
constexpr int kMostMarkedPoints = 40;
// Marks of a line lie side by side, not upright as in bars: beyond this many they run into each other.
constexpr int kMostMarkedLinePoints = 12;

double yuan(qint64 cents)
{
    return CentsToMoney(cents);
}

QString markOf(qint64 cents)
{
    return FormatCents(cents);
}

// Beyond this many categories their names would run into each other; every few is named instead.
constexpr int kMostNamedCategories = 24;

QAbstractAxis* categoryAxis(const std::vector<ChartPoint>& points, const QString& title)
{
    int longest = 0;
    for (const ChartPoint& p : points)
        longest = std::max(longest, int(p.label.size()));
    const int count = int(points.size());
    if (count <= kMostNamedCategories) {
        auto* axis = new QBarCategoryAxis;
        QStringList labels;
        for (const ChartPoint& p : points)
            labels << p.label;
        axis->append(labels);
        axis->setTitleText(TranslateText(title));
        // Long labels of many categories stand upright, so they take the least room along the axis.
        if (count > 8 && longest > 2)
            axis->setLabelsAngle(-90);
        return axis;
    }
    // Points sit at x = 0, 1, 2 …; every step-th one is named, under its point.
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setRange(-0.5, count - 0.5);
    axis->setStartValue(-0.5);
    const int step = (count + kMostNamedCategories - 1) / kMostNamedCategories;
    for (int i = 0; i < count; i += step)
        axis->append(points[size_t(i)].label, i);
    axis->setTitleText(TranslateText(title));
    if (longest > 4)
        axis->setLabelsAngle(-90);
    return axis;
}

QValueAxis* valueAxis(const std::vector<ChartPoint>& points, const QString& title)
{
    auto* axis = new QValueAxis;
    axis->setTitleText(TranslateText(title));
    axis->setLabelFormat(QStringLiteral("%.2f"));
    qint64 low = 0;
    qint64 high = 0;
    for (const ChartPoint& p : points) {
        low = std::min(low, p.cents);
        high = std::max(high, p.cents);
    }
    if (low == high)
        high = low + 100;
    axis->setRange(yuan(low), yuan(high) * 1.1);
    axis->applyNiceNumbers();
    return axis;
}

void addBars(QChart* chart, const std::vector<ChartPoint>& points, const ChartTexts& texts)
{
    // Each bar in its own colour: one set per bar, stacked, holding its value in its own category only.
    auto* series = new QStackedBarSeries;
    series->setName(kChartSeriesName);
    series->setObjectName(QStringLiteral("Series1"));
    const int count = int(points.size());
    if (count <= kMostColouredBars) {
        for (int i = 0; i < count; ++i) {
            auto* set = new QBarSet(points[size_t(i)].label);
            for (int j = 0; j < count; ++j)
                set->append(j == i ? yuan(points[size_t(i)].cents) : 0.0);
            series->append(set);
        }
    } else {
        auto* set = new QBarSet(kChartSeriesName);
        for (const ChartPoint& p : points)
            set->append(yuan(p.cents));
        series->append(set);
    }
    series->setLabelsVisible(count <= kMostMarkedPoints);
    series->setLabelsFormat(QStringLiteral("@value"));
    series->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
    // Narrow bars hold their value upright, read from the base so a short bar's value is not cut off below.
    if (count > 12) {
        series->setLabelsAngle(-90);
        series->setLabelsPosition(QAbstractBarSeries::LabelsInsideBase);
    }
    chart->addSeries(series);
    QAbstractAxis* x = categoryAxis(points, texts.axisX);
    QAbstractAxis* y = valueAxis(points, texts.axisY);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    chart->legend()->setVisible(false);
}

void addPie(QChart* chart, const std::vector<ChartPoint>& points)
{
    auto* series = new QPieSeries;
    series->setName(kChartSeriesName);
    series->setObjectName(QStringLiteral("Series1"));
    for (const ChartPoint& p : points) {
        // A slice cannot show nothing or less than nothing.
        if (p.cents <= 0)
            continue;
        QPieSlice* slice = series->append(p.label, yuan(p.cents));
        slice->setLabel(QStringLiteral("%1 %2").arg(p.label, markOf(p.cents)));
    }
    series->setLabelsVisible(series->count() <= kMostMarkedPoints);
    series->setPieSize(0.7);
    chart->addSeries(series);
    // The slice labels name each slice and its value; a legend would only repeat them in less room.
    chart->legend()->setVisible(false);
}

void addXY(QChart* chart, ShowStyle style, const std::vector<ChartPoint>& points, const ChartTexts& texts)
{
    // The categories of a category axis sit at x = 0, 1, 2 …, so the points line up with the bar labels.
    QXYSeries* line = style == ShowStyle::Scatter ? static_cast<QXYSeries*>(new QScatterSeries)
                                                  : static_cast<QXYSeries*>(new QLineSeries);
    for (size_t i = 0; i < points.size(); ++i)
        line->append(double(i), yuan(points[i].cents));
    // The marks are the toolkit's number text, which turns to "1.2e+06" from a million on: the axis then tells
    // the amounts better.
    const bool anyLarge = std::any_of(points.begin(), points.end(),
                                      [](const ChartPoint& p) { return std::abs(p.cents) >= 100000000; });
    const bool marked = int(points.size()) <= kMostMarkedLinePoints && !anyLarge;

    QAbstractSeries* series = line;
    if (style == ShowStyle::Area) {
        // Filled down to zero, not to the foot of the axis, so a negative day reads as negative.
        auto* zero = new QLineSeries;
        for (size_t i = 0; i < points.size(); ++i)
            zero->append(double(i), 0.0);
        auto* area = new QAreaSeries(static_cast<QLineSeries*>(line), zero);
        line->setParent(area); // the area series does not own its boundary lines
        zero->setParent(area);
        // The area cannot leave out single marks, so days without receipts would each carry a "0".
        const bool anyZero =
            std::any_of(points.begin(), points.end(), [](const ChartPoint& p) { return p.cents == 0; });
        area->setPointLabelsVisible(marked && !anyZero);
        area->setPointLabelsFormat(QStringLiteral("@yPoint"));
        area->setPointLabelsClipping(false);
        series = area;
    } else {
        line->setPointLabelsFormat(QStringLiteral("@yPoint"));
        line->setPointLabelsClipping(false);
        line->setPointLabelsVisible(marked);
        // A row of "0" marks along the axis on the days without receipts says nothing the line does not.
        for (size_t i = 0; i < points.size(); ++i) {
            if (points[i].cents == 0)
                line->setPointConfiguration(int(i), QXYSeries::PointConfiguration::LabelVisibility, false);
        }
        if (style == ShowStyle::Line)
            line->setPointsVisible(true);
        if (auto* scatter = qobject_cast<QScatterSeries*>(line))
            scatter->setMarkerSize(10);
    }
    series->setName(kChartSeriesName);
    series->setObjectName(QStringLiteral("Series1"));
    chart->addSeries(series);
    QAbstractAxis* x = categoryAxis(points, texts.axisX);
    QAbstractAxis* y = valueAxis(points, texts.axisY);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    // One series needs no legend; the title says what it shows.
    chart->legend()->setVisible(false);
}

} // namespace

std::vector<ChartPoint> DailyTotals(const std::vector<std::pair<QDate, qint64>>& dayTotals,
                                    const StatConditions& conditions, QString* period, ChartGrain* grain)
{
    if (period)
        period->clear();
    if (grain)
        *grain = ChartGrain::Day;
    QDate first = conditions.useDate ? conditions.begin : QDate();
    QDate last = conditions.useDate ? conditions.end : QDate();
    if (!conditions.useDate && !dayTotals.empty()) {
        first = dayTotals.front().first;
        last = dayTotals.back().first;
    }
    std::vector<ChartPoint> points;
    if (!first.isValid() || !last.isValid() || first > last)
        return points;

    // The finest grain whose buckets over the range still fit on a chart.
    const auto mondayOf = [](const QDate& day) { return day.addDays(1 - day.dayOfWeek()); };
    const auto monthIndex = [](const QDate& day) { return qint64(day.year()) * 12 + day.month() - 1; };
    ChartGrain chosen = ChartGrain::Year;
    if (first.daysTo(last) < kMostChartPoints)
        chosen = ChartGrain::Day;
    else if (mondayOf(first).daysTo(mondayOf(last)) / 7 < kMostChartPoints)
        chosen = ChartGrain::Week;
    else if (monthIndex(last) - monthIndex(first) < kMostChartPoints)
        chosen = ChartGrain::Month;
    if (grain)
        *grain = chosen;

    const auto bucketOf = [&](const QDate& day) -> qint64 {
        switch (chosen) {
        case ChartGrain::Day:
            return first.daysTo(day);
        case ChartGrain::Week:
            return mondayOf(first).daysTo(mondayOf(day)) / 7;
        case ChartGrain::Month:
            return monthIndex(day) - monthIndex(first);
        case ChartGrain::Year:
            break;
        }
        return day.year() - first.year();
    };
    const qint64 buckets = bucketOf(last) + 1;
    points.resize(size_t(buckets));

    // The shortest label that tells the buckets apart; for days the rest of the date goes into the axis title.
    QString format = QStringLiteral("yyyy-MM-dd");
    if (chosen == ChartGrain::Day && first.year() == last.year() && first.month() == last.month()) {
        format = QStringLiteral("dd");
        if (period)
            *period = first.toString(TranslateText(QStringLiteral("yyyy年MM月")));
    } else if (chosen == ChartGrain::Day && first.year() == last.year()) {
        format = QStringLiteral("MM-dd");
        if (period)
            *period = first.toString(TranslateText(QStringLiteral("yyyy年")));
    } else if (chosen == ChartGrain::Month) {
        format = QStringLiteral("yyyy-MM");
    } else if (chosen == ChartGrain::Year) {
        format = QStringLiteral("yyyy");
    }
    for (qint64 i = 0; i < buckets; ++i) {
        QDate start;
        switch (chosen) {
        case ChartGrain::Day:
            start = first.addDays(i);
            break;
        case ChartGrain::Week:
            start = mondayOf(first).addDays(7 * i);
            break;
        case ChartGrain::Month:
            start = QDate(first.year(), first.month(), 1).addMonths(int(i));
            break;
        case ChartGrain::Year:
            start = QDate(first.year() + int(i), 1, 1);
            break;
        }
        points[size_t(i)].label = start.toString(format);
    }
    for (const auto& [day, cents] : dayTotals) {
        if (day < first || day > last)
            continue;
        points[size_t(bucketOf(day))].cents += cents;
    }
    return points;
}

std::vector<ChartPoint> ProductTotals(const std::vector<SaleStatRow>& rows, int largest)
{
    QHash<QString, qint64> byProduct;
    QStringList order;
    for (const SaleStatRow& r : rows) {
        if (!byProduct.contains(r.product))
            order << r.product;
        byProduct[r.product] += r.amountCents;
    }
    std::vector<ChartPoint> points;
    for (const QString& product : order)
        points.push_back({product, byProduct.value(product)});
    std::stable_sort(points.begin(), points.end(), [](const ChartPoint& a, const ChartPoint& b) {
        return a.cents != b.cents ? a.cents > b.cents : a.label < b.label;
    });
    if (int(points.size()) > largest) {
        qint64 rest = 0;
        for (size_t i = size_t(largest); i < points.size(); ++i)
            rest += points[i].cents;
        points.resize(size_t(largest));
        points.push_back({kOtherProducts, rest});
    }
    return points;
}

void FillChart(QChart* chart, ShowStyle style, const std::vector<ChartPoint>& points, const ChartTexts& texts)
{
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    const QString title = TranslateText(texts.title);
    chart->setTitle(title);
    chart->setMargins(QMargins(2, 2, 2, 2));
    if (points.empty()) {
        chart->setTitle(TranslatePattern(QStringLiteral("%1（无数据）"), title));
        return;
    }
    switch (style) {
    case ShowStyle::Numbers:
        return;
    case ShowStyle::Bar:
        addBars(chart, points, texts);
        return;
    case ShowStyle::Pie:
        addPie(chart, points);
        return;
    case ShowStyle::Line:
    case ShowStyle::Area:
    case ShowStyle::Scatter:
        addXY(chart, style, points, texts);
        return;
    }
}
