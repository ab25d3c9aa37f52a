/*
 * Implements the designer's canvas: band rectangles and object items in a graphics scene, the view
 * that turns mouse, key, wheel and drop events into edits, rulers that follow the view, and the
 * field list whose entries are dragged onto bands. A press picks a drag mode and records start
 * geometry. Each move then updates items live, snapping to nearby edges of other objects or else
 * to the grid, and redraws temporary guide lines. The release hands the result to ReportDesigner
 * (commitItemMove, commitItemGeometry, setBandHeight, moveBand), or calls rebuildScene when
 * nothing changed. Objects are painted through RenderItem, so the canvas shows them as they print.
 */
#include "DesignerScene.h"

#include "LanguageHelper.h"

#include "ReportDesigner.h"
#include "ReportRenderer.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace report {

namespace {

// Checked separately on each axis in handleAt, so a handle can be grabbed anywhere in an 11-by-11
// pixel square around its centre, at any zoom.
constexpr double kHandleRadius = 5;       // viewport pixels around a handle that grab it
constexpr double kBandDropGuideLift = 10; // scene pixels: the guide sits in the title strip above the band
// Divided by the view's scale in snap, so the pull stays the same on screen: at zoom 2 it reaches
// 2.5 scene units.
constexpr double kEdgeAttraction = 5; // viewport pixels within which another object's edge wins over the grid
const QColor kSelectionColor(0, 120, 215);

} // namespace

// Looks the element name up in a table that is built once, on first call. An element the table
// does not name falls back to the generic title. Every result goes through TranslateText, so the
// title shown follows that helper's language.
QString BandTitle(const QString& tag)
{
    static const QHash<QString, QString> titles = {
        {QStringLiteral("TfrxReportTitle"), QStringLiteral("报表标题")},
        {QStringLiteral("TfrxPageHeader"), QStringLiteral("页眉")},
        {QStringLiteral("TfrxHeader"), QStringLiteral("表头")},
        {QStringLiteral("TfrxMasterData"), QStringLiteral("主数据")},
        {QStringLiteral("TfrxFooter"), QStringLiteral("表尾")},
        {QStringLiteral("TfrxReportSummary"), QStringLiteral("报表汇总")},
        {QStringLiteral("TfrxPageFooter"), QStringLiteral("页脚")},
        {QStringLiteral("TfrxChild"), QStringLiteral("子带区")},
        {QStringLiteral("TfrxOverlay"), QStringLiteral("覆盖层")},
        {QStringLiteral("TfrxDetailData"), QStringLiteral("明细数据")},
        {QStringLiteral("TfrxSubdetailData"), QStringLiteral("子明细数据")},
        {QStringLiteral("TfrxDataBand4"), QStringLiteral("第四层数据")},
        {QStringLiteral("TfrxDataBand5"), QStringLiteral("第五层数据")},
        {QStringLiteral("TfrxDataBand6"), QStringLiteral("第六层数据")},
        {QStringLiteral("TfrxGroupHeader"), QStringLiteral("分组头")},
        {QStringLiteral("TfrxGroupFooter"), QStringLiteral("分组尾")},
        {QStringLiteral("TfrxColumnHeader"), QStringLiteral("栏头")},
        {QStringLiteral("TfrxColumnFooter"), QStringLiteral("栏尾")},
        {QStringLiteral("TfrxNullBand"), QStringLiteral("空带区")}};
    // An element no table here names is still a band: called so in words, its element name in the hint.
    return TranslateText(titles.value(tag, QStringLiteral("其他带区")));
}

// Handles are numbered clockwise from the top-left corner, as in ObjectItem::handlePoint. Opposite
// corners 0/4 and 2/6 share a diagonal cursor, the top and bottom middles 1/5 resize vertically,
// and the right and left middles 3/7 resize horizontally. Any other number gets the plain arrow.
Qt::CursorShape HandleCursor(int handle)
{
    switch (handle) {
    case 0:
    case 4:
        return Qt::SizeFDiagCursor;
    case 2:
    case 6:
        return Qt::SizeBDiagCursor;
    case 1:
    case 5:
        return Qt::SizeVerCursor;
    case 3:
    case 7:
        return Qt::SizeHorCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// The understood flag picks between the normal white band with a grid and the tinted, hatched
// look. Bands are selectable so that a click on empty band area can select them. A pen width of 0
// is cosmetic: one device pixel thick at every zoom.
BandItem::BandItem(int band, const QRectF& rect, bool understood)
    : QGraphicsRectItem(rect), bandIndex(band), understood(understood)
{
    setFlag(ItemIsSelectable);
    setPen(QPen(QColor(150, 170, 200), 0, Qt::DashLine));
    setBrush(Qt::white);
}

void BandItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setPen(isSelected() ? QPen(kSelectionColor, 0, Qt::SolidLine) : pen());
    painter->setBrush(understood ? brush() : QBrush(QColor(245, 240, 225)));
    painter->drawRect(rect());
    // Example: gridStep 2 at scale 0.5 gives 1 pixel, which is too dense, so the step becomes 10
    // (5 px) and then 50 (25 px), where the loop stops. Clamping the scale to 0.01 keeps the loop
    // finite for a zero or negative scale.
    if (understood && gridStep > 0) {
        // The grid that moves snap to, thinned out until its points lie at least 6 screen pixels apart.
        const double scale = std::max(0.01, painter->worldTransform().m11());
        double step = gridStep;
        while (step * scale < 6)
            step *= 5;
        painter->setPen(QPen(QColor(200, 205, 215), 0));
        QVector<QPointF> points;
        // Points are counted from the local origin and start one step in, strictly inside the
        // width and height, so none is drawn on the band's own border.
        for (double x = step; x < rect().width(); x += step)
            for (double y = step; y < rect().height(); y += step)
                points.append(QPointF(x, y));
        painter->drawPoints(points.constData(), int(points.size()));
    }
    // The hatch is laid over the tinted fill drawn above; such bands get no grid.
    if (!understood) {
        painter->setBrush(QBrush(QColor(220, 200, 160), Qt::BDiagPattern));
        painter->drawRect(rect());
    }
}

// The band and object indexes let the designer map the item back to its layout entry. A non-empty
// placeholder means the item is drawn as a labelled box instead of being rendered.
ObjectItem::ObjectItem(int band, int object, const QRectF& geometry, const ObjectDef& def,
                       const QString& placeholder)
    : bandIndex(band), objectIndex(object), def(def), placeholder(placeholder)
{
    setFlags(ItemIsSelectable);
    setGeometry(geometry);
}

// The geometry is in the parent band's coordinates and may have a negative width or height, which
// is how lines keep their direction. The item sits at the geometry's top-left, and painting works
// in a local rectangle from 0,0. prepareGeometryChange must come first, because boundingRect is
// derived from m_geometry; without it the scene would keep a stale index and leave stale areas on
// screen.
void ObjectItem::setGeometry(const QRectF& geometry)
{
    prepareGeometryChange();
    m_geometry = geometry;
    setPos(geometry.topLeft());
}

QRectF ObjectItem::boundingRect() const
{
    // Normalized so that lines with a negative size still get a valid rectangle. The 6-unit margin
    // leaves room for the handles, the outline and the fault marker drawn around the body.
    return QRectF(0, 0, m_geometry.width(), m_geometry.height()).normalized().adjusted(-6, -6, 6, 6);
}

// Returns the point in parent coordinates: 0 top-left, 1 top middle, 2 top-right, 3 right middle,
// 4 bottom-right, 5 bottom middle, 6 bottom-left, and 7 (the default) left middle. With a negative
// size the corners swap sides. For example, geometry (10, 20, 30, -10) puts handle 4 at (40, 10).
QPointF ObjectItem::handlePoint(int handle) const
{
    const double x1 = m_geometry.x(), y1 = m_geometry.y();
    const double x2 = x1 + m_geometry.width(), y2 = y1 + m_geometry.height();
    const double xm = (x1 + x2) / 2, ym = (y1 + y2) / 2;
    switch (handle) {
    case 0:
        return {x1, y1};
    case 1:
        return {xm, y1};
    case 2:
        return {x2, y1};
    case 3:
        return {x2, ym};
    case 4:
        return {x2, y2};
    case 5:
        return {xm, y2};
    case 6:
        return {x1, y2};
    default:
        return {x1, ym};
    }
}

void ObjectItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF local = QRectF(0, 0, m_geometry.width(), m_geometry.height()).normalized();
    painter->save();
    // Placeholder items skip the renderer entirely: a dashed, tinted box with the placeholder text
    // wrapped from its top-left corner.
    if (!placeholder.isEmpty()) {
        painter->setPen(QPen(QColor(170, 120, 40), 0, Qt::DashLine));
        painter->setBrush(QBrush(QColor(255, 236, 200, 160)));
        painter->drawRect(local);
        QFont font = painter->font();
        font.setPixelSize(10);
        painter->setFont(font);
        painter->setPen(QColor(120, 80, 20));
        painter->drawText(local.adjusted(2, 1, -2, -1), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                          placeholder);
    } else {
        // The prepared item points at def and uses the local rectangle, so RenderItem draws the
        // object at the item's origin with its own text and picture.
        PreparedItem item;
        item.object = &def;
        item.rect = local;
        item.text = def.text;
        item.image = def.picture;
        // Objects that print nothing visible by themselves get a faint outline, so they can be found and
        // moved.
        if (def.kind == ObjectKind::Picture && def.picture.isNull()) {
            painter->setPen(QPen(QColor(160, 160, 160), 0, Qt::DotLine));
            painter->drawRect(local);
            painter->drawText(local, Qt::AlignCenter, def.name);
        } else if ((def.kind == ObjectKind::Memo || def.kind == ObjectKind::RichText) && !def.frame.lines) {
            painter->setPen(QPen(QColor(200, 200, 200), 0, Qt::DotLine));
            painter->drawRect(local);
        }
        RenderItem(*painter, item);
    }
    // A red triangle in the top-right corner. Its side is 8 screen pixels, capped at the object's
    // width and at its height, but that height floor is 4 screen pixels. At zoom 1, an object 5
    // wide and 2 tall gives min(8, 5, max(2, 4)) = 4.
    if (faulty) {
        const double scale = std::max(0.01, painter->worldTransform().m11());
        const double side = std::min({8 / scale, local.width(), std::max(local.height(), 4 / scale)});
        QPolygonF corner;
        corner << local.topRight() << local.topRight() - QPointF(side, 0)
               << local.topRight() + QPointF(0, side);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(220, 30, 30));
        painter->drawPolygon(corner);
    }
    if (isSelected()) {
        // Handles keep their size on screen whatever the zoom.
        const double scale = std::max(0.01, painter->worldTransform().m11());
        // Each handle becomes a square 6 screen pixels wide. handlePoint is in parent coordinates,
        // so the top-left is subtracted below to draw in local ones.
        const double half = 3 / scale;
        painter->setPen(QPen(kSelectionColor, 0, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(local);
        painter->setPen(QPen(Qt::white, 0));
        painter->setBrush(kSelectionColor);
        for (int h = 0; h < 8; ++h) {
            const QPointF p = handlePoint(h) - m_geometry.topLeft();
            painter->drawRect(QRectF(p - QPointF(half, half), QSizeF(2 * half, 2 * half)));
        }
    }
    painter->restore();
}

// Mouse tracking on the viewport lets moves without a pressed button update the cursor in
// Mode::None. Drops are accepted on the viewport as well, since drag events arrive there.
DesignerView::DesignerView(ReportDesigner* designer, QGraphicsScene* scene)
    : QGraphicsView(scene), m_designer(designer)
{
    setRenderHint(QPainter::Antialiasing);
    setRenderHint(QPainter::TextAntialiasing);
    setBackgroundBrush(QColor(128, 128, 128));
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setDragMode(QGraphicsView::NoDrag);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

// items() lists the topmost item first, so the first object whose body is hit wins. The 2-unit
// tolerance is in the object's local units, and it keeps zero-height lines clickable.
ObjectItem* DesignerView::objectAt(const QPoint& viewportPos) const
{
    for (QGraphicsItem* item : items(viewportPos)) {
        if (auto* o = dynamic_cast<ObjectItem*>(item)) {
            // The bounding rectangle carries a margin for the handles; a click must hit the object itself.
            const QPointF p = o->mapFromScene(mapToScene(viewportPos));
            const QRectF body = QRectF(0, 0, o->geometry().width(), o->geometry().height())
                                    .normalized()
                                    .adjusted(-2, -2, 2, 2);
            if (body.contains(p))
                return o;
        }
    }
    return nullptr;
}

// Objects in the list are skipped, so a point over an object still finds the band beneath it; the
// first band found, topmost first, wins.
BandItem* DesignerView::bandAt(const QPointF& scenePos) const
{
    for (QGraphicsItem* item : scene()->items(scenePos)) {
        if (auto* b = dynamic_cast<BandItem*>(item))
            return b;
    }
    return nullptr;
}

// The grab zone runs from 1 pixel above to 4 pixels below the band's bottom edge, across the
// band's width. It is measured in viewport pixels, so it does not change with zoom.
BandItem* DesignerView::bandEdgeAt(const QPoint& viewportPos) const
{
    for (QGraphicsItem* item : scene()->items()) {
        auto* band = dynamic_cast<BandItem*>(item);
        if (!band)
            continue;
        const QRectF r = band->mapRectToScene(band->rect());
        const QPointF bottomLeft = mapFromScene(r.bottomLeft());
        const QPointF bottomRight = mapFromScene(r.bottomRight());
        const double dy = viewportPos.y() - bottomLeft.y();
        if (dy >= -1 && dy <= 4 && viewportPos.x() >= bottomLeft.x() && viewportPos.x() <= bottomRight.x())
            return band;
    }
    return nullptr;
}

// Only selected objects offer handles. The result is 0 to 7 together with the owning item, or -1
// when nothing is hit. handlePoint is in the parent band's coordinates, so each selected item is
// expected to have a parent to map through.
int DesignerView::handleAt(const QPoint& viewportPos, ObjectItem** found) const
{
    for (ObjectItem* o : m_designer->selectedItems()) {
        for (int h = 0; h < 8; ++h) {
            const QPointF scenePoint = o->parentItem()->mapToScene(o->handlePoint(h));
            const QPointF v = mapFromScene(scenePoint);
            if (std::abs(v.x() - viewportPos.x()) <= kHandleRadius &&
                std::abs(v.y() - viewportPos.y()) <= kHandleRadius) {
                if (found)
                    *found = o;
                return h;
            }
        }
    }
    return -1;
}

// The value is in band-local units along one axis. The candidates are the matching edges of the
// band's other objects (not those being dragged) and the band's own 0 and far edge. The nearest
// within reach wins, and best starts at reach+1 so that nothing farther can. Example at zoom 1:
// value 47 with another object's edge at 50 snaps to 50 and sets onEdge. Otherwise, with a 5-unit
// grid, 13.2 rounds to 15. Alt turns all of this off.
double DesignerView::snap(double value, bool vertical, const BandItem* band, const QList<ObjectItem*>& moving,
                          bool* onEdge) const
{
    *onEdge = false;
    if (m_noSnap)
        return value;
    const double reach = kEdgeAttraction / std::max(0.01, transform().m11());
    double best = reach + 1;
    double snapped = value;
    auto consider = [&](double edge) {
        // The strict < keeps the earlier candidate on ties, so other objects' edges beat the
        // band's edges at equal distance.
        if (std::abs(edge - value) < best) {
            best = std::abs(edge - value);
            snapped = edge;
        }
    };
    if (band) {
        for (QGraphicsItem* child : band->childItems()) {
            auto* o = dynamic_cast<ObjectItem*>(child);
            if (!o || moving.contains(o))
                continue;
            const QRectF g = o->geometry().normalized();
            if (vertical) {
                consider(g.top());
                consider(g.bottom());
            } else {
                consider(g.left());
                consider(g.right());
            }
        }
        consider(0);
        consider(vertical ? band->rect().height() : band->rect().width());
    }
    if (best <= reach) {
        *onEdge = true;
        return snapped;
    }
    const double step = m_designer->gridMm() > 0 ? m_designer->gridStep() : 0;
    if (step <= 0)
        return value;
    return std::round(value / step) * step;
}

// Title strips are recognised by the band index stored under kStripBandKey; the topmost strip
// under the point wins.
int DesignerView::bandTitleAt(const QPoint& viewportPos) const
{
    for (QGraphicsItem* item : items(viewportPos)) {
        if (const QVariant band = item->data(kStripBandKey); band.isValid())
            return band.toInt();
    }
    return -1;
}

QList<BandItem*> DesignerView::bandsInOrder() const
{
    QList<BandItem*> bands;
    for (QGraphicsItem* item : scene()->items()) {
        auto* band = dynamic_cast<BandItem*>(item);
        if (band && band->bandIndex >= 0) // not the holder of the objects placed on the page itself
            bands.append(band);
    }
    // Bands are ordered by their scene y, top to bottom, which is the printing order the designer
    // keeps.
    std::sort(bands.begin(), bands.end(),
              [](const BandItem* a, const BandItem* b) { return a->scenePos().y() < b->scenePos().y(); });
    return bands;
}

// Counts the other bands whose centre lies above sceneY, which is the index the band would take in
// the order once it has been removed. Example: with bands at centres 50, 150 and 250 and the first
// one dragged to y = 200, only the band at 150 counts, so the result is 1. Skipping the dragged
// band means a drop in place returns its current position.
int DesignerView::bandDropPosition(int band, double sceneY) const
{
    int position = 0;
    for (const BandItem* b : bandsInOrder()) {
        if (b->bandIndex != band && b->mapRectToScene(b->rect()).center().y() < sceneY)
            ++position;
    }
    return position;
}

void DesignerView::contextMenuEvent(QContextMenuEvent* event)
{
    // The band is found by its title strip, then by the object under the pointer, then by the band
    // area under it.
    int band = bandTitleAt(event->pos());
    if (band < 0) {
        if (ObjectItem* object = objectAt(event->pos())) {
            band = object->bandIndex;
        } else if (const BandItem* item = bandAt(mapToScene(event->pos()))) {
            band = item->bandIndex;
        }
    }
    if (band < 0)
        return;
    const int position = m_designer->bandPosition(band);
    // A negative position means the designer does not place this band in the order, so no menu is
    // shown.
    if (position < 0)
        return;
    // Delete acts through deleteSelected, so the band must be selected before the menu runs.
    m_designer->selectBandAt(band);
    QMenu menu(this);
    QAction* up = menu.addAction(TranslateText(QStringLiteral("带区上移")));
    up->setEnabled(position > 0);
    QAction* down = menu.addAction(TranslateText(QStringLiteral("带区下移")));
    down->setEnabled(position + 1 < int(bandsInOrder().size()));
    menu.addSeparator();
    QAction* remove = menu.addAction(TranslateText(QStringLiteral("删除带区")));
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == up)
        m_designer->moveBand(band, position - 1);
    else if (chosen == down)
        m_designer->moveBand(band, position + 1);
    else if (chosen == remove)
        m_designer->deleteSelected();
}

// `at` is band-local along the axis that was snapped. Snapping a y value (vertical) draws a
// horizontal line across the band, and snapping an x value draws a vertical one down it. With no
// band, as during a band-height drag, nothing is drawn.
void DesignerView::showGuide(bool vertical, double at, const BandItem* band)
{
    if (!band)
        return;
    const QRectF r = band->mapRectToScene(band->rect());
    QLineF line = vertical ? QLineF(r.left(), r.top() + at, r.right(), r.top() + at)
                           : QLineF(r.left() + at, r.top(), r.left() + at, r.bottom());
    auto* guide = scene()->addLine(line, QPen(QColor(230, 40, 160), 0, Qt::DashLine));
    guide->setZValue(100);
    m_guides.append(guide);
}

void DesignerView::clearGuides()
{
    // Deleting a graphics item also takes it out of the scene, so guides vanish at once.
    for (QGraphicsLineItem* g : m_guides)
        delete g;
    m_guides.clear();
}

// The order of the tests below sets the priority. First a handle of a selected object, then a
// band's bottom edge, then a band title strip, then an object body, and otherwise a rubber-band
// selection. Buttons other than the left one go to the base class.
void DesignerView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    setFocus();
    m_pressScene = mapToScene(event->position().toPoint());
    m_lastPress = m_pressScene;
    // Alt is read at press. A later move can turn snapping off, but only the next press turns it
    // back on.
    m_noSnap = event->modifiers() & Qt::AltModifier;
    m_moving.clear();
    m_start.clear();
    ObjectItem* handleItem = nullptr;
    const int handle = handleAt(event->position().toPoint(), &handleItem);
    // A resize moves only the object that owns the handle, even when several objects are selected.
    if (handle >= 0) {
        m_mode = Mode::Resize;
        m_handle = handle;
        m_primary = handleItem;
        m_moving = {handleItem};
        m_start = {handleItem->geometry()};
        return;
    }
    if (BandItem* band = bandEdgeAt(event->position().toPoint())) {
        m_mode = Mode::BandHeight;
        m_band = band;
        m_bandStartHeight = band->rect().height();
        return;
    }
    if (const int band = bandTitleAt(event->position().toPoint()); band >= 0) {
        // A band is dragged by its title strip to another place in the order.
        m_designer->selectBandAt(band);
        m_mode = Mode::BandMove;
        m_dragBand = band;
        viewport()->setCursor(Qt::SizeVerCursor);
        return;
    }
    ObjectItem* item = objectAt(event->position().toPoint());
    if (item) {
        // Ctrl-click toggles one object's selection and starts no drag.
        if (event->modifiers() & Qt::ControlModifier) {
            item->setSelected(!item->isSelected());
            m_mode = Mode::None;
            return;
        }
        // Clicking an unselected object replaces the selection. Clicking one that is already
        // selected keeps the whole selection, so that all of it moves together.
        if (!item->isSelected()) {
            scene()->clearSelection();
            item->setSelected(true);
        }
        m_mode = Mode::Move;
        m_primary = item;
        m_moving = m_designer->selectedItems();
        for (ObjectItem* o : m_moving) {
            // m_start is parallel to m_moving: entry i holds the starting geometry of object i.
            m_start.append(o->geometry());
            // Dragged over the bands below, the objects stay in sight above them.
            o->parentItem()->setZValue(kDraggedBandZ);
        }
        viewport()->setCursor(Qt::SizeAllCursor);
        return;
    }
    m_mode = Mode::Rubber;
    m_addToSelection = event->modifiers() & Qt::ControlModifier;
    // The rubber band is a scene item that starts at the press point with no size and sits above
    // everything.
    m_rubber = scene()->addRect(QRectF(m_pressScene, QSizeF(0, 0)), QPen(kSelectionColor, 0, Qt::DashLine),
                                QColor(0, 120, 215, 30));
    m_rubber->setZValue(100);
}

void DesignerView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF here = mapToScene(event->position().toPoint());
    if (event->modifiers() & Qt::AltModifier)
        m_noSnap = true;
    switch (m_mode) {
    // The cursor hints follow the same priority as mousePressEvent, then the base class handles
    // the move.
    case Mode::None: {
        const int handle = handleAt(event->position().toPoint(), nullptr);
        if (handle >= 0)
            viewport()->setCursor(HandleCursor(handle));
        else if (bandEdgeAt(event->position().toPoint()))
            viewport()->setCursor(Qt::SizeVerCursor);
        else if (bandTitleAt(event->position().toPoint()) >= 0)
            viewport()->setCursor(Qt::OpenHandCursor);
        else if (objectAt(event->position().toPoint()))
            viewport()->setCursor(Qt::SizeAllCursor);
        else
            viewport()->setCursor(Qt::ArrowCursor);
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    case Mode::BandHeight: {
        bool onEdge = false;
        // With no band, snap finds no edges and only rounds to the grid; the height is never
        // allowed below zero. Only the rectangle changes here; the designer is told on release.
        const double height =
            std::max(0.0, snap(m_bandStartHeight + (here - m_pressScene).y(), true, nullptr, {}, &onEdge));
        m_band->setRect(QRectF(0, 0, m_band->rect().width(), height));
        return;
    }
    case Mode::Rubber:
        if (m_rubber)
            m_rubber->setRect(QRectF(m_pressScene, here).normalized());
        return;
    // The guide is rebuilt on every move. others leaves out the dragged band, so indexes line up
    // with bandDropPosition. Example: with three other bands and the pointer below all their
    // centres, the position is 3. value() then falls back to the last band, and the line is drawn
    // 2 units under its bottom.
    case Mode::BandMove: {
        clearGuides();
        const QList<BandItem*> bands = bandsInOrder();
        QList<BandItem*> others = bands;
        others.removeIf([&](const BandItem* b) { return b->bandIndex == m_dragBand; });
        if (others.isEmpty())
            return;
        // The line where the band would go: above the band it would come before, else under the last.
        const int position = bandDropPosition(m_dragBand, here.y());
        const BandItem* beside = others.value(position, others.last());
        const QRectF r = beside->mapRectToScene(beside->rect());
        const double y = position < others.size() ? r.top() - kBandDropGuideLift : r.bottom() + 2;
        auto* guide = scene()->addLine(QLineF(r.left(), y, r.right(), y), QPen(QColor(230, 40, 160), 3));
        guide->setZValue(100);
        m_guides.append(guide);
        return;
    }
    // dx and dy come from the primary object alone, and every moving object is shifted by them
    // from its start. The selection therefore keeps its layout, even across bands.
    case Mode::Move: {
        clearGuides();
        const int primary = int(m_moving.indexOf(m_primary));
        const QRectF start = m_start.at(primary).normalized();
        const QPointF delta = here - m_pressScene;
        const auto* band = static_cast<const BandItem*>(m_primary->parentItem());
        // The dragged object decides the snap: whichever of its two edges lies nearer another edge.
        auto snapAxis = [&](double lo, double hi, double d, bool vertical) {
            bool loEdge = false, hiEdge = false;
            const double sLo = snap(lo + d, vertical, band, m_moving, &loEdge);
            const double sHi = snap(hi + d, vertical, band, m_moving, &hiEdge);
            if (hiEdge && (!loEdge || std::abs(sHi - hi - d) < std::abs(sLo - lo - d))) {
                showGuide(vertical, sHi, band);
                return sHi - hi;
            }
            if (loEdge)
                showGuide(vertical, sLo, band);
            return sLo - lo;
        };
        const double dx = snapAxis(start.left(), start.right(), delta.x(), false);
        const double dy = snapAxis(start.top(), start.bottom(), delta.y(), true);
        for (int i = 0; i < m_moving.size(); ++i)
            m_moving[i]->setGeometry(m_start.at(i).translated(dx, dy));
        return;
    }
    // Each move works from the start geometry, so snapping errors do not build up. Corner handles
    // move two edges and middle handles move one, each edge snapped on its own.
    case Mode::Resize: {
        clearGuides();
        const QRectF g = m_start.first();
        const QPointF delta = here - m_pressScene;
        const auto* band = static_cast<const BandItem*>(m_primary->parentItem());
        double x1 = g.x(), y1 = g.y(), x2 = g.x() + g.width(), y2 = g.y() + g.height();
        const bool left = m_handle == 0 || m_handle == 6 || m_handle == 7;
        const bool right = m_handle == 2 || m_handle == 3 || m_handle == 4;
        const bool top = m_handle == 0 || m_handle == 1 || m_handle == 2;
        const bool bottom = m_handle == 4 || m_handle == 5 || m_handle == 6;
        auto moveEdge = [&](double& edge, double d, bool vertical) {
            bool onEdge = false;
            edge = snap(edge + d, vertical, band, m_moving, &onEdge);
            if (onEdge)
                showGuide(vertical, edge, band);
        };
        if (left)
            moveEdge(x1, delta.x(), false);
        if (right)
            moveEdge(x2, delta.x(), false);
        if (top)
            moveEdge(y1, delta.y(), true);
        if (bottom)
            moveEdge(y2, delta.y(), true);
        // Only lines may turn over (their direction is in the sign); other objects stop at zero size.
        if (!m_primary->isLine()) {
            // The moved edge is pinned to the fixed one. Dragging the left handle past the right
            // edge sets x1 to x2, giving a width of 0.
            if (x2 < x1)
                left ? x1 = x2 : x2 = x1;
            if (y2 < y1)
                top ? y1 = y2 : y2 = y1;
        }
        m_primary->setGeometry(QRectF(x1, y1, x2 - x1, y2 - y1));
        return;
    }
    }
}

void DesignerView::mouseReleaseEvent(QMouseEvent* event)
{
    // The mode is reset and the guides are cleared before the button is checked, so no drag
    // survives a release.
    const Mode mode = m_mode;
    m_mode = Mode::None;
    clearGuides();
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    if (mode == Mode::BandMove) {
        viewport()->setCursor(Qt::ArrowCursor);
        // The drop position is taken again from the release point. moveBand is called even when
        // the position is unchanged.
        const int band = std::exchange(m_dragBand, -1);
        const int position = bandDropPosition(band, mapToScene(event->position().toPoint()).y());
        m_designer->moveBand(band, position);
        return;
    }
    if (mode == Mode::BandHeight) {
        const double height = m_band->rect().height();
        const int band = m_band->bandIndex;
        m_band = nullptr;
        // A press on the edge with no change makes no call to the designer.
        if (std::abs(height - m_bandStartHeight) > 1e-9)
            m_designer->setBandHeight(band, height);
        return;
    }
    if (mode == Mode::Rubber) {
        const QRectF area = m_rubber ? m_rubber->rect() : QRectF();
        delete m_rubber;
        m_rubber = nullptr;
        const QPoint a = mapFromScene(area.topLeft()), b = mapFromScene(area.bottomRight());
        // A drag of under 4 viewport pixels counts as a click.
        if ((b - a).manhattanLength() < 4) {
            // A click on a band selects the band.
            scene()->clearSelection();
            if (BandItem* band = bandAt(m_pressScene))
                band->setSelected(true);
            return;
        }
        if (!m_addToSelection)
            scene()->clearSelection();
        // Bounding rectangles give a coarse first pass. The final test uses the object's body
        // without its handle margin, so touching only the margin selects nothing.
        for (QGraphicsItem* item : scene()->items(area, Qt::IntersectsItemBoundingRect)) {
            auto* o = dynamic_cast<ObjectItem*>(item);
            if (o &&
                area.intersects(o->mapRectToScene(QRectF(QPointF(0, 0), o->geometry().size()).normalized())))
                o->setSelected(true);
        }
        return;
    }
    if (mode == Mode::Move || mode == Mode::Resize) {
        viewport()->setCursor(Qt::ArrowCursor);
        // A change is found by comparing each object with its start geometry. The lists are
        // emptied before the designer is called, so the view holds no item pointers while the
        // designer works on the scene.
        bool changed = false;
        for (int i = 0; i < m_moving.size(); ++i)
            changed = changed || m_moving[i]->geometry() != m_start.at(i);
        const QList<ObjectItem*> moved = m_moving;
        m_moving.clear();
        m_start.clear();
        if (changed && mode == Mode::Move)
            m_designer->commitItemMove(moved, mapToScene(event->position().toPoint()));
        else if (changed)
            m_designer->commitItemGeometry(moved, QStringLiteral("改变大小"));
        else
            m_designer->rebuildScene(); // the bands raised for the drag go back
    }
}

void DesignerView::mouseDoubleClickEvent(QMouseEvent* event)
{
    ObjectItem* item = objectAt(event->position().toPoint());
    // Only memo objects drawn by the renderer open the text editor; placeholders and other kinds
    // ignore double-clicks.
    if (!item || item->def.kind != ObjectKind::Memo || !item->placeholder.isEmpty())
        return;
    // The editor is modal; it opens once this event is finished with.
    ReportDesigner* designer = m_designer;
    // With the designer as the context object, the queued call is dropped if the designer is
    // destroyed first.
    QTimer::singleShot(0, designer, [designer] { designer->editSelectedText(); });
}

void DesignerView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // 1.25 and 0.8 are reciprocals, so zooming in one notch and out one notch returns to the
        // same zoom. The anchor is set to the mouse only around setZoom, so any rescale of this
        // view keeps the point under the pointer.
        const double factor = event->angleDelta().y() > 0 ? 1.25 : 0.8;
        setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
        m_designer->setZoom(m_designer->zoom() * factor);
        setTransformationAnchor(QGraphicsView::AnchorViewCenter);
        return;
    }
    QGraphicsView::wheelEvent(event);
}

// A field is always copied out of the list: a move would take it out of the list.
void DesignerView::dragEnterEvent(QDragEnterEvent* event)
{
    // Any text is accepted on entry. dragMoveEvent then limits drops to points over a band, and
    // dropField has the last word.
    if (event->mimeData()->hasText()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DesignerView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasText() && bandAt(mapToScene(event->position().toPoint()))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DesignerView::dropEvent(QDropEvent* event)
{
    const QString text = event->mimeData()->text();
    if (m_designer->dropField(text, mapToScene(event->position().toPoint()))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DesignerView::scrollContentsBy(int dx, int dy)
{
    // The rulers are children of the view's parent, so they are repainted to follow the scroll.
    QGraphicsView::scrollContentsBy(dx, dy);
    if (parentWidget())
        parentWidget()->update();
}

void DesignerView::keyPressEvent(QKeyEvent* event)
{
    double dx = 0;
    double dy = 0;
    // Each arrow sets one axis to a unit step that is scaled below; Delete removes the selection,
    // and other keys go to the base class.
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    case Qt::Key_Delete:
        m_designer->deleteSelected();
        return;
    default:
        QGraphicsView::keyPressEvent(event);
        return;
    }
    // Plain arrows go by the grid step; with Ctrl by one pixel for fine placing.
    const double step = (event->modifiers() & Qt::ControlModifier) ? 1.0 : m_designer->gridStep();
    // With Shift, the same step resizes the selection instead of moving it.
    if (event->modifiers() & Qt::ShiftModifier)
        m_designer->resizeSelected(dx * step, dy * step);
    else
        m_designer->moveSelected(dx * step, dy * step);
}

// The ruler is parented to the view's parent so that it can sit beside the view; it paints its
// whole area, hence the opaque attribute.
RulerWidget::RulerWidget(Qt::Orientation orientation, QGraphicsView* view)
    : QWidget(view->parentWidget()), m_orientation(orientation), m_view(view)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize RulerWidget::sizeHint() const
{
    return m_orientation == Qt::Horizontal ? QSize(100, 20) : QSize(24, 100);
}

// from and to are in millimetres. Ticks are full length every 10 mm, half every 5 and a quarter
// otherwise. Below 2 px per mm only every fifth millimetre is drawn. Labels come every 10 mm from
// 3 px per mm up, and every 20 mm below that. Example: at 2.5 px per mm every millimetre gets a
// tick, with labels at 0, 20, 40 and so on.
void RulerWidget::drawScale(QPainter& painter, double originPx, double pxPerMm, int from, int to,
                            bool horizontal)
{
    const int thickness = horizontal ? height() : width();
    const int labelEvery = pxPerMm >= 3 ? 10 : 20;
    for (int mm = from; mm <= to; ++mm) {
        if (pxPerMm < 2 && mm % 5 != 0)
            continue;
        const double at = originPx + mm * pxPerMm;
        const int tick = mm % 10 == 0 ? thickness - 2 : mm % 5 == 0 ? thickness / 2 : thickness / 4;
        if (horizontal)
            painter.drawLine(QPointF(at, thickness), QPointF(at, thickness - tick));
        else
            painter.drawLine(QPointF(thickness, at), QPointF(thickness - tick, at));
        if (mm % labelEvery == 0) {
            if (horizontal)
                painter.drawText(QPointF(at + 2, 9), QString::number(mm));
            else
                painter.drawText(QPointF(1, at + 10), QString::number(mm));
        }
    }
}

void RulerWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(240, 240, 240));
    painter.setPen(QColor(110, 110, 110));
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    const bool horizontal = m_orientation == Qt::Horizontal;
    // Where the view shows a scene point, in this ruler's coordinates.
    const QPoint offset = m_view->viewport()->mapTo(parentWidget(), QPoint(0, 0)) - pos();
    auto place = [&](const QPointF& scenePoint) {
        const QPointF v = m_view->mapFromScene(scenePoint) + offset;
        return horizontal ? v.x() : v.y();
    };
    const double pxPerMm = kPixelsPerMm * m_view->transform().m11();
    const int length = horizontal ? width() : height();
    if (horizontal) {
        const double origin = place(QPointF(m_origin, 0));
        // Millimetre 0 is at scene x m_origin, and the range covers the whole ruler, going
        // negative to the left. Example: origin at 30 px, 4 px per mm and a ruler 400 wide give
        // floor(-7.5) = -8 up to ceil(92.5) = 93.
        drawScale(painter, origin, pxPerMm, int(std::floor(-origin / pxPerMm)),
                  int(std::ceil((length - origin) / pxPerMm)), true);
        return;
    }
    // Down: each band has its own scale from its top, as objects' Top is measured; bands are drawn apart.
    for (QGraphicsItem* item : m_view->scene()->items()) {
        auto* band = dynamic_cast<BandItem*>(item);
        if (!band)
            continue;
        // A band wholly outside the ruler is skipped. Each shown band gets a white strip with a
        // scale running from 0 to its height in whole millimetres, and the gaps between bands keep
        // the grey background.
        const QRectF r = band->mapRectToScene(band->rect());
        const double top = place(r.topLeft());
        const double bottom = place(r.bottomLeft());
        if (bottom < 0 || top > length)
            continue;
        painter.fillRect(QRectF(0, top, width(), bottom - top), Qt::white);
        drawScale(painter, top, pxPerMm, 0, int(std::floor(r.height() / kPixelsPerMm)), false);
    }
}

// Entries can only be dragged out, one at a time, as copies.
FieldListTree::FieldListTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

QString FieldListTree::expressionOf(const QTreeWidgetItem* item)
{
    // The expression is stored in column 0 under Qt::UserRole; a null item gives an empty string.
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

QStringList FieldListTree::mimeTypes() const
{
    // Only plain text is offered, which matches the view's hasText checks.
    return {QStringLiteral("text/plain")};
}

QMimeData* FieldListTree::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    // Only the first item is used. An entry without an expression yields no data, so no drag
    // starts.
    if (items.isEmpty() || expressionOf(items.first()).isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setText(expressionOf(items.first()));
    return data;
}

} // namespace report
