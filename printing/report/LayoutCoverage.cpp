#include "LayoutCoverage.h"

#include "Layout.h"

#include <QHash>

namespace report {

namespace {

QString objectWords(const QString& tag)
{
    static const QHash<QString, QString> words = {
        {QStringLiteral("TfrxCrossView"), QStringLiteral("交叉表")},
        {QStringLiteral("TfrxDBCrossView"), QStringLiteral("交叉表")},
        {QStringLiteral("TfrxTableObject"), QStringLiteral("表格")},
        {QStringLiteral("TfrxChartView"), QStringLiteral("图表")},
        {QStringLiteral("TfrxRichView"), QStringLiteral("格式文本")},
        {QStringLiteral("TfrxCheckBoxView"), QStringLiteral("复选框")},
        {QStringLiteral("TfrxOLEView"), QStringLiteral("OLE 对象")},
        {QStringLiteral("TfrxGaugeView"), QStringLiteral("仪表")},
        {QStringLiteral("TfrxMapView"), QStringLiteral("地图")},
        {QStringLiteral("TfrxCellularText"), QStringLiteral("格子文本")}};
    return words.value(tag, tag);
}

// Elements of the layout's own that are no objects on the page (they carry no position).
bool isPlaced(const LayoutNode& node)
{
    return node.tag.startsWith(u"Tfrx") && node.has(u"Left");
}

void collect(const LayoutNode& node, bool insideUnknownBand, std::vector<UnprintableObject>& out)
{
    const bool known = ObjectKindOf(node.tag) != ObjectKind::Other;
    if (isPlaced(node) && (insideUnknownBand || !known))
        out.push_back({node.attr(u"Name", node.tag), insideUnknownBand && known
                                                         ? QStringLiteral("不支持的带区中的对象")
                                                         : objectWords(node.tag)});
    // An unknown element's own children are its business: one entry for it is enough.
    if (!known && isPlaced(node))
        return;
    for (const LayoutNode& child : node.children)
        collect(child, insideUnknownBand, out);
}

} // namespace

std::vector<UnprintableObject> UnprintableObjects(const LayoutDocument& document)
{
    std::vector<UnprintableObject> out;
    for (const LayoutNode& page : document.root.children) {
        if (page.tag != u"TfrxReportPage")
            continue;
        for (const LayoutNode& child : page.children) {
            const bool band = BandKindOf(child.tag) != BandKind::Other;
            const bool object = ObjectKindOf(child.tag) != ObjectKind::Other;
            if (band) {
                for (const LayoutNode& o : child.children)
                    collect(o, false, out);
            } else if (!object && !child.children.empty()) {
                // A band the engine does not know (a vertical band, …): nothing in it prints.
                for (const LayoutNode& o : child.children)
                    collect(o, true, out);
            } else {
                collect(child, false, out);
            }
        }
    }
    return out;
}

} // namespace report
