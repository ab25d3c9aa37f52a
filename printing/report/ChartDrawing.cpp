#include "ChartDrawing.h"

#include "LanguageHelper.h"
#include "Layout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

struct SavedSeries
{
    QString className;
    QString name;
};

// The series components in a saved chart, in the order they were saved. In the binary stream every
// component starts with its class name and then its own name, each a length byte followed by the letters;
// the class names of series all end in "Series".
std::vector<SavedSeries> savedSeries(const QByteArray& stream)
{
    std::vector<SavedSeries> found;
    auto identifier = [&](qsizetype at, QByteArray* out) {
        if (at >= stream.size())
            return false;
        const int length = quint8(stream.at(at));
        if (length < 1 || at + 1 + length > stream.size())
            return false;
        const QByteArray text = stream.mid(at + 1, length);
        for (const char c : text) {
            if (!std::isalnum(quint8(c)) && c != '_')
                return false;
        }
        *out = text;
        return true;
    };
    for (qsizetype i = 4; i < stream.size(); ++i) {
        QByteArray className;
        if (!identifier(i, &className) || !className.startsWith('T') || !className.endsWith("Series") ||
            className.size() < 8)
            continue;
        SavedSeries s;
        s.className = QString::fromLatin1(className);
        QByteArray name;
        if (identifier(i + 1 + className.size(), &name))
            s.name = QString::fromLatin1(name);
        found.push_back(s);
        i += className.size();
    }
    return found;
}

bool seriesKindOf(const QString& className, ChartSeriesKind* kind)
{
    if (className == u"TBarSeries" || className == u"THorizBarSeries")
        *kind = ChartSeriesKind::Bar;
    else if (className == u"TLineSeries" || className == u"TFastLineSeries")
        *kind = ChartSeriesKind::Line;
    else if (className == u"TPieSeries")
        *kind = ChartSeriesKind::Pie;
    else
        return false;
    return true;
}

QString sourceExpression(QString text)
{
    text = text.trimmed();
    if (text.startsWith(u'[') && text.endsWith(u']'))
        text = text.mid(1, text.size() - 2).trimmed();
    return text;
}

QStringList fixedList(const QString& text)
{
    QStringList items = text.split(u';');
    for (QString& item : items)
        item = item.trimmed();
    while (!items.isEmpty() && items.last().isEmpty())
        items.removeLast();
    return items;
}

ChartSeriesDef readSeries(const LayoutNode& item)
{
    ChartSeriesDef s;
    s.dataType = ParseLayoutEnum(
        item.attr(u"DataType"),
        {QStringLiteral("dtDBData"), QStringLiteral("dtBandData"), QStringLiteral("dtFixedData")}, dtDBData);
    s.dataSet = item.attr(u"DataSetName", item.attr(u"DataSet")).trimmed().toLower();
    s.band = item.attr(u"DataBand").trimmed().toLower();
    s.sortOrder = ParseLayoutEnum(
        item.attr(u"SortOrder"),
        {QStringLiteral("soNone"), QStringLiteral("soAscending"), QStringLiteral("soDescending")}, soNone);
    s.topN = std::max(0, int(ParseLayoutNumber(item.attr(u"TopN"), 0)));
    s.topNCaption = item.attr(u"TopNCaption");
    // Files name the label and value sources Source1 and Source2, or XSource and YSource; a fixed series
    // holds its values there as lists separated by semicolons.
    const QString x = item.attr(u"Source1", item.attr(u"XSource"));
    const QString y = item.attr(u"Source2", item.attr(u"YSource"));
    if (s.dataType == dtFixedData) {
        s.fixedLabels = fixedList(item.attr(u"XSource", x));
        for (const QString& v : fixedList(item.attr(u"YSource", y)))
            s.fixedValues.push_back(ParseLayoutNumber(v, 0));
    } else {
        s.labelSource = sourceExpression(x);
        s.valueSource = sourceExpression(y);
        s.label = ParseExpression(s.labelSource);
        s.value = ParseExpression(s.valueSource);
    }
    return s;
}

} // namespace

std::shared_ptr<const ChartDef> ReadChart(const LayoutNode& node)
{
    auto chart = std::make_shared<ChartDef>();
    for (const LayoutNode& child : node.children) {
        if (child.tag.compare(u"SeriesData", Qt::CaseInsensitive) != 0)
            continue;
        for (const LayoutNode& item : child.children)
            chart->series.push_back(readSeries(item));
    }
    const QString hex = node.attr(u"Chart").simplified().remove(u' ');
    if (hex.isEmpty())
        return chart; // nothing saved says otherwise: every series is drawn as bars
    const QByteArray stream = QByteArray::fromHex(hex.toLatin1());
    if (!stream.startsWith("TPF0")) {
        chart->problem = ChartDef::UnreadableChart;
        return chart;
    }
    const std::vector<SavedSeries> saved = savedSeries(stream);
    for (size_t i = 0; i < saved.size(); ++i) {
        ChartSeriesKind kind;
        if (!seriesKindOf(saved[i].className, &kind)) {
            chart->problem = ChartDef::UnknownSeriesKind;
            chart->problemDetail = saved[i].className;
            return chart;
        }
        if (i < chart->series.size()) {
            chart->series[i].kind = kind;
            chart->series[i].name = saved[i].name;
        }
    }
    if (saved.size() < chart->series.size())
        chart->problem = ChartDef::UnreadableChart;
    return chart;
}

QString ChartProblemText(const ChartDef& chart)
{
    switch (chart.problem) {
    case ChartDef::UnreadableChart:
        return TranslateText(QStringLiteral("图表无法打印：保存的图表数据无法读取。"));
    case ChartDef::UnknownSeriesKind:
        return TranslatePattern(QStringLiteral("图表无法打印：不支持的序列类型 %1。"), chart.problemDetail);
    case ChartDef::Printable:
        break;
    }
    return QString();
}

std::vector<ChartPoint> FixedChartPoints(const ChartSeriesDef& series)
{
    std::vector<ChartPoint> points;
    const qsizetype n = std::max(series.fixedLabels.size(), qsizetype(series.fixedValues.size()));
    for (qsizetype i = 0; i < n; ++i) {
        ChartPoint p;
        p.label = i < series.fixedLabels.size() ? series.fixedLabels.at(i) : QString::number(i + 1);
        p.value = i < qsizetype(series.fixedValues.size()) ? series.fixedValues[size_t(i)] : 0;
        points.push_back(p);
    }
    return ArrangeChartPoints(series, std::move(points));
}

std::vector<ChartPoint> ArrangeChartPoints(const ChartSeriesDef& series, std::vector<ChartPoint> points)
{
    if (series.sortOrder != soNone) {
        std::stable_sort(points.begin(), points.end(), [&](const ChartPoint& a, const ChartPoint& b) {
            return series.sortOrder == soAscending ? a.value < b.value : a.value > b.value;
        });
    }
    if (series.topN > 0 && int(points.size()) > series.topN) {
        // The largest N stay where they stand; the rest are summed under the caption, if there is one.
        std::vector<size_t> order(points.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return points[a].value > points[b].value; });
        std::vector<bool> keep(points.size(), false);
        double rest = 0;
        for (size_t k = 0; k < order.size(); ++k) {
            if (int(k) < series.topN)
                keep[order[k]] = true;
            else
                rest += points[order[k]].value;
        }
        std::vector<ChartPoint> kept;
        for (size_t i = 0; i < points.size(); ++i) {
            if (keep[i])
                kept.push_back(points[i]);
        }
        if (!series.topNCaption.isEmpty())
            kept.push_back({series.topNCaption, rest});
        points = std::move(kept);
    }
    return points;
}

namespace {

const QColor& seriesColor(size_t index)
{
    static const QColor colors[] = {QColor(52, 101, 164), QColor(204, 0, 0),    QColor(78, 154, 6),
                                    QColor(237, 212, 0),  QColor(117, 80, 123), QColor(245, 121, 0),
                                    QColor(6, 152, 154),  QColor(143, 89, 2),   QColor(136, 138, 133),
                                    QColor(173, 127, 168)};
    return colors[index % std::size(colors)];
}

QString valueText(double value)
{
    return QString::number(value, 'g', 12);
}

// A step of 1, 2 or 5 times a power of ten that cuts the range into about five parts.
double niceStep(double range)
{
    const double raw = range / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / magnitude;
    return (f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10) * magnitude;
}

void drawUnprintable(QPainter& p, const QRectF& box, const QFont& font, const QString& why)
{
    p.setPen(QPen(QColor(150, 150, 150), 1, Qt::DashLine));
    p.setBrush(QBrush(QColor(200, 200, 200), Qt::BDiagPattern));
    p.drawRect(box);
    p.setFont(font);
    p.setPen(QColor(80, 80, 80));
    p.setBrush(Qt::NoBrush);
    p.drawText(box.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, why);
}

void drawPie(QPainter& p, const QRectF& box, const std::vector<ChartPoint>& points, const QFont& font,
             const QColor& textColor)
{
    const QFontMetricsF fm(font);
    double total = 0;
    for (const ChartPoint& pt : points)
        total += std::max(0.0, pt.value);
    // The legend takes the right part, as wide as its longest line.
    double legendWidth = 0;
    for (const ChartPoint& pt : points)
        legendWidth = std::max(legendWidth,
                               fm.horizontalAdvance(pt.label + QStringLiteral("  ") + valueText(pt.value)));
    legendWidth = std::min(legendWidth + fm.height() + 8, box.width() / 2);
    const QRectF area = box.adjusted(6, 6, -6 - legendWidth, -6);
    const double side = std::max(0.0, std::min(area.width(), area.height()));
    QRectF circle(0, 0, side, side);
    circle.moveCenter(area.center());
    p.setPen(QPen(Qt::white, 1));
    // Slices run clockwise from twelve o'clock; QPainter counts sixteenths of a degree counter-clockwise
    // from three o'clock.
    double start = 90;
    for (size_t i = 0; i < points.size() && total > 0; ++i) {
        const double span = -360.0 * std::max(0.0, points[i].value) / total;
        p.setBrush(seriesColor(i));
        p.drawPie(circle, int(std::lround(start * 16)), int(std::lround(span * 16)));
        start += span;
    }
    p.setFont(font);
    const double line = fm.height() + 2;
    double y = box.center().y() - line * double(points.size()) / 2;
    const double x = box.right() - legendWidth;
    for (size_t i = 0; i < points.size(); ++i, y += line) {
        const double mark = fm.height() * 0.7;
        p.setPen(Qt::NoPen);
        p.setBrush(seriesColor(i));
        p.drawRect(QRectF(x, y + (line - mark) / 2, mark, mark));
        p.setPen(textColor);
        p.drawText(QRectF(x + mark + 4, y, legendWidth - mark - 4, line), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(points[i].label + QStringLiteral("  ") + valueText(points[i].value),
                                 Qt::ElideRight, legendWidth - mark - 4));
    }
}

void drawAxes(QPainter& p, const QRectF& box, const ChartDef& chart,
              const std::vector<std::vector<ChartPoint>>& series, const QFont& font, const QColor& textColor)
{
    const QFontMetricsF fm(font);
    // Categories in the order they first appear in any series.
    QStringList categories;
    for (const auto& points : series) {
        for (const ChartPoint& pt : points) {
            if (!categories.contains(pt.label))
                categories << pt.label;
        }
    }
    double low = 0;
    double high = 0;
    for (const auto& points : series) {
        for (const ChartPoint& pt : points) {
            low = std::min(low, pt.value);
            high = std::max(high, pt.value);
        }
    }
    if (high - low < 1e-9)
        high = low + 1;
    const double step = niceStep(high - low);
    low = std::floor(low / step + 1e-9) * step;
    high = std::ceil(high / step - 1e-9) * step;

    double legendHeight = 0;
    if (series.size() > 1)
        legendHeight = fm.height() + 4;
    double tickWidth = 0;
    for (double v = low; v <= high + step / 2; v += step)
        tickWidth = std::max(tickWidth, fm.horizontalAdvance(valueText(v)));
    // Room above the plot for the value over the highest bar, below it for the categories.
    const QRectF plot = box.adjusted(tickWidth + 10, legendHeight + fm.height() + 4, -8, -(fm.height() + 8));
    if (plot.width() < 4 || plot.height() < 4)
        return;
    auto yOf = [&](double v) { return plot.bottom() - (v - low) / (high - low) * plot.height(); };

    p.setFont(font);
    for (double v = low; v <= high + step / 2; v += step) {
        const double y = yOf(v);
        p.setPen(QPen(QColor(220, 220, 220), 0.5));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(textColor);
        p.drawText(QRectF(box.left(), y - fm.height() / 2, tickWidth + 6, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, valueText(std::abs(v) < step * 1e-9 ? 0 : v));
    }
    const double slot = plot.width() / std::max<qsizetype>(1, categories.size());
    for (qsizetype c = 0; c < categories.size(); ++c) {
        const QRectF cell(plot.left() + slot * double(c), plot.bottom() + 3, slot, fm.height() + 2);
        p.setPen(textColor);
        p.drawText(cell, Qt::AlignHCenter | Qt::AlignTop,
                   fm.elidedText(categories.at(c), Qt::ElideRight, std::max(4.0, slot - 2)));
    }

    size_t bars = 0;
    for (const ChartSeriesDef& s : chart.series)
        bars += s.kind == ChartSeriesKind::Bar ? 1 : 0;
    const double barWidth = slot * 0.7 / double(std::max<size_t>(1, bars));
    size_t barIndex = 0;
    for (size_t s = 0; s < series.size(); ++s) {
        const ChartSeriesKind kind = s < chart.series.size() ? chart.series[s].kind : ChartSeriesKind::Bar;
        const QColor& color = seriesColor(s);
        QPolygonF line;
        for (const ChartPoint& pt : series[s]) {
            const qsizetype c = categories.indexOf(pt.label);
            const double y = yOf(pt.value);
            if (kind == ChartSeriesKind::Line) {
                line << QPointF(plot.left() + slot * (double(c) + 0.5), y);
                continue;
            }
            const double x = plot.left() + slot * double(c) + slot * 0.15 + barWidth * double(barIndex);
            const QRectF bar =
                QRectF(QPointF(x, std::min(y, yOf(0))), QPointF(x + barWidth, std::max(y, yOf(0))));
            p.fillRect(bar, color);
            p.setPen(textColor);
            const QRectF label(x - slot / 2, bar.top() - fm.height() - 1, barWidth + slot, fm.height());
            if (label.top() >= box.top())
                p.drawText(label, Qt::AlignHCenter | Qt::AlignBottom, valueText(pt.value));
        }
        if (kind == ChartSeriesKind::Line) {
            p.setPen(QPen(color, 2));
            p.drawPolyline(line);
            p.setBrush(color);
            for (const QPointF& at : line)
                p.drawEllipse(at, 2.5, 2.5);
            p.setBrush(Qt::NoBrush);
        } else {
            ++barIndex;
        }
    }

    p.setPen(QPen(textColor, 1));
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    p.drawLine(QPointF(plot.left(), yOf(0)), QPointF(plot.right(), yOf(0)));

    if (legendHeight > 0) {
        double x = plot.left();
        for (size_t s = 0; s < series.size(); ++s) {
            const QString name = s < chart.series.size() && !chart.series[s].name.isEmpty()
                                     ? chart.series[s].name
                                     : QString::number(s + 1);
            const double mark = fm.height() * 0.7;
            p.fillRect(QRectF(x, box.top() + 2 + (fm.height() - mark) / 2, mark, mark), seriesColor(s));
            p.setPen(textColor);
            p.drawText(QPointF(x + mark + 3, box.top() + 2 + fm.ascent()), name);
            x += mark + 3 + fm.horizontalAdvance(name) + 12;
        }
    }
}

} // namespace

void DrawChart(QPainter& painter, const QRectF& box, const ChartDef& chart, const QFont& font,
               const QColor& textColor, const ChartValues* values)
{
    painter.save();
    painter.setClipRect(box.adjusted(-1, -1, 1, 1), Qt::IntersectClip);
    if (chart.problem != ChartDef::Printable) {
        drawUnprintable(painter, box, font, ChartProblemText(chart));
        painter.restore();
        return;
    }
    std::vector<std::vector<ChartPoint>> series;
    for (size_t s = 0; s < chart.series.size(); ++s) {
        const ChartSeriesDef& def = chart.series[s];
        if (values && s < values->series.size())
            series.push_back(values->series[s]);
        else if (def.dataType == dtFixedData)
            series.push_back(FixedChartPoints(def));
        else // no data yet (the designer): a few sample points show the kind of chart
            series.push_back({{QStringLiteral("1"), 3},
                              {QStringLiteral("2"), 5},
                              {QStringLiteral("3"), 2},
                              {QStringLiteral("4"), 4}});
    }
    // A pie shows one series, the first that is a pie; bars and lines share the axes.
    const auto pie = std::find_if(chart.series.begin(), chart.series.end(),
                                  [](const ChartSeriesDef& s) { return s.kind == ChartSeriesKind::Pie; });
    if (pie != chart.series.end())
        drawPie(painter, box, series[size_t(pie - chart.series.begin())], font, textColor);
    else if (!series.empty())
        drawAxes(painter, box, chart, series, font, textColor);
    painter.restore();
}

} // namespace report
