/*
 * Tests that each layout edit function changes only its own element's line when the layout is
 * saved again. A fixed three-level layout (page, band, memo) is read, saved untouched as a
 * baseline file, edited by one setter from a table of cases, and saved again. The two files are
 * then compared line by line. The edited file is also read back and compiled, so the change has to
 * survive both the writer and the compiler. A last test checks that copying an edge keeps the
 * source's exact attribute text.
 */
#include "Layout.h"
#include "LayoutDocument.h"
#include "LayoutEdits.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace report;

namespace {

// A small layout: a page, a data band with a fixed row count and one text in it, written with the attributes
// our own writer gives, so that a save of the untouched document gives these bytes back.
const char* const kLayout =
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n"
    "<TfrxReport Version=\"6.9\">\r\n"
    "<TfrxReportPage Name=\"Page1\" Orientation=\"poPortrait\" PaperWidth=\"210\" "
    "PaperHeight=\"148.5\" PaperSize=\"256\" LeftMargin=\"10\" RightMargin=\"10\" "
    "TopMargin=\"6\" BottomMargin=\"6\">\r\n"
    "<TfrxMasterData Name=\"MasterData1\" Height=\"24.56693\" Left=\"0\" Top=\"20\" "
    "Width=\"718.1107\" DataSetName=\"Detail\" FixedRows=\"8\">\r\n"
    "<TfrxMemoView Name=\"Memo1\" Left=\"18.89765\" Top=\"0\" Width=\"100\" Height=\"20\" "
    "Text=\"[Detail.&#34;Product&#34;]\"/>\r\n"
    "</TfrxMasterData>\r\n"
    "</TfrxReportPage>\r\n"
    "</TfrxReport>\r\n";

// Which of the three nested elements of kLayout a case edits; targetNode and the expected line
// index both depend on it.
enum Target { Object, Band, Page };

// One row of the setter test: the edit to apply, the attribute text expected on the edited line,
// and a check on the compiled layout.
struct SetterCase
{
    const char* name;
    Target target;
    // Receives the node that targetNode picks for target and changes it in place.
    std::function<void(LayoutNode&)> apply;
    QStringList written; // texts the element's line holds after the save
    QString absent;      // an attribute the line no longer holds
    // What the layout read back from the file makes of the change.
    std::function<bool(const PageDef&, const BandDef&, const ObjectDef&)> readBack;
};

// Built once on first call and shared by the _data function, which registers indices, and the
// test, which looks a case up by its index.
const std::vector<SetterCase>& setterCases()
{
    static const std::vector<SetterCase> cases = {
        {"left in pixels to four decimals",
         Object,
         [](LayoutNode& n) { SetEdge(n, Edge::Left, 10 * kPixelsPerMm); },
         {QStringLiteral("Left=\"37.7953\"")},
         QString(),
         [](const PageDef&, const BandDef&, const ObjectDef& o) {
             // 10 mm times kPixelsPerMm comes out as 37.7953 with four decimals, while the
             // untouched Left of 18.89765 keeps its five.
             return qFuzzyCompare(o.rect.left(), 37.7953);
         }},
        {"rect writes only the edges that moved",
         Object,
         [](LayoutNode& n) { SetRect(n, QRectF(18.89765, 0, 120, 20)); },
         {QStringLiteral("Left=\"18.89765\" Top=\"0\" Width=\"120\" Height=\"20\"")},
         QString(),
         [](const PageDef&, const BandDef&, const ObjectDef& o) { return o.rect.width() == 120; }},
        {"name",
         Object,
         [](LayoutNode& n) { SetName(n, QStringLiteral("mmTitle")); },
         {QStringLiteral("Name=\"mmTitle\"")},
         QString(),
         [](const PageDef&, const BandDef&, const ObjectDef& o) { return o.name == u"mmTitle"; }},
        {"text with a line break and markup",
         Object,
         [](LayoutNode& n) { SetMemoText(n, QStringLiteral("A & <B>\r\n\"C\"")); },
         {QStringLiteral("Text=\"A &#38; &#60;B&#62;&#13;&#10;&#34;C&#34;\"")},
         QString(),
         [](const PageDef&, const BandDef&, const ObjectDef& o) {
             // The expected line shows that &, <, >, ", CR and LF are each written as decimal
             // entities, and the compiled text has the raw characters back.
             return o.text == QStringLiteral("A & <B>\r\n\"C\"");
         }},
        {"own font",
         Object,
         [](LayoutNode& n) {
             // The style flags are written as one integer, 5 for kBold | kUnderline, red as 255,
             // and ParentFont="False" is added so the compiled object uses this font and not the
             // inherited one.
             SetOwnFont(n, FontSpec{QStringLiteral("宋体"), -16, kBold | kUnderline, QColor(255, 0, 0)});
         },
         {QStringLiteral("Font.Color=\"255\" Font.Height=\"-16\" Font.Name=\"宋体\" Font.Style=\"5\" "
                         "ParentFont=\"False\"")},
         QString(),
         [](const PageDef&, const BandDef&, const ObjectDef& o) {
             return o.fontSpec ==
                    FontSpec{QStringLiteral("宋体"), -16, kBold | kUnderline, QColor(255, 0, 0)};
         }},
        {"horizontal alignment",
         Object,
         [](LayoutNode& n) { SetHAlign(n, haBlock); },
         {QStringLiteral("HAlign=\"haBlock\"")},
         QString(),
         [](const PageDef&, const BandDef&, const ObjectDef& o) { return o.hAlign == haBlock; }},
        {"vertical alignment",
         Object,
         [](LayoutNode& n) { SetVAlign(n, vaCenter); },
         {QStringLiteral("VAlign=\"vaCenter\"")},
         QString(),
         [](const PageDef&, const BandDef&, const ObjectDef& o) { return o.vAlign == vaCenter; }},
        {"word wrap off",
         Object,
         [](LayoutNode& n) { SetWordWrap(n, false); },
         {QStringLiteral("WordWrap=\"False\"")},
         QString(),
         [](const PageDef&, const BandDef&, const ObjectDef& o) { return !o.wordWrap; }},
        {"rotation",
         Object,
         [](LayoutNode& n) { SetRotation(n, 270); },
         {QStringLiteral("Rotation=\"270\"")},
         QString(),
         [](const PageDef&, const BandDef&, const ObjectDef& o) { return o.rotation == 270; }},
        {"display format",
         Object,
         [](LayoutNode& n) {
             // Kind and format string are set separately; both must appear on the line in the
             // order Kind, FormatStr.
             SetDisplayFormatKind(n, fkDateTime);
             SetDisplayFormat(n, QStringLiteral("yyyy 年 MM 月 dd 日"));
         },
         {QStringLiteral(
             "DisplayFormat.Kind=\"fkDateTime\" DisplayFormat.FormatStr=\"yyyy 年 MM 月 dd 日\"")},
         QString(),
         [](const PageDef&, const BandDef&, const ObjectDef& o) {
             return o.formatKind == fkDateTime && o.formatString == QStringLiteral("yyyy 年 MM 月 dd 日");
         }},
        {"frame lines beyond the four sides dropped",
         Object,
         [](LayoutNode& n) { SetFrameLines(n, 16 | 9); },
         {QStringLiteral("Frame.Typ=\"9\"")},
         QString(),
         [](const PageDef&, const BandDef&, const ObjectDef& o) {
             // 16 | 9 is 25; only 9 is written, and it reads back as ftLeft | ftBottom, so the 16
             // bit is discarded.
             return o.frame.lines == (ftLeft | ftBottom);
         }},
        {"frame width, style and colour",
         Object,
         [](LayoutNode& n) {
             // Blue 255 is written as 16711680, which is 255 × 65536, while red 255 gives 255
             // elsewhere, so blue is in the high byte of the written colour.
             SetFrameWidth(n, 2.5);
             SetFrameStyle(n, fsDashDot);
             SetFrameColor(n, QColor(0, 0, 255));
         },
         {QStringLiteral("Frame.Width=\"2.5\" Frame.Style=\"fsDashDot\" Frame.Color=\"16711680\"")},
         QString(),
         [](const PageDef&, const BandDef&, const ObjectDef& o) {
             return o.frame.width == 2.5 && o.frame.style == fsDashDot && o.frame.color == QColor(0, 0, 255);
         }},
        {"fill",
         Object,
         [](LayoutNode& n) { SetFill(n, QColor(0, 128, 0)); },
         {QStringLiteral("Color=\"32768\"")},
         QStringLiteral("Fill.BackColor"),
         [](const PageDef&, const BandDef&, const ObjectDef& o) { return o.fill == QColor(0, 128, 0); }},
        {"fill kept in step with Fill.BackColor",
         Object,
         [](LayoutNode& n) {
             // Fill.BackColor is set directly, bypassing the setters, so that SetFill must rewrite
             // it as well; with an invalid colour both attributes get the same written value.
             n.setAttr(QStringLiteral("Fill.BackColor"), QStringLiteral("255"));
             SetFill(n, QColor());
         },
         {QStringLiteral("Fill.BackColor=\"536870911\" Color=\"536870911\"")},
         QString(),
         [](const PageDef&, const BandDef&, const ObjectDef& o) { return !o.fill.isValid(); }},
        {"band data set",
         Band,
         [](LayoutNode& n) { SetBandDataSet(n, QStringLiteral("Main")); },
         {QStringLiteral("DataSetName=\"Main\"")},
         QString(),
         [](const PageDef&, const BandDef& b, const ObjectDef&) { return b.dataSet == u"main"; }},
        {"no band data set",
         Band,
         [](LayoutNode& n) { SetBandDataSet(n, QString()); },
         {},
         QStringLiteral("DataSetName"),
         [](const PageDef&, const BandDef& b, const ObjectDef&) { return b.dataSet.isEmpty(); }},
        {"band row count",
         Band,
         [](LayoutNode& n) { SetBandRowCount(n, 3); },
         {QStringLiteral("RowCount=\"3\"")},
         QString(),
         [](const PageDef&, const BandDef& b, const ObjectDef&) { return b.rowCount == 3; }},
        {"fixed rows",
         Band,
         [](LayoutNode& n) { SetBandFixedRows(n, 12); },
         {QStringLiteral("FixedRows=\"12\"")},
         QString(),
         [](const PageDef&, const BandDef& b, const ObjectDef&) { return b.fixedRows == 12; }},
        {"no fixed rows",
         Band,
         [](LayoutNode& n) { SetBandFixedRows(n, 0); },
         {},
         QStringLiteral("FixedRows"),
         [](const PageDef&, const BandDef& b, const ObjectDef&) { return b.fixedRows == 0; }},
        {"band flags",
         Band,
         [](LayoutNode& n) {
             // KeepTogether set to false is written out as "False" rather than removed, unlike a
             // fixed-row count of 0 or an empty data set, which remove their attribute.
             SetBandFlag(n, BandFlag::StartNewPage, true);
             SetBandFlag(n, BandFlag::KeepTogether, false);
             SetBandFlag(n, BandFlag::PrintIfDetailEmpty, true);
         },
         {QStringLiteral("StartNewPage=\"True\" KeepTogether=\"False\" PrintIfDetailEmpty=\"True\"")},
         QString(),
         [](const PageDef&, const BandDef& b, const ObjectDef&) {
             // The three band flags are applied in one case, so a setter that reset another flag
             // would fail here.
             return b.startNewPage && !b.keepTogether && b.printIfDetailEmpty;
         }},
        {"child band",
         Band,
         [](LayoutNode& n) { SetBandChild(n, QStringLiteral("Child1")); },
         {QStringLiteral("Child=\"Child1\"")},
         QString(),
         [](const PageDef&, const BandDef& b, const ObjectDef&) { return b.child == u"Child1"; }},
        {"band height",
         Band,
         [](LayoutNode& n) { SetEdge(n, Edge::Height, 15 * kPixelsPerMm); },
         {QStringLiteral("Height=\"56.6929\"")},
         QString(),
         [](const PageDef&, const BandDef& b, const ObjectDef&) { return qFuzzyCompare(b.height, 56.6929); }},
        {"page setup",
         Page,
         [](LayoutNode& n) {
             // The expected line maps the fields in order to width, height, landscape, paper size
             // and the left, right, top and bottom margins; true becomes poLandscape and
             // kPaperSizeA4 is written as 9.
             SetPageSetup(n, {297, 210, true, kPaperSizeA4, 12.5, 10, 8, 8});
         },
         {QStringLiteral("Orientation=\"poLandscape\" PaperWidth=\"297\" PaperHeight=\"210\" PaperSize=\"9\" "
                         "LeftMargin=\"12.5\" RightMargin=\"10\" TopMargin=\"8\" BottomMargin=\"8\"")},
         QString(),
         [](const PageDef& p, const BandDef&, const ObjectDef&) {
             // The right and bottom margins are only checked in the written text, not in the
             // compiled page.
             return p.landscape && p.paperWidth == 297 && p.paperHeight == 210 &&
                    p.paperSize == kPaperSizeA4 && p.leftMargin == 12.5 && p.topMargin == 8;
         }},
    };
    return cases;
}

// Walks kLayout's fixed shape: the root's first child is the page, its first child the band, and
// the band's first child the memo.
LayoutNode& targetNode(LayoutDocument& doc, Target target)
{
    LayoutNode& page = doc.root.children.at(0);
    if (target == Page)
        return page;
    LayoutNode& band = page.children.at(0);
    return target == Band ? band : band.children.at(0);
}

// Splits on CRLF because the writer ends every line with it; a file that cannot be opened gives an
// empty list, which then fails the size comparison.
QStringList fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
}

} // namespace

class TestLayoutEdits : public QObject
{
    Q_OBJECT

private slots:
    void untouchedLayoutIsWrittenBackAsRead();
    void setterWritesItsAttribute_data();
    void setterWritesItsAttribute();
    void copiedEdgeKeepsItsText();
};

// A save of a just-read document must reproduce kLayout byte for byte, which the per-line
// comparisons below rely on.
void TestLayoutEdits::untouchedLayoutIsWrittenBackAsRead()
{
    const std::optional<LayoutDocument> doc = ReadLayout(QByteArray(kLayout), nullptr);
    QVERIFY(doc);
    QCOMPARE(WriteLayout(*doc), QByteArray(kLayout));
}

// One row per case, tagged with the case name and carrying only its index, because the case holds
// std::function members.
void TestLayoutEdits::setterWritesItsAttribute_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(setterCases().size()); ++i)
        QTest::newRow(setterCases()[i].name) << i;
}

// Each setter changes the line of its element only: the attribute is written as the format wants it, the
// other elements are written byte for byte as before, and the layout read back from the file has the new
// value.
void TestLayoutEdits::setterWritesItsAttribute()
{
    QFETCH(int, index);
    const SetterCase& c = setterCases()[index];
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    std::optional<LayoutDocument> doc = ReadLayout(QByteArray(kLayout), nullptr);
    QVERIFY(doc);
    const QString before = folder.filePath(QStringLiteral("before.fr3"));
    const QString after = folder.filePath(QStringLiteral("after.fr3"));
    QString error;
    // The baseline is written by the same writer rather than taken from kLayout, so line
    // differences come only from the edit.
    QVERIFY2(WriteLayoutFile(before, *doc, &error), qPrintable(error));
    c.apply(targetNode(*doc, c.target));
    QVERIFY2(WriteLayoutFile(after, *doc, &error), qPrintable(error));

    const QStringList was = fileLines(before), now = fileLines(after);
    // A setter must not add or remove lines, which keeps the fixed line index valid.
    QCOMPARE(now.size(), was.size());
    // After splitting on CRLF, index 0 is the XML declaration and 1 the report element, so the
    // page, band and memo lines are 2, 3 and 4.
    const int line = c.target == Page ? 2 : c.target == Band ? 3 : 4;
    for (int i = 0; i < now.size(); ++i) {
        if (i != line)
            QCOMPARE(now[i], was[i]);
    }
    for (const QString& text : c.written)
        QVERIFY2(now[line].contains(text), qPrintable(now[line]));
    // The check looks for the name followed by '=' so that Fill.BackColor cannot match inside
    // another attribute name.
    if (!c.absent.isEmpty())
        QVERIFY2(!now[line].contains(c.absent + u'='), qPrintable(now[line]));

    const std::optional<LayoutDocument> reread = ReadLayoutFile(after, &error);
    QVERIFY2(reread, qPrintable(error));
    // The in-memory document after the edit must equal what the writer's output parses back to.
    QVERIFY(*reread == *doc);
    const Layout layout = CompileLayout(*reread);
    // Exactly one page, band and object must compile, so readBack is always given the edited
    // elements.
    QCOMPARE(layout.pages.size(), size_t(1));
    QCOMPARE(layout.pages[0].bands.size(), size_t(1));
    QCOMPARE(layout.pages[0].bands[0].objects.size(), size_t(1));
    QVERIFY(c.readBack(layout.pages[0], layout.pages[0].bands[0], layout.pages[0].bands[0].objects[0]));
}

// A copy of the memo gets a new Left, then CopyEdge takes Left from the original memo.
void TestLayoutEdits::copiedEdgeKeepsItsText()
{
    std::optional<LayoutDocument> doc = ReadLayout(QByteArray(kLayout), nullptr);
    QVERIFY(doc);
    LayoutNode& band = targetNode(*doc, Band);
    LayoutNode copy = band.children[0];
    SetEdge(copy, Edge::Left, 0);
    CopyEdge(copy, band.children[0], Edge::Left);
    // The copied text stays "18.89765"; rewriting it from the number at four decimals would give
    // 18.8977 and change the saved line.
    QCOMPARE(copy.attr(u"Left"), QStringLiteral("18.89765"));
    QCOMPARE(EdgeOf(copy, Edge::Left), 18.89765);
}

QTEST_MAIN(TestLayoutEdits)
#include "TestLayoutEdits.moc"
