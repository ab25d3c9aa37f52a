#pragma once

#include "Layout.h"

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

// Geometry is stored with a few decimals only; the grid in millimetres gives long fractions.
inline QString pixels(double value)
{
    return FormatLayoutNumber(std::round(value * 10000) / 10000);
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

} // namespace report::designer
