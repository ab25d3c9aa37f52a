/*
 * Builds and drives the designer's property panel from one static table of rows. Each row gives a
 * property, its editor kind, its group, caption and range, and a function that reads its value
 * from a Subject. The constructor walks the table once: it makes a group box with a form for each
 * group and an editor for each row, and wires each editor to emitEdit or, for page fields,
 * emitPage. showSubject walks the same table, puts every valid read value into its widget, then
 * refills the format patterns and child bands. While it runs, m_showing is set so that these
 * programmatic changes emit neither edited nor pageEdited.
 */
#include "DesignerPropertyPanel.h"

#include "Expression.h"
#include "LanguageHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace report;
using Property = DesignerPropertyPanel::Property;
using Subject = DesignerPropertyPanel::Subject;

namespace {

// Group boxes appear in the order the table first uses each group, because the constructor makes a
// box the first time it meets a group.
enum Group {
    ObjectGroup,
    GeometryGroup,
    TextGroup,
    FormatGroup,
    FrameGroup,
    FillGroup,
    BandGroup,
    PageGroup
};

// Every Group used in rows() needs an entry here, because the constructor dereferences the find_if
// result without checking it.
const std::pair<Group, const char*> kGroupTitles[] = {
    {ObjectGroup, "对象"}, {GeometryGroup, "位置和大小"}, {TextGroup, "文本"}, {FormatGroup, "显示格式"},
    {FrameGroup, "边框"},  {FillGroup, "填充"},           {BandGroup, "带区"}, {PageGroup, "页面"}};

// Decides which widget a row gets, how the constructor lays it out and wires it, and how
// showSubject writes a value into it.
enum class Editor {
    Line,        // a line edit, taken when finished
    TextLine,    // the text: a line edit with "..." beside it for the multi-line editor
    Label,       // shown only
    Millimetres, // a length
    Points,      // a font size
    // a spin box with one decimal and a step of 0.5, with no suffix
    LineWidth,
    // an integer spin box that shows the row's tool tip, if it has one
    Count,
    Check,       // a check box on a row of its own
    GridCheck,   // a check box in a two-column grid, on one row with the others of the same grid caption
    Choice,      // a drop-down whose index is reported
    NamedChoice, // a drop-down of names whose name is reported, empty for the first item (none)
    // a drop-down of colour swatches, followed by a last item that asks for another colour
    Color,
    // the same as Color, but with a leading none item whose data is an invalid QColor
    ColorOrNone,
    // an editable font drop-down that reports the family name
    FontFamily,
    Pattern, // an editable drop-down of display formats
    // a drop-down of the kPapers presets, whose item data is the paper size code; it reports
    // through emitPage
    Paper,
};

// Unmarked leaves kNoTranslateProperty unset on the widget. Translated sets it to false, and
// Untranslated sets it to true.
enum Translation { Unmarked, Translated, Untranslated }; // the widget's kNoTranslateProperty

// One control of the panel. Only Format, FormatPreview and Child have no read function;
// showSubject fills those three with code of its own.
struct Row
{
    Group group;
    Property property;
    Editor editor;
    // Set as the widget's object name when it is not null. The Kind label has none.
    const char* objectName = nullptr;
    const char* caption = nullptr; // the form's label; a check box's own text
    // The range of the number editors. Count editors cast min and max to int.
    double min = 0;
    double max = 0;
    // The items a Choice or NamedChoice drop-down starts with. A Paper drop-down adds its presets
    // after these.
    QStringList choices = {};
    // The form label of a GridCheck's grid. Consecutive GridCheck rows with the same caption share
    // one grid.
    const char* gridCaption = nullptr;
    Translation translation = Unmarked;
    // Only Count editors use this.
    const char* toolTip = nullptr;
    // Its row in the box's form, -1 for the next one. A row placed above rows made before it comes after them
    // when Tab moves through the panel.
    int formRow = -1;
    // What it shows of the subject; an invalid value leaves it as it is.
    QVariant (*read)(const Subject&) = nullptr;
};

// A paper offered by the Paper drop-down. It holds the size code stored as item data and copied
// into PageSetup, and the portrait size in mm. A width of 0 marks the custom entry.
struct PaperPreset
{
    const char* label;
    int size;
    double width;
    double height;
};

// Order matters: emitPage indexes this array by the activated item index. showSubject selects the
// last entry, custom, for a size code it cannot find.
const PaperPreset kPapers[] = {{"A4 (210 × 297 mm)", kPaperSizeA4, 210, 297},
                               {"A5 (148 × 210 mm)", 11, 148, 210},
                               {"B5 (182 × 257 mm)", 13, 182, 257},
                               {"自定义", kPaperSizeCustom, 0, 0}};

// The bound in mm for object geometry and for band height.
constexpr double kPageMax = 2000;
// Item data of the last colour item. Because it is an int and not a QColor, picking that item
// raises otherColorWanted instead of an edit.
constexpr int kOtherColor = -2;

bool isMemo(const Subject& s)
{
    // True only for an object whose tag is of memo kind. The text-related reads return an invalid
    // QVariant otherwise, so those widgets keep their old values.
    return s.object && ObjectKindOf(s.object->tag) == ObjectKind::Memo;
}

// Only a band the engine prints has band properties.
const LayoutNode* printedBand(const Subject& s)
{
    // Returns null both for no band and for a band of kind Other. Such a band gets no band rows,
    // and BandGroup stays hidden.
    return s.band && BandKindOf(s.band->tag) != BandKind::Other ? s.band : nullptr;
}

QVariant edgeMm(const Subject& s, Edge edge)
{
    // Divides the object's edge by kPixelsPerMm to show millimetres. With no object the value is
    // invalid, and the spin box keeps what it showed.
    return s.object ? QVariant(EdgeOf(*s.object, edge) / kPixelsPerMm) : QVariant();
}

QVariant fontStyle(const Subject& s, int bit)
{
    // Tests one style bit of the compiled font, for example kBold. Only memos give a value.
    return isMemo(s) ? QVariant(bool(s.compiled.fontSpec.style & bit)) : QVariant();
}

QVariant frameSide(const Subject& s, int bit)
{
    // Tests one frame-line bit, such as ftLeft, for any selected object.
    return s.object ? QVariant(bool(s.compiled.frame.lines & bit)) : QVariant();
}

QVariant bandNumber(const Subject& s, QStringView attribute, double fallback)
{
    const LayoutNode* band = printedBand(s);
    // Parses a numeric attribute of a printed band, passing the caller's fallback on to
    // ParseLayoutNumber.
    return band ? QVariant(ParseLayoutNumber(band->attr(attribute), fallback)) : QVariant();
}

QVariant bandFlag(const Subject& s, QStringView attribute)
{
    const LayoutNode* band = printedBand(s);
    // The flag form of bandNumber, with false as the fallback.
    return band ? QVariant(ParseLayoutBool(band->attr(attribute), false)) : QVariant();
}

QVariant pageNumber(const Subject& s, QStringView attribute, double fallback)
{
    // Parses a numeric attribute of the page, with the given fallback. It is invalid when the
    // subject has no page.
    return s.page ? QVariant(ParseLayoutNumber(s.page->attr(attribute), fallback)) : QVariant();
}

// Item 0 stands for none and is reported as an empty name. The DataSet read matches the other
// items case-insensitively.
const QStringList kDataSets = {QStringLiteral("（无）"), QStringLiteral("Setting"), QStringLiteral("Main"),
                               QStringLiteral("Detail")};

// Every control of the panel, in the order they are made and, but for formRow, shown.
const std::vector<Row>& rows()
{
    // Built on the first call only. The constructor and showSubject both walk this same vector, so
    // each row's editor and its read stay paired.
    static const std::vector<Row> table = {
        // What it is.
        {.group = ObjectGroup,
         .property = Property::Name,
         .editor = Editor::Line,
         .objectName = "propName",
         .caption = "名称",
         .read = [](const Subject& s) -> QVariant {
             // The name comes from the object if there is one, otherwise from the band. A subject
             // with only a page leaves the box unchanged.
             const LayoutNode* node = s.object ? s.object : s.band;
             return node ? node->attr(u"Name") : QVariant();
         }},
        {.group = ObjectGroup,
         .property = Property::Kind,
         .editor = Editor::Label,
         .caption = "类型",
         .translation = Untranslated,
         .read = [](const Subject& s) -> QVariant {
             const LayoutNode* node = s.object ? s.object : s.band;
             if (!node)
                 return QVariant();
             // When several objects are selected, the label shows their count instead of the tag.
             return s.objectCount > 1
                        ? TranslatePattern(QStringLiteral("%1 个对象"), QString::number(s.objectCount))
                        : node->tag;
         }},
        // Where it is.
        {.group = GeometryGroup,
         .property = Property::Left,
         .editor = Editor::Millimetres,
         .objectName = "propLeft",
         .caption = "左",
         .min = -kPageMax,
         .max = kPageMax,
         .read = [](const Subject& s) { return edgeMm(s, Edge::Left); }},
        {.group = GeometryGroup,
         .property = Property::Top,
         .editor = Editor::Millimetres,
         .objectName = "propTop",
         .caption = "上",
         .min = -kPageMax,
         .max = kPageMax,
         .read = [](const Subject& s) { return edgeMm(s, Edge::Top); }},
        {.group = GeometryGroup,
         .property = Property::Width,
         .editor = Editor::Millimetres,
         .objectName = "propWidth",
         .caption = "宽",
         .min = -kPageMax,
         .max = kPageMax,
         .read = [](const Subject& s) { return edgeMm(s, Edge::Width); }},
        {.group = GeometryGroup,
         .property = Property::Height,
         .editor = Editor::Millimetres,
         .objectName = "propHeight",
         .caption = "高",
         .min = -kPageMax,
         .max = kPageMax,
         .read = [](const Subject& s) { return edgeMm(s, Edge::Height); }},
        // What it says and how.
        {.group = TextGroup,
         .property = Property::Text,
         .editor = Editor::TextLine,
         .objectName = "propText",
         .caption = "内容",
         .read = [](const Subject& s) -> QVariant {
             // Reads whichever attribute MemoTextAttribute names for this memo.
             return isMemo(s) ? s.object->attr(MemoTextAttribute(*s.object)) : QVariant();
         }},
        {.group = TextGroup,
         .property = Property::FontName,
         .editor = Editor::FontFamily,
         .objectName = "propFontName",
         .caption = "字体",
         .read = [](const Subject& s) -> QVariant {
             return isMemo(s) ? s.compiled.fontSpec.name : QVariant();
         }},
        {.group = TextGroup,
         .property = Property::FontSize,
         .editor = Editor::Points,
         .objectName = "propFontSize",
         .caption = "字号",
         .min = 4,
         .max = 200,
         .read = [](const Subject& s) -> QVariant {
             // The sign is dropped and the value is scaled by 72/96; for example, a height of -16
             // shows as 12 pt.
             return isMemo(s) ? QVariant(std::abs(s.compiled.fontSpec.height) * 72.0 / 96.0) : QVariant();
         }},
        {.group = TextGroup,
         .property = Property::Bold,
         .editor = Editor::GridCheck,
         .objectName = "propBold",
         .caption = "粗体",
         .gridCaption = "字形",
         .read = [](const Subject& s) { return fontStyle(s, kBold); }},
        {.group = TextGroup,
         .property = Property::Italic,
         .editor = Editor::GridCheck,
         .objectName = "propItalic",
         .caption = "斜体",
         .gridCaption = "字形",
         .read = [](const Subject& s) { return fontStyle(s, kItalic); }},
        {.group = TextGroup,
         .property = Property::Underline,
         .editor = Editor::GridCheck,
         .objectName = "propUnderline",
         .caption = "下划线",
         .gridCaption = "字形",
         .read = [](const Subject& s) { return fontStyle(s, kUnderline); }},
        {.group = TextGroup,
         .property = Property::StrikeOut,
         .editor = Editor::GridCheck,
         .objectName = "propStrike",
         .caption = "删除线",
         .gridCaption = "字形",
         .read = [](const Subject& s) { return fontStyle(s, kStrikeOut); }},
        {.group = TextGroup,
         .property = Property::FontColor,
         .editor = Editor::Color,
         .objectName = "propFontColor",
         .caption = "颜色",
         .read = [](const Subject& s) -> QVariant {
             return isMemo(s) ? QVariant(s.compiled.fontSpec.color) : QVariant();
         }},
        {.group = TextGroup,
         .property = Property::HAlign,
         .editor = Editor::Choice,
         .objectName = "propHAlign",
         .caption = "水平对齐",
         .choices = {QStringLiteral("左对齐"), QStringLiteral("右对齐"), QStringLiteral("居中"),
                     QStringLiteral("两端对齐")},
         .read = [](const Subject& s) -> QVariant {
             return isMemo(s) ? QVariant(s.compiled.hAlign) : QVariant();
         }},
        {.group = TextGroup,
         .property = Property::VAlign,
         .editor = Editor::Choice,
         .objectName = "propVAlign",
         .caption = "垂直对齐",
         .choices = {QStringLiteral("顶端"), QStringLiteral("底端"), QStringLiteral("居中")},
         .read = [](const Subject& s) -> QVariant {
             return isMemo(s) ? QVariant(s.compiled.vAlign) : QVariant();
         }},
        {.group = TextGroup,
         .property = Property::WordWrap,
         .editor = Editor::Check,
         .objectName = "propWordWrap",
         .caption = "自动换行",
         .read = [](const Subject& s) -> QVariant {
             return isMemo(s) ? QVariant(s.compiled.wordWrap) : QVariant();
         }},
        {.group = TextGroup,
         .property = Property::Rotation,
         .editor = Editor::Choice,
         .objectName = "propRotation",
         .caption = "旋转",
         .choices = {QStringLiteral("0°"), QStringLiteral("90°"), QStringLiteral("180°"),
                     QStringLiteral("270°")},
         .translation = Untranslated,
         .read = [](const Subject& s) -> QVariant {
             // Turns degrees into a choice index: 90 gives 1, 270 gives 3, and 360 wraps to 0.
             return isMemo(s) ? QVariant(s.compiled.rotation / 90 % 4) : QVariant();
         }},
        // How a value is shown.
        {.group = FormatGroup,
         .property = Property::FormatKind,
         .editor = Editor::Choice,
         .objectName = "propFormatKind",
         .caption = "类型",
         .choices = {QStringLiteral("文本（原样）"), QStringLiteral("数字"), QStringLiteral("日期时间")},
         .read = [](const Subject& s) -> QVariant {
             // Clamped so that a kind outside 0..2 picks an end item. showSubject clamps it the
             // same way to choose the pattern list.
             return isMemo(s) ? QVariant(std::clamp(s.compiled.formatKind, 0, 2)) : QVariant();
         }},
        // Its patterns follow the kind: filled in by showSubject.
        {.group = FormatGroup,
         .property = Property::Format,
         .editor = Editor::Pattern,
         .objectName = "propFormat",
         .caption = "格式",
         .translation = Untranslated},
        {.group = FormatGroup,
         .property = Property::FormatPreview,
         .editor = Editor::Label,
         .objectName = "propFormatPreview",
         .caption = "示例",
         .translation = Untranslated},
        // The lines around it.
        {.group = FrameGroup,
         .property = Property::FrameLeft,
         .editor = Editor::GridCheck,
         .objectName = "propFrameLeft",
         .caption = "左",
         .gridCaption = "边",
         .read = [](const Subject& s) { return frameSide(s, ftLeft); }},
        {.group = FrameGroup,
         .property = Property::FrameRight,
         .editor = Editor::GridCheck,
         .objectName = "propFrameRight",
         .caption = "右",
         .gridCaption = "边",
         .read = [](const Subject& s) { return frameSide(s, ftRight); }},
        {.group = FrameGroup,
         .property = Property::FrameTop,
         .editor = Editor::GridCheck,
         .objectName = "propFrameTop",
         .caption = "上",
         .gridCaption = "边",
         .read = [](const Subject& s) { return frameSide(s, ftTop); }},
        {.group = FrameGroup,
         .property = Property::FrameBottom,
         .editor = Editor::GridCheck,
         .objectName = "propFrameBottom",
         .caption = "下",
         .gridCaption = "边",
         .read = [](const Subject& s) { return frameSide(s, ftBottom); }},
        {.group = FrameGroup,
         .property = Property::FrameWidth,
         .editor = Editor::LineWidth,
         .objectName = "propFrameWidth",
         .caption = "线宽",
         .min = 0.1,
         .max = 20,
         .read = [](const Subject& s) -> QVariant {
             return s.object ? QVariant(s.compiled.frame.width) : QVariant();
         }},
        {.group = FrameGroup,
         .property = Property::FrameStyle,
         .editor = Editor::Choice,
         .objectName = "propFrameStyle",
         .caption = "线型",
         .choices = {QStringLiteral("实线"), QStringLiteral("虚线"), QStringLiteral("点线"),
                     QStringLiteral("点划线"), QStringLiteral("双点划线"), QStringLiteral("双线")},
         .read = [](const Subject& s) -> QVariant {
             // Clamped to the six line styles the drop-down lists.
             return s.object ? QVariant(std::clamp(s.compiled.frame.style, 0, 5)) : QVariant();
         }},
        {.group = FrameGroup,
         .property = Property::FrameColor,
         .editor = Editor::Color,
         .objectName = "propFrameColor",
         .caption = "颜色",
         .read = [](const Subject& s) -> QVariant {
             return s.object ? QVariant(s.compiled.frame.color) : QVariant();
         }},
        {.group = FillGroup,
         .property = Property::Fill,
         .editor = Editor::ColorOrNone,
         .objectName = "propFill",
         .caption = "背景色",
         .read = [](const Subject& s) -> QVariant {
             // Only memos and shapes give a fill, the same test showSubject uses to show
             // FillGroup.
             const bool filled = isMemo(s) || (s.object && ObjectKindOf(s.object->tag) == ObjectKind::Shape);
             return filled ? QVariant(s.compiled.fill) : QVariant();
         }},
        // A band: what it prints and how often.
        {.group = BandGroup,
         .property = Property::DataSet,
         .editor = Editor::NamedChoice,
         .objectName = "propDataSet",
         .caption = "数据集",
         .choices = kDataSets,
         .read = [](const Subject& s) -> QVariant {
             const LayoutNode* band = printedBand(s);
             if (!band)
                 return QVariant();
             // The DataSet attribute is passed as the default for DataSetName, and the result is
             // trimmed before matching.
             const QString dataSet = band->attr(u"DataSetName", band->attr(u"DataSet")).trimmed();
             int index = 0;
             // The loop starts at 1, so an empty or unknown name keeps index 0, the none item. For
             // example, "main" selects 2. If several items match, the last one wins.
             for (int i = 1; i < kDataSets.size(); ++i) {
                 if (kDataSets[i].compare(dataSet, Qt::CaseInsensitive) == 0)
                     index = i;
             }
             return index;
         }},
        {.group = BandGroup,
         .property = Property::RowCount,
         .editor = Editor::Count,
         .objectName = "propRowCount",
         .caption = "打印行数",
         .min = 0,
         .max = 1000,
         .toolTip = "没有数据集的带区打印的次数；有数据集时，每条记录打印一次。",
         .read = [](const Subject& s) { return bandNumber(s, u"RowCount", 0); }},
        {.group = BandGroup,
         .property = Property::FixedRows,
         .editor = Editor::Count,
         .objectName = "propFixedRows",
         .caption = "每页固定行数",
         .min = 0,
         .max = 1000,
         .read = [](const Subject& s) { return bandNumber(s, u"FixedRows", 0); }},
        {.group = BandGroup,
         .property = Property::StartNewPage,
         .editor = Editor::Check,
         .objectName = "propStartNewPage",
         .caption = "从新页开始",
         .read = [](const Subject& s) { return bandFlag(s, u"StartNewPage"); }},
        {.group = BandGroup,
         .property = Property::KeepTogether,
         .editor = Editor::Check,
         .objectName = "propKeepTogether",
         .caption = "保持在同一页",
         .read = [](const Subject& s) { return bandFlag(s, u"KeepTogether"); }},
        {.group = BandGroup,
         .property = Property::PrintIfEmpty,
         .editor = Editor::Check,
         .objectName = "propPrintIfEmpty",
         .caption = "无数据时也打印",
         .read = [](const Subject& s) { return bandFlag(s, u"PrintIfDetailEmpty"); }},
        {.group = BandGroup,
         .property = Property::BandHeight,
         .editor = Editor::Millimetres,
         .objectName = "propBandHeight",
         .caption = "高度",
         .min = 0,
         .max = kPageMax,
         .formRow = 3,
         .read = [](const Subject& s) -> QVariant {
             // The band height is stored in pixels and shown in mm. Its formRow of 3 places it
             // after FixedRows and above the three check boxes that were made before it.
             const QVariant pixels = bandNumber(s, u"Height", 0);
             return pixels.isValid() ? QVariant(pixels.toDouble() / kPixelsPerMm) : QVariant();
         }},
        // The child bands of the page: filled in by showSubject.
        {.group = BandGroup,
         .property = Property::Child,
         .editor = Editor::NamedChoice,
         .objectName = "propChild",
         .caption = "子带区",
         .translation = Untranslated},
        // The page.
        {.group = PageGroup,
         .property = Property::Paper,
         .editor = Editor::Paper,
         .objectName = "propPaper",
         .caption = "纸张",
         .read = [](const Subject& s) { return pageNumber(s, u"PaperSize", kPaperSizeA4); }},
        {.group = PageGroup,
         .property = Property::Orientation,
         .editor = Editor::Choice,
         .objectName = "propOrientation",
         .caption = "方向",
         .choices = {QStringLiteral("纵向"), QStringLiteral("横向")},
         .read = [](const Subject& s) -> QVariant {
             if (!s.page)
                 return QVariant();
             // The attribute maps to 0 for poPortrait and 1 for poLandscape, with 0 given as the
             // fallback.
             return ParseLayoutEnum(s.page->attr(u"Orientation"),
                                    {QStringLiteral("poPortrait"), QStringLiteral("poLandscape")}, 0);
         }},
        {.group = PageGroup,
         .property = Property::PaperWidth,
         .editor = Editor::Millimetres,
         .objectName = "propPaperWidth",
         .caption = "宽度",
         .min = 10,
         .max = 5000,
         .read = [](const Subject& s) { return pageNumber(s, u"PaperWidth", 210); }},
        {.group = PageGroup,
         .property = Property::PaperHeight,
         .editor = Editor::Millimetres,
         .objectName = "propPaperHeight",
         .caption = "高度",
         .min = 10,
         .max = 5000,
         .read = [](const Subject& s) { return pageNumber(s, u"PaperHeight", 297); }},
        {.group = PageGroup,
         .property = Property::MarginLeft,
         .editor = Editor::Millimetres,
         .objectName = "propMarginLeft",
         .caption = "左边距",
         .min = 0,
         .max = 500,
         .read = [](const Subject& s) { return pageNumber(s, u"LeftMargin", 10); }},
        {.group = PageGroup,
         .property = Property::MarginRight,
         .editor = Editor::Millimetres,
         .objectName = "propMarginRight",
         .caption = "右边距",
         .min = 0,
         .max = 500,
         .read = [](const Subject& s) { return pageNumber(s, u"RightMargin", 10); }},
        {.group = PageGroup,
         .property = Property::MarginTop,
         .editor = Editor::Millimetres,
         .objectName = "propMarginTop",
         .caption = "上边距",
         .min = 0,
         .max = 500,
         .read = [](const Subject& s) { return pageNumber(s, u"TopMargin", 10); }},
        {.group = PageGroup,
         .property = Property::MarginBottom,
         .editor = Editor::Millimetres,
         .objectName = "propMarginBottom",
         .caption = "下边距",
         .min = 0,
         .max = 500,
         .read = [](const Subject& s) { return pageNumber(s, u"BottomMargin", 10); }},
    };
    return table;
}

// Page properties are never sent one at a time. Their editors call emitPage, which sends the whole
// page setup.
bool isPageProperty(Property property)
{
    switch (property) {
    case Property::Paper:
    case Property::Orientation:
    case Property::PaperWidth:
    case Property::PaperHeight:
    case Property::MarginLeft:
    case Property::MarginRight:
    case Property::MarginTop:
    case Property::MarginBottom:
        return true;
    default:
        return false;
    }
}

// The four sides are sent together, as one FrameLines mask built by frameLines.
bool isFrameSide(Property property)
{
    return property == Property::FrameLeft || property == Property::FrameRight ||
           property == Property::FrameTop || property == Property::FrameBottom;
}

// Puts an optional none item with an invalid QColor first, then eight swatches with QColor data,
// then the other-colour item with int data last. showColor relies on that last item.
void fillColorBox(QComboBox* box, bool withNone)
{
    // Marks the box for translation, so its Chinese labels go through the translator.
    box->setProperty(kNoTranslateProperty, false);
    if (withNone)
        box->addItem(QStringLiteral("无"), QColor());
    const std::pair<const char*, QColor> colors[] = {{"黑色", Qt::black},
                                                     {"红色", QColor(255, 0, 0)},
                                                     {"蓝色", QColor(0, 0, 255)},
                                                     {"深蓝", QColor(0, 0, 128)},
                                                     {"绿色", QColor(0, 128, 0)},
                                                     {"灰色", QColor(128, 128, 128)},
                                                     {"浅灰", QColor(192, 192, 192)},
                                                     {"白色", Qt::white}};
    for (const auto& [label, color] : colors) {
        QPixmap swatch(12, 12);
        swatch.fill(color);
        box->addItem(QIcon(swatch), QString::fromUtf8(label), color);
    }
    box->addItem(QStringLiteral("其他颜色..."), kOtherColor);
}

void showColor(QComboBox* box, const QColor& color)
{
    // Compares only items that carry a QColor, so the last, int-valued item is never picked here.
    // An invalid colour selects the none item when the box has one.
    for (int i = 0; i < box->count(); ++i) {
        const QVariant data = box->itemData(i);
        if (data.typeId() == QMetaType::QColor && data.value<QColor>() == color) {
            box->setCurrentIndex(i);
            return;
        }
    }
    QPixmap swatch(12, 12);
    swatch.fill(color);
    // An unknown colour gets a swatch named by its #rrggbb form, inserted before the last item and
    // then selected. Colours added this way stay in the list for later subjects.
    box->insertItem(box->count() - 1, QIcon(swatch), color.name(), color);
    box->setCurrentIndex(box->count() - 2);
}

// Gives the preview label a value of the chosen kind: a number, a fixed date and time, or sample
// text.
QVariant sampleValue(int kind)
{
    if (kind == fkNumeric)
        return 12345.678;
    if (kind == fkDateTime)
        return QDateTime(QDate(2016, 6, 23), QTime(10, 20, 30));
    return QStringLiteral("示例文本");
}

// A value is taken when the user finishes typing (Enter, leaving the box) or steps it, one undo step each.
QDoubleSpinBox* numberBox(QWidget* parent, const Row& row, int decimals)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(row.objectName));
    box->setRange(row.min, row.max);
    box->setDecimals(decimals);
    box->setKeyboardTracking(false);
    return box;
}

} // namespace

// form, grid and gridCaption carry over from row to row. This lets the rows of a group share its
// form, and consecutive GridCheck rows share a grid.
DesignerPropertyPanel::DesignerPropertyPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("designerProperties"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    QFormLayout* form = nullptr;
    QGridLayout* grid = nullptr;
    const char* gridCaption = nullptr;
    for (const Row& row : rows()) {
        // The first row of a group makes its box and form, and later rows go into the latest form.
        // Each group's rows must therefore sit together in the table.
        if (!m_groups.contains(row.group)) {
            const auto title = std::find_if(std::begin(kGroupTitles), std::end(kGroupTitles),
                                            [&](const auto& g) { return g.first == row.group; });
            auto* box = new QGroupBox(QString::fromUtf8(title->second), this);
            form = new QFormLayout(box);
            form->setContentsMargins(6, 4, 6, 4);
            form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
            column->addWidget(box);
            m_groups.insert(row.group, box);
        }
        const QString caption = row.caption ? QString::fromUtf8(row.caption) : QString();
        const Property property = row.property;
        QWidget* made = nullptr;
        // For TextLine this is the widget that holds the line edit and the button, while made
        // stays the line edit.
        QWidget* field = nullptr; // what the form holds: the editor or a row of widgets around it
        switch (row.editor) {
        case Editor::Line: {
            auto* line = new QLineEdit(this);
            // Sends on Enter or on losing focus, not on each keystroke.
            connect(line, &QLineEdit::editingFinished, this,
                    [this, line, property] { emitEdit(property, line->text()); });
            made = line;
            break;
        }
        case Editor::TextLine: {
            field = new QWidget(this);
            auto* layout = new QHBoxLayout(field);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* line = new QLineEdit(field);
            auto* more = new QPushButton(QStringLiteral("..."), field);
            more->setFixedWidth(28);
            // Enter in the text box must not press this button, which the dialog would treat as its default.
            more->setAutoDefault(false);
            more->setToolTip(QStringLiteral("多行编辑"));
            layout->addWidget(line, 1);
            layout->addWidget(more);
            connect(line, &QLineEdit::editingFinished, this,
                    [this, line, property] { emitEdit(property, line->text()); });
            connect(more, &QPushButton::clicked, this, &DesignerPropertyPanel::textEditorWanted);
            made = line;
            break;
        }
        case Editor::Label:
            made = new QLabel(this);
            break;
        case Editor::Millimetres: {
            auto* box = numberBox(this, row, 2);
            box->setSingleStep(0.5);
            box->setSuffix(QStringLiteral(" mm"));
            // Page lengths go to emitPage with index -1, which reads every page widget. All other
            // lengths send their mm value.
            connect(box, &QDoubleSpinBox::valueChanged, this, [this, property](double mm) {
                if (isPageProperty(property))
                    emitPage(property, -1);
                else
                    emitEdit(property, mm);
            });
            made = box;
            break;
        }
        case Editor::Points:
        case Editor::LineWidth: {
            auto* box = numberBox(this, row, 1);
            if (row.editor == Editor::Points)
                box->setSuffix(QStringLiteral(" pt"));
            else
                box->setSingleStep(0.5);
            connect(box, &QDoubleSpinBox::valueChanged, this,
                    [this, property](double value) { emitEdit(property, value); });
            made = box;
            break;
        }
        case Editor::Count: {
            auto* box = new QSpinBox(this);
            box->setObjectName(QString::fromLatin1(row.objectName));
            box->setRange(int(row.min), int(row.max));
            box->setKeyboardTracking(false);
            if (row.toolTip)
                box->setToolTip(QString::fromUtf8(row.toolTip));
            connect(box, &QSpinBox::valueChanged, this, [this, property](int n) { emitEdit(property, n); });
            made = box;
            break;
        }
        case Editor::Check:
        case Editor::GridCheck: {
            const bool inGrid = row.editor == Editor::GridCheck;
            // A new grid starts when there is none yet or the caption changes. Bold to StrikeOut
            // share one grid under 字形, and the frame sides start another under 边.
            if (inGrid && (!grid || qstrcmp(gridCaption, row.gridCaption) != 0)) {
                auto* cells = new QWidget(this);
                grid = new QGridLayout(cells);
                grid->setContentsMargins(0, 0, 0, 0);
                gridCaption = row.gridCaption;
                form->addRow(QString::fromUtf8(row.gridCaption), cells);
            }
            // A grid check box lives in the grid's widget, not directly in the form.
            auto* box = new QCheckBox(caption, inGrid ? grid->parentWidget() : this);
            // clicked, unlike toggled, is not emitted by setChecked, so showSubject's updates do
            // not fire this handler.
            connect(box, &QCheckBox::clicked, this, [this, property](bool on) {
                if (isFrameSide(property))
                    emitEdit(Property::FrameLines, frameLines());
                else
                    emitEdit(property, on);
            });
            made = box;
            if (inGrid) {
                // Fills the grid two to a row: cells 0 and 1 go on row 0, cells 2 and 3 on row 1.
                const int cell = grid->count();
                grid->addWidget(box, cell / 2, cell % 2);
            }
            break;
        }
        case Editor::Choice:
        case Editor::NamedChoice:
        case Editor::Paper: {
            auto* box = new QComboBox(this);
            box->addItems(row.choices);
            if (row.editor == Editor::Paper) {
                for (const PaperPreset& preset : kPapers)
                    box->addItem(QString::fromUtf8(preset.label), preset.size);
            }
            // activated comes only from a user's choice, not from setCurrentIndex. named records
            // the editor kind for the handler.
            connect(box, &QComboBox::activated, this, [this, box, property, named = row.editor](int i) {
                if (isPageProperty(property))
                    emitPage(property, i);
                else if (named == Editor::NamedChoice)
                    emitEdit(property, i == 0 ? QStringLiteral("") : box->itemText(i));
                else
                    emitEdit(property, i);
            });
            made = box;
            break;
        }
        case Editor::Color:
        case Editor::ColorOrNone: {
            auto* box = new QComboBox(this);
            fillColorBox(box, row.editor == Editor::ColorOrNone);
            connect(box, &QComboBox::activated, this, [this, box, property](int i) {
                const QVariant data = box->itemData(i);
                // The swatches and the none item carry QColor data and are sent as edits. Only the
                // last item, with int data, asks for another colour.
                if (data.typeId() == QMetaType::QColor)
                    emitEdit(property, data);
                else if (!m_showing)
                    emit otherColorWanted(property);
            });
            made = box;
            break;
        }
        case Editor::FontFamily: {
            auto* box = new QFontComboBox(this);
            box->setEditable(true);
            // currentFontChanged also fires when showSubject calls setCurrentFont, so this relies
            // on emitEdit's m_showing check.
            connect(box, &QFontComboBox::currentFontChanged, this,
                    [this, property](const QFont& font) { emitEdit(property, font.family()); });
            made = box;
            break;
        }
        case Editor::Pattern: {
            auto* box = new QComboBox(this);
            box->setEditable(true);
            // The pattern is sent when typing finishes or an item is picked. The preview below
            // follows every keystroke.
            auto take = [this, box, property] { emitEdit(property, box->currentText()); };
            connect(box->lineEdit(), &QLineEdit::editingFinished, this, take);
            connect(box, &QComboBox::activated, this, take);
            connect(box, &QComboBox::editTextChanged, this, [this](const QString& pattern) {
                // Takes the kind from the FormatKind drop-down, so the preview formats a sample of
                // that kind with the typed pattern.
                const int kind = static_cast<QComboBox*>(editor(Property::FormatKind))->currentIndex();
                static_cast<QLabel*>(editor(Property::FormatPreview))
                    ->setText(FormatValue(sampleValue(kind), kind, pattern, false));
            });
            made = box;
            break;
        }
        }
        // For TextLine this names the line edit, not the row widget around it.
        if (row.objectName)
            made->setObjectName(QString::fromLatin1(row.objectName));
        if (row.translation != Unmarked)
            made->setProperty(kNoTranslateProperty, row.translation == Untranslated);
        // Maps the property to made, for TextLine the line edit. showSubject and the handlers
        // later look editors up by property.
        m_editors.insert(property, made);
        // A grid check box already sits in its grid's form row.
        if (row.editor == Editor::GridCheck)
            continue;
        if (!field)
            field = made;
        // A plain check box shows its caption as its own text, so its form label stays empty. A
        // formRow of -1 is out of range and appends the row.
        if (row.editor == Editor::Check)
            form->insertRow(row.formRow, QString(), field);
        else
            form->insertRow(row.formRow, caption, field);
    }
    // The stretch keeps the group boxes packed at the top when the panel is taller than they are.
    column->addStretch(1);
}

// Every editor change passes through here. While showSubject is filling the widgets, m_showing
// keeps the edit from being emitted.
void DesignerPropertyPanel::emitEdit(Property property, const QVariant& value)
{
    if (!m_showing)
        emit edited(property, value);
}

// Ors together the bit of each checked side. For example, checking left and top gives
// ftLeft|ftTop, so one click sends the whole mask.
int DesignerPropertyPanel::frameLines() const
{
    const std::pair<Property, int> sides[] = {{Property::FrameLeft, ftLeft},
                                              {Property::FrameRight, ftRight},
                                              {Property::FrameTop, ftTop},
                                              {Property::FrameBottom, ftBottom}};
    int lines = 0;
    for (const auto& [side, bit] : sides)
        lines |= static_cast<QCheckBox*>(editor(side))->isChecked() ? bit : 0;
    return lines;
}

QString DesignerPropertyPanel::formatPattern() const
{
    return static_cast<QComboBox*>(editor(Property::Format))->currentText();
}

// Builds a PageSetup from the current page widgets, then adjusts it for the one that changed.
// index is the activated item for Paper and Orientation, and -1 for the spin boxes.
void DesignerPropertyPanel::emitPage(Property changed, int index)
{
    if (m_showing)
        return;
    auto number = [&](Property p) { return static_cast<QDoubleSpinBox*>(editor(p))->value(); };
    auto* paper = static_cast<QComboBox*>(editor(Property::Paper));
    const bool landscape = static_cast<QComboBox*>(editor(Property::Orientation))->currentIndex() == 1;
    // The values follow PageSetup's member order: width, height, landscape, paper size code, then
    // the left, right, top and bottom margins.
    PageSetup setup{
        number(Property::PaperWidth), number(Property::PaperHeight), landscape,
        paper->currentData().toInt(), number(Property::MarginLeft),  number(Property::MarginRight),
        number(Property::MarginTop),  number(Property::MarginBottom)};
    if (changed == Property::Paper) {
        // index is the activated Paper item, and it lines up with kPapers because that drop-down
        // has no other items.
        const PaperPreset& preset = kPapers[index];
        // The custom preset keeps the current width and height and only changes the size code.
        if (preset.width <= 0) {
            setup.paperSize = kPaperSizeCustom;
        } else {
            // The file keeps a landscape page with its sides already swapped.
            setup.paperSize = preset.size;
            // For example, A5 chosen while landscape gives 210 × 148.
            setup.widthMm = landscape ? preset.height : preset.width;
            setup.heightMm = landscape ? preset.width : preset.height;
        }
    } else if (changed == Property::Orientation) {
        // Swaps the sides only when they disagree with the new orientation. For example, 210 × 297
        // turned landscape becomes 297 × 210, while a page already 297 × 210 stays as it is.
        const double a = setup.widthMm, b = setup.heightMm;
        setup.landscape = index == 1;
        const bool swap = setup.landscape != (a > b);
        setup.widthMm = swap ? b : a;
        setup.heightMm = swap ? a : b;
    } else if (changed == Property::PaperWidth || changed == Property::PaperHeight) {
        // Typing a width or height makes the page custom.
        setup.paperSize = kPaperSizeCustom;
    }
    emit pageEdited(setup);
}

void DesignerPropertyPanel::showSubject(const Subject& s)
{
    // The earlier m_showing is restored at the end, so a call made while already showing leaves
    // the flag set.
    const bool wasShowing = m_showing;
    m_showing = true;
    const ObjectKind kind = s.object ? ObjectKindOf(s.object->tag) : ObjectKind::Other;
    const bool memo = kind == ObjectKind::Memo;
    m_groups[ObjectGroup]->setVisible(s.object || s.band);
    m_groups[GeometryGroup]->setVisible(s.object);
    m_groups[TextGroup]->setVisible(memo);
    m_groups[FormatGroup]->setVisible(memo);
    // Every object of a known kind shows frames.
    m_groups[FrameGroup]->setVisible(s.object && kind != ObjectKind::Other);
    m_groups[FillGroup]->setVisible(memo || kind == ObjectKind::Shape);
    // An object on the page or an unknown band has a name only.
    m_groups[BandGroup]->setVisible(printedBand(s));
    for (Property side :
         {Property::FrameLeft, Property::FrameRight, Property::FrameTop, Property::FrameBottom})
        editor(side)->setEnabled(kind != ObjectKind::Line);

    for (const Row& row : rows()) {
        // A row with no read, or with an invalid value, keeps what it showed before. So a group
        // left hidden may still hold an earlier subject's values.
        const QVariant value = row.read ? row.read(s) : QVariant();
        if (!value.isValid())
            continue;
        QWidget* w = editor(row.property);
        switch (row.editor) {
        case Editor::Line:
            static_cast<QLineEdit*>(w)->setText(value.toString());
            break;
        case Editor::TextLine:
            static_cast<QLineEdit*>(w)->setText(value.toString());
            // A single-line box cannot hold a line break; a text with breaks is edited with "...".
            static_cast<QLineEdit*>(w)->setReadOnly(value.toString().contains(u'\n'));
            break;
        case Editor::Label:
            static_cast<QLabel*>(w)->setText(value.toString());
            break;
        case Editor::Millimetres:
        case Editor::Points:
        case Editor::LineWidth:
            static_cast<QDoubleSpinBox*>(w)->setValue(value.toDouble());
            break;
        case Editor::Count:
            // Band counts come back as doubles from ParseLayoutNumber and are truncated here.
            static_cast<QSpinBox*>(w)->setValue(int(value.toDouble()));
            break;
        case Editor::Check:
        case Editor::GridCheck:
            static_cast<QCheckBox*>(w)->setChecked(value.toBool());
            break;
        case Editor::Choice:
        case Editor::NamedChoice:
            static_cast<QComboBox*>(w)->setCurrentIndex(value.toInt());
            break;
        case Editor::Paper: {
            auto* box = static_cast<QComboBox*>(w);
            // A paper code that is not in the list selects the last item, the custom preset.
            const int index = box->findData(int(value.toDouble()));
            box->setCurrentIndex(index >= 0 ? index : box->count() - 1);
            break;
        }
        case Editor::Color:
        case Editor::ColorOrNone:
            showColor(static_cast<QComboBox*>(w), value.value<QColor>());
            break;
        case Editor::FontFamily: {
            auto* box = static_cast<QFontComboBox*>(w);
            // setCurrentFont may settle on a different installed family, so setEditText keeps the
            // stored name in view.
            box->setCurrentFont(QFont(value.toString()));
            box->setEditText(value.toString());
            break;
        }
        case Editor::Pattern:
            // Handled after the loop, once the pattern list has been rebuilt for the kind.
            break;
        }
    }

    if (memo) {
        // Clamped the same way as the FormatKind read, so the pattern list matches the kind the
        // drop-down shows.
        const int formatKind = std::clamp(s.compiled.formatKind, 0, 2);
        auto* format = static_cast<QComboBox*>(editor(Property::Format));
        // Cleared first so the list holds only this kind's patterns. Plain text gets no presets.
        format->clear();
        if (formatKind == fkNumeric)
            format->addItems({QStringLiteral("%2.2n"), QStringLiteral("%2.2f"), QStringLiteral("%2.2m"),
                              QStringLiteral("%g"), QStringLiteral("#,##0.00")});
        else if (formatKind == fkDateTime)
            format->addItems({QStringLiteral("yyyy 年 MM 月 dd 日"), QStringLiteral("yyyy-mm-dd"),
                              QStringLiteral("yyyy-mm-dd hh:nn:ss"), QStringLiteral("hh:nn")});
        // Set after the items, so the stored pattern shows even when it is not one of the presets.
        format->setEditText(s.compiled.formatString);
        static_cast<QLabel*>(editor(Property::FormatPreview))
            ->setText(FormatValue(sampleValue(formatKind), formatKind, s.compiled.formatString, false));
    }
    if (const LayoutNode* band = printedBand(s)) {
        auto* child = static_cast<QComboBox*>(editor(Property::Child));
        child->clear();
        // Item 0 means none and is sent as an empty name.
        child->addItem(TranslateText(QStringLiteral("（无）")));
        child->addItems(s.childBands);
        const QString current = band->attr(u"Child").trimmed();
        // An empty Child selects none. MatchFixedString compares names without regard to case.
        const int index = current.isEmpty() ? 0 : child->findText(current, Qt::MatchFixedString);
        // A child name that is not among the page's child bands is appended, so it still shows.
        if (index < 0)
            child->addItem(current);
        child->setCurrentIndex(index < 0 ? child->count() - 1 : index);
        // Only master data bands can take a data set, fixed rows or print-if-empty. Row count is
        // enabled only when the band has no data set, since a data set prints once per record.
        const bool data = BandKindOf(band->tag) == BandKind::MasterData;
        const QString dataSet = band->attr(u"DataSetName", band->attr(u"DataSet")).trimmed();
        editor(Property::DataSet)->setEnabled(data);
        editor(Property::RowCount)->setEnabled(data && dataSet.isEmpty());
        editor(Property::FixedRows)->setEnabled(data);
        editor(Property::PrintIfEmpty)->setEnabled(data);
    }
    // Restored only after every widget is filled, so none of the changes above emitted an edit.
    m_showing = wasShowing;
}
