#include "DesignerScene.h"

#include "LanguageHelper.h"

#include "ReportDesigner.h"
#include "ReportRenderer.h"

#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

namespace report {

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
        {QStringLiteral("TfrxOverlay"), QStringLiteral("覆盖层")}};
    return TranslateText(titles.value(tag, tag));
}

BandItem::BandItem(int band, const QRectF& rect) : QGraphicsRectItem(rect), bandIndex(band)
{
    setFlag(ItemIsSelectable);
    setPen(QPen(QColor(150, 170, 200), 0, Qt::DashLine));
    setBrush(Qt::white);
}

ObjectItem::ObjectItem(ReportDesigner* designer, int band, const ObjectDef& def)
    : bandIndex(band), def(def), m_designer(designer)
{
    setFlags(ItemIsSelectable | ItemIsMovable);
    setPos(def.rect.topLeft());
}

QRectF ObjectItem::boundingRect() const
{
    return QRectF(0, 0, def.rect.width(), def.rect.height()).adjusted(-3, -3, 3, 3);
}

void ObjectItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    PreparedItem item;
    item.object = &def;
    item.rect = QRectF(0, 0, def.rect.width(), def.rect.height());
    item.text = def.text;
    item.image = def.picture;
    painter->save();
    // Objects that print nothing visible by themselves get a faint outline, so they can be found and moved.
    if (def.kind == ObjectKind::Picture && def.picture.isNull()) {
        painter->setPen(QPen(QColor(160, 160, 160), 0, Qt::DotLine));
        painter->drawRect(item.rect);
        painter->drawText(item.rect, Qt::AlignCenter, def.name);
    } else if (def.kind == ObjectKind::Memo && !def.frame.lines) {
        painter->setPen(QPen(QColor(200, 200, 200), 0, Qt::DotLine));
        painter->drawRect(item.rect);
    }
    RenderItem(*painter, item);
    if (isSelected()) {
        painter->setPen(QPen(QColor(0, 120, 215), 0, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(item.rect);
        painter->setBrush(QColor(0, 120, 215));
        for (const QPointF& corner :
             {item.rect.topLeft(), item.rect.topRight(), item.rect.bottomLeft(), item.rect.bottomRight()})
            painter->drawRect(QRectF(corner - QPointF(2, 2), QSizeF(4, 4)));
    }
    painter->restore();
}

void ObjectItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsItem::mouseReleaseEvent(event);
    const QPointF delta = pos() - def.rect.topLeft();
    if (!qFuzzyIsNull(delta.x()) || !qFuzzyIsNull(delta.y()))
        m_designer->moveSelected(std::round(delta.x()), std::round(delta.y()));
}

void ObjectItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsItem::mouseDoubleClickEvent(event);
    if (def.kind != ObjectKind::Memo)
        return;
    // The editor is modal; it opens once the scene has finished with this event.
    ReportDesigner* designer = m_designer;
    QTimer::singleShot(0, designer, [designer] { designer->editSelectedText(); });
}

DesignerView::DesignerView(ReportDesigner* designer, QGraphicsScene* scene)
    : QGraphicsView(scene), m_designer(designer)
{
    setRenderHint(QPainter::Antialiasing);
    setRenderHint(QPainter::TextAntialiasing);
    setBackgroundBrush(QColor(128, 128, 128));
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setDragMode(QGraphicsView::NoDrag);
}

void DesignerView::keyPressEvent(QKeyEvent* event)
{
    double dx = 0;
    double dy = 0;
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
    if (event->modifiers() & Qt::ControlModifier)
        m_designer->moveSelected(dx, dy);
    else if (event->modifiers() & Qt::ShiftModifier)
        m_designer->resizeSelected(dx, dy);
    else
        QGraphicsView::keyPressEvent(event);
}

} // namespace report
