#include "StatChartMarks.h"

#include <QChart>
#include <QFontMetricsF>
#include <QPainter>
#include <QPieSlice>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Marks are read on the chart's white background.
const QColor kMarkColour(0x20, 0x20, 0x20);
const QColor kLineColour(0x80, 0x80, 0x80);
constexpr qreal kPi = 3.14159265358979323846;

QPointF onCircle(const QPointF& centre, qreal radius, qreal degrees)
{
    const qreal radians = degrees * kPi / 180;
    return centre + QPointF(radius * std::sin(radians), -radius * std::cos(radians));
}

} // namespace

ChartMarks::ChartMarks(QChart* chart) : QGraphicsObject(chart), m_chart(chart)
{
    // Above the series, which the chart stacks at small heights.
    setZValue(100);
    setAcceptedMouseButtons(Qt::NoButton);
    m_font = chart->titleFont();
    m_font.setBold(false);
    m_font.setPointSizeF(9);
    connect(chart, &QChart::plotAreaChanged, this, &ChartMarks::relayout);
    connect(chart, &QGraphicsWidget::geometryChanged, this, [this] {
        prepareGeometryChange();
        relayout();
    });
}

ChartMarks* ChartMarks::of(const QChart* chart)
{
    for (QGraphicsItem* item : chart->childItems()) {
        if (auto* marks = dynamic_cast<ChartMarks*>(item))
            return marks;
    }
    return nullptr;
}

void ChartMarks::showSeries(QAbstractSeries* series, bool bars, const QStringList& labels,
                            const std::vector<qreal>& ys, const QStringList& values, const QString& axisTitle)
{
    m_pie = nullptr;
    m_series = series;
    m_bars = bars;
    m_labels = labels;
    m_ys = ys;
    m_values = values;
    m_axisTitle = axisTitle;
    relayout();
}

void ChartMarks::showPie(QPieSeries* pie, const QStringList& labels)
{
    m_series = nullptr;
    m_pie = pie;
    m_labels = labels;
    m_values.clear();
    m_ys.clear();
    m_axisTitle.clear();
    relayout();
}

void ChartMarks::clear()
{
    m_series = nullptr;
    m_pie = nullptr;
    m_labels.clear();
    m_values.clear();
    m_ys.clear();
    m_axisTitle.clear();
    m_placed.clear();
    m_titleBox = QRectF();
    QMargins margins = m_chart->margins();
    margins.setBottom(margins.top());
    m_chart->setMargins(margins);
    update();
}

QStringList ChartMarks::shownTexts() const
{
    QStringList texts;
    for (const Placed& p : m_placed)
        texts << p.text;
    return texts;
}

QRectF ChartMarks::boundingRect() const
{
    return QRectF(QPointF(0, 0), m_chart->size());
}

void ChartMarks::relayout()
{
    if (m_relayingOut)
        return;
    m_relayingOut = true;
    m_placed.clear();
    m_titleBox = QRectF();
    if (m_pie)
        layOutPie();
    else if (m_series)
        layOutSeries();
    m_relayingOut = false;
    update();
}

void ChartMarks::layOutSeries()
{
    const QFontMetricsF metrics(m_font);
    const QRectF plot = m_chart->plotArea();
    const int count = int(m_labels.size());
    if (count == 0 || plot.width() <= 0)
        return;
    const qreal slot = plot.width() / count;
    const qreal line = metrics.height();
    qreal longest = 0;
    for (const QString& label : m_labels)
        longest = std::max(longest, metrics.horizontalAdvance(label));

    // Labels side by side when each fits under its point, or when they are as short as a day of the month
    // (every few then); longer ones stand upright, every few when even upright they would touch.
    bool upright = false;
    int step = 1;
    const qreal across = longest + 8;
    if (across > slot) {
        // Upright labels take their length from the plot's height: on a low chart they are thinned instead.
        if (longest <= metrics.horizontalAdvance(QStringLiteral("0000")) ||
            longest > m_chart->size().height() / 4) {
            step = int(std::ceil(across / slot));
        } else {
            upright = true;
            step = std::max(1, int(std::ceil((line + 2) / slot)));
        }
    }
    const qreal block = upright ? longest : line;
    const qreal title = m_axisTitle.isEmpty() ? 0 : line + 2;
    const int bottom = int(std::ceil(4 + block + 2 + title + 2));
    QMargins margins = m_chart->margins();
    if (margins.bottom() != bottom) {
        // The room under the plot is the chart's to give: once it has, the plot area changes and this runs
        // again. Should the chart not lay itself out at once (hidden), the next turn of the event loop does.
        margins.setBottom(bottom);
        m_chart->setMargins(margins);
        QTimer::singleShot(0, this, &ChartMarks::relayout);
        if (m_chart->plotArea() != plot)
            return;
    }

    for (int i = 0; i < count; i += step) {
        const qreal x = m_chart->mapToPosition(QPointF(i, 0), m_series).x();
        const QString& label = m_labels.at(i);
        Placed p;
        p.text = label;
        p.upright = upright;
        if (upright) {
            // Read from below, ending at the axis.
            p.box = QRectF(x - line / 2, plot.bottom() + 4, line, longest);
            p.alignment = Qt::AlignRight | Qt::AlignVCenter;
        } else {
            const qreal width = metrics.horizontalAdvance(label);
            p.box = QRectF(x - width / 2, plot.bottom() + 4, width, line);
        }
        m_placed.push_back(p);
    }
    if (!m_axisTitle.isEmpty())
        m_titleBox = QRectF(plot.left(), plot.bottom() + 4 + block + 2, plot.width(), line);

    // Value marks over their bars or points, left to right; one that would cover an earlier one is left out.
    std::vector<QRectF> taken;
    for (int i = 0; i < count && i < int(m_values.size()) && i < int(m_ys.size()); ++i) {
        const QString& text = m_values.at(i);
        if (text.isEmpty())
            continue;
        const QPointF at = m_chart->mapToPosition(QPointF(i, m_ys[size_t(i)]), m_series);
        const QPointF base = m_chart->mapToPosition(QPointF(i, 0), m_series);
        const qreal width = metrics.horizontalAdvance(text);
        Placed p;
        p.text = text;
        if (m_bars) {
            p.upright = width + 4 > slot;
            const QSizeF size = p.upright ? QSizeF(line, width) : QSizeF(width, line);
            p.box = QRectF(QPointF(at.x() - size.width() / 2, 0), size);
            const bool positive = m_ys[size_t(i)] >= 0;
            // Beyond the bar's end, in the chart's text colour; inside it only where the plot ends first.
            // A mark that fits neither is left out rather than written over the title or the labels.
            if (positive) {
                p.box.moveBottom(at.y() - 3);
                if (p.box.top() < plot.top()) {
                    p.box.moveTop(at.y() + 3);
                    p.onBar = true;
                    if (p.box.bottom() > base.y())
                        continue;
                }
            } else {
                p.box.moveTop(at.y() + 3);
                if (p.box.bottom() > plot.bottom()) {
                    p.box.moveBottom(at.y() - 3);
                    p.onBar = true;
                    if (p.box.top() < base.y())
                        continue;
                }
            }
            p.alignment = p.upright ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
        } else {
            p.box = QRectF(at.x() - width / 2, 0, width, line);
            p.box.moveBottom(at.y() - 6);
            if (p.box.top() < plot.top())
                p.box.moveTop(at.y() + 6);
            // The first and the last point's marks stay off the value axis and the chart's edge.
            p.box.moveLeft(
                std::clamp(p.box.left(), plot.left() + 2, std::max(plot.left() + 2, plot.right() - width)));
        }
        const QRectF room = p.box.adjusted(-2, -1, 2, 1);
        if (std::any_of(taken.begin(), taken.end(),
                        [&](const QRectF& other) { return other.intersects(room); }))
            continue;
        taken.push_back(p.box);
        m_placed.push_back(p);
    }
}

void ChartMarks::layOutPie()
{
    const QFontMetricsF metrics(m_font);
    const QRectF plot = m_chart->plotArea();
    const QList<QPieSlice*> slices = m_pie->slices();
    if (slices.isEmpty() || plot.isEmpty())
        return;
    const QPointF centre = plot.center();
    const qreal radius = m_pie->pieSize() * std::min(plot.width(), plot.height()) / 2;
    std::vector<qreal> middles;
    std::vector<QSizeF> sizes;
    for (int i = 0; i < slices.size(); ++i) {
        middles.push_back(slices.at(i)->startAngle() + slices.at(i)->angleSpan() / 2);
        sizes.emplace_back(metrics.horizontalAdvance(m_labels.value(i)), metrics.height());
    }
    const std::vector<QRectF> boxes = LayOutPieLabels(centre, radius, middles, sizes, plot);
    for (size_t i = 0; i < boxes.size(); ++i) {
        Placed p;
        p.text = m_labels.value(int(i));
        p.box = boxes[i];
        p.pie = true;
        p.anchor = onCircle(centre, radius, middles[i]);
        p.elbow = onCircle(centre, radius + 8, middles[i]);
        m_placed.push_back(p);
    }
}

void ChartMarks::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setFont(m_font);
    for (const Placed& p : m_placed) {
        if (p.pie) {
            const bool right = p.box.left() >= p.anchor.x();
            const QPointF end(right ? p.box.left() - 2 : p.box.right() + 2, p.box.center().y());
            painter->setPen(QPen(kLineColour, 1));
            painter->drawPolyline(QList<QPointF>{p.anchor, p.elbow, end});
        }
        painter->setPen(p.onBar ? QColor(Qt::white) : kMarkColour);
        if (p.upright) {
            painter->save();
            painter->translate(p.box.center());
            painter->rotate(-90);
            painter->drawText(QRectF(-p.box.height() / 2, -p.box.width() / 2, p.box.height(), p.box.width()),
                              p.alignment, p.text);
            painter->restore();
        } else {
            painter->drawText(p.box, p.alignment, p.text);
        }
    }
    if (!m_titleBox.isNull()) {
        painter->setPen(kMarkColour);
        painter->drawText(m_titleBox, Qt::AlignHCenter | Qt::AlignTop, m_axisTitle);
    }
    painter->restore();
}

std::vector<QRectF> LayOutPieLabels(const QPointF& centre, qreal radius, const std::vector<qreal>& midAngles,
                                    const std::vector<QSizeF>& sizes, const QRectF& area)
{
    const size_t count = std::min(midAngles.size(), sizes.size());
    std::vector<QRectF> boxes(count);
    std::vector<size_t> sides[2]; // left, right
    for (size_t i = 0; i < count; ++i) {
        const qreal degrees = std::fmod(std::fmod(midAngles[i], 360) + 360, 360);
        const bool right = degrees < 180;
        const QPointF near = onCircle(centre, radius + 14, degrees);
        const qreal x = right ? centre.x() + radius + 18 : centre.x() - radius - 18 - sizes[i].width();
        boxes[i] = QRectF(QPointF(x, near.y() - sizes[i].height() / 2), sizes[i]);
        sides[right ? 1 : 0].push_back(i);
    }
    constexpr qreal gap = 2;
    for (std::vector<size_t>& side : sides) {
        std::stable_sort(side.begin(), side.end(),
                         [&](size_t a, size_t b) { return boxes[a].top() < boxes[b].top(); });
        // Down from the top, each below the one before; then up from the bottom, should the last have left
        // the area; the top ones stay inside it.
        qreal floor = area.top();
        for (size_t i : side) {
            boxes[i].moveTop(std::max(boxes[i].top(), floor));
            floor = boxes[i].bottom() + gap;
        }
        qreal ceiling = area.bottom();
        for (auto it = side.rbegin(); it != side.rend(); ++it) {
            if (boxes[*it].bottom() <= ceiling)
                break;
            boxes[*it].moveBottom(ceiling);
            ceiling = boxes[*it].top() - gap;
        }
    }
    return boxes;
}
