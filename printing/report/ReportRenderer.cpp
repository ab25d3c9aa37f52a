/*
 * Paints prepared pages with QPainter on any device. RenderPage sends each item to RenderItem,
 * which picks a drawer by the object's kind; most drawers fill the background, draw the content
 * and then the frame. The page's stamp is drawn last, over everything. Item coordinates are pixels
 * at 96 dpi, so RenderPages and RenderPageToImage scale the painter to the device's resolution.
 * WritePdf builds the whole PDF in a memory buffer through RenderPages before writing it to disk,
 * and memo text that allows markup is reduced to a few tags by safeHtml before QTextDocument lays
 * it out.
 */
#include "ReportRenderer.h"

#include "Barcode.h"
#include "ChartDrawing.h"
#include "RtfText.h"
#include "SafeFile.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace report {

namespace {

// Any code not listed here, fsDouble included, gives a solid pen; drawSegment draws the second
// stroke of a double line itself.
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

// An invalid colour draws black. A double line is two strokes, each a third of the set width but
// at least 0.5 px, so width 3 gives two 1 px strokes. Square caps stretch each side by half the
// pen width, so that sides meeting at a corner close it.
QPen sidePen(const FrameSide& side)
{
    QPen pen(side.color.isValid() ? side.color : QColor(Qt::black));
    pen.setWidthF(side.style == fsDouble ? std::max(0.5, side.width / 3) : side.width);
    pen.setStyle(penStyle(side.style));
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

// The frame's overall width, colour and style used as a single side, for lines and shapes, which
// have no per-side settings.
QPen framePen(const FrameSpec& frame)
{
    return sidePen({frame.width, frame.color, frame.style});
}

// For a double line, the second stroke is moved into the box along the unit vector `inward` by two
// thirds of the width. With width 3 the strokes are 1 px wide and 2 px apart centre to centre,
// leaving a 1 px gap.
void drawSegment(QPainter& p, const FrameSide& side, QPointF a, QPointF b, QPointF inward)
{
    p.setPen(sidePen(side));
    p.drawLine(a, b);
    if (side.style == fsDouble) {
        const QPointF shift = inward * (side.width * 2.0 / 3.0);
        p.drawLine(a + shift, b + shift);
    }
}

// `frame.lines` is a bit mask, and zero draws nothing. Each side uses its own FrameSide and an
// inward direction that points into the rectangle.
void drawFrame(QPainter& p, const FrameSpec& frame, const QRectF& r)
{
    if (!frame.lines)
        return;
    p.setBrush(Qt::NoBrush);
    if (frame.lines & ftLeft)
        drawSegment(p, frame.left, r.topLeft(), r.bottomLeft(), {1, 0});
    if (frame.lines & ftRight)
        drawSegment(p, frame.right, r.topRight(), r.bottomRight(), {-1, 0});
    if (frame.lines & ftTop)
        drawSegment(p, frame.top, r.topLeft(), r.topRight(), {0, 1});
    if (frame.lines & ftBottom)
        drawSegment(p, frame.bottom, r.bottomLeft(), r.bottomRight(), {0, -1});
}

// Any other style runs left to right from start to end. The centre styles go start, end, start, so
// the end colour peaks at the middle. Elliptic and rectangle both paint the same radial gradient:
// end at the centre, start at a radius of half the longer side.
QBrush gradientBrush(const GradientSpec& g, const QRectF& r)
{
    switch (g.style) {
    case gsVertical: {
        QLinearGradient lg(r.topLeft(), r.bottomLeft());
        lg.setColorAt(0, g.start);
        lg.setColorAt(1, g.end);
        return lg;
    }
    case gsHorizCenter:
    case gsVertCenter: {
        QLinearGradient lg(r.topLeft(), g.style == gsHorizCenter ? r.topRight() : r.bottomLeft());
        lg.setColorAt(0, g.start);
        lg.setColorAt(0.5, g.end);
        lg.setColorAt(1, g.start);
        return lg;
    }
    case gsElliptic:
    case gsRectangle: {
        QRadialGradient rg(r.center(), std::max(r.width(), r.height()) / 2);
        rg.setColorAt(0, g.end);
        rg.setColorAt(1, g.start);
        return rg;
    }
    default: {
        QLinearGradient lg(r.topLeft(), r.topRight());
        lg.setColorAt(0, g.start);
        lg.setColorAt(1, g.end);
        return lg;
    }
    }
}

// Glass: the colour, with one half lightened toward white; the halves meet sharply, as a pane's reflection.
QBrush glassBrush(const GlassSpec& g, const QRectF& r)
{
    // Each channel moves toward 1 by `blend`; red 0.2 with blend 0.5 becomes 0.6. fromRgbF sets
    // alpha to 1, so the light half is opaque even when the base colour is not.
    const QColor base = g.color;
    const QColor light = QColor::fromRgbF(base.redF() + (1 - base.redF()) * g.blend,
                                          base.greenF() + (1 - base.greenF()) * g.blend,
                                          base.blueF() + (1 - base.blueF()) * g.blend);
    // The horizontal orientations split the box into left and right halves, the others into top
    // and bottom; the mirror forms put the light half second.
    const bool across = g.orientation == foHorizontal || g.orientation == foHorizontalMirror;
    const bool mirrored = g.orientation == foVerticalMirror || g.orientation == foHorizontalMirror;
    QLinearGradient lg(r.topLeft(), across ? r.topRight() : r.bottomLeft());
    const QColor first = mirrored ? base : light;
    const QColor second = mirrored ? light : base;
    lg.setColorAt(0, first);
    // Stops at 0.5 and 0.5001 leave almost no blend between the halves.
    lg.setColorAt(0.5, first);
    lg.setColorAt(0.5001, second);
    lg.setColorAt(1, second);
    return lg;
}

// The lines are 6 px apart at 45 degrees, each running from (x, bottom) to (x + height, top).
// Starting one height left of the box fills the lower-left corner as well. The clip confines the
// lines to the box, and save and restore keep the clip and pen from affecting what is drawn next.
void drawGlassHatch(QPainter& p, const GlassSpec& g, const QRectF& r)
{
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
    QPen pen(g.color.darker(140));
    pen.setWidthF(0.75);
    p.setPen(pen);
    for (double x = r.left() - r.height(); x < r.right(); x += 6)
        p.drawLine(QPointF(x, r.bottom()), QPointF(x + r.height(), r.top()));
    p.restore();
}

// Glass wins over a gradient, and a gradient over a plain fill; an invalid fill leaves the box
// transparent.
void fillBackground(QPainter& p, const ObjectDef& o, const QRectF& r)
{
    if (o.glass.enabled) {
        p.fillRect(r, glassBrush(o.glass, r));
        if (o.glass.hatch)
            drawGlassHatch(p, o.glass, r);
    } else if (o.gradient.enabled) {
        p.fillRect(r, gradientBrush(o.gradient, r));
    } else if (o.fill.isValid()) {
        p.fillRect(r, o.fill);
    }
}

// The tags a memo that allows them may use; everything else, tags included, prints as the text it is.
QString safeHtml(const QString& text)
{
    // A tag is `<`, an optional slash, a run of letters, then any attributes up to `>`, with no
    // `<` or `>` inside.
    static const QRegularExpression tag(QStringLiteral("<\\s*(/?)\\s*([A-Za-z]+)([^<>]*)>"));
    static const QRegularExpression colorAttr(
        QStringLiteral("color\\s*=\\s*[\"']?(#?[0-9A-Za-z]{1,20})[\"']?"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression sizeAttr(QStringLiteral("size\\s*=\\s*[\"']?([+-]?\\d{1,2})[\"']?"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Only b, i, u, sub, sup, br and font are rewritten, with every attribute dropped except
    // font's colour and size. Any other tag is skipped by `continue`, so it stays inside the next
    // plain run and is escaped. `<font color=red size=+1 onclick=x>` becomes `<font color="red"
    // size="+1">`, and `<script>` prints as the text `<script>`.
    QString out;
    qsizetype at = 0;
    // Escapes the text from `at` up to `end` and turns line breaks into `<br>`. "\r\n" is replaced
    // first, so it gives one break rather than a break plus a stray carriage return.
    auto plain = [&](qsizetype end) {
        out += text.mid(at, end - at)
                   .toHtmlEscaped()
                   .replace(QStringLiteral("\r\n"), QStringLiteral("<br>"))
                   .replace(u'\n', QStringLiteral("<br>"));
    };
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toLower();
        QString replacement;
        if (name == u"b" || name == u"i" || name == u"u" || name == u"sub" || name == u"sup") {
            replacement = QStringLiteral("<%1%2>").arg(closing ? QStringLiteral("/") : QString(), name);
        } else if (name == u"br") {
            replacement = QStringLiteral("<br>");
        } else if (name == u"font") {
            if (closing) {
                replacement = QStringLiteral("</font>");
            } else {
                replacement = QStringLiteral("<font");
                const QRegularExpressionMatch c = colorAttr.match(m.captured(3));
                if (c.hasMatch())
                    replacement += QStringLiteral(" color=\"%1\"").arg(c.captured(1));
                const QRegularExpressionMatch z = sizeAttr.match(m.captured(3));
                if (z.hasMatch())
                    replacement += QStringLiteral(" size=\"%1\"").arg(z.captured(1));
                replacement += u'>';
            }
        } else {
            continue;
        }
        plain(m.capturedStart());
        out += replacement;
        at = m.capturedEnd();
    }
    // The text after the last kept tag, which is all of it when no tag is kept.
    plain(text.size());
    return out;
}

// Wrapping follows the same rule as plain text, so autoWidth turns it off. The height is measured
// after the width is set, for vertical alignment. The painter is moved to the text's top-left, and
// the caller's save and restore undo that move. The clip, given in the document's coordinates, is
// the box grown by 1 px on each side. The text colour goes through the palette, not the painter's
// pen.
void drawHtml(QPainter& p, const ObjectDef& o, const QRectF& box, const QString& text)
{
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setDefaultFont(o.font);
    QTextOption option;
    option.setAlignment(o.hAlign == haRight    ? Qt::AlignRight
                        : o.hAlign == haCenter ? Qt::AlignHCenter
                        : o.hAlign == haBlock  ? Qt::AlignJustify
                                               : Qt::AlignLeft);
    option.setWrapMode(o.wordWrap && !o.autoWidth ? QTextOption::WordWrap : QTextOption::NoWrap);
    doc.setDefaultTextOption(option);
    doc.setHtml(safeHtml(text));
    doc.setTextWidth(box.width());
    double y = box.top();
    const double h = doc.size().height();
    if (o.vAlign == vaBottom)
        y = box.bottom() - h;
    else if (o.vAlign == vaCenter)
        y = box.top() + (box.height() - h) / 2;
    p.translate(box.left(), y);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, o.fontSpec.color);
    context.clip = QRectF(0, box.top() - y, box.width(), box.height()).adjusted(-1, -1, 1, 1);
    doc.documentLayout()->draw(&p, context);
}

// Unknown alignment values fall back to left and top.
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

// The background goes first and the frame last, over the text; empty text still gets both. At 90
// or 270 degrees the box's width and height swap, so the text wraps to the turned width. Rotations
// other than 90, 180 and 270 draw unturned. The gaps are applied after turning, so gapX always
// runs along the lines of text.
void drawMemo(QPainter& p, const PreparedItem& item)
{
    const ObjectDef& o = *item.object;
    const QRectF r = item.rect;
    fillBackground(p, o, r);
    if (!item.text.isEmpty()) {
        p.save();
        p.setFont(o.font);
        p.setPen(o.fontSpec.color);
        int flags = int(alignmentOf(o));
        if (o.wordWrap && !o.autoWidth)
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
        // The clip is 1 px larger on each side than the inset box.
        p.setClipRect(box.adjusted(-1, -1, 1, 1), Qt::IntersectClip);
        if (o.allowHtml)
            drawHtml(p, o, box, item.text);
        else
            p.drawText(box, flags, item.text);
        p.restore();
    }
    drawFrame(p, o.frame, r);
}

// The paragraphs at their own sizes, in the engine's unit like every memo, cut at the object's edges.
void drawRichText(QPainter& p, const PreparedItem& item)
{
    const ObjectDef& o = *item.object;
    const QRectF r = item.rect;
    fillBackground(p, o, r);
    // No rich text or an empty rectangle leaves only the background and the frame.
    if (o.richText && r.width() > 0 && r.height() > 0) {
        const QRectF box = r.adjusted(o.gapX, o.gapY, -o.gapX, -o.gapY);
        // The document is built from the stored rich text, its segments and the texts this prepare
        // gave its expressions.
        const auto document = MakeRtfDocument(*o.richText, o.segments, &item.fieldTexts);
        document->setTextWidth(std::max(1.0, box.width()));
        p.save();
        p.setClipRect(r, Qt::IntersectClip);
        p.translate(box.topLeft());
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, Qt::black);
        // The painter's origin is at the box's corner, so moving back by the gaps makes the clip
        // the whole object rectangle.
        context.clip = QRectF(-o.gapX, -o.gapY, r.width(), r.height());
        document->documentLayout()->draw(&p, context);
        p.restore();
    }
    drawFrame(p, o.frame, r);
}

// Unstretched, the image keeps its own size, with each side cut down to the rectangle's. drawImage
// scales into that target, so a 300x100 image in a 200x150 box is drawn 200x100. Stretched without
// keeping the aspect ratio, it fills the box; keeping it, it is fitted and always centred.
// Otherwise it sits at the top-left unless `center` is set.
void drawPicture(QPainter& p, const PreparedItem& item)
{
    const ObjectDef& o = *item.object;
    const QRectF r = item.rect;
    fillBackground(p, o, r);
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
    // The extent is signed: a line drawn upward or leftward ends above or left of where it starts.
    const QPointF start = r.topLeft();
    if (o.diagonal)
        p.drawLine(start, start + QPointF(r.width(), r.height()));
    else if (std::abs(r.width()) > std::abs(r.height()))
        p.drawLine(start, start + QPointF(r.width(), 0));
    else
        p.drawLine(start, start + QPointF(0, r.height()));
}

void drawBarcode(QPainter& p, const PreparedItem& item)
{
    const ObjectDef& o = *item.object;
    const QRectF r = item.rect;
    fillBackground(p, o, r);
    // The barcode is built from its type, the prepared text and whether the text is shown under
    // the bars.
    const BarcodeDrawing drawing = MakeBarcode(o.barType, item.text, o.showBarText);
    DrawBarcode(p, drawing, r, IsTwoDimensional(o.barType));
    drawFrame(p, o.frame, r);
}

// One brush, chosen in the same order as fillBackground, fills the shape, and the frame's pen
// outlines it. The two diagonals are bare lines and take no fill.
void drawShape(QPainter& p, const PreparedItem& item)
{
    const ObjectDef& o = *item.object;
    const QRectF r = item.rect;
    p.setPen(framePen(o.frame));
    p.setBrush(o.glass.enabled      ? glassBrush(o.glass, r)
               : o.gradient.enabled ? gradientBrush(o.gradient, r)
               : o.fill.isValid()   ? QBrush(o.fill)
                                    : QBrush(Qt::NoBrush));
    switch (o.shape) {
    case skRoundRectangle: {
        // A set curve gives a radius of four times its value; otherwise the radius is an eighth of
        // the shorter side, so an 80x40 box gets 5.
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

// `item.chart` holds the points this prepare collected, or null when it has none. Without a chart
// definition, only the background and the frame are drawn.
void drawChart(QPainter& p, const PreparedItem& item)
{
    const ObjectDef& o = *item.object;
    fillBackground(p, o, item.rect);
    if (o.chart)
        DrawChart(p, item.rect, *o.chart, o.font, o.fontSpec.color, item.chart.get());
    drawFrame(p, o.frame, item.rect);
}

// The stamp a clerk would press on the paper: the word in bold red inside a double frame, rising across the
// middle of the page and as large as the page lets it be. It is see-through, so that everything under it
// stays readable, and it is drawn as text, so that a PDF of the page still says it. It rises along the
// page's diagonal up to 25 degrees and no steeper: PDF readers take the characters of steeper text for words
// on lines of their own, and a search for the word would no longer find it.
void drawStamp(QPainter& p, const PreparedPage& page)
{
    // A page with no positive size gets no stamp.
    const QSizeF paper(page.paperWidth * kPixelsPerMm, page.paperHeight * kPixelsPerMm);
    if (paper.width() <= 0 || paper.height() <= 0)
        return;
    constexpr double kSteepest = 25 * std::numbers::pi / 180;
    // The angle is the paper's diagonal clamped between 0.1 rad and 25 degrees. A 210x297 mm
    // portrait page gives about 54.7 degrees and a 297x210 landscape one about 35.3; both clamp to
    // 25.
    const double angle = std::clamp(std::atan2(paper.height(), paper.width()), 0.1, kSteepest);
    // Measured at one size and scaled: the frame's margins are parts of the glyphs' height.
    constexpr double kProbe = 100;
    QFont font = MakeLayoutFont(FontSpec{QStringLiteral("黑体"), -int(kProbe), kBold, Qt::red});
    // The width is at least one probe height, so a short word still gets a box. Divided by the
    // probe, it gives the text's width in glyph heights; 0.7 adds the frame's side margins, and
    // 1.5 is the box's height.
    const double textWidth = std::max(QFontMetricsF(font).horizontalAdvance(page.stamp), kProbe);
    const double boxWidth = textWidth / kProbe + 0.7;
    const double boxHeight = 1.5;
    // The turned frame's extent across and down the page, per unit of the glyphs' height.
    const double across = boxWidth * std::cos(angle) + boxHeight * std::sin(angle);
    const double down = boxWidth * std::sin(angle) + boxHeight * std::cos(angle);
    // The glyph height is 80% of the largest size at which the turned frame fits the page. At 25
    // degrees, text measuring 200 px at the probe gives boxWidth 2.7, so across is about 3.08 and
    // down about 2.50.
    const double size = 0.8 * std::min(paper.width() / across, paper.height() / down);
    if (size < 1)
        return;
    font.setPixelSize(std::max(1, int(size)));

    // Translucent red, at 45% opacity.
    QColor ink(200, 20, 30);
    ink.setAlphaF(0.45);
    p.save();
    p.translate(paper.width() / 2, paper.height() / 2);
    // The y axis points down, so a negative angle makes the stamp rise to the right.
    p.rotate(-angle * 180 / std::numbers::pi);
    // The frame is centred on the origin. Its outer line is 7% of the glyph height thick; the
    // inner one is thinner and inset by 13%.
    const QRectF outer(-boxWidth * size / 2, -boxHeight * size / 2, boxWidth * size, boxHeight * size);
    QPen line(ink);
    line.setJoinStyle(Qt::RoundJoin);
    p.setBrush(Qt::NoBrush);
    line.setWidthF(size * 0.07);
    p.setPen(line);
    p.drawRoundedRect(outer, size * 0.12, size * 0.12);
    line.setWidthF(size * 0.025);
    p.setPen(line);
    const double inset = size * 0.13;
    p.drawRoundedRect(outer.adjusted(inset, inset, -inset, -inset), size * 0.06, size * 0.06);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(outer, Qt::AlignCenter, page.stamp);
    p.restore();
}

} // namespace

// Save and restore keep the render hints from reaching the caller. Items are drawn in order, so
// later ones cover earlier ones, and the stamp comes last.
void RenderPage(QPainter& painter, const PreparedPage& page)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const PreparedItem& item : page.items)
        RenderItem(painter, item);
    if (!page.stamp.isEmpty())
        drawStamp(painter, page);
    painter.restore();
}

// `item.object` must not be null. Subreport and Other items draw nothing.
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
    case ObjectKind::Barcode:
        drawBarcode(painter, item);
        break;
    case ObjectKind::RichText:
        drawRichText(painter, item);
        break;
    case ObjectKind::Chart:
        drawChart(painter, item);
        break;
    case ObjectKind::Subreport:
    case ObjectKind::Other:
        break;
    }
}

// The size is given short side by short side, with the orientation taken from which side is
// longer, so 297x210 mm is a 210x297 size turned landscape. ExactMatch keeps a custom size from
// being snapped to a standard one. A square page is portrait.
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

// The first page is painted on whatever layout the device has; WritePdf sets it from that page.
// Item pixels are at 96 dpi, so a 300 dpi device scales by 3.125.
void RenderPages(QPainter& painter, QPagedPaintDevice& device, const PreparedReport& report,
                 bool onDevicePaper, bool shrinkToFit)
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
        // The rectangles are in device pixels. paintRectPixels starts at the printable area, which
        // is also where the painter's origin is.
        const QRectF paper = device.pageLayout().fullRectPixels(device.logicalDpiX());
        const QRectF paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
        const double scale = device.logicalDpiX() / 96.0;
        // Painting starts at the printable area; the layout's own paper is drawn from the paper's corner (the
        // device's margins it cannot avoid are then left out), a page on the user's paper from the printable
        // area's corner, so that none of it falls into a margin the printer cannot reach.
        if (!onDevicePaper)
            painter.translate(paper.topLeft() - paint.topLeft());
        // Shrinking applies only on the user's paper and never enlarges. A page 210 mm wide, with
        // 190 mm printable, gives 190/210, about 0.905.
        double fit = 1.0;
        if (onDevicePaper && shrinkToFit) {
            const double dotsPerMm = device.logicalDpiX() / 25.4;
            fit = std::min({1.0, paint.width() / (page.paperWidth * dotsPerMm),
                            paint.height() / (page.paperHeight * dotsPerMm)});
        }
        painter.scale(scale * fit, device.logicalDpiY() / 96.0 * fit);
        RenderPage(painter, page);
        painter.restore();
    }
}

// The resolution is 300 dpi. The first page's layout is set before painting begins, because
// RenderPages keeps the device's layout for page one; an empty report keeps the writer's default
// layout. A failed begin or end returns false with a message, and nothing reaches the path.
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

// Each side is rounded to the nearest pixel. The white fill gives the page a background, since new
// image memory is not cleared. The painter is scaled from 96 dpi to `dpi`, so 192 doubles
// everything.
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
    // Ending the painter finishes painting before the image is returned.
    painter.end();
    return image;
}

} // namespace report
