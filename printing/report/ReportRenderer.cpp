#include "ReportRenderer.h"

#include "SafeFile.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextOption>

namespace report {

namespace {

Qt::PenStyle penStyle(int style)
{
    switch (style) {
    case fsDash:
        return Qt::DashLine;
    case fsDot:
        return Qt::DotLine;
    case fsDashDot:
        return Qt::DashDotLine;
    case fsDashDotDot:
        return Qt::DashDotDotLine;
    default:
        return Qt::SolidLine;
    }
}

QPen framePen(const FrameSpec& frame)
{
    QPen pen(frame.color.isValid() ? frame.color : QColor(Qt::black));
    pen.setWidthF(frame.style == fsDouble ? std::max(0.5, frame.width / 3) : frame.width);
    pen.setStyle(penStyle(frame.style));
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

void drawSegment(QPainter& p, const FrameSpec& frame, QPointF a, QPointF b, QPointF inward)
{
    p.drawLine(a, b);
    if (frame.style == fsDouble) {
        const QPointF shift = inward * (frame.width * 2.0 / 3.0);
        p.drawLine(a + shift, b + shift);
    }
}

void drawFrame(QPainter& p, const FrameSpec& frame, const QRectF& r)
{
    if (!frame.lines)
        return;
    p.setPen(framePen(frame));
    p.setBrush(Qt::NoBrush);
    if (frame.lines & ftLeft)
        drawSegment(p, frame, r.topLeft(), r.bottomLeft(), {1, 0});
    if (frame.lines & ftRight)
        drawSegment(p, frame, r.topRight(), r.bottomRight(), {-1, 0});
    if (frame.lines & ftTop)
        drawSegment(p, frame, r.topLeft(), r.topRight(), {0, 1});
    if (frame.lines & ftBottom)
        drawSegment(p, frame, r.bottomLeft(), r.bottomRight(), {0, -1});
}

Qt::Alignment alignmentOf(const ObjectDef& o)
{
    Qt::Alignment a;
    switch (o.hAlign) {
    case haRight:
        a = Qt::AlignRight;
        break;
    case haCenter:
        a = Qt::AlignHCenter;
        break;
    case haBlock:
        a = Qt::AlignJustify;
        break;
    default:
        a = Qt::AlignLeft;
    }
    switch (o.vAlign) {
    case vaBottom:
        a |= Qt::AlignBottom;
        break;
    case vaCenter:
        a |= Qt::AlignVCenter;
        break;
    default:
        a |= Qt::AlignTop;
    }
    return a;
}

void drawMemo(QPainter& p, const PreparedItem& item)
{
    const ObjectDef& o = *item.object;
    const QRectF r = item.rect;
    if (o.fill.isValid())
        p.fillRect(r, o.fill);
    if (!item.text.isEmpty()) {
        p.save();
        p.setFont(o.font);
        p.setPen(o.fontSpec.color);
        int flags = int(alignmentOf(o));
        if (o.wordWrap)
            flags |= Qt::TextWordWrap;
        QRectF box = r;
        if (o.rotation == 90 || o.rotation == 270) {
            // Counter-clockwise: at 90 the text reads upward, at 270 downward.
            p.translate(r.center());
            p.rotate(o.rotation == 90 ? -90 : 90);
            box = QRectF(-r.height() / 2, -r.width() / 2, r.height(), r.width());
        } else if (o.rotation == 180) {
            p.translate(r.center());
            p.rotate(180);
            box = QRectF(-r.width() / 2, -r.height() / 2, r.width(), r.height());
        }
        box.adjust(o.gapX, o.gapY, -o.gapX, -o.gapY);
        p.setClipRect(box.adjusted(-1, -1, 1, 1), Qt::IntersectClip);
        p.drawText(box, flags, item.text);
        p.restore();
    }
    drawFrame(p, o.frame, r);
}

void drawPicture(QPainter& p, const PreparedItem& item)
{
    const ObjectDef& o = *item.object;
    const QRectF r = item.rect;
    if (o.fill.isValid())
        p.fillRect(r, o.fill);
    if (!item.image.isNull() && r.width() > 0 && r.height() > 0) {
        QRectF target = r;
        const QSizeF size = item.image.size();
        if (!o.stretched) {
            target.setSize(size.boundedTo(r.size()));
        } else if (o.keepAspectRatio) {
            target.setSize(size.scaled(r.size(), Qt::KeepAspectRatio));
        }
        if (o.center || (o.stretched && o.keepAspectRatio))
            target.moveCenter(r.center());
        p.drawImage(target, item.image);
    }
    drawFrame(p, o.frame, r);
}

void drawLine(QPainter& p, const PreparedItem& item)
{
    const ObjectDef& o = *item.object;
    const QRectF r = item.rect;
    p.setPen(framePen(o.frame));
    if (o.diagonal)
        p.drawLine(r.topLeft(), r.bottomRight());
    else if (r.width() > r.height())
        p.drawLine(r.topLeft(), QPointF(r.right(), r.top()));
    else
        p.drawLine(r.topLeft(), QPointF(r.left(), r.bottom()));
}

void drawShape(QPainter& p, const PreparedItem& item)
{
    const ObjectDef& o = *item.object;
    const QRectF r = item.rect;
    p.setPen(framePen(o.frame));
    p.setBrush(o.fill.isValid() ? QBrush(o.fill) : QBrush(Qt::NoBrush));
    switch (o.shape) {
    case skRoundRectangle: {
        const double radius = o.curve > 0 ? o.curve * 4 : std::min(r.width(), r.height()) / 8;
        p.drawRoundedRect(r, radius, radius);
        break;
    }
    case skEllipse:
        p.drawEllipse(r);
        break;
    case skTriangle:
        p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), r.bottomRight(), r.bottomLeft()}));
        break;
    case skDiamond:
        p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                                 QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())}));
        break;
    case skDiagonal1:
        p.drawLine(r.bottomLeft(), r.topRight());
        break;
    case skDiagonal2:
        p.drawLine(r.topLeft(), r.bottomRight());
        break;
    default:
        p.drawRect(r);
    }
}

} // namespace

void RenderPage(QPainter& painter, const PreparedPage& page)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const PreparedItem& item : page.items)
        RenderItem(painter, item);
    painter.restore();
}

void RenderItem(QPainter& painter, const PreparedItem& item)
{
    switch (item.object->kind) {
    case ObjectKind::Memo:
        drawMemo(painter, item);
        break;
    case ObjectKind::Picture:
        drawPicture(painter, item);
        break;
    case ObjectKind::Line:
        drawLine(painter, item);
        break;
    case ObjectKind::Shape:
        drawShape(painter, item);
        break;
    case ObjectKind::Other:
        break;
    }
}

QPageLayout PageLayoutOf(const PreparedPage& page)
{
    const double shortSide = std::min(page.paperWidth, page.paperHeight);
    const double longSide = std::max(page.paperWidth, page.paperHeight);
    const QPageSize size(QSizeF(shortSide, longSide), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    const bool landscape = page.paperWidth > page.paperHeight;
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Millimeter);
}

void RenderPages(QPainter& painter, QPagedPaintDevice& device, const PreparedReport& report, bool onDevicePaper)
{
    for (size_t i = 0; i < report.pages.size(); ++i) {
        const PreparedPage& page = report.pages[i];
        if (i > 0) {
            // Only a page of another paper asks the device to change (a printer refuses while it prints and
            // says so for every page otherwise).
            const QPageLayout layout = PageLayoutOf(page);
            if (!onDevicePaper && !layout.isEquivalentTo(device.pageLayout()))
                device.setPageLayout(layout);
            device.newPage();
        }
        painter.save();
        const QRectF paper = device.pageLayout().fullRectPixels(device.logicalDpiX());
        const QRectF paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
        const double scale = device.logicalDpiX() / 96.0;
        // Painting starts at the printable area; the layout's own paper is drawn from the paper's corner (the
        // device's margins it cannot avoid are then left out), a page on the user's paper from the printable
        // area's corner, so that none of it falls into a margin the printer cannot reach.
        if (!onDevicePaper)
            painter.translate(paper.topLeft() - paint.topLeft());
        painter.scale(scale, device.logicalDpiY() / 96.0);
        RenderPage(painter, page);
        painter.restore();
    }
}

bool WritePdf(const QString& path, const PreparedReport& report, QString* error)
{
    // QPdfWriter does not report a failed write to its file; the document is made in memory and then put
    // in place the one checked way.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setCreator(QStringLiteral("票安通"));
    writer.setResolution(300);
    if (!report.pages.empty())
        writer.setPageLayout(PageLayoutOf(report.pages.front()));
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error)
            *error = QStringLiteral("不能写入 PDF 文件 %1。").arg(path);
        return false;
    }
    RenderPages(painter, writer, report);
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("不能写入 PDF 文件 %1。").arg(path);
        return false;
    }
    return WriteFileSafely(path, buffer.data(), error);
}

QImage RenderPageToImage(const PreparedPage& page, double dpi)
{
    const double scale = dpi / 96.0;
    const QSize size(int(page.paperWidth * kPixelsPerMm * scale + 0.5),
                     int(page.paperHeight * kPixelsPerMm * scale + 0.5));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    RenderPage(painter, page);
    painter.end();
    return image;
}

} // namespace report
