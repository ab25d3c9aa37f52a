/*
 * Tests the rich-text object from RTF to printed page: ReadRtf turns RTF into plain text, the
 * engine fills bracketed expressions from a data set, and the PDF writer places the result inside
 * the object's framed box. Each rendering case wraps the fixture RTF in a layout XML, prepares it
 * against a one-row Main data set and writes a PDF. It then checks the text and word boxes through
 * pdftotext and the pixel colours through pdftoppm. Positions are compared in points, with layout
 * pixels converted at 96 per inch.
 */
#include "TestSupport.h"

#include "Expression.h"
#include "Layout.h"
#include "ReportEngine.h"
#include "ReportRenderer.h"
#include "RtfText.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace report;

// Rich-text objects: RTF read by our own reader, filled like memos, printed in their box.
namespace {

// The page's 10 mm left and top margins in layout pixels; object coordinates are relative to them,
// so every page position adds this first.
constexpr double kMarginPx = 10 * kPixelsPerMm;
// 72 points per inch over 96 layout pixels per inch, so the 400-pixel box is 300 pt wide.
constexpr double kPointsPerPixel = 72.0 / 96.0;

// The object stands at (20, 10) in a band at the top of the page, 400 × 300 pixels, with a 2-pixel blue
// frame.
constexpr double kRichLeft = 20;
constexpr double kRichTop = 10;
constexpr double kRichWidth = 400;
constexpr double kRichHeight = 300;
// Text is expected to start this far in from each side of the box, the same as the frame width.
constexpr double kGap = 2;

// Two fonts (the Chinese one named in GBK bytes), sizes, a colour and a highlight, centred and right-aligned
// paragraphs with spacing, Chinese in \'hh bytes and in \uN escapes, two expressions (one naming its field in
// GBK bytes), a 2 × 2 table with borders, and a last paragraph across the box's bottom edge.
const char kFixtureRtf[] =
    "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
    "{\\f1\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red255\\green255\\blue0;}\r\n"
    "{\\*\\generator Hand 1.0;}\\viewkind4\\uc1\r\n"
    "\\pard\\qc\\sa300\\f0\\fs32\\b Receipt Title\\b0\\par\r\n"
    "\\pard\\qr\\sb150\\fs20 RightSide\\par\r\n"
    "\\pard\\ql\\fs24\\cf1 RedText\\cf0  Student: [Main.\"StudentName\"] "
    "{\\highlight2 Marked}\\par\r\n"
    "\\pard\\f1\\fs28 \\'d6\\'d0\\'ce\\'c4\\u25910?\\u25454? [Main.\"\\'b0\\'e0\\'bc\\'b6\"]\\par\r\n"
    "\\trowd\\trgaph60\\clbrdrt\\brdrs\\brdrw15\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx2000"
    "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx4000\r\n"
    "\\pard\\intbl\\f0\\fs20 CellA1\\cell CellB1\\cell\\row\r\n"
    "\\trowd\\trgaph60\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx2000"
    "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx4000\r\n"
    "\\pard\\intbl CellA2\\cell CellB2\\cell\\row\r\n"
    "\\pard\\sb2040 Overflowing\\par\r\n"
    "}";

// Makes text fit in an XML attribute: HTML escaping covers quotes and angle brackets, and CR and
// LF become character references because a parser would otherwise normalise literal line breaks in
// an attribute to spaces.
QString attributeEscaped(const QString& text)
{
    QString out = text.toHtmlEscaped();
    out.replace(QStringLiteral("\r"), QStringLiteral("&#13;"))
        .replace(QStringLiteral("\n"), QStringLiteral("&#10;"));
    return out;
}

// Builds a one-page A4 report with 10 mm margins and one master data band over Main. The band
// holds the rich object at the constants above and a reference memo below it; richAttribute
// supplies the RTF as a single extra attribute on the rich object.
QByteArray fixtureLayout(const QString& richAttribute)
{
    const QString rich =
        QStringLiteral("<TfrxRichView Name=\"Rich1\" Left=\"%1\" Top=\"%2\" Width=\"%3\" Height=\"%4\" "
                       "Frame.Typ=\"15\" Frame.Width=\"2\" Frame.Color=\"16711680\" %5/>\n")
            .arg(kRichLeft)
            .arg(kRichTop)
            .arg(kRichWidth)
            .arg(kRichHeight)
            .arg(richAttribute);
    // A memo of the same size as the title (16 pt), to compare the two scales.
    const QString memo = QStringLiteral("<TfrxMemoView Name=\"Memo1\" Left=\"20\" Top=\"330\" Width=\"400\" "
                                        "Height=\"30\" ParentFont=\"False\" Font.Name=\"Arial\" "
                                        "Font.Height=\"-21\" Font.Style=\"1\" Text=\"MemoSixteen\"/>\n");
    return (QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"5.1\">\n"
                "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" "
                "LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">\n"
                "<TfrxMasterData Name=\"MasterData1\" Top=\"0\" Height=\"380\" Width=\"718\" "
                "DataSetName=\"Main\">\n") +
            rich + memo + QStringLiteral("</TfrxMasterData>\n</TfrxReportPage>\n</TfrxReport>\n"))
        .toUtf8();
}

void prepareFixture(ReportEngine& engine, const QString& richAttribute)
{
    QString error;
    const auto doc = ReadLayout(fixtureLayout(richAttribute), &error);
    // QVERIFY2 returns only from this helper on failure, so the caller must check
    // QTest::currentTestFailed before going on.
    QVERIFY2(doc, qPrintable(error));
    engine.setDocument(*doc);
    // The second column's name matches the field that the fixture names in GBK bytes, so both
    // expressions resolve from this single row.
    DataSet main(QStringLiteral("Main"), {QStringLiteral("StudentName"), QStringLiteral("班级")});
    main.addRow({QStringLiteral("张三"), QStringLiteral("一年级")});
    engine.addDataSet(main);
    engine.prepare();
}

// One word that pdftotext reports, with its bounding box.
struct Word
{
    QString text;
    QRectF box; // points
};

// Runs pdftotext in bbox mode, which prints an HTML page with one word element per word, and reads
// the coordinates (captures 1 to 4) and text (capture 5) out of every element in document order.
QList<Word> pdfWords(const QString& pdf)
{
    const QString html =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.-]+)\" yMin=\"([\\d.-]+)\" xMax=\"([\\d.-]+)\" "
                       "yMax=\"([\\d.-]+)\">([^<]*)</word>"));
    QList<Word> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.push_back({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                               QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

// Returns the box of the first word equal to text, or a null rect if none matches; callers test
// isNull before measuring.
QRectF wordBox(const QList<Word>& words, const QString& text)
{
    for (const Word& w : words) {
        if (w.text == text)
            return w.box;
    }
    return QRectF();
}

} // namespace

class TestRichText : public QObject
{
    Q_OBJECT

private slots:
    void readsText_data();
    void readsText();
    void printsInItsBox_data();
    void printsInItsBox();
    void designerShowsExpressionsAsWritten();
};

void TestRichText::readsText_data()
{
    QTest::addColumn<QString>("rtf");
    QTest::addColumn<QString>("text");
    // The bytes are decoded with the \ansicpg code page because no font table names a character
    // set.
    QTest::newRow("document code page")
        << QStringLiteral("{\\rtf1\\ansi\\ansicpg936 \\'d6\\'d0\\'ce\\'c4\\par}") << QStringLiteral("中文\n");
    // A font's character set decides over the document's code page.
    QTest::newRow("font charset") << QStringLiteral("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset134 "
                                                    "SimSun;}{\\f1\\fcharset0 Arial;}}\\f0 \\'d6\\'d0\\f1 "
                                                    "\\'e9\\par}")
                                  << QStringLiteral("中é\n");
    QTest::newRow("unicode with fallback bytes")
        << QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\uc2 \\u25910\\'ca\\'d5\\u25454\\'be\\'dd!\\par}")
        << QStringLiteral("收据!\n");
    QTest::newRow("unicode without fallback")
        << QStringLiteral("{\\rtf1\\uc0\\u-28648 \\u20013 x\\par}") << QStringLiteral("\u9018中x\n");
    QTest::newRow("escapes and skipped groups")
        << QStringLiteral("{\\rtf1{\\info{\\title Hidden}}{\\*\\unknown Hidden}a\\{b\\}c\\\\d\\tab e\\par}")
        << QStringLiteral("a{b}c\\d\te\n");
    // Each \cell ends a line of its own, and \row adds no extra line.
    QTest::newRow("table cells") << QStringLiteral("{\\rtf1\\trowd\\cellx1000\\cellx2000\\intbl A\\cell "
                                                   "B\\cell\\row\\pard after\\par}")
                                 << QStringLiteral("A\nB\nafter\n");
    // Input that is not RTF is kept as text, with CRLF turned into LF and a final newline added,
    // as for a paragraph.
    QTest::newRow("not rtf") << QStringLiteral("line one\r\nline two")
                             << QStringLiteral("line one\nline two\n");
}

void TestRichText::readsText()
{
    QFETCH(QString, rtf);
    QFETCH(QString, text);
    QCOMPARE(ReadRtf(rtf).plainText(), text);
}

void TestRichText::printsInItsBox_data()
{
    QTest::addColumn<QString>("attribute");
    const QByteArray rtf(kFixtureRtf);
    // The RTF is stored as text, escaped for the attribute.
    QTest::newRow("plain")
        << QStringLiteral("RichEdit.Text=\"%1\"").arg(attributeEscaped(QString::fromLatin1(rtf)));
    // Bytes in hex, as binary properties are stored, after a few bytes that are not RTF.
    QTest::newRow("hex") << QStringLiteral("RichEdit.PropData=\"%1\"")
                                .arg(QString::fromLatin1(("\x08TRichData" + rtf).toHex().toUpper()));
}

// Runs once per data row; both rows must print the same page.
void TestRichText::printsInItsBox()
{
    QFETCH(QString, attribute);
    ReportEngine engine;
    prepareFixture(engine, attribute);
    // Stops here if the prepareFixture helper failed.
    if (QTest::currentTestFailed())
        return;
    const PreparedItem* rich = PreparedItemNamed(engine.prepared(), QStringLiteral("Rich1"));
    QVERIFY(rich);
    // Field values are listed in the order their expressions appear in the RTF.
    QCOMPARE(rich->fieldTexts, QStringList({QStringLiteral("张三"), QStringLiteral("一年级")}));
    QVERIFY2(rich->text.contains(QStringLiteral("Student: 张三 Marked")), qPrintable(rich->text));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("rich.pdf"));
    QString error;
    QVERIFY2(WritePdf(pdf, engine.prepared(), &error), qPrintable(error));

    const QString text =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const char* expected : {"Receipt Title", "RightSide", "RedText", "Student: 张三", "中文收据 一年级",
                                 "CellA1", "CellB1", "CellA2", "CellB2"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)),
                 qPrintable(QString::fromUtf8(expected) + u'\n' + text));
    // A leftover bracket would mean an expression printed as written instead of filled.
    QVERIFY(!text.contains(u'['));

    const QList<Word> words = pdfWords(pdf);
    // The text area runs from 2 px inside the left frame to 2 px inside the right, (400 - 4) ×
    // 0.75 = 297 pt wide.
    const double boxLeft = (kMarginPx + kRichLeft + kGap) * kPointsPerPixel;
    const double boxRight = (kMarginPx + kRichLeft + kRichWidth - kGap) * kPointsPerPixel;
    const QRectF receipt = wordBox(words, QStringLiteral("Receipt"));
    const QRectF title = wordBox(words, QStringLiteral("Title"));
    const QRectF right = wordBox(words, QStringLiteral("RightSide"));
    const QRectF red = wordBox(words, QStringLiteral("RedText"));
    QVERIFY(!receipt.isNull() && !title.isNull() && !right.isNull() && !red.isNull());
    // pdftotext splits the title into two words, so its middle is taken from the left of the first
    // and the right of the second and must be within 3 pt of the area's middle.
    QVERIFY2(std::abs((receipt.left() + title.right()) / 2 - (boxLeft + boxRight) / 2) < 3,
             qPrintable(QStringLiteral("%1 %2").arg(receipt.left()).arg(title.right())));
    QVERIFY2(std::abs(right.right() - boxRight) < 3, qPrintable(QString::number(right.right())));
    QVERIFY2(std::abs(red.left() - boxLeft) < 3, qPrintable(QString::number(red.left())));

    // \fs32 prints as large as a memo of 16 pt; \fs20 at 10/16 of that.
    const QRectF memo = wordBox(words, QStringLiteral("MemoSixteen"));
    QVERIFY(!memo.isNull());
    QVERIFY2(std::abs(receipt.height() - memo.height()) < 0.5,
             qPrintable(QStringLiteral("%1 %2").arg(receipt.height()).arg(memo.height())));
    // \fs20 is 10 pt against \fs32's 16 pt, a ratio of 0.625; line boxes are not exactly
    // proportional, hence the 0.08 tolerance.
    QVERIFY(std::abs(right.height() / receipt.height() - 10.0 / 16.0) < 0.08);

    // 15 pt after the title and 7.5 pt before the next paragraph.
    QVERIFY2(right.top() - receipt.bottom() > 15 + 7.5 - 2,
             qPrintable(QStringLiteral("%1 %2").arg(receipt.bottom()).arg(right.top())));

    // The table's second column starts 2000 twips (100 pt) after the first; its rows stand one under the
    // other.
    const QRectF a1 = wordBox(words, QStringLiteral("CellA1"));
    const QRectF b1 = wordBox(words, QStringLiteral("CellB1"));
    const QRectF a2 = wordBox(words, QStringLiteral("CellA2"));
    QVERIFY2(std::abs((b1.left() - a1.left()) - 100) < 2, qPrintable(QString::number(b1.left() - a1.left())));
    QVERIFY(std::abs(a2.left() - a1.left()) < 0.5);
    QVERIFY(a2.top() > a1.bottom());

    // Pixels at 96 dpi: one per layout pixel.
    const QString png = dir.filePath(QStringLiteral("rich"));
    // With -singlefile, pdftoppm writes its output to the given path with .png appended.
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, png});
    const QImage page(png + QStringLiteral(".png"));
    QVERIFY(!page.isNull());
    // The object's box in page pixels, margin included; QRect's right and bottom are inclusive.
    const QRect box = QRectF(kMarginPx + kRichLeft, kMarginPx + kRichTop, kRichWidth, kRichHeight).toRect();
    // Counts the pixels in area, bounds inclusive, that the colour test accepts.
    auto count = [&](const QRect& area, auto&& wanted) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                n += wanted(QColor(page.pixel(x, y))) ? 1 : 0;
        }
        return n;
    };
    const auto blue = [](const QColor& c) { return c.blue() > 150 && c.red() < 100 && c.green() < 100; };
    const auto isRed = [](const QColor& c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; };
    const auto yellow = [](const QColor& c) { return c.red() > 200 && c.green() > 200 && c.blue() < 80; };
    const auto dark = [](const QColor& c) { return qGray(c.rgb()) < 160; };
    // The frame on all four sides.
    QVERIFY(count(QRect(box.left() - 1, box.center().y(), 3, 1), blue) > 0);
    QVERIFY(count(QRect(box.right() - 1, box.center().y(), 3, 1), blue) > 0);
    QVERIFY(count(QRect(box.center().x(), box.top() - 1, 1, 3), blue) > 0);
    QVERIFY(count(QRect(box.center().x(), box.bottom() - 1, 1, 3), blue) > 0);
    // Shrinking by 3 pixels keeps the blue frame out of the colour counts, so red can only come
    // from \cf1 text and yellow from the \highlight2 background.
    const QRect inside = box.adjusted(3, 3, -3, -3);
    QVERIFY(count(inside, isRed) > 20);
    QVERIFY(count(inside, yellow) > 100);
    // The last paragraph straddles the box's bottom: its upper half prints, the rest is cut off.
    QVERIFY(count(QRect(box.left() + 3, box.bottom() - 6, 80, 4), dark) > 10);
    // Nothing dark may appear below the box: the overflowing paragraph must be clipped, not drawn
    // past the frame.
    QCOMPARE(count(QRect(box.left() + 3, box.bottom() + 3, box.width() - 6, 14), dark), 0);
}

void TestRichText::designerShowsExpressionsAsWritten()
{
    // Without values, as the designer paints it, each expression prints as written.
    const RtfContent content = ReadRtf(
        QStringLiteral("{\\rtf1\\ansi\\ansicpg936 Name: [Main.\"\\'d0\\'d5\\'c3\\'fb\"] \\b [Page#]\\par}"));
    // The expressions are found in the decoded plain text, so the GBK field name is already
    // Unicode here.
    const std::vector<TextSegment> segments = CompileText(content.plainText());
    const auto asWritten = MakeRtfDocument(content, segments, nullptr);
    // With no values each segment prints its source text, and \b changes only formatting, not the
    // plain text.
    QCOMPARE(asWritten->toPlainText(), QStringLiteral("Name: [Main.\"姓名\"] [Page#]"));
    const QStringList values = {QStringLiteral("李四"), QStringLiteral("3")};
    // Values replace the expressions in order, one per bracketed expression.
    const auto filled = MakeRtfDocument(content, segments, &values);
    QCOMPARE(filled->toPlainText(), QStringLiteral("Name: 李四 3"));
}

QTEST_MAIN(TestRichText)
#include "TestRichText.moc"
