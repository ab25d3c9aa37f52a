#include "LayoutEdits.h"

#include <cmath>

namespace report {

namespace {

QString edgeName(Edge edge)
{
    switch (edge) {
    case Edge::Left:
        return QStringLiteral("Left");
    case Edge::Top:
        return QStringLiteral("Top");
    case Edge::Width:
        return QStringLiteral("Width");
    case Edge::Height:
        return QStringLiteral("Height");
    }
    return QString();
}

QString boolText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

// Written only when it moves: the text of an unchanged edge stays as the file had it.
void updateEdge(LayoutNode& node, Edge edge, double pixels)
{
    if (std::abs(EdgeOf(node, edge) - pixels) > 1e-6)
        SetEdge(node, edge, pixels);
}

} // namespace

QString PixelText(double pixels)
{
    return FormatLayoutNumber(std::round(pixels * 10000) / 10000);
}

double EdgeOf(const LayoutNode& node, Edge edge)
{
    return ParseLayoutNumber(node.attr(edgeName(edge)), 0);
}

void SetEdge(LayoutNode& node, Edge edge, double pixels)
{
    node.setAttr(edgeName(edge), PixelText(pixels));
}

void SetPosition(LayoutNode& node, const QPointF& topLeft)
{
    updateEdge(node, Edge::Left, topLeft.x());
    updateEdge(node, Edge::Top, topLeft.y());
}

void SetRect(LayoutNode& node, const QRectF& rect)
{
    SetPosition(node, rect.topLeft());
    updateEdge(node, Edge::Width, rect.width());
    updateEdge(node, Edge::Height, rect.height());
}

void CopyEdge(LayoutNode& node, const LayoutNode& from, Edge edge)
{
    node.setAttr(edgeName(edge), from.attr(edgeName(edge)));
}

void SetName(LayoutNode& node, const QString& name)
{
    node.setAttr(QStringLiteral("Name"), name);
}

void SetMemoText(LayoutNode& node, const QString& text)
{
    node.setAttr(MemoTextAttribute(node), text);
}

void SetOwnFont(LayoutNode& node, const FontSpec& font)
{
    node.setAttr(QStringLiteral("Font.Color"), LayoutColorText(font.color));
    node.setAttr(QStringLiteral("Font.Height"), QString::number(font.height));
    node.setAttr(QStringLiteral("Font.Name"), font.name);
    node.setAttr(QStringLiteral("Font.Style"), QString::number(font.style));
    node.setAttr(QStringLiteral("ParentFont"), QStringLiteral("False"));
}

void SetHAlign(LayoutNode& node, int align)
{
    node.setAttr(QStringLiteral("HAlign"), HAlignNames().value(align));
}

void SetVAlign(LayoutNode& node, int align)
{
    node.setAttr(QStringLiteral("VAlign"), VAlignNames().value(align));
}

void SetWordWrap(LayoutNode& node, bool on)
{
    node.setAttr(QStringLiteral("WordWrap"), boolText(on));
}

void SetRotation(LayoutNode& node, int degrees)
{
    node.setAttr(QStringLiteral("Rotation"), QString::number(degrees));
}

void SetDisplayFormatKind(LayoutNode& node, int kind)
{
    static const QStringList kinds = {QStringLiteral("fkText"), QStringLiteral("fkNumeric"),
                                      QStringLiteral("fkDateTime")};
    node.setAttr(QStringLiteral("DisplayFormat.Kind"), kinds.value(kind));
}

void SetDisplayFormat(LayoutNode& node, const QString& pattern)
{
    node.setAttr(QStringLiteral("DisplayFormat.FormatStr"), pattern);
}

void SetFrameLines(LayoutNode& node, int lines)
{
    node.setAttr(QStringLiteral("Frame.Typ"), QString::number(lines & (ftLeft | ftRight | ftTop | ftBottom)));
}

void SetFrameWidth(LayoutNode& node, double width)
{
    node.setAttr(QStringLiteral("Frame.Width"), FormatLayoutNumber(width));
}

void SetFrameStyle(LayoutNode& node, int style)
{
    node.setAttr(QStringLiteral("Frame.Style"), FrameStyleNames().value(style));
}

void SetFrameColor(LayoutNode& node, const QColor& color)
{
    node.setAttr(QStringLiteral("Frame.Color"), LayoutColorText(color));
}

void SetFill(LayoutNode& node, const QColor& color)
{
    node.setAttr(QStringLiteral("Color"), LayoutColorText(color));
    if (node.has(u"Fill.BackColor"))
        node.setAttr(QStringLiteral("Fill.BackColor"), LayoutColorText(color));
}

void SetPicture(LayoutNode& node, const QImage& image)
{
    node.setAttr(QStringLiteral("Picture.PropData"), EncodePictureData(image));
}

void SetLineDiagonal(LayoutNode& node, bool diagonal)
{
    node.setAttr(QStringLiteral("Diagonal"), boolText(diagonal));
}

void SetShapeKind(LayoutNode& node, int shape)
{
    static const QStringList names = {QStringLiteral("skRectangle"), QStringLiteral("skRoundRectangle"),
                                      QStringLiteral("skEllipse"),   QStringLiteral("skTriangle"),
                                      QStringLiteral("skDiamond"),   QStringLiteral("skDiagonal1"),
                                      QStringLiteral("skDiagonal2")};
    node.setAttr(QStringLiteral("Shape"), names.value(shape));
}

void SetBandDataSet(LayoutNode& node, const QString& dataSet)
{
    if (dataSet.isEmpty())
        node.removeAttr(u"DataSetName");
    else
        node.setAttr(QStringLiteral("DataSetName"), dataSet);
}

void SetBandRowCount(LayoutNode& node, int rows)
{
    node.setAttr(QStringLiteral("RowCount"), QString::number(rows));
}

void SetBandFixedRows(LayoutNode& node, int rows)
{
    if (rows > 0)
        node.setAttr(QStringLiteral("FixedRows"), QString::number(rows));
    else
        node.removeAttr(u"FixedRows");
}

void SetBandFlag(LayoutNode& node, BandFlag flag, bool on)
{
    const QString name = flag == BandFlag::StartNewPage   ? QStringLiteral("StartNewPage")
                         : flag == BandFlag::KeepTogether ? QStringLiteral("KeepTogether")
                                                          : QStringLiteral("PrintIfDetailEmpty");
    node.setAttr(name, boolText(on));
}

void SetBandChild(LayoutNode& node, const QString& child)
{
    if (child.isEmpty())
        node.removeAttr(u"Child");
    else
        node.setAttr(QStringLiteral("Child"), child);
}

void SetPageSetup(LayoutNode& page, const PageSetup& setup)
{
    page.setAttr(QStringLiteral("Orientation"),
                 setup.landscape ? QStringLiteral("poLandscape") : QStringLiteral("poPortrait"));
    page.setAttr(QStringLiteral("PaperWidth"), FormatLayoutNumber(setup.widthMm));
    page.setAttr(QStringLiteral("PaperHeight"), FormatLayoutNumber(setup.heightMm));
    page.setAttr(QStringLiteral("PaperSize"), QString::number(setup.paperSize));
    page.setAttr(QStringLiteral("LeftMargin"), FormatLayoutNumber(setup.leftMm));
    page.setAttr(QStringLiteral("RightMargin"), FormatLayoutNumber(setup.rightMm));
    page.setAttr(QStringLiteral("TopMargin"), FormatLayoutNumber(setup.topMm));
    page.setAttr(QStringLiteral("BottomMargin"), FormatLayoutNumber(setup.bottomMm));
}

} // namespace report
