#pragma once

#include "LayoutDocument.h"
#include "ScriptExpression.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>

#include <memory>
#include <vector>

// The layout as the engine and the designer use it: each element's attributes parsed once into plain values,
// fonts resolved, texts split into their expressions. Built from a LayoutDocument, never written back: edits
// go to the document, which is compiled again.
namespace report {

struct ChartDef; // ChartDrawing.h

constexpr double kPixelsPerMm = 96.0 / 25.4; // layout geometry is in pixels at 96 dpi
constexpr int kPaperSizeA4 = 9;
constexpr int kPaperSizeCustom = 256;

enum class BandKind {
    ReportTitle,
    PageHeader,
    Header,
    MasterData,
    DetailData,
    SubdetailData,
    GroupHeader,
    GroupFooter,
    Footer,
    ReportSummary,
    PageFooter,
    Child,
    Overlay,
    Other
};
enum class ObjectKind { Memo, Picture, Line, Shape, Barcode, Subreport, RichText, Chart, Other };
enum HAlign { haLeft = 0, haRight = 1, haCenter = 2, haBlock = 3 };
enum VAlign { vaTop = 0, vaBottom = 1, vaCenter = 2 };
enum FrameLine { ftLeft = 1, ftRight = 2, ftTop = 4, ftBottom = 8 };
enum FrameStyle { fsSolid = 0, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble };
enum FormatKind { fkText = 0, fkNumeric = 1, fkDateTime = 2, fkBoolean = 3 };
enum StretchMode { smDontStretch = 0, smActualHeight = 1, smMaxHeight = 2 };
enum ShapeKind {
    skRectangle = 0,
    skRoundRectangle,
    skEllipse,
    skTriangle,
    skDiamond,
    skDiagonal1,
    skDiagonal2
};
enum FontStyleBits { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8 };

struct FontSpec
{
    QString name = QStringLiteral("Arial");
    int height = -13; // negative pixel height at 96 dpi
    int style = 0;
    QColor color = Qt::black;
    bool operator==(const FontSpec&) const = default;
};

struct FrameSide
{
    double width = 1;
    QColor color = Qt::black;
    int style = fsSolid;
};

struct FrameSpec
{
    int lines = 0; // FrameLine bits
    double width = 1;
    QColor color = Qt::black;
    int style = fsSolid;
    // Newer files give each side its own width, colour and style; without them every side is as above.
    FrameSide left, right, top, bottom;
};

enum GradientStyle { gsHorizontal = 0, gsVertical, gsElliptic, gsRectangle, gsVertCenter, gsHorizCenter };

struct GradientSpec
{
    bool enabled = false;
    QColor start = Qt::white;
    QColor end = Qt::black;
    int style = gsHorizontal;
};

struct RtfContent;

enum GlassOrientation { foVertical = 0, foHorizontal, foVerticalMirror, foHorizontalMirror };

// A colour whose one half (the upper one unless turned) is lightened toward white by `blend`, optionally
// hatched.
struct GlassSpec
{
    bool enabled = false;
    QColor color = Qt::white;
    double blend = 0.5;
    bool hatch = false;
    int orientation = foVertical;
};

// One piece of a memo's text: plain text or one bracketed expression.
struct TextSegment
{
    enum Kind { Literal, Field, PageNumber, TotalPages, LineNumber, Date, Time, Expression, Unknown };
    Kind kind = Literal;
    QString text;    // the literal, or the expression as written
    QString dataSet; // lower case
    QString field;   // lower case
    ExprPtr expression;
    // A format written inside the brackets ("[<x> #n%2.2f]") replaces the object's display format.
    int formatKind = -1;
    QString formatString;
};

struct ObjectDef
{
    ObjectKind kind = ObjectKind::Other;
    int nodeIndex = -1; // index among the band element's children
    QString tag;
    QString name;
    // Relative to the band. A line keeps its signed extent (one drawn upward or leftward has a negative
    // height or width); every other object's rectangle is normalised.
    QRectF rect;
    bool visible = true;
    FrameSpec frame;
    QColor fill; // invalid = transparent
    GradientSpec gradient;
    GlassSpec glass;

    // text
    QString text;
    std::vector<TextSegment> segments;
    bool hasPageVariables = false;
    QString dataSet; // lower case; with dataField the field replaces the text
    QString dataField;
    FontSpec fontSpec;
    QFont font;
    int hAlign = haLeft;
    int vAlign = vaTop;
    bool wordWrap = true;
    int rotation = 0;
    int formatKind = fkText;
    QString formatString;
    double gapX = 2;
    double gapY = 1;
    int stretchMode = smDontStretch;
    bool hideZeros = false;
    bool allowHtml = false;
    bool autoWidth = false; // the width follows the printed text, from the side the alignment keeps

    // barcode: the text comes from the field, else the expression, else the text with its brackets
    QString barType;
    ExprPtr barExpression;
    bool showBarText = true;

    // rich text: its paragraphs as read; `text` is their plain text and `segments` its expressions
    std::shared_ptr<const RtfContent> richText;

    // subreport: the page printed where this object stands
    QString subreportPage; // lower case

    // picture
    QImage picture;
    bool stretched = true;
    bool keepAspectRatio = true;
    bool center = false;

    // chart: its series; null when the element is not a chart
    std::shared_ptr<const ChartDef> chart;

    // line and shape
    bool diagonal = false;
    int shape = skRectangle;
    double curve = 0;
};

struct BandDef
{
    BandKind kind = BandKind::Other;
    int nodeIndex = -1; // index among the page element's children
    QString tag;
    QString name;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    QString dataSet; // lower case
    int rowCount = 0;
    int fixedRows = 0;
    // More than one column: the records fill a row across the columns before the next row starts below.
    int columns = 1;
    double columnWidth = 0; // 0: the band's width shared out
    double columnGap = 0;
    bool printIfDetailEmpty = false;
    bool startNewPage = false;
    bool keepTogether = false;
    bool printOnFirstPage = true;
    bool printOnLastPage = true;
    bool reprintOnNewPage = false;
    bool stretched = false; // has an object that grows with its text
    QString child;          // name of the child band printed after this one
    ExprPtr condition;      // a group header's: the group breaks when its value changes
    FontSpec fontSpec;
    std::vector<ObjectDef> objects;
    // The band's own fill and frame, printed under its objects over the band's whole printed height.
    bool hasBackground = false;
    ObjectDef background;
};

struct PageDef
{
    int nodeIndex = -1; // index among the root's children
    QString name;
    bool landscape = false;
    double paperWidth = 210; // mm, as printed (a landscape page already swapped)
    double paperHeight = 297;
    int paperSize = kPaperSizeA4;
    double leftMargin = 10;
    double rightMargin = 10;
    double topMargin = 10;
    double bottomMargin = 10;
    FontSpec fontSpec;
    std::vector<BandDef> bands; // in order of Top
    // Objects placed on the page itself, outside every band (form-style layouts): on every page printed from
    // this one, relative to the margins.
    std::vector<ObjectDef> objects;
    bool isSubreport = false; // printed only where a subreport object places it
};

struct Layout
{
    std::vector<PageDef> pages;

    ObjectDef* findObject(QStringView name);
};

Layout CompileLayout(const LayoutDocument& document);

// Parsing of single values, shared with the designer. Every parser accepts what hand-edited and foreign files
// hold and falls back instead of failing.
double ParseLayoutNumber(const QString& text, double fallback);
bool ParseLayoutBool(const QString& text, bool fallback);
int ParseLayoutEnum(const QString& text, const QStringList& names, int fallback);
int ParseLayoutSet(const QString& text, const QStringList& bitNames, int fallback);
QColor ParseLayoutColor(const QString& text, bool isTextColor);
QString LayoutColorText(const QColor& color); // invalid colour = none
FontSpec ReadFontSpec(const LayoutNode& node, const FontSpec& parent, bool hasParent = true);
BandKind BandKindOf(const QString& tag);
ObjectKind ObjectKindOf(const QString& tag);
QString MemoTextAttribute(const LayoutNode& node); // the attribute that holds the text in this file
QImage DecodePictureData(const QString& hex);
QString EncodePictureData(const QImage& image);
const QStringList& HAlignNames();
const QStringList& VAlignNames();
const QStringList& FrameStyleNames();

// A QFont for a layout font: the named family first, an installed CJK family as fallback for Chinese texts.
QFont MakeLayoutFont(const FontSpec& wanted);

} // namespace report
