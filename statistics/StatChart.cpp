#include "StatChart.h"

#include "LanguageHelper.h"

#include "Money.h"
#include "StatChartMarks.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QHash>
#include <QLineSeries>
#include <QPieSeries>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Beyond this many bars one colour reads better than a rainbow, and the per-bar sets would grow
// quadratically.
constexpr int kMostColouredBars = 40;

double yuan(qint64 cents)
{
    return CentsToMoney(cents);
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
    // Room above the highest bar or point for its mark.
    axis->setRange(yuan(low) * (low < 0 ? 1.15 : 1.0), yuan(high) * 1.15);
    axis->applyNiceNumbers();
    return axis;
}

// The category axis carries no labels of its own: the marks write them, thinned or upright, never cut. Its
// title stays on the axis (it is what the axis shows) but is drawn by the marks under their labels.
void hideAxisLabels(QAbstractAxis* axis, const QString& title)
{
    axis->setLabelsVisible(false);
    axis->setGridLineVisible(false);
    axis->setTitleText(TranslateText(title));
    axis->setTitleVisible(false);
}

QStringList labelsOf(const std::vector<ChartPoint>& points)
{
    QStringList labels;
    for (const ChartPoint& p : points)
        labels << p.label;
    return labels;
}

// Days without receipts carry no mark: a row of "0" says nothing the bar or line does not.
QStringList valuesOf(const std::vector<ChartPoint>& points)
{
    QStringList values;
    for (const ChartPoint& p : points)
        values << (p.cents == 0 ? QString() : ChartValueText(p.cents));
    return values;
}

std::vector<qreal> ysOf(const std::vector<ChartPoint>& points)
{
    std::vector<qreal> ys;
    for (const ChartPoint& p : points)
        ys.push_back(yuan(p.cents));
    return ys;
}

void attach(QChart* chart, QAbstractSeries* series, QAbstractAxis* x, QAbstractAxis* y)
{
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}

void addBars(QChart* chart, ChartMarks* marks, const std::vector<ChartPoint>& points, const ChartTexts& texts)
{
    // Each bar in its own colour: one set per bar, stacked, holding its value in its own category only.
    auto* series = new QStackedBarSeries;
    series->setName(kChartSeriesName);
    series->setObjectName(QStringLiteral("Series1"));
    const int count = int(points.size());
    const std::vector<QColor>& palette = ChartPalette();
    if (count <= kMostColouredBars) {
        for (int i = 0; i < count; ++i) {
            auto* set = new QBarSet(points[size_t(i)].label);
            for (int j = 0; j < count; ++j)
                set->append(j == i ? yuan(points[size_t(i)].cents) : 0.0);
            const QColor colour = points[size_t(i)].label == kOtherProducts
                                      ? ChartOtherColour()
                                      : palette[size_t(i) % palette.size()];
            set->setColor(colour);
            set->setBorderColor(colour);
            series->append(set);
        }
    } else {
        auto* set = new QBarSet(kChartSeriesName);
        for (const ChartPoint& p : points)
            set->append(yuan(p.cents));
        set->setColor(palette.front());
        set->setBorderColor(palette.front());
        series->append(set);
    }
    chart->addSeries(series);
    // Categories by number: two points may share a label (a product spelt alike in two units), a category
    // may not.
    auto* x = new QBarCategoryAxis;
    QStringList categories;
    for (int i = 0; i < count; ++i)
        categories << QString::number(i);
    x->append(categories);
    hideAxisLabels(x, texts.axisX);
    attach(chart, series, x, valueAxis(points, texts.axisY));
    chart->legend()->setVisible(false);
    marks->showSeries(series, true, labelsOf(points), ysOf(points), valuesOf(points), x->titleText());
}

void addPie(QChart* chart, ChartMarks* marks, const std::vector<ChartPoint>& points)
{
    auto* series = new QPieSeries;
    series->setName(kChartSeriesName);
    series->setObjectName(QStringLiteral("Series1"));
    const std::vector<ChartPoint> slices = PieSlices(points);
    const std::vector<QColor>& palette = ChartPalette();
    QStringList labels;
    for (size_t i = 0; i < slices.size(); ++i) {
        const ChartPoint& p = slices[i];
        QPieSlice* slice = series->append(p.fullName(), yuan(p.cents));
        const QColor colour = p.label == kOtherProducts ? ChartOtherColour() : palette[i % palette.size()];
        slice->setColor(colour);
        slice->setBorderColor(Qt::white);
        slice->setLabelVisible(false);
        // The name and the amount apart, so that a day and its amount do not read as one number.
        labels << TranslatePattern(QStringLiteral("%1：%2"), p.fullName(), ChartValueText(p.cents));
    }
    // Room beside the pie for the labels.
    series->setPieSize(0.62);
    chart->addSeries(series);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignRight);
    marks->showPie(series, labels);
}

void addXY(QChart* chart, ChartMarks* marks, ShowStyle style, const std::vector<ChartPoint>& points,
           const ChartTexts& texts)
{
    QXYSeries* line = style == ShowStyle::Scatter ? static_cast<QXYSeries*>(new QScatterSeries)
                                                  : static_cast<QXYSeries*>(new QLineSeries);
    for (size_t i = 0; i < points.size(); ++i)
        line->append(double(i), yuan(points[i].cents));
    const QColor colour = ChartPalette().front();
    QAbstractSeries* series = line;
    if (style == ShowStyle::Area) {
        // Filled down to zero, not to the foot of the axis, so a negative day reads as negative.
        auto* zero = new QLineSeries;
        for (size_t i = 0; i < points.size(); ++i)
            zero->append(double(i), 0.0);
        auto* area = new QAreaSeries(static_cast<QLineSeries*>(line), zero);
        line->setParent(area); // the area series does not own its boundary lines
        zero->setParent(area);
        QColor fill = colour;
        fill.setAlpha(110);
        area->setColor(fill);
        area->setBorderColor(colour);
        series = area;
    } else {
        line->setColor(colour);
        if (style == ShowStyle::Line)
            line->setPointsVisible(true);
        if (auto* scatter = qobject_cast<QScatterSeries*>(line)) {
            scatter->setMarkerSize(10);
            scatter->setBorderColor(colour);
        }
    }
    series->setName(kChartSeriesName);
    series->setObjectName(QStringLiteral("Series1"));
    chart->addSeries(series);
    // The points sit at x = 0, 1, 2 …, as the bars do.
    auto* x = new QValueAxis;
    x->setRange(-0.5, double(points.size()) - 0.5);
    x->setTickCount(2);
    hideAxisLabels(x, texts.axisX);
    attach(chart, series, x, valueAxis(points, texts.axisY));
    // One series needs no legend; the title says what it shows.
    chart->legend()->setVisible(false);
    marks->showSeries(series, false, labelsOf(points), ysOf(points), valuesOf(points), x->titleText());
}

} // namespace

std::vector<ChartPoint> DailyTotals(const std::vector<std::pair<QDate, qint64>>& dayTotals,
                                    const StatConditions& conditions, QString* period, ChartGrain* grain,
                                    std::optional<ChartGrain> wanted, int mostPoints)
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

    const auto mondayOf = [](const QDate& day) { return day.addDays(1 - day.dayOfWeek()); };
    const auto monthIndex = [](const QDate& day) { return qint64(day.year()) * 12 + day.month() - 1; };
    const auto bucketsOf = [&](ChartGrain g) -> qint64 {
        switch (g) {
        case ChartGrain::Day:
            return first.daysTo(last) + 1;
        case ChartGrain::Week:
            return mondayOf(first).daysTo(mondayOf(last)) / 7 + 1;
        case ChartGrain::Month:
            return monthIndex(last) - monthIndex(first) + 1;
        case ChartGrain::Year:
            break;
        }
        return last.year() - first.year() + 1;
    };
    // The grain asked for, or the finest whose buckets over the range still fit on a chart.
    ChartGrain chosen = wanted.value_or(ChartGrain::Day);
    while (chosen != ChartGrain::Year && bucketsOf(chosen) > std::min(mostPoints, kMostChartPoints))
        chosen = ChartGrain(int(chosen) + 1);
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
    const qint64 buckets = bucketsOf(chosen);
    points.resize(size_t(buckets));

    // The shortest label that tells the buckets apart; for days the rest of the date goes into the axis
    // title.
    const QString fullDay = QStringLiteral("yyyy-MM-dd");
    QString format = fullDay;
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
        ChartPoint& point = points[size_t(i)];
        switch (chosen) {
        case ChartGrain::Day: {
            const QDate day = first.addDays(i);
            point.label = day.toString(format);
            point.name = day.toString(fullDay);
            break;
        }
        case ChartGrain::Week: {
            // A week is named by its days within the range: the first week begins with the range, not on the
            // Monday before it.
            const QDate from = std::max(first, mondayOf(first).addDays(7 * i));
            const QDate to = std::min(last, mondayOf(first).addDays(7 * i + 6));
            point.label = from.toString(fullDay);
            point.name =
                TranslatePattern(QStringLiteral("%1 至 %2"), from.toString(fullDay), to.toString(fullDay));
            break;
        }
        case ChartGrain::Month:
            point.label = QDate(first.year(), first.month(), 1).addMonths(int(i)).toString(format);
            break;
        case ChartGrain::Year:
            point.label = QString::number(first.year() + int(i));
            break;
        }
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
    // Grouped by the key the grid's rows were grouped by, named as the grid names the product.
    QHash<QString, qint64> byProduct;
    QHash<QString, QString> names;
    QStringList order;
    for (const SaleStatRow& r : rows) {
        const QString key = r.productKey.isNull() ? r.product : r.productKey;
        if (!byProduct.contains(key)) {
            order << key;
            names.insert(key, r.product);
        }
        byProduct[key] += r.amountCents;
    }
    std::vector<ChartPoint> points;
    for (const QString& key : order)
        points.push_back({names.value(key), byProduct.value(key), QString()});
    std::stable_sort(points.begin(), points.end(), [](const ChartPoint& a, const ChartPoint& b) {
        return a.cents != b.cents ? a.cents > b.cents : a.label < b.label;
    });
    if (int(points.size()) > largest) {
        qint64 rest = 0;
        for (size_t i = size_t(largest); i < points.size(); ++i)
            rest += points[i].cents;
        points.resize(size_t(largest));
        points.push_back({kOtherProducts, rest, QString()});
    }
    return points;
}

std::vector<ChartPoint> PieSlices(const std::vector<ChartPoint>& points)
{
    std::vector<ChartPoint> positive;
    qint64 whole = 0;
    for (const ChartPoint& p : points) {
        if (p.cents > 0) {
            positive.push_back(p);
            whole += p.cents;
        }
    }
    // The slices that keep their names: large enough to be seen, and no more than a legend can list (the
    // largest, the earlier of equals).
    const qint64 least = qint64(std::ceil(double(whole) * kLeastPieShare));
    const auto named = [&](const ChartPoint& p) { return p.cents >= least && p.label != kOtherProducts; };
    if (positive.size() <= size_t(kMostPieSlices) && std::all_of(positive.begin(), positive.end(), named))
        return positive;
    std::vector<size_t> byAmount(positive.size());
    std::iota(byAmount.begin(), byAmount.end(), size_t(0));
    std::stable_sort(byAmount.begin(), byAmount.end(),
                     [&](size_t a, size_t b) { return positive[a].cents > positive[b].cents; });
    std::vector<bool> keep(positive.size(), false);
    int kept = 0;
    for (size_t i : byAmount) {
        if (kept == kMostPieSlices - 1)
            break;
        if (named(positive[i])) {
            keep[i] = true;
            ++kept;
        }
    }
    std::vector<ChartPoint> slices;
    std::vector<ChartPoint> small;
    for (size_t i = 0; i < positive.size(); ++i)
        (keep[i] ? slices : small).push_back(positive[i]);
    if (small.size() == 1 && small.front().label != kOtherProducts)
        return positive;
    if (!small.empty()) {
        qint64 rest = 0;
        for (const ChartPoint& p : small)
            rest += p.cents;
        slices.push_back({kOtherProducts, rest, QString()});
    }
    return slices;
}

QString ChartValueText(qint64 cents)
{
    return FormatCents(cents);
}

const std::vector<QColor>& ChartPalette()
{
    static const std::vector<QColor> palette = {
        QColor(0x1f, 0x5f, 0xa8), QColor(0xc0, 0x39, 0x2b), QColor(0x2e, 0x7d, 0x32),
        QColor(0x7b, 0x3f, 0xa0), QColor(0xb3, 0x59, 0x00), QColor(0x00, 0x79, 0x6b),
        QColor(0xad, 0x14, 0x57), QColor(0x39, 0x49, 0xab), QColor(0x6d, 0x6d, 0x00),
        QColor(0x5d, 0x40, 0x37), QColor(0x00, 0x83, 0x8f), QColor(0x88, 0x0e, 0x4f),
    };
    // A pie's named slices each have a colour of their own.
    Q_ASSERT(palette.size() >= size_t(kMostPieSlices - 1));
    return palette;
}

QColor ChartOtherColour()
{
    return QColor(0x61, 0x61, 0x61);
}

void FillChart(QChart* chart, ShowStyle style, const std::vector<ChartPoint>& points, const ChartTexts& texts)
{
    ChartMarks* marks = ChartMarks::of(chart);
    if (!marks)
        marks = new ChartMarks(chart);
    // Before the series go: the marks must not lay out over a series being deleted.
    marks->clear();
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    chart->legend()->setVisible(false);
    const QString title = TranslateText(texts.title);
    chart->setTitle(title);
    if (points.empty()) {
        chart->setTitle(TranslatePattern(QStringLiteral("%1（无数据）"), title));
        return;
    }
    switch (style) {
    case ShowStyle::Numbers:
        return;
    case ShowStyle::Bar:
        addBars(chart, marks, points, texts);
        return;
    case ShowStyle::Pie:
        addPie(chart, marks, points);
        return;
    case ShowStyle::Line:
    case ShowStyle::Area:
    case ShowStyle::Scatter:
        addXY(chart, marks, style, points, texts);
        return;
    }
}
