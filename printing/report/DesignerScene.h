#pragma once

#include "Layout.h"

#include <QGraphicsItem>
#include <QGraphicsView>

class ReportDesigner;

// The designer's scene: a band as a rectangle holding its objects, each object painted by the renderer, and a
// view that turns Ctrl+arrows into moves, Shift+arrows into size changes and Delete into a deletion.
namespace report {

QString BandTitle(const QString& tag);

class BandItem : public QGraphicsRectItem
{
public:
    BandItem(int band, const QRectF& rect);
    int bandIndex;
};

class ObjectItem : public QGraphicsItem
{
public:
    ObjectItem(ReportDesigner* designer, int band, const ObjectDef& def);
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    int bandIndex;
    ObjectDef def;

protected:
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    ReportDesigner* m_designer;
};

class DesignerView : public QGraphicsView
{
public:
    DesignerView(ReportDesigner* designer, QGraphicsScene* scene);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    ReportDesigner* m_designer;
};

} // namespace report
