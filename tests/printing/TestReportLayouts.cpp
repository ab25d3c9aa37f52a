/*
 * Tests that report layouts in this XML format are read, laid out by ReportEngine and printed as
 * their designers placed them. Most slots build a small layout with layoutOf, pageOf and memo,
 * load it, add data sets and variables, call prepare(), and then inspect one of three things: the
 * prepared items, a page rendered to an image, or the text and word boxes that pdftotext reads
 * from a PDF written by WritePdf. Rendering and PDF output both work on the prepared report, so
 * they only make sense after prepare(). Every file a slot writes goes into the one temporary
 * directory held by the test object.
 */
#include "TestSupport.h"

#include "Layout.h"
#include "ReportEngine.h"
#include "ReportRenderer.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace report;

// Layouts in the style of files made by other designers over the years: form-style pages, master/detail,
// groups, subreports, script expressions, HTML texts, gradients, barcodes. Each fixture is written here,
// small, for the one thing it shows.
namespace {

// Prepared item rectangles are measured from the paper's edge, so a layout coordinate lands this
// far further in; a memo at Left 50 in a band is expected at kMarginPx + 50.
constexpr double kMarginPx = 10 * kPixelsPerMm; // every fixture page has 10 mm margins

// Wraps the given page elements in the XML declaration and the root element and returns UTF-8
// bytes for ReadLayout; callers concatenate several pages themselves.
QByteArray layoutOf(const QString& pages)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"5.1\">\n") +
            pages + QStringLiteral("</TfrxReport>\n"))
        .toUtf8();
}

// An A4-sized page of 210 × 297 with 10 on every margin; the body is inserted as it stands, so it
// must already be well-formed, escaped XML.
QString pageOf(const QString& name, const QString& body)
{
    return QStringLiteral(
               "<TfrxReportPage Name=\"%1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" "
               "LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">\n%2"
               "</TfrxReportPage>\n")
        .arg(name, body);
}

// A memo object of a fixed 300 × 20 at the given spot. The text is HTML-escaped so quotes, angle
// brackets and ampersands in script expressions survive as an attribute value; extra is inserted
// raw, after one space, and only when it is not empty.
QString memo(const QString& name, double left, double top, const QString& text,
             const QString& extra = QString())
{
    // Name, left and top fill %1 to %3 one by one; the escaped text and the extra attributes go in
    // last, in a single two-string arg call, which does not rescan what it inserts, so a text such
    // as "#n%2.2f" keeps its "%2".
    return QStringLiteral("<TfrxMemoView Name=\"%1\" Left=\"%2\" Top=\"%3\" Width=\"300\" Height=\"20\" "
                          "Text=\"%4\"%5/>\n")
        .arg(name)
        .arg(left)
        .arg(top)
        .arg(text.toHtmlEscaped(), extra.isEmpty() ? QString() : QStringLiteral(" ") + extra);
}

// On a read failure QVERIFY2 records the reader's message as the failure and returns from this
// helper before setDocument is reached.
void load(ReportEngine& engine, const QByteArray& layout)
{
    QString error;
    // The reader fills error when it fails; its result is tested as a boolean and dereferenced to
    // give the document handed to the engine.
    const auto doc = ReadLayout(layout, &error);
    QVERIFY2(doc, qPrintable(error));
    engine.setDocument(*doc);
}

// Collects the text of every prepared item whose object has this name, page by page in item order,
// so a memo that prints once per row or per page gives one entry each; a memo that never prints
// gives an empty list.
QStringList textsOf(const PreparedReport& report, const QString& objectName)
{
    QStringList texts;
    for (const PreparedPage& page : report.pages) {
        for (const PreparedItem& item : page.items) {
            if (item.object->name == objectName)
                texts << item.text;
        }
    }
    return texts;
}

// The texts of the named memos in the order they stand on the pages, top to bottom, one line each.
QString printedInOrder(const PreparedReport& report, const QStringList& names)
{
    // Items are sorted within each page only and pages are appended in turn, so everything on page
    // one comes before anything on page two whatever its height.
    QStringList out;
    for (const PreparedPage& page : report.pages) {
        // Pointers into page.items stay valid because the prepared report is not changed while
        // they are held.
        std::vector<const PreparedItem*> items;
        for (const PreparedItem& item : page.items) {
            if (names.contains(item.object->name))
                items.push_back(&item);
        }
        // A stable sort keeps items that share a top edge, such as two memos on one row, in the
        // order the engine prepared them.
        std::stable_sort(items.begin(), items.end(), [](const PreparedItem* a, const PreparedItem* b) {
            return a->rect.y() < b->rect.y();
        });
        for (const PreparedItem* item : items)
            out << item->text;
    }
    return out.join(u'\n');
}

// The horizontal extent, in pixels at 96 dpi, of the printed word, from pdftotext's word boxes; an empty
// range when the word is not printed.
std::pair<double, double> printedExtent(const QString& pdf, const QString& word)
{
    // pdftotext -bbox prints each word as an element with its box in points; "-" sends the output
    // to stdout, which RunTool returns.
    const QString html =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // Captures 1 and 2 are xMin and xMax, capture 3 the word; the y values are matched but not
    // kept. Static so the pattern is compiled once for all calls.
    static const QRegularExpression box(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">([^<]*)</word>"));
    for (auto it = box.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Only the first occurrence of the word counts. Points become 96-dpi pixels by 96/72, so
        // an xMin of 72 pt gives 96 px.
        if (m.captured(3) == word)
            return {m.captured(1).toDouble() * 96 / 72, m.captured(2).toDouble() * 96 / 72};
    }
    // Callers check xMax > xMin, which this empty range fails.
    return {0, 0};
}

// qGray gives 0 to 255, so anything darker than the middle grey counts as ink.
bool isDark(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

// Each word pdftotext finds, with its top-left corner in points.
QHash<QString, QPointF> wordPositions(const QString& pdf)
{
    // Coordinates stay in points; callers scale their pixel expectations by 72/96 instead. A word
    // that appears twice keeps the position of its last occurrence, because insert replaces the
    // earlier value.
    QHash<QString, QPointF> words;
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"[\\d.]+\">([^<]*)</word>"));
    const QString html =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.insert(m.captured(3), QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    return words;
}

// A saved chart component as the old designer streams it (Delphi's binary form: "TPF0", then for each
// component its class name and its own name as length-prefixed strings, its properties, an end mark, its
// children and an end mark), holding one series of each of the given classes. As hex, the way the Chart
// attribute holds it.
QString savedChart(const QStringList& seriesClasses)
{
    // Each string is preceded by its length as one byte, so a text of 6 bytes such as "TChart" is
    // stored as 7 bytes.
    auto shortString = [](const QByteArray& text) { return char(text.size()) + text; };
    QByteArray stream("TPF0");
    stream += shortString("TChart") + shortString("Chart");
    // The chart's one property, its title, carrying the text "Receipts", followed by the
    // property's closing byte.
    stream += shortString("Title.Text.Strings") + char(1) + char(6) + shortString("Receipts") + char(0);
    // Closes the chart's own property list, before its child series.
    stream += char(0);
    // Each series gets the class given and a name numbered from 1, so {"TBarSeries"} yields one
    // series named "Series1" with a single property.
    for (int i = 0; i < seriesClasses.size(); ++i) {
        stream +=
            shortString(seriesClasses.at(i).toLatin1()) + shortString("Series" + QByteArray::number(i + 1));
        stream += shortString("Marks.Visible") + char(8) + char(0);
    }
    // With an empty list the stream holds the chart alone, with no series at all; the
    // unprintable-chart rows rely on that.
    stream += char(0);
    // The layout attribute holds the stream as upper-case hex, two characters per byte.
    return QString::fromLatin1(stream.toHex().toUpper());
}

// A chart in a title band of a page, at (20, 20) in the band, 400 × 250.
QByteArray chartLayout(const QString& chartAttributes, const QString& seriesItems)
{
    // Both arguments are inserted raw: chartAttributes as further attributes of the chart object,
    // seriesItems inside its SeriesData element.
    return layoutOf(
        pageOf(QStringLiteral("Page1"),
               QStringLiteral(
                   "<TfrxReportTitle Name=\"T\" Top=\"0\" Height=\"300\" Width=\"700\">\n"
                   "<TfrxChartView Name=\"Chart1\" Left=\"20\" Top=\"20\" Width=\"400\" Height=\"250\" %1>\n"
                   "<SeriesData>\n%2</SeriesData>\n</TfrxChartView>\n</TfrxReportTitle>\n")
                   .arg(chartAttributes, seriesItems)));
}

// A coloured pixel (a bar, a slice) as opposed to the black text, the grey grid and the white paper.
bool isColoured(const QColor& c)
{
    // Black, white and every grey have equal channels, so a spread above 60 between the largest
    // and smallest channel picks out hues only; pure red spreads 255, mid grey (128, 128, 128)
    // spreads 0.
    return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60;
}

// The runs of neighbouring pixel columns in `box` that hold coloured pixels (a gap of a few columns, such as
// the line between two slices, does not end a run): for each, its first and last column and the largest
// number of coloured pixels in one of its columns.
struct ColouredRun
{
    // First column of the run, inclusive.
    int first = 0;
    // Last column that held a coloured pixel, inclusive; trailing empty columns inside the allowed
    // gap are not counted.
    int last = 0;
    // Largest count of coloured pixels in any one column of the run, which for a bar is its height
    // in pixels.
    int height = 0;
};
// Scans the box column by column from left to right, counting coloured pixels in each column; runs
// come back in left-to-right order.
std::vector<ColouredRun> colouredRuns(const QImage& image, const QRect& box)
{
    std::vector<ColouredRun> runs;
    bool open = false;
    for (int x = box.left(); x <= box.right(); ++x) {
        int count = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            count += isColoured(image.pixelColor(x, y)) ? 1 : 0;
        if (count == 0) {
            // An empty column keeps the run open only while it is fewer than 4 columns past the
            // run's last coloured column: after a last of 100, columns 101 to 103 keep it open and
            // 104 closes it. The && stops runs.back() from being reached before any run exists.
            open = open && x - runs.back().last < 4;
            continue;
        }
        // A coloured column after a closed run, or the first one found, starts a new run whose
        // height is set just below.
        if (!open)
            runs.push_back({x, x, 0});
        open = true;
        runs.back().last = x;
        runs.back().height = std::max(runs.back().height, count);
    }
    return runs;
}

} // namespace

// Each slot is one test that QTest runs in declaration order; a slot ending in _data fills a table
// whose rows its partner slot runs once each, reading the columns with QFETCH.
class TestReportLayouts : public QObject
{
    Q_OBJECT

private slots:
    void linesKeepTheirDirection_data();
    void linesKeepTheirDirection();
    void pageLevelObjectsPrintOnEveryPage();
    void subreportPrintsWhereItsObjectStands();
    void masterDetailSubdetail();
    void groupsBreakOnTheirCondition();
    void expressions_data();
    void expressions();
    void unknownFunctionWarnsOnce();
    void htmlTagsFormatTheText();
    void frameSidesAndGradients();
    void barcodesDecode_data();
    void barcodesDecode();
    void windowsFontsStandIn_data();
    void windowsFontsStandIn();
    void bandKeepsItsChildOnOnePage();
    void groupKeptTogetherStartsOnANewPage();
    void collectionPrintsFully_data();
    void collectionPrintsFully();
    void bandColumnsFillRowsAcross_data();
    void bandColumnsFillRowsAcross();
    void barChartFromADataSet();
    void pieChartFromFixedValues();
    void chartsThatCannotPrintSaySo_data();
    void chartsThatCannotPrintSaySo();
    void textsSizeThemselves_data();
    void textsSizeThemselves();
    void barcodeDataStoredAsHex_data();
    void barcodeDataStoredAsHex();
    void darkFillsUnderWhiteText_data();
    void darkFillsUnderWhiteText();
    void arialUnicodeKeepsItsLines();
    void stampLiesAcrossThePage_data();
    void stampLiesAcrossThePage();

private:
    // One temporary directory for the whole test object; rows of the same test reuse a file name
    // and overwrite the earlier file, and the directory goes away with the object.
    QTemporaryDir m_dir;
};

void TestReportLayouts::linesKeepTheirDirection_data()
{
    // The line's width and height attributes as the file holds them.
    QTest::addColumn<QString>("extent");
    QTest::addColumn<QPointF>("inside");  // a point on the line, relative to its start
    QTest::addColumn<QPointF>("outside"); // where the line would be had its extent been clamped
    QTest::newRow("upward") << QStringLiteral("Width=\"0\" Height=\"-40\"") << QPointF(0, -30)
                            << QPointF(0, 30);
    QTest::newRow("leftward") << QStringLiteral("Width=\"-40\" Height=\"0\"") << QPointF(-30, 0)
                              << QPointF(30, 0);
    // A diagonal drawn up and right: ink at (30, -30) from the start, paper at its mirror image
    // (30, 30).
    QTest::newRow("diagonal up") << QStringLiteral("Width=\"40\" Height=\"-40\" Diagonal=\"True\"")
                                 << QPointF(30, -30) << QPointF(30, 30);
}

// Lines drawn upward or leftward are stored with a negative extent; they print where they were drawn.
void TestReportLayouts::linesKeepTheirDirection()
{
    QFETCH(QString, extent);
    QFETCH(QPointF, inside);
    QFETCH(QPointF, outside);
    ReportEngine engine;
    // The line starts at (100, 60) in a title band at the top of the page, with a 3-wide pen so a
    // truncated sample point still falls on ink.
    load(engine,
         layoutOf(pageOf(
             QStringLiteral("Page1"),
             QStringLiteral("<TfrxReportTitle Name=\"T\" Top=\"0\" Height=\"120\" Width=\"700\">\n"
                            "<TfrxLineView Name=\"ln\" Left=\"100\" Top=\"60\" %1 Frame.Width=\"3\"/>\n"
                            "</TfrxReportTitle>\n")
                 .arg(extent))));
    engine.prepare();
    const PreparedItem* line = PreparedItemNamed(engine.prepared(), QStringLiteral("ln"));
    QVERIFY(line);
    // The prepared rectangle keeps the stored start point as its top-left even with a negative
    // extent, so the sign has to survive into drawing.
    QCOMPARE(line->rect.topLeft(), QPointF(kMarginPx + 100, kMarginPx + 60));
    // Rendering at 96 dpi makes image pixels equal to layout pixels, so rect coordinates index the
    // image directly.
    const QImage image = RenderPageToImage(engine.prepared().pages.front(), 96);
    const QPointF start = line->rect.topLeft();
    // int() truncates the sample point to the pixel it falls in.
    QVERIFY(isDark(image, int(start.x() + inside.x()), int(start.y() + inside.y())));
    QVERIFY(!isDark(image, int(start.x() + outside.x()), int(start.y() + outside.y())));
}

// Form-style layouts put their objects on the page itself, outside every band: they print on every page,
// placed from the margins.
void TestReportLayouts::pageLevelObjectsPrintOnEveryPage()
{
    ReportEngine engine;
    // mmPayee stands on the page outside every band; the master data band starts a new page for
    // each row, so two rows make two pages.
    load(engine, layoutOf(pageOf(
                     QStringLiteral("Page1"),
                     memo(QStringLiteral("mmPayee"), 50, 400, QStringLiteral("收款人：[Main.\"Payee\"]")) +
                         QStringLiteral("<TfrxMasterData Name=\"MD\" Top=\"0\" Height=\"30\" Width=\"700\" "
                                        "DataSetName=\"Rows\" StartNewPage=\"True\">\n") +
                         memo(QStringLiteral("mmRow"), 0, 0, QStringLiteral("[Rows.\"N\"]")) +
                         QStringLiteral("</TfrxMasterData>\n"))));
    // The payee expression reads its field from this one-row data set, which no band iterates.
    DataSet main(QStringLiteral("Main"), {QStringLiteral("Payee")});
    main.addRow({QStringLiteral("某某培训学校")});
    DataSet rows(QStringLiteral("Rows"), {QStringLiteral("N")});
    rows.addRow({1});
    rows.addRow({2});
    engine.addDataSet(main);
    engine.addDataSet(rows);
    engine.prepare();
    // Two rows, each starting a new page, give exactly two pages.
    QCOMPARE(int(engine.prepared().pages.size()), 2);
    // One identical entry per page: the page-level memo prints on both pages with its expression
    // evaluated.
    QCOMPARE(textsOf(engine.prepared(), QStringLiteral("mmPayee")),
             QStringList(2, QStringLiteral("收款人：某某培训学校")));
    const PreparedItem* payee = PreparedItemNamed(engine.prepared(), QStringLiteral("mmPayee"));
    // Placed from the margins, at the position stored for it, not moved by the band that fills the
    // page.
    QCOMPARE(payee->rect.topLeft(), QPointF(kMarginPx + 50, kMarginPx + 400));

    const QString pdf = m_dir.filePath(QStringLiteral("form.pdf"));
    QString error;
    QVERIFY2(WritePdf(pdf, engine.prepared(), &error), qPrintable(error));
    // The Chinese text must reach the PDF as extractable text, not only as drawn shapes.
    QVERIFY(PdfText(pdf).contains(QStringLiteral("收款人：某某培训学校")));
}

// A subreport prints its page where its object stands in the band, not as pages of its own.
void TestReportLayouts::subreportPrintsWhereItsObjectStands()
{
    // The subreport object sits at (200, 20) in a 40-high title and names Page2; the summary
    // follows the title.
    const QString page1 = pageOf(
        QStringLiteral("Page1"),
        QStringLiteral("<TfrxReportTitle Name=\"T\" Top=\"0\" Height=\"40\" Width=\"700\">\n") +
            memo(QStringLiteral("mmTitle"), 0, 0, QStringLiteral("Invoice")) +
            QStringLiteral("<TfrxSubreport Name=\"Sub\" Left=\"200\" Top=\"20\" Width=\"300\" Height=\"20\" "
                           "Page=\"Page2\"/>\n</TfrxReportTitle>\n<TfrxReportSummary Name=\"S\" Top=\"100\" "
                           "Height=\"20\" Width=\"700\">\n") +
            memo(QStringLiteral("mmEnd"), 0, 0, QStringLiteral("End")) +
            QStringLiteral("</TfrxReportSummary>\n"));
    // Page2 holds only a data band over Items whose memo is indented 10 within it.
    const QString page2 =
        pageOf(QStringLiteral("Page2"),
               QStringLiteral("<TfrxMasterData Name=\"SubRows\" Top=\"0\" Height=\"20\" "
                              "Width=\"300\" DataSetName=\"Items\">\n") +
                   memo(QStringLiteral("mmItem"), 10, 0, QStringLiteral("[Items.\"Name\"]")) +
                   QStringLiteral("</TfrxMasterData>\n"));
    ReportEngine engine;
    load(engine, layoutOf(page1 + page2));
    DataSet items(QStringLiteral("Items"), {QStringLiteral("Name")});
    for (const char* name : {"pen", "ink", "pad"})
        items.addRow({QString::fromLatin1(name)});
    engine.addDataSet(items);
    engine.prepare();
    // Page2 produces no page of its own; its rows are printed inside page one.
    QCOMPARE(int(engine.prepared().pages.size()), 1);
    // Title first, then the three items in data order, then the summary, on top-to-bottom order.
    QCOMPARE(printedInOrder(engine.prepared(),
                            {QStringLiteral("mmTitle"), QStringLiteral("mmItem"), QStringLiteral("mmEnd")}),
             (QStringList{QStringLiteral("Invoice"), QStringLiteral("pen"), QStringLiteral("ink"),
                          QStringLiteral("pad"), QStringLiteral("End")}
                  .join(u'\n')));
    const PreparedItem* first = PreparedItemNamed(engine.prepared(), QStringLiteral("mmItem"));
    // The first item sits at the subreport's spot plus the memo's own offset: x = margin + 200 +
    // 10, y = margin + 20 + 0.
    QCOMPARE(first->rect.topLeft(), QPointF(kMarginPx + 200 + 10, kMarginPx + 20));
    const PreparedItem* end = PreparedItemNamed(engine.prepared(), QStringLiteral("mmEnd"));
    // The subreport grows the title past its stored height of 40: 20 for its top plus 3 rows × 20
    // puts the summary at margin + 80.
    QCOMPARE(end->rect.top(), kMarginPx + 20 + 3 * 20);
}

// Master → detail → sub-detail, each level's rows those of its parent's current row, with headers and footers
// and a total per level; a footer belongs to the nearest data band above it that has none yet.
void TestReportLayouts::masterDetailSubdetail()
{
    // Footers are assigned by position: SF at 90 follows the sub-detail band at 80, DF at 100 goes
    // to DetailData1 because the sub-detail already has SF, and MF at 140 goes to MasterData1.
    const QString body =
        QStringLiteral("<TfrxMasterData Name=\"MasterData1\" Top=\"0\" Height=\"20\" Width=\"700\" "
                       "DataSetName=\"Orders\">\n") +
        memo(QStringLiteral("mmOrder"), 0, 0, QStringLiteral("Order [Orders.\"No\"]")) +
        QStringLiteral(
            "</TfrxMasterData>\n<TfrxHeader Name=\"DH\" Top=\"40\" Height=\"20\" Width=\"700\">\n") +
        memo(QStringLiteral("mmDetailHead"), 0, 0, QStringLiteral("items of [Orders.\"No\"]")) +
        QStringLiteral(
            "</TfrxHeader>\n<TfrxDetailData Name=\"DetailData1\" Top=\"60\" Height=\"20\" Width=\"700\" "
            "DataSetName=\"Lines\">\n") +
        memo(QStringLiteral("mmLine"), 20, 0, QStringLiteral("[Lines.\"Item\"] [Lines.\"Qty\"]")) +
        QStringLiteral(
            "</TfrxDetailData>\n<TfrxSubdetailData Name=\"SubdetailData1\" Top=\"80\" Height=\"20\" "
            "Width=\"700\" DataSetName=\"Parts\">\n") +
        memo(QStringLiteral("mmPart"), 40, 0, QStringLiteral("- [Parts.\"Part\"]")) +
        QStringLiteral(
            "</TfrxSubdetailData>\n<TfrxFooter Name=\"SF\" Top=\"90\" Height=\"10\" Width=\"700\">\n") +
        memo(QStringLiteral("mmParts"), 40, 0, QStringLiteral("parts [COUNT(SubdetailData1)]")) +
        QStringLiteral("</TfrxFooter>\n<TfrxFooter Name=\"DF\" Top=\"100\" Height=\"20\" Width=\"700\">\n") +
        memo(QStringLiteral("mmDetailSum"), 0, 0, QStringLiteral("qty [SUM(<Lines.\"Qty\">, DetailData1)]")) +
        QStringLiteral("</TfrxFooter>\n<TfrxFooter Name=\"MF\" Top=\"140\" Height=\"20\" Width=\"700\">\n") +
        memo(QStringLiteral("mmOrders"), 0, 0, QStringLiteral("[COUNT(MasterData1)] orders")) +
        QStringLiteral("</TfrxFooter>\n");
    ReportEngine engine;
    load(engine, layoutOf(pageOf(QStringLiteral("Page1"), body)));
    DataSet orders(QStringLiteral("Orders"), {QStringLiteral("Id"), QStringLiteral("No")});
    orders.addRow({1, QStringLiteral("A-1")});
    orders.addRow({2, QStringLiteral("A-2")});
    orders.addRow({3, QStringLiteral("A-3")}); // no lines: its detail header and footer do not print
    DataSet lines(QStringLiteral("Lines"), {QStringLiteral("Id"), QStringLiteral("OrderId"),
                                            QStringLiteral("Item"), QStringLiteral("Qty")});
    lines.addRow({10, 1, QStringLiteral("pen"), 2});
    lines.addRow({11, 2, QStringLiteral("ink"), 5});
    lines.addRow({12, 1, QStringLiteral("pad"), 3});
    // Lines are restricted to the rows whose OrderId equals the current order's Id; parts below
    // are likewise tied to the current line's Id.
    lines.setMaster(QStringLiteral("Orders"), {QStringLiteral("Id")}, {QStringLiteral("OrderId")});
    DataSet parts(QStringLiteral("Parts"), {QStringLiteral("LineId"), QStringLiteral("Part")});
    parts.addRow({10, QStringLiteral("cap")});
    parts.addRow({12, QStringLiteral("sheet")});
    parts.addRow({10, QStringLiteral("refill")});
    parts.setMaster(QStringLiteral("Lines"), {QStringLiteral("Id")}, {QStringLiteral("LineId")});
    engine.addDataSet(orders);
    engine.addDataSet(lines);
    engine.addDataSet(parts);
    engine.prepare();
    const QStringList names = {QStringLiteral("mmOrder"), QStringLiteral("mmDetailHead"),
                               QStringLiteral("mmLine"),  QStringLiteral("mmPart"),
                               QStringLiteral("mmParts"), QStringLiteral("mmDetailSum"),
                               QStringLiteral("mmOrders")};
    // Order A-1 has pen (parts cap and refill, counted 2) and pad (part sheet, counted 1),
    // quantity 2 + 3 = 5. Order A-2 has ink with no parts, so no sub-detail footer prints for it.
    // A-3 has no lines, and the master count still includes it: 3 orders.
    QCOMPARE(printedInOrder(engine.prepared(), names),
             (QStringList{QStringLiteral("Order A-1"), QStringLiteral("items of A-1"),
                          QStringLiteral("pen 2"), QStringLiteral("- cap"), QStringLiteral("- refill"),
                          QStringLiteral("parts 2"), QStringLiteral("pad 3"), QStringLiteral("- sheet"),
                          QStringLiteral("parts 1"), QStringLiteral("qty 5"), QStringLiteral("Order A-2"),
                          QStringLiteral("items of A-2"), QStringLiteral("ink 5"), QStringLiteral("qty 5"),
                          QStringLiteral("Order A-3"), QStringLiteral("3 orders")}
                  .join(u'\n')));
    const PreparedItem* part = PreparedItemNamed(engine.prepared(), QStringLiteral("mmPart"));
    // Parts print at their memo's indent of 40 from the margin.
    QCOMPARE(part->rect.left(), kMarginPx + 40);
}

// A grouped sales report: rows sorted by region, a header when the region changes, a footer with the region's
// totals, a grand total at the end.
void TestReportLayouts::groupsBreakOnTheirCondition()
{
    // The condition attribute holds the quote-escaped field expression; a header prints each time
    // its value changes between consecutive rows.
    const QString body =
        QStringLiteral("<TfrxGroupHeader Name=\"GH\" Top=\"0\" Height=\"20\" Width=\"700\" "
                       "Condition=\"Sales.&#34;Region&#34;\">\n") +
        memo(QStringLiteral("mmRegion"), 0, 0, QStringLiteral("[UpperCase(<Sales.\"Region\">)]")) +
        QStringLiteral("</TfrxGroupHeader>\n<TfrxMasterData Name=\"MasterData1\" Top=\"30\" Height=\"20\" "
                       "Width=\"700\" DataSetName=\"Sales\">\n") +
        memo(QStringLiteral("mmSale"), 20, 0, QStringLiteral("[Sales.\"Item\"]")) +
        QStringLiteral(
            "</TfrxMasterData>\n<TfrxGroupFooter Name=\"GF\" Top=\"60\" Height=\"20\" Width=\"700\">\n") +
        memo(QStringLiteral("mmRegionTotal"), 0, 0,
             QStringLiteral("[<Sales.\"Region\">]: [COUNT(MasterData1)] sales, [SUM(<Sales.\"Amount\">, "
                            "MasterData1) #n%2.2f], max [MAX(<Sales.\"Amount\">, MasterData1)]")) +
        QStringLiteral(
            "</TfrxGroupFooter>\n<TfrxReportSummary Name=\"S\" Top=\"100\" Height=\"20\" Width=\"700\">\n") +
        memo(QStringLiteral("mmTotal"), 0, 0,
             QStringLiteral(
                 "avg [AVG(<Sales.\"Amount\">, MasterData1)] min [MIN(<Sales.\"Amount\">, MasterData1)]")) +
        QStringLiteral("</TfrxReportSummary>\n");
    // The rows are already in region order; the engine groups consecutive rows and is not asked to
    // sort.
    ReportEngine engine;
    load(engine, layoutOf(pageOf(QStringLiteral("Page1"), body)));
    DataSet sales(QStringLiteral("Sales"),
                  {QStringLiteral("Region"), QStringLiteral("Item"), QStringLiteral("Amount")});
    sales.addRow({QStringLiteral("east"), QStringLiteral("e1"), 10.0});
    sales.addRow({QStringLiteral("east"), QStringLiteral("e2"), 32.5});
    sales.addRow({QStringLiteral("north"), QStringLiteral("n1"), 7.0});
    sales.addRow({QStringLiteral("west"), QStringLiteral("w1"), 1.0});
    sales.addRow({QStringLiteral("west"), QStringLiteral("w2"), 2.0});
    sales.addRow({QStringLiteral("west"), QStringLiteral("w3"), 3.0});
    engine.addDataSet(sales);
    engine.prepare();
    // Group aggregates restart per group: east sums 10 + 32.5 = 42.5, printed as 42.50 by its
    // format, while MAX with no format prints 32.5. The summary covers all six rows: 55.5 / 6 =
    // 9.25 average, minimum 1.
    QCOMPARE(
        printedInOrder(engine.prepared(), {QStringLiteral("mmRegion"), QStringLiteral("mmSale"),
                                           QStringLiteral("mmRegionTotal"), QStringLiteral("mmTotal")}),
        (QStringList{QStringLiteral("EAST"), QStringLiteral("e1"), QStringLiteral("e2"),
                     QStringLiteral("east: 2 sales, 42.50, max 32.5"), QStringLiteral("NORTH"),
                     QStringLiteral("n1"), QStringLiteral("north: 1 sales, 7.00, max 7"),
                     QStringLiteral("WEST"), QStringLiteral("w1"), QStringLiteral("w2"), QStringLiteral("w3"),
                     QStringLiteral("west: 3 sales, 6.00, max 3"), QStringLiteral("avg 9.25 min 1")}
             .join(u'\n')));
}

void TestReportLayouts::expressions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("printed");
    // Field values print as they are stored.
    QTest::newRow("field") << QStringLiteral("[<Main.\"Name\">]") << QStringLiteral("zhang san");
    // String concatenation keeps the field's leading zeros: "No." + "000123".
    QTest::newRow("concatenation") << QStringLiteral("['No.' + <Main.\"No\">]")
                                   << QStringLiteral("No.000123");
    QTest::newRow("precedence") << QStringLiteral("[1 + 2 * 3]") << QStringLiteral("7");
    QTest::newRow("parentheses") << QStringLiteral("[(1 + 2) * 3]") << QStringLiteral("9");
    // Plain division is real-valued, so 10 / 4 gives 2.5, whereas div truncates: 17 div 5 is 3 and
    // 17 mod 5 is 2.
    QTest::newRow("division") << QStringLiteral("[10 / 4]") << QStringLiteral("2.5");
    QTest::newRow("mod and div") << QStringLiteral("[17 mod 5]-[17 div 5]") << QStringLiteral("2-3");
    // Qty is stored as the string "3" yet takes part in arithmetic: 3 × 12.5 = 37.5.
    QTest::newRow("arithmetic on fields")
        << QStringLiteral("[<Main.\"Qty\"> * <Main.\"Price\">]") << QStringLiteral("37.5");
    // -3 + 1 = -2, so unary minus binds to the field before the addition.
    QTest::newRow("unary minus") << QStringLiteral("[-<Main.\"Qty\"> + 1]") << QStringLiteral("-2");
    // A boolean result prints as True.
    QTest::newRow("comparison") << QStringLiteral("[<Main.\"Qty\"> >= 3]") << QStringLiteral("True");
    QTest::newRow("IIF") << QStringLiteral("[IIF(<Main.\"Price\"> > 10, 'dear', 'cheap')]")
                         << QStringLiteral("dear");
    QTest::newRow("IIF with and") << QStringLiteral(
                                         "[IIF((<Main.\"Qty\"> = 3) and (<Main.\"Name\"> <> ''), 'y', 'n')]")
                                  << QStringLiteral("y");
    // 1234567.8 with thousands separators and two decimals.
    QTest::newRow("FormatFloat") << QStringLiteral("[FormatFloat('#,##0.00', <Main.\"Amount\">)]")
                                 << QStringLiteral("1,234,567.80");
    // In these date patterns nn stands for minutes and mm for the month.
    QTest::newRow("FormatDateTime") << QStringLiteral(
                                           "[FormatDateTime('yyyy年mm月dd日 hh:nn', <Main.\"Date\">)]")
                                    << QStringLiteral("2016年06月23日 10:20");
    // Adding 10 to a date adds days: 23 June plus 10 is 3 July.
    QTest::newRow("date arithmetic") << QStringLiteral("[FormatDateTime('yyyy-mm-dd', <Main.\"Date\"> + 10)]")
                                     << QStringLiteral("2016-07-03");
    QTest::newRow("Format") << QStringLiteral(
                                   "[Format('%s: %2.2f / %d%%', [<Main.\"Name\">, <Main.\"Price\">, 7])]")
                            << QStringLiteral("zhang san: 12.50 / 7%");
    // Copy counts from 1: characters 4 to 6 of "000123" are "123".
    QTest::newRow("Copy") << QStringLiteral("[Copy(<Main.\"No\">, 4, 3)]") << QStringLiteral("123");
    QTest::newRow("UpperCase") << QStringLiteral("[UpperCase(<Main.\"Name\">)]")
                               << QStringLiteral("ZHANG SAN");
    // The parentheses outside the brackets are literal text, showing that both padding spaces of "
    // x  " are gone.
    QTest::newRow("Trim") << QStringLiteral("([Trim(<Main.\"Padded\">)])") << QStringLiteral("(x)");
    // A closing bracket inside a quoted string does not end the expression.
    QTest::newRow("quoted bracket") << QStringLiteral("[' ] ' + 'ok']") << QStringLiteral(" ] ok");
    QTest::newRow("inline number format")
        << QStringLiteral("[<Main.\"Price\"> #n%2.2f]") << QStringLiteral("12.50");
    // After "#" the first letter picks the kind of format, d for a date, and the rest is its
    // pattern, dd.mm.yyyy.
    QTest::newRow("inline date format")
        << QStringLiteral("[<Main.\"Date\"> #ddd.mm.yyyy]") << QStringLiteral("23.06.2016");
    QTest::newRow("report variable") << QStringLiteral("by [UserName]") << QStringLiteral("by admin");
    // An unknown variable prints empty, leaving only the literal angle brackets.
    QTest::newRow("unknown variable") << QStringLiteral("<[NoSuchVariable]>") << QStringLiteral("<>");
    // A single title band prints one page, so both counters are 1.
    QTest::newRow("page number") << QStringLiteral("[Page#] of [TotalPages#]") << QStringLiteral("1 of 1");
}

// Texts with script expressions print what the expressions compute.
void TestReportLayouts::expressions()
{
    QFETCH(QString, text);
    QFETCH(QString, printed);
    ReportEngine engine;
    // Each row's text goes into one memo in a title band, so it prints exactly once; memo()
    // escapes it for the attribute.
    load(engine,
         layoutOf(pageOf(
             QStringLiteral("Page1"),
             QStringLiteral("<TfrxReportTitle Name=\"T\" Top=\"0\" Height=\"20\" Width=\"700\">\n") +
                 memo(QStringLiteral("mmExpr"), 0, 0, text) + QStringLiteral("</TfrxReportTitle>\n"))));
    DataSet main(QStringLiteral("Main"), {QStringLiteral("No"), QStringLiteral("Name"), QStringLiteral("Qty"),
                                          QStringLiteral("Price"), QStringLiteral("Amount"),
                                          QStringLiteral("Date"), QStringLiteral("Padded")});
    // A single row, read by every expression row; the date is a string that the engine must parse.
    main.addRow({QStringLiteral("000123"), QStringLiteral("zhang san"), QStringLiteral("3"), 12.5, 1234567.8,
                 QStringLiteral("2016-06-23 10:20:30"), QStringLiteral("  x  ")});
    engine.addDataSet(main);
    // Report variables such as UserName are set on the engine, not held in a data set.
    engine.setVariable(QStringLiteral("UserName"), QStringLiteral("admin"));
    engine.prepare();
    QCOMPARE(textsOf(engine.prepared(), QStringLiteral("mmExpr")), QStringList{printed});
}

// A function the engine does not know prints empty and is named once in the log, however often it prints.
void TestReportLayouts::unknownFunctionWarnsOnce()
{
    ReportEngine engine;
    // RowCount makes the data band print three times without any data set.
    load(engine,
         layoutOf(pageOf(
             QStringLiteral("Page1"),
             QStringLiteral(
                 "<TfrxMasterData Name=\"MD\" Top=\"0\" Height=\"20\" Width=\"700\" RowCount=\"3\">\n") +
                 memo(QStringLiteral("mmOdd"), 0, 0, QStringLiteral("a[OddScriptFunction(1)]b")) +
                 QStringLiteral("</TfrxMasterData>\n"))));
    // Exactly one warning mentioning the function in lower case is expected; ignoreMessage also
    // fails the test if it never arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("oddscriptfunction")));
    // The first matching warning is absorbed by ignoreMessage above; any further one fails the
    // test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("oddscriptfunction")));
    engine.prepare();
    // The unknown call prints nothing on each of the three rows, leaving the text around it.
    QCOMPARE(textsOf(engine.prepared(), QStringLiteral("mmOdd")), QStringList(3, QStringLiteral("ab")));
}

// Memos that allow HTML print the formatting of the tags they know and never the tags themselves.
void TestReportLayouts::htmlTagsFormatTheText()
{
    ReportEngine engine;
    load(engine,
         layoutOf(pageOf(
             QStringLiteral("Page1"),
             QStringLiteral("<TfrxReportTitle Name=\"T\" Top=\"0\" Height=\"60\" Width=\"700\">\n") +
                 memo(QStringLiteral("mmHtml"), 0, 0,
                      QStringLiteral("<b>Bold</b> and <i>slanted</i> <font color=\"#ff0000\">Red</font>"
                                     "<br>H<sub>2</sub>O x<sup>2</sup> <script>Kept</script>"),
                      QStringLiteral("AllowHTMLTags=\"True\"")) +
                 memo(QStringLiteral("mmPlain"), 0, 40, QStringLiteral("<b>literal</b>")) +
                 QStringLiteral("</TfrxReportTitle>\n"))));
    engine.prepare();
    const QString pdf = m_dir.filePath(QStringLiteral("html.pdf"));
    QString error;
    QVERIFY2(WritePdf(pdf, engine.prepared(), &error), qPrintable(error));
    const QString text = PdfText(pdf);
    // The formatted words come out as one run of text with the tags gone.
    QVERIFY2(text.contains(QStringLiteral("Bold and slanted Red")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("<b>Bold")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("<script>Kept</script>")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("<b>literal</b>")), qPrintable(text));
    // The red word is red.
    const QImage image = RenderPageToImage(engine.prepared().pages.front(), 96);
    bool red = false;
    // Scans the memo's first 300 × 20 pixels from the margin for one clearly red pixel and stops
    // at the first found.
    for (int y = int(kMarginPx); y < int(kMarginPx) + 20 && !red; ++y) {
        for (int x = int(kMarginPx); x < int(kMarginPx) + 300 && !red; ++x) {
            const QColor c = image.pixelColor(x, y);
            red = c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    }
    QVERIFY(red);
}

// Newer files give each side of a frame its own colour and width, and fill objects and bands with gradients.
void TestReportLayouts::frameSidesAndGradients()
{
    ReportEngine engine;
    load(engine,
         layoutOf(pageOf(
             QStringLiteral("Page1"),
             QStringLiteral(
                 "<TfrxReportTitle Name=\"T\" Top=\"0\" Height=\"200\" Width=\"700\" FillType=\"ftGradient\" "
                 "Fill.StartColor=\"65280\" Fill.EndColor=\"65280\" Fill.GradientStyle=\"gsVertical\">\n"
                 "<TfrxMemoView Name=\"mmFramed\" Left=\"20\" Top=\"20\" Width=\"200\" Height=\"60\" "
                 "Frame.Typ=\"15\" Frame.Width=\"4\" Frame.LeftLine.Color=\"255\" "
                 "Frame.TopLine.Color=\"16711680\" Frame.BottomLine.Width=\"8\" Text=\"\"/>\n"
                 "<TfrxMemoView Name=\"mmGradient\" Left=\"20\" Top=\"100\" Width=\"200\" Height=\"60\" "
                 "FillType=\"ftGradient\" Fill.StartColor=\"255\" Fill.EndColor=\"16711680\" "
                 "Fill.GradientStyle=\"gsHorizontal\" Font.Color=\"16777215\" Text=\"white\"/>\n"
                 "</TfrxReportTitle>\n"))));
    engine.prepare();
    const QImage image = RenderPageToImage(engine.prepared().pages.front(), 96);
    // The framed memo's top-left corner in image pixels.
    const double x = kMarginPx + 20;
    const double y = kMarginPx + 20;
    auto colorAt = [&](double px, double py) { return image.pixelColor(int(px), int(py)); };
    QCOMPARE(colorAt(x, y + 30).rgb(), QColor(Qt::red).rgb());         // left side: red
    QCOMPARE(colorAt(x + 100, y).rgb(), QColor(Qt::blue).rgb());       // top side: blue
    // x + 200 is the memo's right edge.
    QCOMPARE(colorAt(x + 200, y + 30).rgb(), QColor(Qt::black).rgb()); // right side: the frame's colour
    // Three pixels below the bottom edge at y + 60, a point the test expects the 8-wide bottom
    // line to cover.
    QCOMPARE(colorAt(x + 100, y + 63).rgb(), QColor(Qt::black).rgb()); // bottom side: 8 wide
    // The memo has no fill and an empty text, so the middle of the frame shows the band's green.
    QCOMPARE(colorAt(x + 100, y + 30).rgb(), QColor(Qt::green).rgb()); // the band's own fill, under the memo
    // Near the foot of the 200-high band, away from both memos.
    QCOMPARE(colorAt(x + 100, kMarginPx + 185).rgb(), QColor(Qt::green).rgb());
    // Sampled 5 pixels in from each side of the gradient memo, halfway down its 100 to 160 span.
    const QColor left = colorAt(x + 5, kMarginPx + 130);
    const QColor right = colorAt(x + 195, kMarginPx + 130);
    QVERIFY(left.red() > 200 && left.blue() < 50);
    QVERIFY(right.blue() > 200 && right.red() < 50);
}

void TestReportLayouts::barcodesDecode_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("decoded");
    // zbarimg prints each symbol as its type, a colon and the decoded data.
    QTest::newRow("QR from a field")
        << QStringLiteral(
               "<TfrxBarcode2DView Name=\"bc\" Left=\"20\" Top=\"20\" Width=\"150\" Height=\"150\" "
               "BarType=\"bcCodeQR\" DataSetName=\"Main\" DataField=\"Link\"/>")
        << QStringLiteral("https://example.org/r?no=000123")
        << QStringLiteral("QR-Code:https://example.org/r?no=000123");
    // The expression attribute is escaped XML for <Main."Link">. Twelve digits are given and the
    // reader returns thirteen: odd positions 5+0+2+4+2+4 = 17, even positions (9+1+3+1+3+5) × 3 =
    // 66, total 83, so the check digit 7 is appended.
    QTest::newRow("EAN-13 from an expression")
        << QStringLiteral("<TfrxBarCodeView Name=\"bc\" Left=\"20\" Top=\"20\" Width=\"250\" Height=\"100\" "
                          "BarType=\"bcCodeEAN13\" Expression=\"&#60;Main.&#34;Link&#34;&#62;\"/>")
        << QStringLiteral("590123412345") << QStringLiteral("EAN-13:5901234123457");
    // Literal text and a field expression combine into the encoded data.
    QTest::newRow("Code 128 from the text")
        << QStringLiteral("<TfrxBarCodeView Name=\"bc\" Left=\"20\" Top=\"20\" Width=\"300\" Height=\"100\" "
                          "BarType=\"bcCode128\" Text=\"NO-[Main.&#34;Link&#34;]\"/>")
        << QStringLiteral("000123") << QStringLiteral("CODE-128:NO-000123");
}

// Barcodes print as symbols that a reader decodes back to the data.
void TestReportLayouts::barcodesDecode()
{
    QFETCH(QString, object);
    QFETCH(QString, data);
    QFETCH(QString, decoded);
    // The test skips rather than fails on a machine without the reader.
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        QSKIP("zbarimg (zbar-tools) is not installed");
    ReportEngine engine;
    load(engine, layoutOf(pageOf(
                     QStringLiteral("Page1"),
                     QStringLiteral("<TfrxReportTitle Name=\"T\" Top=\"0\" Height=\"200\" Width=\"700\">\n") +
                         object + QStringLiteral("\n</TfrxReportTitle>\n"))));
    DataSet main(QStringLiteral("Main"), {QStringLiteral("Link")});
    main.addRow({data});
    engine.addDataSet(main);
    engine.prepare();
    const QString png = m_dir.filePath(QStringLiteral("barcode.png"));
    // Rendered at 200 dpi so the modules are several pixels wide for the reader.
    QVERIFY(RenderPageToImage(engine.prepared().pages.front(), 200).save(png));
    // -q leaves only the decoded symbols in the output; trimming removes the final newline.
    const QString out = RunTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png}).trimmed();
    QCOMPARE(out, decoded);
}

void TestReportLayouts::windowsFontsStandIn_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("printedWith");
    // Each row maps a family name as a file names it to the family the printed face is expected to
    // start with.
    QTest::newRow("宋体") << QStringLiteral("宋体") << QStringLiteral("AR PL UMing CN");
    QTest::newRow("SimSun") << QStringLiteral("SimSun") << QStringLiteral("AR PL UMing CN");
    QTest::newRow("黑体") << QStringLiteral("黑体") << QStringLiteral("WenQuanYi Micro Hei");
    QTest::newRow("微软雅黑") << QStringLiteral("微软雅黑") << QStringLiteral("WenQuanYi Micro Hei");
    QTest::newRow("楷体") << QStringLiteral("楷体") << QStringLiteral("AR PL UKai CN");
    QTest::newRow("Arial") << QStringLiteral("Arial") << QStringLiteral("Liberation Sans");
    QTest::newRow("Times New Roman") << QStringLiteral("Times New Roman")
                                     << QStringLiteral("Liberation Serif");
    QTest::newRow("Courier New") << QStringLiteral("Courier New") << QStringLiteral("Liberation Mono");
    QTest::newRow("Arial Unicode MS")
        << QStringLiteral("Arial Unicode MS") << QStringLiteral("Liberation Sans");
    QTest::newRow("Verdana") << QStringLiteral("Verdana") << QStringLiteral("DejaVu Sans");
    QTest::newRow("Tahoma") << QStringLiteral("Tahoma") << QStringLiteral("DejaVu Sans Condensed");
    QTest::newRow("Microsoft YaHei") << QStringLiteral("Microsoft YaHei")
                                     << QStringLiteral("WenQuanYi Micro Hei");
    QTest::newRow("仿宋") << QStringLiteral("仿宋") << QStringLiteral("AR PL UMing CN");
    QTest::newRow("FangSong_GB2312") << QStringLiteral("FangSong_GB2312") << QStringLiteral("AR PL UMing CN");
    QTest::newRow("隶书") << QStringLiteral("隶书") << QStringLiteral("AR PL UKai CN");
    QTest::newRow("LiSu") << QStringLiteral("LiSu") << QStringLiteral("AR PL UKai CN");
    QTest::newRow("幼圆") << QStringLiteral("幼圆") << QStringLiteral("WenQuanYi Micro Hei");
    QTest::newRow("YouYuan") << QStringLiteral("YouYuan") << QStringLiteral("WenQuanYi Micro Hei");
    // This family should be found as it stands when the system lists it with a foundry suffix.
    QTest::newRow("a family listed with its foundry")
        << QStringLiteral("Nimbus Sans") << QStringLiteral("Nimbus Sans");
}

// Windows font names print in the packaged faces that setup maps them to (a serif face for 宋体, faces of the
// same metrics for the Latin ones), and a family that the system lists with its foundry is found by its name.
void TestReportLayouts::windowsFontsStandIn()
{
    QFETCH(QString, family);
    QFETCH(QString, printedWith);
    ReportEngine engine;
    // ParentFont is off so the memo uses its own Font.Name instead of inheriting the page's font.
    load(engine, layoutOf(pageOf(
                     QStringLiteral("Page1"),
                     QStringLiteral("<TfrxReportTitle Name=\"T\" Top=\"0\" Height=\"20\" Width=\"700\">\n") +
                         memo(QStringLiteral("mmText"), 0, 0, QStringLiteral("收款收据 Receipt"),
                              QStringLiteral("ParentFont=\"False\" Font.Name=\"%1\"").arg(family)) +
                         QStringLiteral("</TfrxReportTitle>\n"))));
    // layout() gives a const reference and findObject is called through a const_cast; the font
    // checked is the one the loaded object carries, before any prepare().
    const ObjectDef* text = const_cast<Layout&>(engine.layout()).findObject(u"mmText");
    QVERIFY(text);
    // The skip comes after loading, so loading still runs for this row even where the suffixed
    // family is absent.
    if (printedWith == u"Nimbus Sans" &&
        !QFontDatabase::families().contains(QStringLiteral("Nimbus Sans [urw]")))
        QSKIP("Nimbus Sans is not listed with its foundry here");
    // QFontInfo reports the family actually matched for the font; startsWith allows a suffix after
    // the expected name.
    const QString resolved = QFontInfo(text->font).family();
    QVERIFY2(resolved.startsWith(printedWith), qPrintable(resolved));
}

// A band and its child print on one page: when both do not fit on the rest of a page, the band moves too.
void TestReportLayouts::bandKeepsItsChildOnOnePage()
{
    // 277 mm of body = 1047 px, rows of 100 px with a note of 50 px: the seventh row fits (1000 px), its note
    // does not.
    ReportEngine engine;
    // The data band names CH as its child, so each 100-high row is followed by its 50-high note,
    // 150 per pair: six pairs fill 900, row seven ends at 1000 and its note would end at 1050,
    // past 1047.
    load(engine,
         layoutOf(pageOf(
             QStringLiteral("Page1"),
             QStringLiteral("<TfrxMasterData Name=\"MD\" Top=\"0\" Height=\"100\" Width=\"700\" "
                            "DataSetName=\"Rows\" Child=\"CH\">\n") +
                 memo(QStringLiteral("mmRow"), 0, 0, QStringLiteral("row [Rows.\"N\"]")) +
                 QStringLiteral(
                     "</TfrxMasterData>\n<TfrxChild Name=\"CH\" Top=\"200\" Height=\"50\" Width=\"700\">\n") +
                 memo(QStringLiteral("mmChild"), 0, 0, QStringLiteral("note [Rows.\"N\"]")) +
                 QStringLiteral("</TfrxChild>\n"))));
    DataSet rows(QStringLiteral("Rows"), {QStringLiteral("N")});
    for (int i = 1; i <= 12; ++i)
        rows.addRow({i});
    engine.addDataSet(rows);
    engine.prepare();
    // Rows 1 to 6 stay on page one and 7 to 12, 900 high, fit on page two.
    QCOMPARE(int(engine.prepared().pages.size()), 2);
    for (const PreparedPage& page : engine.prepared().pages) {
        QStringList rowsHere;
        QStringList notesHere;
        for (const PreparedItem& item : page.items) {
            if (item.object->name == u"mmRow")
                rowsHere << item.text.mid(4);
            else if (item.object->name == u"mmChild")
                notesHere << item.text.mid(5);
        }
        QCOMPARE(notesHere, rowsHere);
    }
}

// A group whose header keeps it together starts on a new page when the rest of the page cannot hold the whole
// group.
void TestReportLayouts::groupKeptTogetherStartsOnANewPage()
{
    ReportEngine engine;
    load(engine,
         layoutOf(pageOf(
             QStringLiteral("Page1"),
             QStringLiteral("<TfrxGroupHeader Name=\"GH\" Top=\"0\" Height=\"20\" Width=\"700\" "
                            "Condition=\"Rows.&#34;Group&#34;\" KeepTogether=\"True\">\n") +
                 memo(QStringLiteral("mmGroup"), 0, 0, QStringLiteral("[Rows.\"Group\"]")) +
                 QStringLiteral("</TfrxGroupHeader>\n<TfrxMasterData Name=\"MD\" Top=\"40\" Height=\"100\" "
                                "Width=\"700\" DataSetName=\"Rows\">\n") +
                 memo(QStringLiteral("mmRow"), 0, 0, QStringLiteral("[Rows.\"Group\"][Line#]")) +
                 QStringLiteral("</TfrxMasterData>\n"))));
    // Group A needs 20 + 8 × 100 = 820; group B needs 20 + 3 × 100 = 320, and 820 + 320 = 1140
    // exceeds the 1047 of one page.
    DataSet rows(QStringLiteral("Rows"), {QStringLiteral("Group")});
    for (int i = 0; i < 8; ++i) // 20 + 800 px
        rows.addRow({QStringLiteral("A")});
    for (int i = 0; i < 3; ++i) // 20 + 300 px: does not fit below A in 1047 px
        rows.addRow({QStringLiteral("B")});
    engine.addDataSet(rows);
    engine.prepare();
    // A fits on page one and B moves whole to page two.
    QCOMPARE(int(engine.prepared().pages.size()), 2);
    QStringList second;
    for (const PreparedItem& item : engine.prepared().pages[1].items)
        second << item.text;
    // Line# keeps counting across groups, so B's rows are 9 to 11; comparing every item on page
    // two also shows nothing else prints there.
    QCOMPARE(second, (QStringList{QStringLiteral("B"), QStringLiteral("B9"), QStringLiteral("B10"),
                                  QStringLiteral("B11")}));
}

void TestReportLayouts::collectionPrintsFully_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("texts"); // each found in the PDF's text
    // The invoice's total per order is 2 × 12.50 + 1 × 1200.00 = 1,225.00, and eight orders take
    // two pages.
    QTest::newRow("master/detail invoice") << QStringLiteral("invoice.fr3") << 2
                                           << QStringList{QStringLiteral("启明培训学校 销售发票"),
                                                          QStringLiteral("Printed by admin on 2016-06-23"),
                                                          QStringLiteral("第 1 页 / 共 2 页"),
                                                          QStringLiteral("订单号：SO-1"),
                                                          QStringLiteral("客户：ACME LTD 已付款"),
                                                          QStringLiteral("1. 教材"),
                                                          QStringLiteral("12.50"),
                                                          QStringLiteral("25.00"),
                                                          QStringLiteral("共 2 项"),
                                                          QStringLiteral("合计：1,225.00"),
                                                          QStringLiteral("订单号：SO-2"),
                                                          QStringLiteral("客户：BETA CO 未付款"),
                                                          QStringLiteral("全部订单：8 张")};
    // Regional totals: east 1200 + 300 = 1,500.00, west 80.00, all 1,580.00, average 1580 / 3 =
    // 526.67.
    QTest::newRow("grouped sales")
        << QStringLiteral("grouped-sales.fr3") << 1
        << QStringList{QStringLiteral("分区销售统计"),   QStringLiteral("区域：东区"),
                       QStringLiteral("2016-06-01"),     QStringLiteral("1,200.00"),
                       QStringLiteral("大单"),           QStringLiteral("东区 小计（2 笔）：1,500.00"),
                       QStringLiteral("区域：西区"),     QStringLiteral("西区 小计（1 笔）：80.00"),
                       QStringLiteral("总计：1,580.00"), QStringLiteral("平均 526.67，最大 1200，最小 80")};
    QTest::newRow("form-style payment slip") << QStringLiteral("payment-slip.fr3") << 1
                                             << QStringList{QStringLiteral("缴 费 单"),
                                                            QStringLiteral("No.000123"),
                                                            QStringLiteral("缴款人：张三"),
                                                            QStringLiteral("项　目：会计培训（2016 年度）"),
                                                            QStringLiteral("金额：￥1,280.00 （含税 6%）"),
                                                            QStringLiteral("请于 2016年7月23日 前缴清"),
                                                            QStringLiteral("收款人：李四")};
    QTest::newRow("label sheet") << QStringLiteral("label-sheet.fr3") << 1
                                 << QStringList{QStringLiteral("教材标签"),   QStringLiteral("A1"),
                                                QStringLiteral("一楼阅览室"), QStringLiteral("《会计基础》"),
                                                QStringLiteral("￥35.00"),    QStringLiteral("备注：第二版"),
                                                QStringLiteral("共 7 张")};
}

// Layouts in the style of real files of this format, each using many of the features at once, print all they
// hold (checked in the PDF's text; their look was checked by eye on the PDF's pages).
void TestReportLayouts::collectionPrintsFully()
{
    QFETCH(QString, file);
    QFETCH(int, pages);
    QFETCH(QStringList, texts);
    ReportEngine engine;
    QString error;
    // Unlike the built-in fixtures, these layouts are read from files under
    // tests/fixtures/layouts/ with the path formed from the macro given; loadFromFile fills error
    // on failure.
    QVERIFY2(
        engine.loadFromFile(QStringLiteral(PIAOANTONG_SOURCE_DIR "/tests/fixtures/layouts/") + file, &error),
        qPrintable(error));
    engine.setVariable(QStringLiteral("CompanyName"), QStringLiteral("启明培训学校"));
    engine.setVariable(QStringLiteral("UserName"), QStringLiteral("admin"));
    engine.setVariable(QStringLiteral("RealName"), QStringLiteral("李四"));

    DataSet orders(QStringLiteral("Orders"),
                   {QStringLiteral("Id"), QStringLiteral("OrderNo"), QStringLiteral("Customer"),
                    QStringLiteral("Address"), QStringLiteral("Paid"), QStringLiteral("OrderDate")});
    DataSet lines(QStringLiteral("Lines"), {QStringLiteral("OrderId"), QStringLiteral("Item"),
                                            QStringLiteral("Qty"), QStringLiteral("Price")});
    // Odd orders are Acme Ltd and paid (i % 2 is 1), even orders Beta Co and unpaid; each order
    // gets the same two lines.
    for (int i = 1; i <= 8; ++i) {
        orders.addRow({i, QStringLiteral("SO-%1").arg(i),
                       i % 2 ? QStringLiteral("Acme Ltd") : QStringLiteral("Beta Co"),
                       QStringLiteral("  上海市 %1 号  ").arg(i), i % 2,
                       QStringLiteral("2016-06-23 09:30:00")});
        lines.addRow({i, QStringLiteral("教材"), 2, 12.5});
        lines.addRow({i, QStringLiteral("培训费"), 1, 1200.0});
    }
    // Lines follow the current order by matching OrderId to Id.
    lines.setMaster(QStringLiteral("Orders"), {QStringLiteral("Id")}, {QStringLiteral("OrderId")});
    DataSet sales(QStringLiteral("Sales"), {QStringLiteral("Region"), QStringLiteral("SaleDate"),
                                            QStringLiteral("Item"), QStringLiteral("Amount")});
    sales.addRow({QStringLiteral("东区"), QStringLiteral("2016-06-01"), QStringLiteral("会计班"), 1200.0});
    sales.addRow({QStringLiteral("东区"), QStringLiteral("2016-06-03"), QStringLiteral("电脑班"), 300.0});
    sales.addRow({QStringLiteral("西区"), QStringLiteral("2016-06-02"), QStringLiteral("书本"), 80.0});
    DataSet slip(QStringLiteral("Slip"),
                 {QStringLiteral("No"), QStringLiteral("Payer"), QStringLiteral("Course"),
                  QStringLiteral("Term"), QStringLiteral("Amount"), QStringLiteral("TaxRate"),
                  QStringLiteral("IssueDate")});
    slip.addRow({QStringLiteral("000123"), QStringLiteral("张三"), QStringLiteral("会计培训"),
                 QStringLiteral("2016春"), 1280.0, 0.06, QStringLiteral("2016-06-23")});
    DataSet books(QStringLiteral("Books"),
                  {QStringLiteral("Title"), QStringLiteral("Price"), QStringLiteral("ISBN"),
                   QStringLiteral("Shelf"), QStringLiteral("Note")});
    // Seven books; the first is titled 会计基础 and carries the only note, and the ISBN ends with i
    // padded to three digits, so book 0 ends in 000. Shelves cycle a1 to a3.
    for (int i = 0; i < 7; ++i)
        books.addRow({i ? QStringLiteral("教材 %1").arg(i) : QStringLiteral("会计基础"), 35.0 + i,
                      QStringLiteral("978711500%1").arg(i, 3, 10, QLatin1Char('0')),
                      QStringLiteral("a%1").arg(i % 3 + 1), i == 0 ? QStringLiteral("第二版") : QString()});
    DataSet shelves(QStringLiteral("Shelves"), {QStringLiteral("Code"), QStringLiteral("Room")});
    shelves.addRow({QStringLiteral("A1"), QStringLiteral("一楼阅览室")});
    shelves.addRow({QStringLiteral("A2"), QStringLiteral("二楼资料室")});
    shelves.addRow({QStringLiteral("A3"), QStringLiteral("三楼教师室")});
    // All six data sets are offered to every fixture; each layout reads only those it names.
    for (DataSet* set : {&orders, &lines, &sales, &slip, &books, &shelves})
        engine.addDataSet(*set);
    engine.prepare();
    // Page counts come from the data table, one per fixture.
    QCOMPARE(int(engine.prepared().pages.size()), pages);

    // completeBaseName drops the extension, so invoice.fr3 is written as invoice.pdf.
    const QString pdf = m_dir.filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".pdf"));
    QVERIFY2(WritePdf(pdf, engine.prepared(), &error), qPrintable(error));
    // The text extractor drops the spaces between Chinese characters; spaces do not count.
    static const QRegularExpression space(QStringLiteral("[\\s\\x{3000}]+"));
    const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).remove(space);
    for (const QString& expected : texts)
        QVERIFY2(text.contains(QString(expected).remove(space)),
                 qPrintable(expected + QStringLiteral(" not in ") + text));
}

void TestReportLayouts::bandColumnsFillRowsAcross_data()
{
    QTest::addColumn<int>("columns");
    // An empty string leaves the band without column sizes.
    QTest::addColumn<QString>("sizes"); // the band's column attributes as the file holds them
    QTest::addColumn<double>("step");   // pixels from one column's left edge to the next one's
    QTest::newRow("two columns, width and gap")
        << 2 << QStringLiteral("ColumnWidth=\"300\" ColumnGap=\"40\"") << 340.0;
    // The decimal comma is read as a decimal point: 300.5 + 19.5 = 320.
    QTest::newRow("decimal comma") << 2 << QStringLiteral("ColumnWidth=\"300,5\" ColumnGap=\"19,5\"")
                                   << 320.0;
    // Without sizes the columns split the band's 720 width: 720 / 3 = 240.
    QTest::newRow("three columns share the band's width") << 3 << QString() << 240.0;
}

// Ten records in columns: record 1 in the first column, 2 in the second, the next row below; the footer
// follows the last row.
void TestReportLayouts::bandColumnsFillRowsAcross()
{
    QFETCH(int, columns);
    QFETCH(QString, sizes);
    QFETCH(double, step);
    ReportEngine engine;
    // A 30-high band with the given column count and sizes, and a footer placed after it whose
    // memo sits at the same 5 below the band's top as the record memo.
    load(engine,
         layoutOf(pageOf(
             QStringLiteral("Page1"),
             QStringLiteral(
                 "<TfrxMasterData Name=\"MD\" Top=\"0\" Height=\"30\" Width=\"720\" DataSetName=\"Rows\" "
                 "Columns=\"%1\" %2>\n")
                     .arg(columns)
                     .arg(sizes) +
                 QStringLiteral(
                     "<TfrxMemoView Name=\"mmRow\" Left=\"10\" Top=\"5\" Width=\"200\" Height=\"20\" "
                     "Text=\"rec[Rows.&#34;N&#34;]\"/>\n</TfrxMasterData>\n"
                     "<TfrxFooter Name=\"FT\" Top=\"100\" Height=\"30\" Width=\"720\">\n") +
                 memo(QStringLiteral("mmEnd"), 10, 5, QStringLiteral("end")) +
                 QStringLiteral("</TfrxFooter>\n"))));
    DataSet rows(QStringLiteral("Rows"), {QStringLiteral("N")});
    for (int i = 1; i <= 10; ++i)
        rows.addRow({i});
    engine.addDataSet(rows);
    engine.prepare();
    QCOMPARE(int(engine.prepared().pages.size()), 1);
    const QString pdf = m_dir.filePath(QStringLiteral("columns%1.pdf").arg(columns));
    QString error;
    QVERIFY2(WritePdf(pdf, engine.prepared(), &error), qPrintable(error));
    const QHash<QString, QPointF> words = wordPositions(pdf);
    // Pixels to PDF points at 96 dpi: 1 px = 0.75 pt.
    constexpr double kPoint = 72.0 / 96.0;
    const QPointF first = words.value(QStringLiteral("rec1"));
    // The first record's text starts at the margin, plus the memo's left 10, plus 2 more px, all
    // in points, within 1.5 pt.
    QVERIFY2(std::abs(first.x() - (kMarginPx + 10 + 2) * kPoint) < 1.5,
             qPrintable(QString::number(first.x())));
    for (int i = 1; i <= 10; ++i) {
        const QString name = QStringLiteral("rec%1").arg(i);
        QVERIFY2(words.contains(name), qPrintable(name));
        // Records fill a row across before starting the next: with 3 columns, record 5 is column
        // 1, row 1, expected 240 × 0.75 = 180 pt right of record 1 and 30 × 0.75 = 22.5 pt below
        // it.
        const int column = (i - 1) % columns;
        const int row = (i - 1) / columns;
        const QPointF at = words.value(name);
        QVERIFY2(std::abs(at.x() - first.x() - column * step * kPoint) < 1.0,
                 qPrintable(QStringLiteral("%1 at x %2").arg(name).arg(at.x())));
        QVERIFY2(std::abs(at.y() - first.y() - row * 30 * kPoint) < 1.0,
                 qPrintable(QStringLiteral("%1 at y %2").arg(name).arg(at.y())));
    }
    // Rows used, rounded up: 5 for two columns, 4 for three; the footer's text lies that many
    // 30-px rows below record 1.
    const int rowCount = (10 + columns - 1) / columns;
    const QPointF end = words.value(QStringLiteral("end"));
    QVERIFY2(std::abs(end.y() - first.y() - rowCount * 30 * kPoint) < 1.0,
             qPrintable(QString::number(end.y())));
}

// A bar per record of the data set, as high as its value, with the records' labels under the axis.
void TestReportLayouts::barChartFromADataSet()
{
    ReportEngine engine;
    // One bar series whose labels come from the Item field and values from the Amount expression;
    // soNone and TopN 0 keep all three records in data order.
    load(engine,
         chartLayout(
             QStringLiteral("Chart=\"%1\"").arg(savedChart({QStringLiteral("TBarSeries")})),
             QStringLiteral("<item DataType=\"dtDBData\" DataSetName=\"Sales\" "
                            "Source1=\"Sales.&#34;Item&#34;\" Source2=\"&#60;Sales.&#34;Amount&#34;&#62;\" "
                            "SortOrder=\"soNone\" TopN=\"0\"/>\n")));
    DataSet sales(QStringLiteral("Sales"), {QStringLiteral("Item"), QStringLiteral("Amount")});
    sales.addRow({QStringLiteral("会计班"), 100.0});
    sales.addRow({QStringLiteral("电脑班"), 300.0});
    sales.addRow({QStringLiteral("书本"), 200.0});
    engine.addDataSet(sales);
    engine.prepare();
    QCOMPARE(int(engine.prepared().pages.size()), 1);

    const QImage image = RenderPageToImage(engine.prepared().pages.front(), 96);
    // The chart object's box in the 96-dpi image: band at the margin, chart at (20, 20) in it, 400
    // × 250.
    const QRect box(int(kMarginPx) + 20, int(kMarginPx) + 20, 400, 250);
    const std::vector<ColouredRun> bars = colouredRuns(image, box);
    // Exactly three coloured runs: axes, grid and text are black or grey and do not count.
    QCOMPARE(int(bars.size()), 3);
    // At least 20 px, so the height ratios below are not dominated by rounding.
    QVERIFY(bars[0].height > 20);
    // Values 100, 300 and 200 give heights in the ratio 1 : 3 : 2, each checked within 0.1.
    QVERIFY2(std::abs(double(bars[1].height) / bars[0].height - 3.0) < 0.1,
             qPrintable(QString::number(bars[1].height)));
    QVERIFY2(std::abs(double(bars[2].height) / bars[0].height - 2.0) < 0.1,
             qPrintable(QString::number(bars[2].height)));
    // Nothing coloured outside the object's box.
    QCOMPARE(int(colouredRuns(image, QRect(box.right() + 2, box.top(), 200, 250)).size()), 0);

    const QString pdf = m_dir.filePath(QStringLiteral("bar-chart.pdf"));
    QString error;
    QVERIFY2(WritePdf(pdf, engine.prepared(), &error), qPrintable(error));
    const QHash<QString, QPointF> words = wordPositions(pdf);
    // The three labels and two of the axis values must appear as extracted words.
    for (const char* label : {"会计班", "电脑班", "书本", "100", "300"})
        QVERIFY2(words.contains(QString::fromUtf8(label)), label);
    // Each label stands under its bar.
    constexpr double kPoint = 72.0 / 96.0;
    // Bar ends are image pixels at 96 dpi, scaled to points to compare with word positions: each
    // label starts before the end of its own bar and after the end of the previous one.
    QVERIFY(words.value(QStringLiteral("会计班")).x() < bars[0].last * kPoint);
    QVERIFY(words.value(QStringLiteral("电脑班")).x() > bars[0].last * kPoint);
    QVERIFY(words.value(QStringLiteral("电脑班")).x() < bars[1].last * kPoint);
    QVERIFY(words.value(QStringLiteral("书本")).x() > bars[1].last * kPoint);
}

// Slices clockwise from twelve o'clock, each as large as its share: 1, 1 and 2 fill a quarter, a quarter and
// a half; a legend names them.
void TestReportLayouts::pieChartFromFixedValues()
{
    ReportEngine engine;
    // A pie series over fixed values: names and values given as semicolon-separated lists of equal
    // length.
    load(engine, chartLayout(QStringLiteral("Chart=\"%1\"").arg(savedChart({QStringLiteral("TPieSeries")})),
                             QStringLiteral("<item DataType=\"dtFixedData\" XSource=\"甲班;乙班;丙班\" "
                                            "YSource=\"1;1;2\"/>\n")));
    engine.prepare();
    const QImage image = RenderPageToImage(engine.prepared().pages.front(), 96);
    const QRect box(int(kMarginPx) + 20, int(kMarginPx) + 20, 400, 250);
    const std::vector<ColouredRun> runs = colouredRuns(image, box);
    // The pie is the leftmost run; the legend's coloured marks form at least one more run to its
    // right.
    QVERIFY(runs.size() >= 2); // the pie, then the legend's marks
    const ColouredRun& pie = runs.front();
    // Half the run's width is the radius; above 80 px means the pie fills most of the 250-high
    // box.
    const double radius = (pie.last - pie.first) / 2.0;
    QVERIFY2(radius > 80, qPrintable(QString::number(radius)));
    const double cx = (pie.first + pie.last) / 2.0;
    // Start reversed so the first coloured pixel found sets both bounds through min and max.
    int top = box.bottom();
    int bottom = box.top();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        // The straight-up column through the centre is where the first and third slices meet, so
        // the scan runs 4 px to its left.
        if (isColoured(image.pixelColor(int(cx) - 4, y))) { // beside the line between two slices
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    const double cy = (top + bottom) / 2.0;
    // The vertical radius matches the horizontal one within 3 px, so the pie is round.
    QVERIFY(std::abs((bottom - top) / 2.0 - radius) < 3);
    // Samples halfway out along a diagonal, 0.7 × d each way; image y grows downward, so -d is
    // toward twelve o'clock.
    const double d = radius / 2;
    auto at = [&](double dx, double dy) { return image.pixelColor(int(cx + dx), int(cy + dy)).rgb(); };
    // Values 1, 1, 2 make the first slice 12 to 3 o'clock, the second 3 to 6, and the third the
    // left half, 6 round to 12.
    const QRgb first = at(d * 0.7, -d * 0.7); // between twelve and three o'clock
    const QRgb second = at(d * 0.7, d * 0.7); // between three and six
    const QRgb third = at(-d * 0.7, d * 0.7); // six to twelve
    QVERIFY(isColoured(QColor(first)) && isColoured(QColor(second)) && isColoured(QColor(third)));
    QVERIFY(first != second && second != third && first != third);
    // Both the upper-left diagonal point and the point straight left lie in the half-sized third
    // slice.
    QCOMPARE(at(-d * 0.7, -d * 0.7), third);
    QCOMPARE(at(-d, 0), third);

    const QString pdf = m_dir.filePath(QStringLiteral("pie-chart.pdf"));
    QString error;
    QVERIFY2(WritePdf(pdf, engine.prepared(), &error), qPrintable(error));
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).remove(space);
    // With whitespace removed each legend entry reads as a name followed by its value.
    for (const char* entry : {"甲班1", "乙班1", "丙班2"})
        QVERIFY2(text.contains(QString::fromUtf8(entry)), qPrintable(text));
}

void TestReportLayouts::chartsThatCannotPrintSaySo_data()
{
    QTest::addColumn<QString>("chart");
    QTest::addColumn<QString>("says");
    // A hex string that does not hold a saved component.
    QTest::newRow("not a saved component")
        << QStringLiteral("0102030405060708") << QStringLiteral("保存的图表数据无法读取");
    // A saved series of a kind the renderer does not draw; the message names its class.
    QTest::newRow("series kind not drawn")
        << savedChart({QStringLiteral("TGanttSeries")}) << QStringLiteral("不支持的序列类型TGanttSeries");
    // The saved chart has no series while the layout gives one item.
    QTest::newRow("fewer saved series than items")
        << savedChart({}) << QStringLiteral("保存的图表数据无法读取");
}

// A chart whose kind cannot be told prints a marked frame saying why, and nothing of its series.
void TestReportLayouts::chartsThatCannotPrintSaySo()
{
    QFETCH(QString, chart);
    QFETCH(QString, says);
    ReportEngine engine;
    // Every row gives two fixed values, so any series that did print would put colour and its
    // labels on the page.
    load(engine,
         chartLayout(
             QStringLiteral("Chart=\"%1\"").arg(chart),
             QStringLiteral("<item DataType=\"dtFixedData\" XSource=\"甲班;乙班\" YSource=\"1;2\"/>\n")));
    engine.prepare();
    const QImage image = RenderPageToImage(engine.prepared().pages.front(), 96);
    const QRect box(int(kMarginPx) + 20, int(kMarginPx) + 20, 400, 250);
    // No coloured pixel inside the chart's box.
    QCOMPARE(int(colouredRuns(image, box).size()), 0);
    const QString pdf = m_dir.filePath(QStringLiteral("unprintable-chart.pdf"));
    QString error;
    QVERIFY2(WritePdf(pdf, engine.prepared(), &error), qPrintable(error));
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).remove(space);
    // A general message plus the row's specific reason, both read from the PDF text with
    // whitespace removed.
    QVERIFY2(text.contains(QStringLiteral("图表无法打印")) && text.contains(says), qPrintable(text));
    // None of the series' labels print.
    QVERIFY(!text.contains(QStringLiteral("甲班")));
}

void TestReportLayouts::textsSizeThemselves_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("anchor"); // the edge of the printed word that stays where the object stands
    // No stored width: the text must still print whole, starting at the object's left.
    QTest::newRow("left-aligned, no width")
        << QStringLiteral("Width=\"0\"") << QStringLiteral("Printed") << QStringLiteral("left");
    QTest::newRow("left-aligned, too narrow")
        << QStringLiteral("Width=\"12\"") << QStringLiteral("Unwrapped") << QStringLiteral("left");
    // Right-aligned with no width: the text grows leftward from where the object stands.
    QTest::newRow("right-aligned, no width") << QStringLiteral("Width=\"0\" HAlign=\"haRight\"")
                                             << QStringLiteral("2016-06-23") << QStringLiteral("right");
    // A stored width wider than the text: the right edge stays 400 in.
    QTest::newRow("right-aligned, too wide") << QStringLiteral("Width=\"400\" HAlign=\"haRight\"")
                                             << QStringLiteral("10:20:30") << QStringLiteral("right");
    QTest::newRow("centred, no width") << QStringLiteral("Width=\"0\" HAlign=\"haCenter\"")
                                       << QStringLiteral("Centred") << QStringLiteral("centre");
}

// A text that sizes itself (AutoWidth) prints whole on one line whatever width it was stored with; its left
// edge, right edge or centre stays where the designer put it, as its alignment says.
void TestReportLayouts::textsSizeThemselves()
{
    QFETCH(QString, attributes);
    QFETCH(QString, text);
    QFETCH(QString, anchor);
    // The object's left edge in the page footer, and the inset in pixels between the object's edge
    // and the printed text.
    constexpr double left = 300;
    constexpr double gap = 2;
    ReportEngine engine;
    load(engine, layoutOf(pageOf(
                     QStringLiteral("Page1"),
                     QStringLiteral("<TfrxPageFooter Name=\"PF\" Top=\"500\" Height=\"20\" Width=\"700\">\n"
                                    "<TfrxMemoView Name=\"mmAuto\" Left=\"%1\" Top=\"0\" Height=\"20\" %2 "
                                    "AutoWidth=\"True\" Text=\"%3\"/>\n</TfrxPageFooter>\n")
                         .arg(left)
                         .arg(attributes, text))));
    engine.prepare();
    const PreparedItem* item = PreparedItemNamed(engine.prepared(), QStringLiteral("mmAuto"));
    QVERIFY(item);
    // The prepared box is wider than the two insets, so it has grown to hold the text.
    QVERIFY(item->rect.width() > 2 * gap);
    const QString pdf = m_dir.filePath(QStringLiteral("autowidth.pdf"));
    QString error;
    QVERIFY2(WritePdf(pdf, engine.prepared(), &error), qPrintable(error));
    // The word's horizontal extent in 96-dpi pixels, read from the PDF.
    const auto [xMin, xMax] = printedExtent(pdf, text);
    QVERIFY2(xMax > xMin, qPrintable(PdfText(pdf)));
    // The stored box built from the row's Width attribute; only its horizontal edges are used. For
    // Width 0 it has no width, so left, right and centre all sit at margin + 300.
    const QRectF stored =
        QRectF(kMarginPx + left, 0,
               ParseLayoutNumber(
                   QRegularExpression(QStringLiteral("Width=\"(\\d+)\"")).match(attributes).captured(1), 0),
               1);
    constexpr double tolerance = 2.5; // a glyph's side bearing
    // Left: xMin near margin + 302. Right with width 400: xMax near margin + 700 - 2. Centred with
    // width 0: the word's middle near margin + 300.
    if (anchor == u"left")
        QVERIFY2(std::abs(xMin - (stored.left() + gap)) < tolerance, qPrintable(QString::number(xMin)));
    else if (anchor == u"right")
        QVERIFY2(std::abs(xMax - (stored.right() - gap)) < tolerance, qPrintable(QString::number(xMax)));
    else
        QVERIFY2(std::abs((xMin + xMax) / 2 - stored.center().x()) < tolerance,
                 qPrintable(QString::number((xMin + xMax) / 2)));
    // The object's box is the text's: its frame and fill stand around the printed word.
    QVERIFY(item->rect.left() + gap <= xMin + tolerance && xMax <= item->rect.right() - gap + tolerance);
}

void TestReportLayouts::barcodeDataStoredAsHex_data()
{
    QTest::addColumn<QString>("barType");
    QTest::addColumn<QString>("data");
    QTest::newRow("QR, Chinese and a link")
        << QStringLiteral("bcCodeQR") << QStringLiteral("收据 NO.000123 https://example.org/r?a=1&b=2");
    QTest::newRow("Data Matrix") << QStringLiteral("bcCodeDataMatrix") << QStringLiteral("学费 1,250.00");
    QTest::newRow("PDF417") << QStringLiteral("bcCodePDF417") << QStringLiteral("某某培训学校 2016-06-23");
}

// A 2D barcode that stores its data as hex (UTF-8 bytes) prints the same symbol as one that stores the text.
void TestReportLayouts::barcodeDataStoredAsHex()
{
    QFETCH(QString, barType);
    QFETCH(QString, data);
    // Builds and prepares a fresh engine with one 2D barcode carrying the given data attribute,
    // returning the prepared text (empty when the item is missing) and page one rendered at 96
    // dpi.
    auto printed = [&](const QString& dataAttribute) {
        ReportEngine engine;
        load(engine,
             layoutOf(
                 pageOf(QStringLiteral("Page1"),
                        QStringLiteral("<TfrxReportTitle Name=\"T\" Top=\"0\" Height=\"200\" Width=\"700\">\n"
                                       "<TfrxBarcode2DView Name=\"bc\" Left=\"20\" Top=\"20\" Width=\"150\" "
                                       "Height=\"150\" BarType=\"%1\" %2/>\n</TfrxReportTitle>\n")
                            .arg(barType, dataAttribute))));
        engine.prepare();
        const PreparedItem* item = PreparedItemNamed(engine.prepared(), QStringLiteral("bc"));
        return std::make_pair(item ? item->text : QString(),
                              RenderPageToImage(engine.prepared().pages.front(), 96));
    };
    // The data as upper-case hex of its UTF-8 bytes; each Chinese character here is three bytes,
    // six hex digits.
    const auto [hexText, fromHex] =
        printed(QStringLiteral("HexData=\"%1\"").arg(QString::fromLatin1(data.toUtf8().toHex().toUpper())));
    // The same data as a text attribute, escaped so the link's ampersand survives.
    const auto [plainText, fromText] = printed(QStringLiteral("Text=\"%1\"").arg(data.toHtmlEscaped()));
    QCOMPARE(hexText, data);
    QCOMPARE(plainText, data);
    // Counts dark pixels in the barcode's 150 × 150 box.
    int dark = 0;
    for (int y = int(kMarginPx) + 20; y < int(kMarginPx) + 170; ++y) {
        for (int x = int(kMarginPx) + 20; x < int(kMarginPx) + 170; ++x)
            dark += isDark(fromHex, x, y);
    }
    // More than 1000 dark pixels shows a symbol was drawn, not an empty box.
    QVERIFY2(dark > 1000, "the symbol is printed");
    // QImage comparison is pixel by pixel, so both ways of storing the data must give identical
    // symbols.
    QVERIFY(fromHex == fromText);
}

void TestReportLayouts::darkFillsUnderWhiteText_data()
{
    // 8388608 is navy (0x800000 as BGR).
    QTest::addColumn<QString>("fill");    // the band's attributes
    QTest::addColumn<QString>("element"); // a fill element inside the band
    QTest::addColumn<bool>("glass");      // the upper half is lighter than the lower
    // A plain band colour.
    QTest::newRow("plain colour") << QStringLiteral("Color=\"8388608\"") << QString() << false;
    QTest::newRow("gradient")
        << QStringLiteral("FillType=\"ftGradient\" Fill.StartColor=\"8388608\" Fill.EndColor=\"0\" "
                          "Fill.GradientStyle=\"gsVertical\"")
        << QString() << false;
    // The band says it is a gradient and the colours come from an element inside it.
    QTest::newRow("gradient element")
        << QStringLiteral("FillType=\"ftGradient\"")
        << QStringLiteral(
               "<TfrxGradientFill StartColor=\"0\" EndColor=\"8388608\" GradientStyle=\"gsHorizontal\"/>")
        << false;
    // The band gives no fill type; the gradient element alone must still fill it.
    QTest::newRow("gradient element without a type")
        << QString() << QStringLiteral("<TfrxGradientFill StartColor=\"0\" EndColor=\"8388608\"/>") << false;
    QTest::newRow("glass")
        << QStringLiteral(
               "FillType=\"ftGlass\" Fill.Color=\"8388608\" Fill.Blend=\"0.2\" Fill.Hatch=\"False\"")
        << QString() << true;
    QTest::newRow("glass element, hatched")
        << QStringLiteral("FillType=\"ftGlass\"")
        << QStringLiteral("<TfrxGlassFill Color=\"8388608\" Blend=\"0.2\" Hatch=\"True\"/>") << true;
}

// A band filled dark (a colour, a gradient, glass) prints its fill under its objects, and white text on it
// stays readable.
void TestReportLayouts::darkFillsUnderWhiteText()
{
    QFETCH(QString, fill);
    QFETCH(QString, element);
    QFETCH(bool, glass);
    ReportEngine engine;
    load(engine,
         layoutOf(pageOf(
             QStringLiteral("Page1"),
             QStringLiteral("<TfrxReportTitle Name=\"T\" Top=\"0\" Height=\"80\" Width=\"700\" %1>\n%2\n"
                            "<TfrxMemoView Name=\"mmTitle\" Left=\"20\" Top=\"20\" Width=\"300\" "
                            "Height=\"40\" ParentFont=\"False\" Font.Name=\"Arial\" Font.Height=\"-32\" "
                            "Font.Style=\"1\" Font.Color=\"16777215\" Text=\"WHITE\"/>\n"
                            "</TfrxReportTitle>\n")
                 .arg(fill, element))));
    engine.prepare();
    const QImage image = RenderPageToImage(engine.prepared().pages.front(), 96);
    const int x0 = int(kMarginPx);
    const int y0 = int(kMarginPx);
    // Grey level at a point given relative to the band's top-left corner.
    auto gray = [&](int x, int y) { return qGray(image.pixel(x0 + x, y0 + y)); };
    // The fill, beside the text, from top to bottom of the band.
    for (int x : {30, 500, 690}) {
        for (int y : {3, 40, 76})
            QVERIFY2(gray(x, y) < 90,
                     qPrintable(QStringLiteral("at %1,%2: %3").arg(x).arg(y).arg(gray(x, y))));
    }
    int white = 0;
    // Counts near-white pixels inside the memo's box; over 200 shows the white letters are drawn
    // on top of the fill.
    for (int y = 20; y < 60; ++y) {
        for (int x = 20; x < 320; ++x)
            white += gray(x, y) > 220;
    }
    QVERIFY2(white > 200, qPrintable(QString::number(white)));
    // Glass rows must be lighter near the top of the band than near the bottom by more than 15
    // grey levels.
    if (glass)
        QVERIFY2(gray(600, 10) > gray(600, 70) + 15,
                 qPrintable(QStringLiteral("%1 over %2").arg(gray(600, 10)).arg(gray(600, 70))));
}

// A header set in Arial Unicode MS keeps the lines it was designed with: its Latin letters are as wide as
// Arial's (the widths of the public Helvetica metrics, which Arial shares, in thousandths of an em) and its
// ideographs one em.
void TestReportLayouts::arialUnicodeKeepsItsLines()
{
    // Widths in thousandths of an em for every Latin character the lines use.
    const QHash<QChar, int> arial = {{u' ', 278}, {u'.', 278}, {u',', 278}, {u'0', 556}, {u'1', 556},
                                     {u'2', 556}, {u'3', 556}, {u'A', 667}, {u'N', 722}, {u'R', 722},
                                     {u'c', 500}, {u'e', 556}, {u'i', 222}, {u'm', 833}, {u'n', 556},
                                     {u'o', 556}, {u'p', 556}, {u't', 278}, {u'u', 556}};
    const QStringList lines = {QStringLiteral("某某培训学校收款收据 Receipt No. 0123"),
                               QStringLiteral("Amount 1,230.00 人民币壹仟贰佰叁拾元整"),
                               QStringLiteral("收款人 Receipt 2013.12.31 Amount 学费 upon")};
    constexpr int pixelSize = 16;
    // The width in pixels the designer's font would give: characters from U+3000 up count one em,
    // others the table's width. A character missing from the table adds -100 em, so the comparison
    // fails.
    auto designedWidth = [&](const QString& text) {
        double em = 0;
        for (const QChar c : text)
            em += c.unicode() >= 0x3000 ? 1.0 : arial.value(c, -100000) / 1000.0; // a letter not listed fails
        // At 16 px per em; "No." gives (722 + 556 + 278) / 1000 × 16 ≈ 24.9 px.
        return em * pixelSize;
    };
    ReportEngine engine;
    // The three lines joined by spaces into one memo, in the family and size the header was
    // designed with.
    load(engine, layoutOf(pageOf(
                     QStringLiteral("Page1"),
                     QStringLiteral("<TfrxReportTitle Name=\"T\" Top=\"0\" Height=\"80\" Width=\"700\">\n") +
                         memo(QStringLiteral("mmHeader"), 0, 0, lines.join(u' '),
                              QStringLiteral("ParentFont=\"False\" Font.Name=\"Arial Unicode MS\" "
                                             "Font.Height=\"-16\"")) +
                         QStringLiteral("</TfrxReportTitle>\n"))));
    const ObjectDef* header = const_cast<Layout&>(engine.layout()).findObject(u"mmHeader");
    QVERIFY(header);
    // Metrics of the font the loaded object resolved to, measured without preparing or printing.
    const QFontMetricsF metrics(header->font);
    double widest = 0;
    for (const QString& line : lines) {
        const double designed = designedWidth(line);
        const double printed = metrics.horizontalAdvance(line);
        // Each line must come within 3 % of its designed width.
        QVERIFY2(std::abs(printed - designed) < designed * 0.03,
                 qPrintable(QStringLiteral("%1: %2 for %3").arg(line).arg(printed).arg(designed)));
        widest = std::max(widest, designed);
    }
    // In a box a little wider than its widest line, the header wraps into the three lines it was made of.
    const QRectF box =
        metrics.boundingRect(QRectF(0, 0, widest * 1.04, 1000), Qt::TextWordWrap, lines.join(u' '));
    // Dividing the wrapped height by the line spacing and rounding counts lines.
    QCOMPARE(qRound(box.height() / metrics.lineSpacing()), 3);
}

void TestReportLayouts::stampLiesAcrossThePage_data()
{
    QTest::addColumn<QSizeF>("paper"); // mm
    QTest::newRow("A4 portrait") << QSizeF(210, 297);
    QTest::newRow("half A4 landscape") << QSizeF(210, 148.5);
    QTest::newRow("half A4 portrait") << QSizeF(148.5, 210);
    QTest::newRow("third A4 landscape") << QSizeF(210, 99);
}

// A page's stamp is drawn over everything, large, rising across the page and within it, see-through, and
// as text that the PDF keeps.
void TestReportLayouts::stampLiesAcrossThePage()
{
    // The whole test needs pdftotext, so it skips first.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    QFETCH(QSizeF, paper);
    ReportEngine engine;
    // A page without margins holding a black shape that covers the full width and all but the last
    // 4 px of the height, and black text on top of it.
    load(engine,
         layoutOf(QStringLiteral("<TfrxReportPage Name=\"Page1\" PaperWidth=\"%1\" "
                                 "PaperHeight=\"%2\" LeftMargin=\"0\" RightMargin=\"0\" TopMargin=\"0\" "
                                 "BottomMargin=\"0\">\n<TfrxReportTitle Name=\"T\" Height=\"%3\">\n"
                                 "<TfrxShapeView Name=\"shBlock\" Left=\"0\" Top=\"0\" Width=\"%4\" "
                                 "Height=\"%3\" Color=\"0\"/>\n")
                      .arg(paper.width())
                      .arg(paper.height())
                      .arg(paper.height() * kPixelsPerMm - 4)
                      .arg(paper.width() * kPixelsPerMm) +
                  QStringLiteral("<TfrxMemoView Name=\"mmUnder\" Left=\"0\" Top=\"0\" Width=\"300\" "
                                 "Height=\"20\" Text=\"收据编号 123\"/>\n"
                                 "</TfrxReportTitle>\n</TfrxReportPage>\n")));
    // The stamp is set on the engine, not in the layout, and every prepared page carries it.
    engine.setPageStamp(QStringLiteral("作废"));
    engine.prepare();
    QCOMPARE(engine.prepared().pages.size(), size_t(1));
    const PreparedPage& page = engine.prepared().pages.front();
    QCOMPARE(page.stamp, QStringLiteral("作废"));
    const QString pdf = m_dir.filePath(QStringLiteral("stamp.pdf"));
    QString error;
    QVERIFY2(WritePdf(pdf, engine.prepared(), &error), qPrintable(error));
    // The characters as drawn, the word whole (a reading-order extraction splits turned text at its
    // characters).
    const QString text =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    QVERIFY2(text.contains(QStringLiteral("作废")) && text.contains(QStringLiteral("收据编号 123")),
             qPrintable(text));

    // The stamp on white paper: its red ink, where it lies and which way it rises.
    PreparedPage blank = page;
    blank.items.clear();
    // 48 dpi, half of 96, keeps the pixel scans short.
    const QImage image = RenderPageToImage(blank, 48);
    QRect ink;
    double leftY = 0, rightY = 0;
    int left = 0, right = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Red ink: red exceeding green by at least 60; white, black and grey all fail this.
            if (c.red() - c.green() < 60)
                continue;
            // The ink's bounding box grows to include each ink pixel.
            ink |= QRect(x, y, 1, 1);
            (x < image.width() / 2 ? leftY : rightY) += y;
            ++(x < image.width() / 2 ? left : right);
        }
    }
    const QString where = QStringLiteral("%1 x %2 px, ink at %3,%4 %5 x %6")
                              .arg(image.width())
                              .arg(image.height())
                              .arg(ink.x())
                              .arg(ink.y())
                              .arg(ink.width())
                              .arg(ink.height());
    // As large as the page lets it be: most of the page's width or height, and a good part of the other.
    const double across = double(ink.width()) / image.width();
    const double down = double(ink.height()) / image.height();
    // The larger of the ink's two spans must exceed 70 % of the page and the smaller 40 %.
    QVERIFY2(std::max(across, down) > 0.7 && std::min(across, down) > 0.4, qPrintable(where));
    // The ink stays at least 2 px inside the page on every side.
    QVERIFY2(image.rect().adjusted(2, 2, -2, -2).contains(ink), qPrintable(where));
    // The left half's ink lies lower on average than the right half's, since y grows downward, so
    // the stamp rises from left to right.
    QVERIFY2(left > 0 && right > 0 && leftY / left > rightY / right, qPrintable(where));

    // Over a black page the stamp lets the black show through: nowhere is it the stamp's own red.
    const QImage covered = RenderPageToImage(page, 48);
    // The shape leaves 4 px at the foot of the page, 2 px at 48 dpi, so the last two rows of white
    // paper are skipped.
    for (int y = 0; y < covered.height() - 2; ++y) {
        for (int x = 0; x < covered.width(); ++x)
            QVERIFY2(covered.pixelColor(x, y).red() < 150,
                     qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
    }
}

// Builds the application object and runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestReportLayouts)
#include "TestReportLayouts.moc"
