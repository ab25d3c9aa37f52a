#pragma once

#include "Layout.h"

#include <QGraphicsItem>
#include <QGraphicsView>
#include <QTreeWidget>

#include <optional>

class ReportDesigner;

// The designer's scene: a band as a rectangle holding its objects, each object painted by the renderer (or,
// when the designer does not know the element, as a labelled placeholder), and a view that does the direct
// manipulation: moving and resizing with snapping, rubber-band selection, keys, zoom and dropped fields.
namespace report {

QString BandTitle(const QString& tag);

// Bands stack in their order; one whose objects reach beyond it is raised so that they stay in sight and
// can be clicked, and the bands of objects being dragged are raised above all.
constexpr double kOverflowingBandZ = 1;
constexpr double kDraggedBandZ = 2;
// The band (page child index) whose title strip an item is: the strip is where a band is dragged.
constexpr int kStripBandKey = 0;

class BandItem : public QGraphicsRectItem
{
public:
    BandItem(int band, const QRectF& rect, bool understood);
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int bandIndex;
    bool understood;
    double gridStep = 0; // pixels between grid points; 0 = no grid shown
};

class ObjectItem : public QGraphicsItem
{
public:
    // `geometry` is Left/Top/Width/Height as written in the file (a line may have a negative width or
    // height).
    ObjectItem(int band, int object, const QRectF& geometry, const ObjectDef& def,
               const QString& placeholder);
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void setGeometry(const QRectF& geometry);
    QRectF geometry() const { return m_geometry; }
    // The eight handles: 0 top-left, 1 top, 2 top-right, 3 right, 4 bottom-right, 5 bottom, 6 bottom-left, 7
    // left.
    QPointF handlePoint(int handle) const; // in the band's coordinates
    bool isLine() const { return def.kind == ObjectKind::Line; }

    int bandIndex;
    int objectIndex;
    ObjectDef def;
    QString placeholder; // not empty: the element is kept but not understood
    bool faulty = false; // it prints wrongly or not at all (unknown data, a text that does not parse, an
                         // element the engine cannot print): a red corner, the reason in its hint

private:
    QRectF m_geometry;
};

Qt::CursorShape HandleCursor(int handle);

class DesignerView : public QGraphicsView
{
public:
    DesignerView(ReportDesigner* designer, QGraphicsScene* scene);

    // The handle of a selected object under a viewport point, or -1.
    int handleAt(const QPoint& viewportPos, ObjectItem** item) const;
    ObjectItem* objectAt(const QPoint& viewportPos) const;
    BandItem* bandAt(const QPointF& scenePos) const;
    // The band whose lower edge (just below the band, in the gap to the next) is under a viewport point.
    BandItem* bandEdgeAt(const QPoint& viewportPos) const;
    // Where the left button was last pressed on the page, in scene coordinates; none before the first press.
    std::optional<QPointF> lastPress() const { return m_lastPress; }
    // The band whose title strip is under a viewport point, or -1.
    int bandTitleAt(const QPoint& viewportPos) const;
    // Where a band dragged to a scene height would go in the order the bands print.
    int bandDropPosition(int band, double sceneY) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    enum class Mode { None, Move, Resize, Rubber, BandHeight, BandMove };
    // The band items of the page's bands from top to bottom.
    QList<BandItem*> bandsInOrder() const;
    // Snaps one coordinate of a moving edge: other objects' edges of the same band first, else the grid.
    double snap(double value, bool vertical, const BandItem* band, const QList<ObjectItem*>& moving,
                bool* onEdge) const;
    void showGuide(bool vertical, double at, const BandItem* band);
    void clearGuides();

    ReportDesigner* m_designer;
    Mode m_mode = Mode::None;
    QPointF m_pressScene;
    bool m_noSnap = false;
    ObjectItem* m_primary = nullptr;
    int m_handle = -1;
    QList<ObjectItem*> m_moving;
    QList<QRectF> m_start;
    QGraphicsRectItem* m_rubber = nullptr;
    BandItem* m_band = nullptr;
    double m_bandStartHeight = 0;
    int m_dragBand = -1;
    std::optional<QPointF> m_lastPress;
    QList<QGraphicsLineItem*> m_guides;
    bool m_addToSelection = false;
};

// A ruler in millimetres along the top or the left of the view, following its scroll and zoom.
class RulerWidget : public QWidget
{
public:
    RulerWidget(Qt::Orientation orientation, QGraphicsView* view);
    QSize sizeHint() const override;
    // Across: millimetres from the bands' left edge (the page margin), as objects' Left is measured.
    void setOrigin(double sceneX)
    {
        m_origin = sceneX;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawScale(QPainter& painter, double originPx, double pxPerMm, int from, int to, bool horizontal);

    Qt::Orientation m_orientation;
    QGraphicsView* m_view;
    double m_origin = 0;
};

// The fields that a layout can show; an item dragged out carries its bracketed expression as text.
class FieldListTree : public QTreeWidget
{
public:
    explicit FieldListTree(QWidget* parent);
    static QString expressionOf(const QTreeWidgetItem* item);

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
};

} // namespace report
