#pragma once

#include "Layout.h"
#include "LayoutEdits.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>

// Small helpers shared by the designer's source files.
namespace report::designer {

inline QString uniqueName(const LayoutNode& root, const QString& prefix)
{
    QSet<QString> names;
    std::function<void(const LayoutNode&)> collect = [&](const LayoutNode& n) {
        names.insert(n.attr(u"Name").toLower());
        for (const LayoutNode& c : n.children)
            collect(c);
    };
    collect(root);
    for (int i = 1;; ++i) {
        const QString name = prefix + QString::number(i);
        if (!names.contains(name.toLower()))
            return name;
    }
}

inline bool nameTaken(const LayoutNode& node, const QString& name)
{
    if (node.attr(u"Name").compare(name, Qt::CaseInsensitive) == 0)
        return true;
    return std::any_of(node.children.begin(), node.children.end(),
                       [&](const LayoutNode& c) { return nameTaken(c, name); });
}

inline double number(const LayoutNode& node, QStringView name, double fallback = 0)
{
    return ParseLayoutNumber(node.attr(name), fallback);
}

// A page child the designer shows as a band: a band it knows, or an unknown element that holds objects or
// has a height (group headers, detail bands and the like of other files).
inline bool isBandLike(const LayoutNode& node)
{
    if (BandKindOf(node.tag) != BandKind::Other)
        return true;
    if (ObjectKindOf(node.tag) != ObjectKind::Other)
        return false;
    return !node.children.empty() || node.has(u"Height");
}

// The page's bands (page child indices) in the order they print: by their Top.
inline QList<int> bandOrder(const LayoutNode& page)
{
    QList<int> order;
    for (int j = 0; j < int(page.children.size()); ++j) {
        if (isBandLike(page.children[j]))
            order.append(j);
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return number(page.children[a], u"Top") < number(page.children[b], u"Top");
    });
    return order;
}

// Gives the bands the order `order` (every band of bandOrder once) through their Tops. Only the bands from
// the first to the last that change place get a new Top, and the gaps between those places stay as they were.
inline void restackBands(LayoutNode& page, const QList<int>& order)
{
    const QList<int> old = bandOrder(page);
    if (old.size() != order.size())
        return;
    int first = 0;
    while (first < old.size() && old[first] == order[first])
        ++first;
    if (first == old.size())
        return;
    int last = int(old.size()) - 1;
    while (old[last] == order[last])
        --last;
    auto top = [&](int j) { return number(page.children[j], u"Top"); };
    auto height = [&](int j) { return std::max(0.0, number(page.children[j], u"Height")); };
    QList<double> gaps;
    for (int k = first; k < last; ++k)
        gaps.append(std::max(0.0, top(old[k + 1]) - top(old[k]) - height(old[k])));
    double cursor = top(old[first]);
    QList<std::pair<int, double>> tops;
    for (int k = first; k <= last; ++k) {
        tops.append({order[k], cursor});
        // Strictly growing, so that the order holds even for bands of no height.
        cursor += std::max(height(order[k]) + (k < last ? gaps[k - first] : 0.0), 0.01);
    }
    for (const auto& [j, t] : tops)
        SetEdge(page.children[j], Edge::Top, t);
}

// The first place at or after `from` (in reading order, in steps of `step`) where a rectangle of `size` lies
// inside the band and over none of its objects; `from` itself when there is none.
inline QPointF freeSpot(const LayoutNode& band, const QSizeF& size, const QPointF& from, double step)
{
    const double width = number(band, u"Width"), height = number(band, u"Height");
    // Lines and empty objects get a little area: a rectangle without any meets nothing.
    QList<QRectF> taken;
    for (const LayoutNode& o : band.children)
        taken.append(QRectF(number(o, u"Left"), number(o, u"Top"), number(o, u"Width"), number(o, u"Height"))
                         .normalized()
                         .adjusted(-1, -1, 1, 1));
    const QSizeF body(std::max(size.width(), 1.0), std::max(size.height(), 1.0));
    step = std::max(step, 1.0);
    for (double y = from.y(); y + body.height() <= height + 1e-6; y += step) {
        for (double x = y == from.y() ? from.x() : 0; x + body.width() <= width + 1e-6; x += step) {
            const QRectF here(QPointF(x, y), body);
            if (std::none_of(taken.begin(), taken.end(), [&](const QRectF& t) { return t.intersects(here); }))
                return here.topLeft();
        }
    }
    return from;
}

// The receipt's data as a layout sees it: each data set (lower case) with its fields (lower case).
const QHash<QString, QSet<QString>>& receiptFields();
// A field's text as long as it commonly prints (`[Main."TotalMoneyBig"]` gives a long amount in capitals);
// any other text as it is.
QString typicalContent(const QString& text);
// Why an object would print nothing or its brackets, one line for each fault; empty when it prints as meant.
QStringList objectProblems(const ObjectDef& def);

} // namespace report::designer
