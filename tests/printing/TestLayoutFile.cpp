/*
 * Tests reading and writing layout files, from the delivered templates through malformed and
 * hostile input. Each test feeds bytes to ReadLayout, compiles the document with CompileLayout
 * where values matter, and writes it back with WriteLayout. The tests check that unknown
 * attributes and elements survive, and that numbers with commas, GB18030 bytes and entities are
 * decoded. Font inheritance, the writer's escaping and attribute order, and byte stability over
 * repeated save and load cycles are also covered. The last group lists inputs that must be
 * refused, each with a part of the expected error message.
 */
#include "Layout.h"
#include "LayoutDocument.h"

#include <QDir>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

using namespace report;

namespace {

QString templateFolder()
{
    // The path comes from a source-directory macro set at build time, so the test reads the
    // templates from the source tree.
    return QStringLiteral(PIAOANTONG_SOURCE_DIR "/Data/Template");
}

// Searches depth first, parent before children, and returns the first node whose Name matches, or
// nullptr.
const LayoutNode* findByName(const LayoutNode& node, const QString& name)
{
    if (node.attr(u"Name") == name)
        return &node;
    for (const LayoutNode& c : node.children) {
        if (const LayoutNode* found = findByName(c, name))
            return found;
    }
    return nullptr;
}

} // namespace

class TestLayoutFile : public QObject
{
    Q_OBJECT

private slots:
    void deliveredLayoutsRoundTrip_data();
    void deliveredLayoutsRoundTrip();
    void unknownPartsAreWrittenBack();
    void decimalCommaIsReadAndWrittenWithPoint();
    void gbkAttributesAreDecoded();
    void entitiesAndRawAmpersands();
    void fontsAreInherited();
    void writerEscapesWithNumericEntities();
    void pageAttributesKeepTheirOrder();
    void saveLoadCyclesAreByteStable_data();
    void saveLoadCyclesAreByteStable();
    void refusals_data();
    void refusals();
};

void TestLayoutFile::deliveredLayoutsRoundTrip_data()
{
    QTest::addColumn<QString>("path");
    // Each name becomes a row tag and a file name with the .fr3 extension added.
    const QStringList names = {QStringLiteral("三等分（固定行数）"), QStringLiteral("三等分（自适应行数）"),
                               QStringLiteral("二等分（固定行数）"), QStringLiteral("二等分（自适应行数）"),
                               QStringLiteral("A4纸张（固定行数）"), QStringLiteral("A4纸张（自适应行数）"),
                               QStringLiteral("三等分无明细")};
    for (const QString& name : names)
        QTest::newRow(qPrintable(name)) << templateFolder() + u'/' + name + QStringLiteral(".fr3");
}

// Each delivered template must read, write and re-read to an equal document, and the written bytes
// must match the file exactly.
void TestLayoutFile::deliveredLayoutsRoundTrip()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray original = file.readAll();
    QString error;
    const auto first = ReadLayout(original, &error);
    QVERIFY2(first, qPrintable(error));
    const QByteArray written = WriteLayout(*first);
    const auto second = ReadLayout(written, &error);
    QVERIFY2(second, qPrintable(error));
    QCOMPARE(*second, *first);
    // The delivered files are in the writer's own form, so a save of an unchanged layout changes no byte.
    QCOMPARE(written, original);

    // The compiled template must be one page holding the named memo and the two pictures.
    const Layout layout = CompileLayout(*first);
    QCOMPARE(int(layout.pages.size()), 1);
    Layout copy = layout;
    QVERIFY(copy.findObject(u"mmLian"));
    QVERIFY(copy.findObject(u"picLogo"));
    QVERIFY(copy.findObject(u"picQRCode"));
}

// Lines end with LF here, and the output shows CRLF between nested elements, so exact matches are
// only made within one element or with CRLF written out.
void TestLayoutFile::unknownPartsAreWrittenBack()
{
    const QByteArray text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<TfrxReport Version=\"4.9\" Foo.Bar=\"x\">\n"
        "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" Strange=\"1\">\n"
        "<TfrxMasterData Name=\"M\" Height=\"20\" Top=\"10\" Width=\"700\">\n"
        "<TfrxBarCodeView Name=\"Bar\" Left=\"1\" Expression=\"&#60;Main.&#34;No&#34;&#62;\"/>\n"
        "<TfrxMemoView Name=\"m\" Text=\"a\" OnBeforePrint=\"mOnBeforePrint\"/>\n"
        "</TfrxMasterData>\n"
        "<TfrxCrossView Name=\"Cross\"><Cells><item Value=\"1\"/></Cells></TfrxCrossView>\n"
        "</TfrxReportPage>\n"
        "</TfrxReport>\n";
    QString error;
    const auto doc = ReadLayout(text, &error);
    QVERIFY2(doc, qPrintable(error));
    const QByteArray out = WriteLayout(*doc);
    // An unknown attribute on the root element is kept.
    QVERIFY(out.contains("Foo.Bar=\"x\""));
    QVERIFY(out.contains("Strange=\"1\""));
    QVERIFY(out.contains(
        "<TfrxBarCodeView Name=\"Bar\" Left=\"1\" Expression=\"&#60;Main.&#34;No&#34;&#62;\"/>"));
    QVERIFY(out.contains("OnBeforePrint=\"mOnBeforePrint\""));
    // An unknown element written on one line comes back with each nested element on its own
    // CRLF-separated line.
    QVERIFY(out.contains(
        "<TfrxCrossView Name=\"Cross\">\r\n<Cells>\r\n<item Value=\"1\"/>\r\n</Cells>\r\n</TfrxCrossView>"));
    // The unknown barcode sits before the memo, where it was.
    QVERIFY(out.indexOf("TfrxBarCodeView") < out.indexOf("TfrxMemoView"));
    // Reading the output again must give the same document as the first read.
    QCOMPARE(*ReadLayout(out, &error), *doc);
}

// A comma is accepted as the decimal separator in numeric attributes on read, and the writer
// always uses a point.
void TestLayoutFile::decimalCommaIsReadAndWrittenWithPoint()
{
    const QByteArray text =
        "<TfrxReport><TfrxReportPage Name=\"P\" LeftMargin=\"7,5\">"
        "<TfrxReportTitle Name=\"T\" Height=\"30,5\" Top=\"18,89765\" Width=\"700\">"
        "<TfrxMemoView Name=\"m\" Left=\"18,89765\" Top=\"3,5\" Width=\"100\" Height=\"20\""
        " Text=\"1,5 元\"/><TfrxLineView Name=\"l\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"-2,685E-5\"/>"
        "</TfrxReportTitle></TfrxReportPage></TfrxReport>";
    QString error;
    const auto doc = ReadLayout(text, &error);
    QVERIFY2(doc, qPrintable(error));
    Layout layout = CompileLayout(*doc);
    QCOMPARE(layout.pages[0].leftMargin, 7.5);
    QCOMPARE(layout.pages[0].bands[0].height, 30.5);
    const ObjectDef* memo = layout.findObject(u"m");
    QCOMPARE(memo->rect.left(), 18.89765);
    // Text is not numeric, so its comma stays as read.
    QCOMPARE(memo->text, QStringLiteral("1,5 元"));
    const QByteArray out = WriteLayout(*doc);
    QVERIFY(out.contains("Left=\"18.89765\""));
    QVERIFY(out.contains("LeftMargin=\"7.5\""));
    QVERIFY(out.contains("Text=\"1,5 元\"")); // a text is not a number
    // Scientific notation too, and a line keeps the sign of its extent.
    QCOMPARE(layout.findObject(u"l")->rect.height(), -2.685e-5);
    // The exponent form and the capital E are kept, only the comma becomes a point.
    QVERIFY(out.contains("Height=\"-2.685E-5\""));
}

// The declaration says utf-8, yet two attributes hold GB18030 bytes while Text holds UTF-8, so
// each attribute value is decoded on its own.
void TestLayoutFile::gbkAttributesAreDecoded()
{
    QStringEncoder gbk("GB18030");
    QByteArray text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage Name=\"P\" Font.Name=\"";
    text += QByteArray(gbk.encode(QStringLiteral("宋体")));
    text += "\"><TfrxPageHeader Name=\"H\" Height=\"20\"><TfrxMemoView Name=\"m\" ParentFont=\"False\" "
            "Font.Name=\"";
    text += QByteArray(gbk.encode(QStringLiteral("黑体")));
    // A value cut inside a character (a saving machine's truncated name) keeps a replacement character.
    text += "\" Hint=\"\xD6\xD0\xCE\" Text=\"";
    text += QStringLiteral("收款收据").toUtf8();
    text += "\"/></TfrxPageHeader></TfrxReportPage></TfrxReport>";
    QString error;
    const auto doc = ReadLayout(text, &error);
    QVERIFY2(doc, qPrintable(error));
    Layout layout = CompileLayout(*doc);
    QCOMPARE(layout.pages[0].fontSpec.name, QStringLiteral("宋体"));
    const ObjectDef* memo = layout.findObject(u"m");
    QCOMPARE(memo->fontSpec.name, QStringLiteral("黑体"));
    QCOMPARE(memo->text, QStringLiteral("收款收据"));
    // The Hint attribute is only kept in the document and is not compiled, so it is read directly
    // from the memo node.
    QCOMPARE(doc->root.children[0].children[0].children[0].attr(u"Hint"), QStringLiteral("中\uFFFD"));
    // Written back in UTF-8 throughout.
    QVERIFY(WriteLayout(*doc).contains(QStringLiteral("Font.Name=\"黑体\"").toUtf8()));
}

// Named and numeric entities, decimal and hex, are decoded, while an ampersand that begins no
// known entity, as in R&D, is kept as it is.
void TestLayoutFile::entitiesAndRawAmpersands()
{
    const QByteArray text =
        "<TfrxReport><TfrxReportPage Name=\"P\"><TfrxPageHeader Name=\"H\" Height=\"20\">"
        "<TfrxMemoView Name=\"a\" Text=\"A &amp; B &lt;c&gt; &quot;d&quot; &#13;&#10;&#x4E2D;\"/>"
        "<TfrxMemoView Name=\"b\" Text=\"R&D & Co\"/>"
        "</TfrxPageHeader></TfrxReportPage></TfrxReport>";
    QString error;
    const auto doc = ReadLayout(text, &error);
    QVERIFY2(doc, qPrintable(error));
    Layout layout = CompileLayout(*doc);
    QCOMPARE(layout.findObject(u"a")->text, QStringLiteral("A & B <c> \"d\" \r\n中"));
    QCOMPARE(layout.findObject(u"b")->text, QStringLiteral("R&D & Co"));
}

// Without ParentFont="False" the memo's own Font.Name is ignored and the whole page font is used.
void TestLayoutFile::fontsAreInherited()
{
    const QByteArray text =
        "<TfrxReport><TfrxReportPage Name=\"P\" Font.Name=\"Courier\" Font.Height=\"-16\">"
        "<TfrxPageHeader Name=\"H\" Height=\"20\">"
        "<TfrxMemoView Name=\"inherits\" Font.Name=\"Stale\" Text=\"a\"/>"
        "<TfrxMemoView Name=\"own\" ParentFont=\"False\" Font.Name=\"宋体\" Font.Style=\"1\""
        " Font.Color=\"255\" Text=\"b\"/>"
        "</TfrxPageHeader></TfrxReportPage></TfrxReport>";
    QString error;
    const auto doc = ReadLayout(text, &error);
    QVERIFY2(doc, qPrintable(error));
    Layout layout = CompileLayout(*doc);
    const FontSpec inherited = layout.findObject(u"inherits")->fontSpec;
    QCOMPARE(inherited.name, QStringLiteral("Courier"));
    QCOMPARE(inherited.height, -16);
    // With ParentFont="False" only the attributes given override the page's font: Style 1 gives
    // kBold, Color 255 gives red, and the height comes from the page.
    const FontSpec own = layout.findObject(u"own")->fontSpec;
    QCOMPARE(own.name, QStringLiteral("宋体"));
    QCOMPARE(own.height, -16); // what the element does not say comes from its parent
    QCOMPARE(own.style, int(kBold));
    QCOMPARE(own.color, QColor(Qt::red));
    // Every resolved font names a family (an empty one crashes the print preview on this Qt).
    QVERIFY(!layout.findObject(u"own")->font.families().isEmpty());
    QVERIFY(!layout.findObject(u"own")->font.families().first().isEmpty());
}

// The writer must begin with the declaration line ending in CRLF and escape <, >, &, ", CR and LF
// with decimal entities.
void TestLayoutFile::writerEscapesWithNumericEntities()
{
    LayoutDocument doc = NewLayoutDocument();
    LayoutNode memo;
    memo.tag = QStringLiteral("TfrxMemoView");
    memo.attributes = {{QStringLiteral("Name"), QStringLiteral("m")},
                       {QStringLiteral("Text"), QStringLiteral("<a> & \"b\"\r\nc")}};
    // The document from NewLayoutDocument holds the page as the root's last child, so the memo
    // goes onto the page.
    doc.root.children.back().children.push_back(memo);
    const QByteArray out = WriteLayout(doc);
    QVERIFY(out.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n"));
    QVERIFY(out.contains("Text=\"&#60;a&#62; &#38; &#34;b&#34;&#13;&#10;c\""));
    QString error;
    QCOMPARE(*ReadLayout(out, &error), doc);
}

// The writer puts known page attributes in a fixed order (Name, Orientation, PaperWidth,
// PaperHeight, PaperSize, then margins) and keeps unknown ones such as X after them, whatever the
// read order.
void TestLayoutFile::pageAttributesKeepTheirOrder()
{
    const QByteArray text =
        "<TfrxReport><TfrxReportPage Name=\"P\" BottomMargin=\"5\" PaperHeight=\"99\" X=\"1\""
        " Orientation=\"poPortrait\" PaperWidth=\"210\" PaperSize=\"256\"/></TfrxReport>";
    QString error;
    const auto doc = ReadLayout(text, &error);
    QVERIFY2(doc, qPrintable(error));
    QVERIFY(
        WriteLayout(*doc).contains("<TfrxReportPage Name=\"P\" Orientation=\"poPortrait\" PaperWidth=\"210\""
                                   " PaperHeight=\"99\" PaperSize=\"256\" BottomMargin=\"5\" X=\"1\"/>"));
}

// Values include NUL, control characters, leading and trailing spaces, text that looks like an
// entity, lone surrogates and a surrogate pair.
void TestLayoutFile::saveLoadCyclesAreByteStable_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QStringLiteral("收据 No.1");
    QTest::newRow("line breaks") << QStringLiteral("a\r\nb\r\n");
    QTest::newRow("nul") << QString(QChar(0)) + QStringLiteral("x") + QChar(0);
    QTest::newRow("control characters") << QStringLiteral("\x01\x02\t\x1B\x1F\x7F");
    QTest::newRow("spaces at the ends") << QStringLiteral("  two sides  ");
    QTest::newRow("only spaces") << QStringLiteral("   ");
    QTest::newRow("looks like an entity") << QStringLiteral("&#0; &amp; &#x41;");
    QTest::newRow("lone surrogates") << QString(QChar(0xD800)) + QStringLiteral("a") + QChar(0xDC00);
    QTest::newRow("pair") << QString::fromUcs4(U"\U0001F600");
}

// What the writer wrote reads back as the same document, and saving that again changes no byte, however
// often: for values in attributes and for text inside an element that also holds children.
void TestLayoutFile::saveLoadCyclesAreByteStable()
{
    QFETCH(QString, value);
    LayoutDocument doc = NewLayoutDocument();
    LayoutNode band;
    // The unknown band holds both text and children, so text inside an element that also holds
    // elements is tested as well as leaf text and attributes.
    band.tag = QStringLiteral("TfrxUnknownBand");
    band.text = value;
    LayoutNode memo;
    memo.tag = QStringLiteral("TfrxMemoView");
    memo.attributes = {{QStringLiteral("Name"), QStringLiteral("m")}, {QStringLiteral("Text"), value}};
    band.children.push_back(memo);
    LayoutNode leaf;
    leaf.tag = QStringLiteral("TfrxOther");
    leaf.text = value;
    band.children.push_back(leaf);
    doc.root.children.back().children.push_back(band);

    const QByteArray first = WriteLayout(doc);
    QString error;
    std::optional<LayoutDocument> read = ReadLayout(first, &error);
    QVERIFY2(read, qPrintable(error));
    // The first read must give back the built document exactly, including spaces and characters
    // such as NUL.
    QCOMPARE(*read, doc);
    // Three more write and read cycles must each produce the first output again.
    for (int cycle = 0; cycle < 3; ++cycle) {
        const QByteArray again = WriteLayout(*read);
        QCOMPARE(again, first);
        read = ReadLayout(again, &error);
        QVERIFY2(read, qPrintable(error));
    }
}

// Each row pairs an input with a fragment that the error text must contain.
void TestLayoutFile::refusals_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("空");
    QTest::newRow("blank") << QByteArray(" \r\n ") << QStringLiteral("空");
    // These are the first bytes of a gzip stream, which must be refused before any XML parsing.
    QTest::newRow("gzip") << QByteArray("\x1F\x8B\x08\x00\x00\x00\x00\x00", 8) << QStringLiteral("gzip");
    QTest::newRow("inherited")
        << QByteArray("<?xml version=\"1.0\"?><inherited Name=\"x\" Version=\"4\"></inherited>")
        << QStringLiteral("inherited");
    QTest::newRow("truncated in attribute")
        << QByteArray("<TfrxReport><TfrxReportPage Name=\"Pa") << QStringLiteral("截断");
    QTest::newRow("truncated in tag")
        << QByteArray("<TfrxReport><TfrxReportPage Name=\"P\"") << QStringLiteral("截断");
    QTest::newRow("not closed") << QByteArray("<TfrxReport><TfrxReportPage Name=\"P\">")
                                << QStringLiteral("截断");
    QTest::newRow("not a layout") << QByteArray("<html><body/></html>") << QStringLiteral("不是收据版式");
    // 100000 nested unknown elements must be refused with a depth error rather than parsed.
    QTest::newRow("nested too deep") << QByteArray("<TfrxReport>") + QByteArray("<a>").repeated(100000)
                                     << QStringLiteral("嵌套过深");
    QTest::newRow("binary") << QByteArray("\x00\x01\x02\xFF", 4) << QStringLiteral("不是收据版式");
}

void TestLayoutFile::refusals()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QString error;
    // The read must fail and fill in the error string; the check only looks for the expected
    // fragment within it.
    QVERIFY(!ReadLayout(bytes, &error));
    QVERIFY2(error.contains(expected), qPrintable(error));
}

QTEST_MAIN(TestLayoutFile)
#include "TestLayoutFile.moc"
