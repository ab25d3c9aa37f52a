#pragma once

#include "Layout.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

// Typed changes of one layout element. Each attribute the designer changes is spelt and formatted here, once,
// in the way the file format wants it, so that the editing code passes values, not attribute texts.
namespace report {

enum class Edge { Left, Top, Width, Height };

// Geometry in pixels at 96 dpi is stored with four decimals at most: a grid in millimetres gives long
// fractions.
QString PixelText(double pixels);
double EdgeOf(const LayoutNode& node, Edge edge);
void SetEdge(LayoutNode& node, Edge edge, double pixels);
// Only the edges that differ from what the element holds are written: the others keep their text as the
// file had it.
void SetPosition(LayoutNode& node, const QPointF& topLeft);
void SetRect(LayoutNode& node, const QRectF& rect);
// The edge exactly as the other element holds it, so that the two stay alike to the last digit.
void CopyEdge(LayoutNode& node, const LayoutNode& from, Edge edge);

void SetName(LayoutNode& node, const QString& name);
// Into the attribute the file already holds the text in (Text, or an older file's Memo.Text).
void SetMemoText(LayoutNode& node, const QString& text);
// The object gets a font of its own: every part is written, not only the one changed.
void SetOwnFont(LayoutNode& node, const FontSpec& font);
void SetHAlign(LayoutNode& node, int align);
void SetVAlign(LayoutNode& node, int align);
void SetWordWrap(LayoutNode& node, bool on);
void SetRotation(LayoutNode& node, int degrees);
void SetDisplayFormatKind(LayoutNode& node, int kind);
void SetDisplayFormat(LayoutNode& node, const QString& pattern);
void SetFrameLines(LayoutNode& node, int lines); // FrameLine bits
void SetFrameWidth(LayoutNode& node, double width);
void SetFrameStyle(LayoutNode& node, int style);
void SetFrameColor(LayoutNode& node, const QColor& color);
// Files name the fill in either attribute; an element that has both keeps them in step so every reader
// agrees.
void SetFill(LayoutNode& node, const QColor& color); // invalid = none
void SetPicture(LayoutNode& node, const QImage& image);
void SetLineDiagonal(LayoutNode& node, bool diagonal);
void SetShapeKind(LayoutNode& node, int shape); // ShapeKind

// Bands. An empty data set, child or no fixed rows removes the attribute.
void SetBandDataSet(LayoutNode& node, const QString& dataSet);
void SetBandRowCount(LayoutNode& node, int rows);
void SetBandFixedRows(LayoutNode& node, int rows);
enum class BandFlag { StartNewPage, KeepTogether, PrintIfDetailEmpty };
void SetBandFlag(LayoutNode& node, BandFlag flag, bool on);
void SetBandChild(LayoutNode& node, const QString& child);

// A page: sizes and margins in mm; a landscape page's sides are already swapped.
struct PageSetup
{
    double widthMm = 210;
    double heightMm = 297;
    bool landscape = false;
    int paperSize = kPaperSizeA4;
    double leftMm = 10;
    double rightMm = 10;
    double topMm = 10;
    double bottomMm = 10;
    bool operator==(const PageSetup&) const = default;
};
void SetPageSetup(LayoutNode& page, const PageSetup& setup);

} // namespace report
