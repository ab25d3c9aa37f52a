/*
 * The designer's editing steps: each gathers what it needs from the selection of the current page,
 * as pairs of a band index and an object index within it (object -1 naming the page child itself),
 * then passes a lambda to edit() that changes the LayoutDocument it is given under one step text.
 * The lambdas capture m_page and the indices beforehand and look each node up again with nodeIn,
 * so they work on the document handed to them rather than on pointers taken earlier. Steps that
 * add, remove or move objects set m_selection to the new indices, and removals go from the highest
 * index down so that the indices still to use stay valid.
 */
#include "ReportDesigner.h"

#include "DesignerScene.h"
#include "DesignerSupport.h"
#include "LanguageHelper.h"
#include "LayoutEdits.h"
#include "Prompts.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsView>
#include <QImageReader>
#include <QMimeData>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

// The editing steps of the designer: each is one change of the document, recorded on the undo stack.

using namespace report;
using namespace report::designer;

void ReportDesigner::commitItemGeometry(const QList<ObjectItem*>& items, const QString& stepText)
{
    // The geometries are copied out of the scene items first; the lambda reads only these copies
    // and the saved page index.
    QList<std::pair<Selected, QRectF>> geometries;
    for (const ObjectItem* item : items)
        geometries.append({{item->bandIndex, item->objectIndex}, item->geometry()});
    const int page = m_page;
    const bool changedSomething = edit(stepText, [&](LayoutDocument& doc) {
        for (const auto& [s, g] : geometries) {
            if (LayoutNode* node = nodeIn(doc, page, s))
                SetRect(*node, g);
        }
    });
    // When the edit reports no change, the scene is rebuilt anyway so that the dragged items show
    // the document's values again instead of where the mouse left them.
    if (!changedSomething)
        rebuildScene();
}

namespace {
// The order in which the kinds of band print on a page; -1 for those placed by the band they follow.
int bandRank(BandKind kind)
{
    switch (kind) {
    case BandKind::ReportTitle:
        return 0;
    case BandKind::PageHeader:
        return 1;
    case BandKind::Header:
        return 2;
    case BandKind::GroupHeader:
        return 3;
    case BandKind::MasterData:
        return 4;
    case BandKind::DetailData:
        return 5;
    case BandKind::SubdetailData:
        return 6;
    case BandKind::GroupFooter:
        return 7;
    case BandKind::Footer:
        return 8;
    case BandKind::ReportSummary:
        return 9;
    case BandKind::PageFooter:
        return 10;
    case BandKind::Overlay:
        return 11;
    // Child and Other get -1: addBand places a child band after the band being worked on, and -1
    // never raises the running rank there.
    case BandKind::Child:
    case BandKind::Other:
        break;
    }
    return -1;
}

// The shift that brings a rectangle (normalised) inside an area, or to its top left when it is larger.
QPointF shiftInside(const QRectF& r, const QRectF& area)
{
    // Per axis: a rectangle as large as the area or larger goes to the area's start; else its
    // start is clamped into range. Start 50, size 20 in an area 0..60 clamps to 40, a shift of
    // -10; size 70 shifts by -50 to the start.
    auto axis = [](double lo, double size, double areaLo, double areaSize) {
        if (size >= areaSize)
            return areaLo - lo;
        return std::clamp(lo, areaLo, areaLo + areaSize - size) - lo;
    };
    return {axis(r.left(), r.width(), area.left(), area.width()),
            axis(r.top(), r.height(), area.top(), area.height())};
}
} // namespace

void ReportDesigner::commitItemMove(const QList<ObjectItem*>& items, const QPointF& dropScene)
{
    // A band's objects print relative to it and nowhere else: one dropped over another band moves into it,
    // one dropped anywhere else stays inside its own band, where it can still be seen and clicked.
    const BandItem* target = m_view->bandAt(dropScene);
    // A band the designer does not understand is no drop target; the objects then stay within
    // their own bands.
    if (target && !target->understood)
        target = nullptr;
    struct Move
    {
        Selected from;
        int toBand;
        QRectF geometry; // as stored: a line may keep a negative size
    };
    QList<Move> moves;
    for (const ObjectItem* item : items) {
        const auto* own = static_cast<const BandItem*>(item->parentItem());
        QRectF g = item->geometry();
        if (item->objectIndex < 0) { // on the page outside any band: kept where the user put it
            moves.append({{item->bandIndex, item->objectIndex}, item->bandIndex, g});
            continue;
        }
        // With no usable band under the drop point, each object's target is its own band.
        const BandItem* into = target ? target : own;
        // Band-local to scene to the target band's local coordinates, so the object keeps its
        // place on screen while it changes band.
        if (into != own)
            g.moveTopLeft(into->mapFromScene(own->mapToScene(g.topLeft())));
        // The shift is worked out on the normalised box, so a reversed line is kept inside by its
        // real extent, then applied to the geometry as stored.
        g.translate(shiftInside(g.normalized(), into->rect()));
        moves.append({{item->bandIndex, item->objectIndex}, into->bandIndex, g});
    }
    const int page = m_page;
    const bool changedSomething = edit(QStringLiteral("移动"), [&](LayoutDocument& doc) {
        LayoutNode& pageNode = doc.root.children[page];
        // Positions are written first, while every node is still at its old index.
        for (const Move& m : moves) {
            if (LayoutNode* node = nodeIn(doc, page, m.from))
                SetPosition(*node, m.geometry.topLeft());
        }
        // Out of their old bands from the back, so the indices still to take stay valid; then into the new.
        QList<Move> leaving;
        for (const Move& m : moves) {
            if (m.from.object >= 0 && m.toBand != m.from.band)
                leaving.append(m);
        }
        std::sort(leaving.begin(), leaving.end(), [](const Move& a, const Move& b) {
            return a.from.band != b.from.band ? a.from.band > b.from.band : a.from.object > b.from.object;
        });
        std::vector<std::pair<int, LayoutNode>> arriving;
        for (const Move& m : leaving) {
            std::vector<LayoutNode>& siblings = pageNode.children[m.from.band].children;
            // Each leaving node is moved out together with its target band, in the back-to-front
            // order just sorted.
            arriving.emplace_back(m.toBand, std::move(siblings[m.from.object]));
            siblings.erase(siblings.begin() + m.from.object);
        }
        QList<Selected> selection;
        for (const Move& m : moves) {
            if (m.from.object < 0 || m.toBand == m.from.band) {
                // An object that stays moves down by the number of leaving objects before it in
                // its own band: object 3 with objects 0 and 1 leaving becomes object 1.
                const auto before = std::count_if(leaving.begin(), leaving.end(), [&](const Move& l) {
                    return l.from.band == m.from.band && l.from.object < m.from.object;
                });
                selection.append({m.from.band, m.from.object < 0 ? -1 : m.from.object - int(before)});
            }
        }
        // Walking the list in reverse appends the nodes in the front-to-back order of their old
        // places, so two objects from one band keep their relative order in the new band.
        for (auto it = arriving.rbegin(); it != arriving.rend(); ++it) {
            std::vector<LayoutNode>& siblings = pageNode.children[it->first].children;
            siblings.push_back(std::move(it->second));
            selection.append({it->first, int(siblings.size()) - 1});
        }
        // The selection names the objects that stayed and the arrived ones at their new indices.
        m_selection = selection;
    });
    if (!changedSomething)
        rebuildScene();
}

void ReportDesigner::moveSelected(double dx, double dy)
{
    const QList<Selected> objects = movableSelection();
    const int page = m_page;
    edit(QStringLiteral("移动"), [&](LayoutDocument& doc) {
        for (const Selected& s : objects) {
            LayoutNode* node = nodeIn(doc, page, s);
            if (!node)
                continue;
            // A zero delta on an axis leaves that attribute unwritten; otherwise Left or Top is
            // shifted by the given amount.
            if (dx != 0)
                SetEdge(*node, Edge::Left, EdgeOf(*node, Edge::Left) + dx);
            if (dy != 0)
                SetEdge(*node, Edge::Top, EdgeOf(*node, Edge::Top) + dy);
        }
    });
}

void ReportDesigner::resizeSelected(double dw, double dh)
{
    const QList<Selected> objects = movableSelection();
    const int page = m_page;
    edit(QStringLiteral("改变大小"), [&](LayoutDocument& doc) {
        for (const Selected& s : objects) {
            LayoutNode* node = nodeIn(doc, page, s);
            if (!node)
                continue;
            // A line's direction is in the sign of its size; other objects stop at zero.
            const double floor = ObjectKindOf(node->tag) == ObjectKind::Line ? -1e9 : 0.0;
            if (dw != 0)
                SetEdge(*node, Edge::Width, std::max(floor, EdgeOf(*node, Edge::Width) + dw));
            if (dh != 0)
                SetEdge(*node, Edge::Height, std::max(floor, EdgeOf(*node, Edge::Height) + dh));
        }
    });
}

bool ReportDesigner::editSelection(const QString& stepText, const std::function<void(LayoutNode&)>& change)
{
    QList<Selected> targets = selectedObjects();
    // With no object selected, the first entry of m_selection (such as a band) takes the change
    // instead; the result is whether edit reported one.
    if (targets.isEmpty() && !m_selection.isEmpty())
        targets = {m_selection.first()};
    const int page = m_page;
    return edit(stepText, [&](LayoutDocument& doc) {
        for (const Selected& s : targets) {
            if (LayoutNode* node = nodeIn(doc, page, s))
                change(*node);
        }
    });
}

void ReportDesigner::setSelectedAttributes(const QList<std::pair<QString, QString>>& values,
                                           const QString& stepText)
{
    editSelection(stepText, [&](LayoutNode& node) {
        for (const auto& [name, value] : values) {
            // A null value removes the attribute; an empty but non-null string stores an empty
            // value.
            if (value.isNull())
                node.removeAttr(name);
            else
                node.setAttr(name, value);
        }
    });
}

void ReportDesigner::setSelectedAttribute(const QString& name, const QString& value, const QString& stepText)
{
    setSelectedAttributes({{name, value}}, stepText);
}

void ReportDesigner::setSelectedText(const QString& text)
{
    const QList<Selected> objects = selectedObjects();
    const int page = m_page;
    edit(QStringLiteral("修改文本"), [&](LayoutDocument& doc) {
        for (const Selected& s : objects) {
            LayoutNode* node = nodeIn(doc, page, s);
            // Selected objects that are not memos keep their content; the same text goes to every
            // memo.
            if (node && ObjectKindOf(node->tag) == ObjectKind::Memo)
                SetMemoText(*node, text);
        }
    });
}

void ReportDesigner::setSelectedFont(const FontSpec& font)
{
    const QList<Selected> objects = selectedObjects();
    const int page = m_page;
    edit(QStringLiteral("字体"), [&](LayoutDocument& doc) {
        for (const Selected& s : objects) {
            LayoutNode* node = nodeIn(doc, page, s);
            // Only memos take the font, as their own; the font is stored as given for each of
            // them.
            if (!node || ObjectKindOf(node->tag) != ObjectKind::Memo)
                continue;
            SetOwnFont(*node, font);
        }
    });
}

void ReportDesigner::setSelectedHAlign(int align)
{
    editSelection(QStringLiteral("对齐"), [align](LayoutNode& node) { SetHAlign(node, align); });
}

void ReportDesigner::setSelectedFrame(int lines)
{
    editSelection(QStringLiteral("边框"), [lines](LayoutNode& node) { SetFrameLines(node, lines); });
}

void ReportDesigner::alignSelected(Align how)
{
    const QList<Selected> objects = selectedObjects();
    // With fewer than two objects there is nothing to align to.
    if (objects.size() < 2)
        return;
    QList<QRectF> rects;
    for (const Selected& s : objects) {
        const LayoutNode* n = objectNode(s);
        // The boxes are normalised, so a line drawn right to left or bottom up is aligned by its
        // real extent.
        rects.append(
            QRectF(number(*n, u"Left"), number(*n, u"Top"), number(*n, u"Width"), number(*n, u"Height"))
                .normalized());
    }
    double target = 0;
    switch (how) {
    case Align::Left:
        target = std::min_element(rects.begin(), rects.end(), [](auto& a, auto& b) {
                     return a.left() < b.left();
                 })->left();
        break;
    case Align::Right:
        target = std::max_element(rects.begin(), rects.end(), [](auto& a, auto& b) {
                     return a.right() < b.right();
                 })->right();
        break;
    case Align::Top:
        target = std::min_element(rects.begin(), rects.end(), [](auto& a, auto& b) {
                     return a.top() < b.top();
                 })->top();
        break;
    case Align::Bottom:
        target = std::max_element(rects.begin(), rects.end(), [](auto& a, auto& b) {
                     return a.bottom() < b.bottom();
                 })->bottom();
        break;
    case Align::HCenter:
        // Centre alignment takes the first selected object's centre as the target, not the middle
        // of the group.
        target = rects.first().center().x();
        break;
    case Align::VCenter:
        target = rects.first().center().y();
        break;
    }
    const int page = m_page;
    edit(QStringLiteral("对齐"), [&](LayoutDocument& doc) {
        for (int i = 0; i < objects.size(); ++i) {
            // rects[i] belongs to objects[i]; the node itself is looked up again in the document
            // being edited.
            LayoutNode* node = nodeIn(doc, page, objects[i]);
            const QRectF r = rects[i];
            // The stored Left/Top may be the far corner of a reversed line: shift by the difference.
            double dx = 0, dy = 0;
            switch (how) {
            case Align::Left:
                dx = target - r.left();
                break;
            case Align::Right:
                dx = target - r.right();
                break;
            case Align::Top:
                dy = target - r.top();
                break;
            case Align::Bottom:
                dy = target - r.bottom();
                break;
            case Align::HCenter:
                dx = target - r.center().x();
                break;
            case Align::VCenter:
                dy = target - r.center().y();
                break;
            }
            // Differences below 1e-9 write nothing. With lefts at 10, 25 and 40, Left alignment
            // targets 10 and shifts by 0, -15 and -30.
            if (std::abs(dx) > 1e-9)
                SetEdge(*node, Edge::Left, EdgeOf(*node, Edge::Left) + dx);
            if (std::abs(dy) > 1e-9)
                SetEdge(*node, Edge::Top, EdgeOf(*node, Edge::Top) + dy);
        }
    });
}

void ReportDesigner::sameSizeSelected(bool width, bool height)
{
    const QList<Selected> objects = selectedObjects();
    if (objects.size() < 2)
        return;
    // A copy of the first object is taken before the edit; it is the size model and is itself left
    // unchanged, as the loop starts at 1.
    const LayoutNode first = *objectNode(objects.first());
    const int page = m_page;
    edit(QStringLiteral("相同大小"), [&](LayoutDocument& doc) {
        for (int i = 1; i < objects.size(); ++i) {
            LayoutNode* node = nodeIn(doc, page, objects[i]);
            if (width)
                CopyEdge(*node, first, Edge::Width);
            if (height)
                CopyEdge(*node, first, Edge::Height);
        }
    });
}

void ReportDesigner::distributeSelected(bool horizontally)
{
    QList<Selected> objects = selectedObjects();
    // Distributing needs three objects: the first and last stay put and the ones between them
    // move.
    if (objects.size() < 3)
        return;
    auto start = [&](const Selected& s) {
        const LayoutNode* n = objectNode(s);
        return horizontally ? number(*n, u"Left") : number(*n, u"Top");
    };
    auto extent = [&](const Selected& s) {
        const LayoutNode* n = objectNode(s);
        // Sizes are taken as absolute values, so a line with a negative size counts by its length.
        return std::abs(horizontally ? number(*n, u"Width") : number(*n, u"Height"));
    };
    // stable_sort keeps the selection order among objects that start at the same place.
    std::stable_sort(objects.begin(), objects.end(),
                     [&](const Selected& a, const Selected& b) { return start(a) < start(b); });
    const double from = start(objects.first());
    const double to = start(objects.last()) + extent(objects.last());
    double total = 0;
    for (const Selected& s : objects)
        total += extent(s);
    // Objects starting at 0, 30 and 100 with sizes 20, 10 and 20 span 0 to 120 and fill 50, so the
    // gap is 35 and the middle one goes to 55; overlapping objects give a negative gap.
    const double gap = (to - from - total) / (objects.size() - 1);
    QList<double> positions;
    double at = from;
    for (const Selected& s : objects) {
        positions.append(at);
        at += extent(s) + gap;
    }
    const int page = m_page;
    edit(QStringLiteral("等距分布"), [&](LayoutDocument& doc) {
        // Only the inner objects are written; the first and last keep their places.
        for (int i = 1; i + 1 < objects.size(); ++i) {
            LayoutNode* node = nodeIn(doc, page, objects[i]);
            SetEdge(*node, horizontally ? Edge::Left : Edge::Top, positions[i]);
        }
    });
}

void ReportDesigner::deleteSelected()
{
    if (m_selection.isEmpty())
        return;
    QList<Selected> objects = selectedObjects();
    const int page = m_page;
    const Selected first = m_selection.first();
    // The selection is cleared before the edit, since the indices it holds will not exist
    // afterwards.
    m_selection.clear();
    edit(QStringLiteral("删除"), [&](LayoutDocument& doc) {
        LayoutNode& p = doc.root.children[page];
        // When objects are selected only they go; otherwise the first entry's page child is
        // removed whole, objects included, and an index outside the page does nothing.
        if (!objects.isEmpty()) {
            // From the back, so that the indices still to remove stay valid.
            std::sort(objects.begin(), objects.end(), [](const Selected& a, const Selected& b) {
                return a.band != b.band ? a.band > b.band : a.object > b.object;
            });
            for (const Selected& s : objects)
                p.children[s.band].children.erase(p.children[s.band].children.begin() + s.object);
        } else if (first.band >= 0 && first.band < int(p.children.size())) {
            p.children.erase(p.children.begin() + first.band);
        }
    });
}

void ReportDesigner::duplicateSelected()
{
    const QList<Selected> objects = selectedObjects();
    if (objects.isEmpty())
        return;
    const int page = m_page;
    // A copy lies two grid steps to the right and down from its original.
    const double offset = 2 * gridStep();
    QList<Selected> copies;
    edit(QStringLiteral("复制"), [&](LayoutDocument& doc) {
        for (const Selected& s : objects) {
            const LayoutNode* original = nodeIn(doc, page, s);
            if (!original)
                continue;
            LayoutNode copy = *original;
            QString prefix = copy.attr(u"Name");
            // Trailing digits are stripped, so "Memo12" gives the prefix "Memo" for uniqueName; a
            // name that is empty or all digits uses "Memo".
            while (!prefix.isEmpty() && prefix.back().isDigit())
                prefix.chop(1);
            // uniqueName checks against doc.root, which already holds the copies made earlier in
            // this loop, so two copies never get the same name from it.
            SetName(copy, uniqueName(doc.root, prefix.isEmpty() ? QStringLiteral("Memo") : prefix));
            SetEdge(copy, Edge::Left, EdgeOf(copy, Edge::Left) + offset);
            SetEdge(copy, Edge::Top, EdgeOf(copy, Edge::Top) + offset);
            std::vector<LayoutNode>& siblings = doc.root.children[page].children[s.band].children;
            siblings.push_back(std::move(copy));
            // Copies are appended at the end of the original's band, which leaves every original's
            // index unchanged for the lookups still to come.
            copies.append({s.band, int(siblings.size()) - 1});
        }
        m_selection = copies;
    });
}

namespace {
// The designer's own clipboard format: the objects as layout text under one element.
const QString kObjectsMime = QStringLiteral("application/x-piaoantong-layout-objects");
} // namespace

void ReportDesigner::copySelected()
{
    LayoutDocument clip;
    // The reader takes a report element as the root; this one holds the objects only.
    clip.root.tag = QStringLiteral("PiaoantongObjectsReport");
    // Only objects are copied; a selected band itself does not go to the clipboard.
    for (const Selected& s : selectedObjects()) {
        if (const LayoutNode* node = objectNode(s))
            clip.root.children.push_back(*node);
    }
    // With no object selected the clipboard is left as it was.
    if (clip.root.children.empty())
        return;
    auto* data = new QMimeData;
    data->setData(kObjectsMime, WriteLayout(clip));
    // QClipboard takes ownership of the QMimeData, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
}

void ReportDesigner::cutSelected()
{
    // This check stops deleteSelected from removing a whole band when only a band is selected,
    // since copySelected would have put nothing on the clipboard.
    if (selectedObjects().isEmpty())
        return;
    copySelected();
    deleteSelected();
}

bool ReportDesigner::paste(std::optional<QPointF> scenePos)
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(kObjectsMime))
        return false;
    // A clipboard text that cannot be read as a layout, or holds no objects, pastes nothing and
    // returns false.
    const std::optional<LayoutDocument> clip = ReadLayout(data->data(kObjectsMime), nullptr);
    if (!clip || clip->root.children.empty())
        return false;
    const LayoutNode* page = pageNode();
    if (!page)
        return false;
    // The band: under the point, else the current one, else the first the designer understands.
    int band = -1;
    QPointF at;
    if (scenePos) {
        // The point counts only over a band the designer understands; then the group is placed
        // relative to that band.
        if (BandItem* item = m_view->bandAt(*scenePos); item && item->understood) {
            band = item->bandIndex;
            at = item->mapFromScene(*scenePos);
        }
    }
    if (band < 0) {
        // Without a usable band under the point the point is dropped, so the group is placed
        // beside the originals instead.
        scenePos.reset();
        band = currentBand();
        // The loop stops at the first band-like child once band is set.
        for (int b = 0; band < 0 && b < int(page->children.size()); ++b) {
            if (isBandLike(page->children[b]))
                band = b;
        }
    }
    if (band < 0)
        return false;
    // The group's top left: the smallest Left and the smallest Top over all pasted objects.
    double left = std::numeric_limits<double>::max();
    double top = std::numeric_limits<double>::max();
    for (const LayoutNode& node : clip->root.children) {
        left = std::min(left, number(node, u"Left"));
        top = std::min(top, number(node, u"Top"));
    }
    const double step = gridStep();
    auto onGrid = [&](double v) { return m_gridMm > 0 ? std::round(v / step) * step : v; };
    // At the point the group's top left; else beside the originals, as a duplicate lies.
    const QPointF shift =
        scenePos ? QPointF(onGrid(at.x()) - left, onGrid(at.y()) - top) : QPointF(2 * step, 2 * step);
    const int pageIndex = m_page;
    QList<Selected> pasted;
    edit(QStringLiteral("粘贴"), [&](LayoutDocument& doc) {
        std::vector<LayoutNode>& siblings = doc.root.children[pageIndex].children[band].children;
        for (LayoutNode copy : clip->root.children) {
            // A name free in this layout stays: the program fills picLogo, picQRCode and mmLian by name.
            QString prefix = copy.attr(u"Name");
            if (prefix.isEmpty() || nameTaken(doc.root, prefix)) {
                while (!prefix.isEmpty() && prefix.back().isDigit())
                    prefix.chop(1);
                SetName(copy, uniqueName(doc.root, prefix.isEmpty() ? QStringLiteral("Memo") : prefix));
            }
            // Each object is clamped at 0 on its own, so objects pushed past the band's edge line
            // up there.
            SetEdge(copy, Edge::Left, std::max(0.0, EdgeOf(copy, Edge::Left) + shift.x()));
            SetEdge(copy, Edge::Top, std::max(0.0, EdgeOf(copy, Edge::Top) + shift.y()));
            siblings.push_back(std::move(copy));
            pasted.append({band, int(siblings.size()) - 1});
        }
        m_selection = pasted;
    });
    // True once the paste was attempted, whether or not edit reported a change.
    return true;
}

void ReportDesigner::selectAll()
{
    const LayoutNode* page = pageNode();
    if (!page)
        return;
    // The selection becomes every object of every band-like child; the bands themselves are not
    // selected.
    m_selection.clear();
    for (int b = 0; b < int(page->children.size()); ++b) {
        if (!isBandLike(page->children[b]))
            continue;
        for (int o = 0; o < int(page->children[b].children.size()); ++o)
            m_selection.append({b, o});
    }
    // No document change is made, so the scene and the panel are refreshed here directly.
    rebuildScene();
    refreshPanel();
}

bool ReportDesigner::addObject(const QString& tag)
{
    return addObjectWith(tag, nullptr, QStringLiteral("添加对象"));
}

bool ReportDesigner::addObjectWith(const QString& tag, const std::function<void(LayoutNode&)>& customise,
                                   const QString& stepText)
{
    LayoutNode* page = pageNode();
    if (!page)
        return false;
    int band = currentBand();
    // A current band that is missing, out of range or of kind Other is replaced by the first page
    // child whose kind is not Other.
    if (band < 0 || band >= int(page->children.size()) ||
        BandKindOf(page->children[band].tag) == BandKind::Other) {
        band = -1;
        for (int i = 0; i < int(page->children.size()); ++i) {
            if (BandKindOf(page->children[i].tag) != BandKind::Other) {
                band = i;
                break;
            }
        }
    }
    if (band < 0) {
        ShowNoticeBox(QStringLiteral("请先添加一个带区，再在带区中添加对象。"));
        return false;
    }
    LayoutNode node;
    node.tag = tag;
    const ObjectKind kind = ObjectKindOf(tag);
    const QString prefix = kind == ObjectKind::Memo      ? QStringLiteral("Memo")
                           : kind == ObjectKind::Line    ? QStringLiteral("Line")
                           : kind == ObjectKind::Picture ? QStringLiteral("Picture")
                                                         : QStringLiteral("Shape");
    const double mm = kPixelsPerMm;
    // Lines are 0 high, memos 5 mm and other objects 10 mm; every new object is 30 mm wide.
    const double h = kind == ObjectKind::Line ? 0 : kind == ObjectKind::Memo ? 5 * mm : 10 * mm;
    // Where the user last clicked in the band, else at the top left of what the view shows of it; then the
    // first free place from there, so that nothing lands on top of the logo.
    QPointF from(2 * mm, 0);
    // Only the BandItem of the chosen band sets the starting point.
    for (QGraphicsItem* item : m_scene->items()) {
        const auto* bandItem = dynamic_cast<const BandItem*>(item);
        if (!bandItem || bandItem->bandIndex != band)
            continue;
        const QRectF shown =
            bandItem->mapRectFromScene(m_view->mapToScene(m_view->viewport()->rect()).boundingRect()) &
            bandItem->rect();
        const std::optional<QPointF> press = m_view->lastPress();
        // The last mouse press wins when it lies inside that band; else the visible part's top
        // left, but never less than 2 mm from the band's left edge.
        if (press && bandItem->rect().contains(bandItem->mapFromScene(*press)))
            from = bandItem->mapFromScene(*press);
        else if (!shown.isEmpty())
            from = QPointF(std::max(from.x(), shown.left()), std::max(from.y(), shown.top()));
    }
    const double step = gridStep();
    auto onGrid = [&](double v) { return m_gridMm > 0 ? std::round(v / step) * step : v; };
    // The object goes where freeSpot picks from that snapped start, searching with a step of at
    // least 2 mm.
    const QPointF at = freeSpot(page->children[band], QSizeF(30 * mm, h),
                                QPointF(onGrid(from.x()), onGrid(from.y())), std::max(step, 2 * mm));
    SetName(node, uniqueName(m_doc.root, prefix));
    SetEdge(node, Edge::Left, at.x());
    SetEdge(node, Edge::Top, at.y());
    SetEdge(node, Edge::Width, 30 * mm);
    SetEdge(node, Edge::Height, h);
    if (kind == ObjectKind::Memo)
        SetMemoText(node, QStringLiteral("文本"));
    if (kind == ObjectKind::Line) {
        SetFrameLines(node, ftTop);
        SetLineDiagonal(node, false);
    }
    if (kind == ObjectKind::Shape)
        SetShapeKind(node, skRectangle);
    // customise runs after the defaults, so it can override the name, size or text set above.
    if (customise)
        customise(node);
    const int page_ = m_page;
    // The node will be appended at this index, so the selection is set to it before the edit.
    const int index = int(page->children[band].children.size());
    m_selection = {{band, index}};
    edit(stepText,
         [&](LayoutDocument& doc) { doc.root.children[page_].children[band].children.push_back(node); });
    return true;
}

bool ReportDesigner::addNamedObject(const QString& name)
{
    // An existing object of that name is selected and the user told; no second one is added.
    if (nameTaken(m_doc.root, name)) {
        selectObject(name);
        ShowNoticeBox(TranslatePattern(QStringLiteral("模板中已有对象 %1。"), name));
        return false;
    }
    // mmLian becomes a memo with the text "① 存根联", 25 mm wide and 5 mm high; picLogo and picQRCode
    // become pictures with their own sizes.
    const bool picture = name != u"mmLian";
    const double mm = kPixelsPerMm;
    auto named = [&](LayoutNode& node) {
        SetName(node, name);
        if (name == u"picLogo") {
            SetEdge(node, Edge::Width, 47 * mm);
            SetEdge(node, Edge::Height, 16 * mm);
        } else if (name == u"picQRCode") {
            SetEdge(node, Edge::Width, 15 * mm);
            SetEdge(node, Edge::Height, 15 * mm);
        } else {
            SetMemoText(node, QStringLiteral("① 存根联"));
            SetEdge(node, Edge::Width, 25 * mm);
        }
    };
    return addObjectWith(picture ? QStringLiteral("TfrxPictureView") : QStringLiteral("TfrxMemoView"), named,
                         TranslatePattern(QStringLiteral("添加 %1"), name));
}

void ReportDesigner::addPicture()
{
    const QString path = Prompts::handler().chooseOpenFile(
        QStringLiteral("选择图片"), QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (path.isEmpty())
        return;
    QImageReader reader(path);
    const QImage image = reader.read();
    // The file is read before anything is added, so a file that is not a readable picture changes
    // nothing.
    if (image.isNull()) {
        ShowNoticeBox(QStringLiteral("所选文件不是可以读取的图片。"));
        return;
    }
    if (!addObject(QStringLiteral("TfrxPictureView")))
        return;
    // The picture is scaled to fit 150 × 80 keeping its proportions: 600 × 400 gives 120 × 80.
    const QSizeF size = QSizeF(image.size()).scaled(QSizeF(150, 80), Qt::KeepAspectRatio);
    // The new object is selected after addObject, so this second undo step sets its picture and
    // size.
    editSelection(QStringLiteral("图片"), [&](LayoutNode& node) {
        SetPicture(node, image);
        SetEdge(node, Edge::Width, std::round(size.width()));
        SetEdge(node, Edge::Height, std::round(size.height()));
    });
}

bool ReportDesigner::addBand(const QString& tag)
{
    LayoutNode* page = pageNode();
    if (!page)
        return false;
    // The new band goes 20 pixels below the lowest bottom of the existing bands.
    double bottom = 0;
    for (const LayoutNode& c : page->children) {
        if (isBandLike(c))
            bottom = std::max(bottom, number(c, u"Top") + number(c, u"Height"));
    }
    // The band spans the paper between the margins, converted from mm to pixels: 210 - 10 - 10 =
    // 190 mm by default.
    const double width = (number(*page, u"PaperWidth", 210) - number(*page, u"LeftMargin", 10) -
                          number(*page, u"RightMargin", 10)) *
                         kPixelsPerMm;
    LayoutNode band;
    band.tag = tag;
    // The name prefix is the tag without its first four characters.
    SetName(band, uniqueName(m_doc.root, tag.mid(4)));
    SetEdge(band, Edge::Height, 15 * kPixelsPerMm);
    SetEdge(band, Edge::Left, 0);
    SetEdge(band, Edge::Top, bottom + 20);
    SetEdge(band, Edge::Width, width);
    // A data band prints once per record of its data set: without one it would print nothing.
    if (BandKindOf(tag) == BandKind::MasterData)
        SetBandDataSet(band, QStringLiteral("Detail"));
    // Where its kind belongs: after the last band that prints before it (a child band after the band being
    // worked on), not simply at the end.
    QList<int> order = bandOrder(*page);
    const BandKind kind = BandKindOf(tag);
    qsizetype position = order.size();
    if (kind == BandKind::Child) {
        if (const qsizetype current = order.indexOf(currentBand()); current >= 0)
            position = current + 1;
    } else {
        position = 0;
        int rank = -1; // a band the ranks do not place goes with the band before it
        // The running maximum of the ranks means a band the ranks do not place counts as the band
        // before it. With ranks 0, 1, 4, 10 in order, a group header (3) goes after the second
        // band, at position 2.
        for (qsizetype k = 0; k < order.size(); ++k) {
            rank = std::max(rank, bandRank(BandKindOf(page->children[order[k]].tag)));
            if (rank <= bandRank(kind))
                position = k + 1;
        }
    }
    // The new band gets the next child index; it is appended in the document, then restackBands is
    // given the order with that index in place.
    const int added = int(page->children.size());
    order.insert(position, added);
    const int pageIndex = m_page;
    m_selection = {{added, -1}};
    edit(TranslatePattern(QStringLiteral("添加带区 %1"), BandTitle(tag)), [&](LayoutDocument& doc) {
        doc.root.children[pageIndex].children.push_back(band);
        restackBands(doc.root.children[pageIndex], order);
    });
    return true;
}

bool ReportDesigner::moveBand(int band, int position)
{
    const LayoutNode* page = pageNode();
    if (!page)
        return false;
    QList<int> order = bandOrder(*page);
    const qsizetype from = order.indexOf(band);
    // A band not in the order, a position out of range or the band's current position returns
    // false without an edit.
    if (from < 0 || position < 0 || position >= order.size() || position == from)
        return false;
    order.move(from, position);
    const int pageIndex = m_page;
    m_selection = {{band, -1}};
    return edit(QStringLiteral("移动带区"),
                [&](LayoutDocument& doc) { restackBands(doc.root.children[pageIndex], order); });
}

int ReportDesigner::bandPosition(int band) const
{
    const LayoutNode* page = pageNode();
    // -1 when there is no page or the band is not in the order.
    return page ? int(bandOrder(*page).indexOf(band)) : -1;
}

bool ReportDesigner::dropField(const QString& text, const QPointF& scenePos)
{
    if (text.trimmed().isEmpty())
        return false;
    BandItem* band = m_view->bandAt(scenePos);
    // A drop outside an understood band adds nothing.
    if (!band || !band->understood)
        return false;
    const QPointF local = band->mapFromScene(scenePos);
    const double step = gridStep();
    auto onGrid = [&](double v) { return m_gridMm > 0 ? std::round(v / step) * step : v; };
    // Rounds up to the grid; the 1e-9 keeps a size that is already a multiple of the step from
    // going one step further through rounding error.
    auto upToGrid = [&](double v) { return m_gridMm > 0 ? std::ceil(v / step - 1e-9) * step : std::ceil(v); };
    // Sized to the text in the band's font, with the memo's gaps.
    const Layout layout = CompileLayout(m_doc);
    FontSpec font;
    for (const PageDef& p : layout.pages)
        for (const BandDef& b : p.bands)
            if (p.nodeIndex == m_page && b.nodeIndex == band->bandIndex)
                font = b.fontSpec;
    const QFontMetricsF metrics(MakeLayoutFont(font));
    // Wide enough for what the field prints, not for its name: a total in capitals is far longer.
    const double width = upToGrid(metrics.horizontalAdvance(typicalContent(text)) + 2 * 2 + 2);
    const double height = upToGrid(metrics.height() + 2 * 1 + 2);
    LayoutNode node;
    node.tag = QStringLiteral("TfrxMemoView");
    SetName(node, uniqueName(m_doc.root, QStringLiteral("Memo")));
    SetEdge(node, Edge::Left, std::max(0.0, onGrid(local.x())));
    SetEdge(node, Edge::Top, std::max(0.0, onGrid(local.y())));
    SetEdge(node, Edge::Width, width);
    SetEdge(node, Edge::Height, height);
    SetMemoText(node, text);
    const int page = m_page;
    const int b = band->bandIndex;
    // The field will be appended at the band's current object count, which the selection names
    // before the edit.
    m_selection = {{b, int(pageNode()->children[b].children.size())}};
    edit(QStringLiteral("添加字段"),
         [&](LayoutDocument& doc) { doc.root.children[page].children[b].children.push_back(node); });
    return true;
}

void ReportDesigner::setCurrentBandHeight(double pixelsHigh)
{
    // The first selection entry's band is resized, whether that entry is the band itself or an
    // object in it.
    if (!m_selection.isEmpty())
        setBandHeight(m_selection.first().band, pixelsHigh);
}

void ReportDesigner::setBandHeight(int bandIndex, double pixelsHigh)
{
    const Selected band{bandIndex, -1};
    const int page = m_page;
    edit(QStringLiteral("带区高度"), [&](LayoutDocument& doc) {
        if (LayoutNode* node = nodeIn(doc, page, band))
            SetEdge(*node, Edge::Height, std::max(0.0, pixelsHigh));
    });
}

void ReportDesigner::setPage(double widthMm, double heightMm, bool landscape, int paperSize, double left,
                             double right, double top, double bottom)
{
    const int page = m_page;
    edit(QStringLiteral("页面设置"), [&](LayoutDocument& doc) {
        // A page index outside the document leaves it unchanged.
        LayoutNode* node =
            page >= 0 && page < int(doc.root.children.size()) ? &doc.root.children[page] : nullptr;
        if (!node)
            return;
        SetPageSetup(*node, {widthMm, heightMm, landscape, paperSize, left, right, top, bottom});
    });
}
