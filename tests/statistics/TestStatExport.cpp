// The three export formats, each file opened back the way its reader would see it.
#include "StatConditions.h"
#include "StatExport.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <QXmlStreamReader>
#include <numeric>

#include <memory>

// Registers ExportFormat with Qt's meta-type system, so writeFailureIsShownNotSuccess_data can put
// it in a QTest data column and QFETCH can read it back.
Q_DECLARE_METATYPE(ExportFormat)

class TestStatExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void xlsxHoldsNumbersAndTexts();
    void docxIsAWordPackageWithATitledTable();
    void htmlTableWithCaption();
    void officePrintsWholeNumbers_data();
    void officePrintsWholeNumbers();
    void writeFailureIsShownNotSuccess_data();
    void writeFailureIsShownNotSuccess();
    void proposedNameNamesThePeriod_data();
    void proposedNameNamesThePeriod();
    void dialogAddsTheExtension();
    void completedNameIsReplacedOnlyWhenAsked_data();
    void completedNameIsReplacedOnlyWhenAsked();

private:
    // Builds a path inside the temporary folder made for the running test function. It needs init
    // to have run first, because m_folder is null outside a test function.
    QString path(const QString& name) const { return m_folder->path() + "/" + name; }
    // init makes a new folder and cleanup drops it, so no test function sees another's files.
    std::unique_ptr<TempProgramFolder> m_folder;
    // Records every message box, question and reply that the export flow produces. A test sets
    // pathToChoose and answer on it before calling ExportStatTable.
    std::unique_ptr<RecordingPrompts> m_prompts;
};

namespace {

// Four columns, two receipt rows and a total row. The remark column holds markup characters,
// quotes, an apostrophe and a line break, so each format's escaping is exercised.
StatTable sampleTable()
{
    StatTable t;
    t.title = "收据统计";
    t.conditions = "开单日期 2024-05-01 至 2024-05-31；会计 O'Neil";
    t.headings = QStringList{"序号", "收据编号", "合计总额", "收据备注"};
    t.rows = {
        {"1", "SJ-0001", "100.10", "<b>&\"O'Neil\"</b>"},
        {"2", "SJ-0002", "200.25", "两行\n备注"},
        {"合计", "", "300.35", ""},
    };
    // Index 2 is 合计总额, the money column; the others are texts.
    t.numericColumns = {2};
    t.columnWidths = {50, 120, 100, 200};
    return t;
}

// Runs the unzip tool with -p, which writes the entry's bytes to standard output. A timeout after
// 10 seconds or a non-zero exit gives an empty array, so the caller's contains and compare checks
// fail instead of the test hanging.
QByteArray unzipEntry(const QString& archive, const QString& entry)
{
    // unzip reads the entry name as a pattern, in which brackets are wildcards.
    QString pattern = entry;
    // Needed for "[Content_Types].xml", whose brackets unzip would otherwise treat as a character
    // class.
    pattern.replace("[", "\\[").replace("]", "\\]");
    QProcess unzip;
    unzip.start("unzip", {"-p", archive, pattern});
    if (!unzip.waitForFinished(10000) || unzip.exitCode() != 0)
        return QByteArray();
    return unzip.readAllStandardOutput();
}

QStringList zipEntries(const QString& archive)
{
    QProcess unzip;
    // unzip -Z1 lists one entry name per line and nothing else; on failure the result is an empty
    // list.
    unzip.start("unzip", {"-Z1", archive});
    if (!unzip.waitForFinished(10000) || unzip.exitCode() != 0)
        return {};
    QStringList names = QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Sorted, so the comparison with an expected list does not depend on the order of entries in
    // the archive.
    names.sort();
    return names;
}

// Texts of the elements named `cell` grouped by the elements named `row` (rows without such cells left out),
// read with a real XML reader, so the file must be well-formed and its escapes decode.
std::vector<QStringList> tableOf(const QByteArray& xml, const QString& row, const QString& cell)
{
    std::vector<QStringList> rows;
    QXmlStreamReader reader(xml);
    QString current;
    bool inRow = false;
    bool inCell = false;
    while (!reader.atEnd()) {
        reader.readNext();
        // reader.name() is the local name, so prefixed elements such as w:tr, w:tc or w:p match
        // the plain names "tr", "tc" and "p".
        if (reader.isStartElement() && reader.name() == row) {
            rows.emplace_back();
            inRow = true;
        } else if (reader.isStartElement() && reader.name() == cell && inRow) {
            inCell = true;
            current.clear();
        } else if (reader.isStartElement() && inCell && reader.name() == QLatin1String("br")) {
            // A br inside a cell becomes '\n'. This is how the HTML caption's two lines and the
            // two-line remark compare equal to strings that hold a newline.
            current += '\n';
        } else if (reader.isCharacters() && inCell) {
            // Text is gathered only while inside a cell, and a cell opens only while inside a row,
            // so text between cells and outside rows is ignored.
            current += reader.text();
        } else if (reader.isEndElement() && reader.name() == cell && inCell) {
            inCell = false;
            // The cell goes to the row started last.
            rows.back() << current;
        } else if (reader.isEndElement() && reader.name() == row) {
            inRow = false;
        }
    }
    // Any XML error gives an empty result. A badly escaped or malformed export then fails the
    // comparison, where partial rows could otherwise pass it.
    if (reader.hasError()) {
        qWarning() << "XML error:" << reader.errorString() << reader.lineNumber();
        return {};
    }
    // Rows without matching cells are dropped. For example, when reading "td" cells, the heading
    // row, which holds only th, is removed.
    std::erase_if(rows, [](const QStringList& r) { return r.isEmpty(); });
    return rows;
}

} // namespace

void TestStatExport::init()
{
    m_folder = std::make_unique<TempProgramFolder>(false);
    m_prompts = std::make_unique<RecordingPrompts>();
}

void TestStatExport::cleanup()
{
    // Released in reverse order of creation, the prompt recorder before the folder.
    m_prompts.reset();
    m_folder.reset();
}

// The sheet says what it covers above the table (on paper too), and its dates are dates.
void TestStatExport::xlsxHoldsNumbersAndTexts()
{
    StatTable table = sampleTable();
    // Adds a date column at index 2, which moves the money column to index 3. The total row gets
    // the count text "2 张", which must stay a text and not be read as a date.
    table.headings.insert(2, "开单日期");
    const QStringList dates = {"2024-05-01 08:30:00", "2024-05-31 23:59:59", "2 张"};
    for (size_t r = 0; r < table.rows.size(); ++r)
        table.rows[r].insert(2, dates.at(int(r)));
    table.numericColumns = {3};
    table.dateColumns = {2};
    const QString file = path("统计.xlsx");
    QString error;
    QVERIFY2(WriteStatExport(ExportFormat::Xlsx, file, table, &error), qPrintable(error));

    // Shared strings in order of first use; cells refer to them by index.
    QStringList strings;
    // Every si/t element of the single sst element lands in one row. Flattened, that row is a list
    // indexed like the cells' shared-string numbers.
    for (const QStringList& item : tableOf(unzipEntry(file, "xl/sharedStrings.xml"), "sst", "t"))
        strings << item;
    QVERIFY(!strings.isEmpty());

    QXmlStreamReader sheet(unzipEntry(file, "xl/worksheets/sheet1.xml"));
    QMap<QString, QString> cells; // reference → shown value; numbers marked with '#'
    QString reference, type;
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (sheet.isStartElement() && sheet.name() == QLatin1String("c")) {
            // Keeps the reference and type of each c element for the v element that follows it.
            reference = sheet.attributes().value("r").toString();
            type = sheet.attributes().value("t").toString();
        } else if (sheet.isStartElement() && sheet.name() == QLatin1String("v")) {
            const QString v = sheet.readElementText();
            // With t="s", v is an index into the shared strings; any other type is kept as a
            // number and marked with '#'. For example, D4 holds the number 100.1, so it reads
            // "#100.1"; its two decimals come from the 0.00 format checked below.
            cells[reference] = type == "s" ? strings.value(v.toInt()) : "#" + v;
        }
    }
    QVERIFY(!sheet.hasError());
    // The layout is: row 1 title, row 2 conditions, row 3 headings, rows 4 and 5 data, row 6
    // total. After the inserted date column, the table spans columns A to E.
    QCOMPARE(cells.value("A1"), QString("收据统计"));
    QCOMPARE(cells.value("A2"), QString("开单日期 2024-05-01 至 2024-05-31；会计 O'Neil"));
    QCOMPARE(cells.value("A3"), QString("序号"));
    QCOMPARE(cells.value("C3"), QString("开单日期"));
    QCOMPARE(cells.value("E3"), QString("收据备注"));
    QCOMPARE(cells.value("B4"), QString("SJ-0001"));
    QCOMPARE(cells.value("D4"), QString("#100.1"));
    QCOMPARE(cells.value("D5"), QString("#200.25"));
    QCOMPARE(cells.value("E4"), QString("<b>&\"O'Neil\"</b>"));
    QCOMPARE(cells.value("A6"), QString("合计"));
    QCOMPARE(cells.value("D6"), QString("#300.35"));
    // Dates are day numbers with the time as a fraction (2024-05-01 is day 45413), shown with their time;
    // the count in the total row stays a text.
    QVERIFY2(cells.value("C4").startsWith("#45413.354166"), qPrintable(cells.value("C4")));
    // 08:30 is 8.5/24 ≈ 0.354166 of a day, and 23:59:59 is 86399/86400 ≈ 0.99998. Only prefixes
    // are checked, because the number of fractional digits written may vary.
    QVERIFY2(cells.value("C5").startsWith("#45443.99998"), qPrintable(cells.value("C5")));
    QCOMPARE(cells.value("C6"), QString("2 张"));
    const QByteArray styles = unzipEntry(file, "xl/styles.xml");
    QVERIFY(styles.contains("formatCode=\"0.00\""));
    QVERIFY(styles.contains("formatCode=\"yyyy-mm-dd hh:mm:ss\""));

    // The title lines span the table; they and the headings stay in view and print on every page; the columns
    // are as wide as their texts; the total row is bold like the heading: its cells share a style other than
    // the plain rows'.
    const QByteArray xml = unzipEntry(file, "xl/worksheets/sheet1.xml");
    // The merges run to column E, the fifth and last column.
    QVERIFY(xml.contains("<mergeCell ref=\"A1:E1\"/>"));
    QVERIFY(xml.contains("<mergeCell ref=\"A2:E2\"/>"));
    // ySplit="3" freezes rows 1 to 3 above cell A4.
    QVERIFY(
        xml.contains("<pane ySplit=\"3\" topLeftCell=\"A4\" activePane=\"bottomLeft\" state=\"frozen\"/>"));
    // The print-titles name covers rows 1 to 3, so these rows repeat on every printed page.
    QVERIFY(unzipEntry(file, "xl/workbook.xml").contains("$1:$3</definedName>"));
    QVERIFY(xml.contains("<cols>"));
    // Captures the style index of column A cells in rows 3 to 6 only: the heading row, both data
    // rows and the total row.
    const QRegularExpression styleOf(QStringLiteral("<c r=\"(A[3-6])\" s=\"(\\d+)\""));
    QMap<QString, QString> cellStyle;
    for (auto it = styleOf.globalMatch(QString::fromUtf8(xml)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        cellStyle[m.captured(1)] = m.captured(2);
    }
    QVERIFY(!cellStyle.value("A3").isEmpty());
    QCOMPARE(cellStyle.value("A6"), cellStyle.value("A3"));
    QVERIFY(cellStyle.value("A4") != cellStyle.value("A6"));
}

void TestStatExport::docxIsAWordPackageWithATitledTable()
{
    const QString file = path("统计.docx");
    QString error;
    QVERIFY2(WriteStatExport(ExportFormat::Docx, file, sampleTable(), &error), qPrintable(error));
    // Exactly these three parts and no others.
    QCOMPARE(zipEntries(file), (QStringList{"[Content_Types].xml", "_rels/.rels", "word/document.xml"}));

    const QByteArray types = unzipEntry(file, "[Content_Types].xml");
    QVERIFY(
        types.contains("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"));
    QVERIFY(unzipEntry(file, "_rels/.rels").contains("Target=\"word/document.xml\""));

    const QByteArray document = unzipEntry(file, "word/document.xml");
    // Paragraphs outside the table: the title first, then the conditions.
    const std::vector<QStringList> paragraphs = tableOf(document, "body", "p");
    // With "body" as the row and "p" as the cell, all paragraph texts of the body go into a single
    // row. Only its first two entries are checked.
    QCOMPARE(paragraphs.size(), size_t(1));
    QCOMPARE(paragraphs.front().at(0), QString("收据统计"));
    QCOMPARE(paragraphs.front().at(1), QString("开单日期 2024-05-01 至 2024-05-31；会计 O'Neil"));

    const std::vector<QStringList> rows = tableOf(document, "tr", "tc");
    const std::vector<QStringList> expected = {
        {"序号", "收据编号", "合计总额", "收据备注"},
        {"1", "SJ-0001", "100.10", "<b>&\"O'Neil\"</b>"},
        {"2", "SJ-0002", "200.25", "两行\n备注"},
        {"合计", "", "300.35", ""},
    };
    // Read with the XML reader, the escaped remark must decode back to the original markup text,
    // and the line break must come back as a newline.
    QCOMPARE(rows, expected);
    // tblHeader marks the heading row to repeat at the top of each page.
    QVERIFY(document.contains("<w:tblHeader/>"));

    // The table fills the text width of the A4 landscape page (16838 twips less two margins of 720), its
    // columns as wide as their texts; the number column never wraps.
    QVERIFY(document.contains("<w:tblW w:w=\"15398\" w:type=\"dxa\"/>"));
    QXmlStreamReader grid(document);
    QList<int> widths;
    while (!grid.atEnd()) {
        // Collects w:w from every gridCol, one per table column; attributes().value matches the
        // qualified name "w:w".
        if (grid.readNext() == QXmlStreamReader::StartElement && grid.name() == QLatin1String("gridCol"))
            widths << grid.attributes().value("w:w").toInt();
    }
    QCOMPARE(widths.size(), 4);
    // Each column width may be rounded on its own, so the sum may differ from 15398 by a few
    // twips; up to four is allowed.
    QVERIFY(std::abs(std::accumulate(widths.begin(), widths.end(), 0) - 15398) <= 4);
    // The sequence column must be narrower than the receipt-number and remark columns. If it is
    // not, the message shows its width.
    QVERIFY2(widths[3] > widths[0] && widths[1] > widths[0], qPrintable(QString::number(widths[0])));
    QVERIFY(document.contains("<w:noWrap/>"));
}

void TestStatExport::htmlTableWithCaption()
{
    const QString file = path("统计.html");
    QString error;
    QVERIFY2(WriteStatExport(ExportFormat::Html, file, sampleTable(), &error), qPrintable(error));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray html = f.readAll();
    // The meta element must be self-closed, because tableOf reads the whole page with an XML
    // reader.
    QVERIFY(html.contains("<meta charset=\"utf-8\"/>"));

    const std::vector<QStringList> caption = tableOf(html, "table", "caption");
    QCOMPARE(caption.size(), size_t(1));
    // The caption holds the title and the conditions, separated by a br.
    QCOMPARE(caption.front().value(0), QString("收据统计\n开单日期 2024-05-01 至 2024-05-31；会计 O'Neil"));
    QCOMPARE(tableOf(html, "tr", "th"),
             (std::vector<QStringList>{{"序号", "收据编号", "合计总额", "收据备注"}}));
    const std::vector<QStringList> expected = {
        {"1", "SJ-0001", "100.10", "<b>&\"O'Neil\"</b>"},
        {"2", "SJ-0002", "200.25", "两行\n备注"},
        {"合计", "", "300.35", ""},
    };
    QCOMPARE(tableOf(html, "tr", "td"), expected);
    // Printed from a browser: a page size, the heading on every page, no row cut in two.
    QVERIFY(html.contains("@page { size: A4 portrait;"));
    // With the table-header-group display, a browser repeats the thead row on each printed page.
    QVERIFY(html.contains("thead { display: table-header-group; }"));
    QVERIFY(html.contains("break-inside: avoid"));
    // The total row carries class "total", so it can be styled apart from the data rows.
    QVERIFY(html.contains("<tr class=\"total\"><td>合计</td>"));
    // No literal <b> may appear: the remark's markup must be written escaped, not as a tag.
    QVERIFY(!html.contains("<b>"));
}

void TestStatExport::writeFailureIsShownNotSuccess_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::newRow("xlsx") << ExportFormat::Xlsx;
    QTest::newRow("docx") << ExportFormat::Docx;
    QTest::newRow("html") << ExportFormat::Html;
}

void TestStatExport::writeFailureIsShownNotSuccess()
{
    QFETCH(ExportFormat, format);
    // The parent folder does not exist, so each writer must fail and set error text.
    const QString file = path("没有的文件夹/统计");
    QString error;
    QVERIFY(!WriteStatExport(format, file, sampleTable(), &error));
    QVERIFY(!error.isEmpty());

    // The same failing path goes through the dialog flow, which must show exactly one error box.
    m_prompts->pathToChoose = file;
    ExportStatTable(format, sampleTable());
    QCOMPARE(m_prompts->boxes.size(), 1);
    QCOMPARE(m_prompts->boxes.front().kind, PromptHandler::BoxKind::Error);
    QVERIFY(m_prompts->lastText().startsWith("导出失败："));
    // Failed attempts leave no file, not even a partial one, in the temporary folder.
    QVERIFY(QDir(m_folder->path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());

    // A failed export keeps the file that was there.
    const QString existing = path("已有");
    QVERIFY(QDir().mkpath(existing)); // a folder where the file should go cannot be replaced
    QVERIFY(!WriteStatExport(format, existing, sampleTable(), &error));
    // The directory is still in place after the failed write.
    QVERIFY(QFileInfo(existing).isDir());
}

void TestStatExport::proposedNameNamesThePeriod_data()
{
    QTest::addColumn<bool>("useDate");
    QTest::addColumn<QDate>("begin");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QString>("name");
    // A range of more than one day names both of its ends.
    QTest::newRow("a month") << true << QDate(2024, 5, 1) << QDate(2024, 5, 31)
                             << "收据统计(2024年05月01日至2024年05月31日).xlsx";
    QTest::newRow("14 months") << true << QDate(2023, 5, 1) << QDate(2024, 6, 30)
                               << "收据统计(2023年05月01日至2024年06月30日).xlsx";
    // When the range is a single day, the name holds only that date.
    QTest::newRow("one day") << true << QDate(2024, 5, 3) << QDate(2024, 5, 3)
                             << "收据统计(2024年05月03日).xlsx";
    // Without the date condition: everything up to the day of the statistics.
    QTest::newRow("every date") << false << QDate(2024, 5, 1) << QDate(2024, 5, 31)
                                << "收据统计(全部日期（统计时间2016年06月23日）).xlsx";
}

void TestStatExport::proposedNameNamesThePeriod()
{
    QFETCH(bool, useDate);
    QFETCH(QDate, begin);
    QFETCH(QDate, end);
    QFETCH(QString, name);
    StatConditions conditions;
    conditions.useDate = useDate;
    conditions.begin = begin;
    conditions.end = end;
    // The day of the statistics is passed explicitly, so the expected name does not depend on the
    // clock.
    QCOMPARE(
        ProposedExportName("收据统计", ExportPeriodText(conditions, QDate(2016, 6, 23)), ExportFormat::Xlsx),
        name);
}

void TestStatExport::dialogAddsTheExtension()
{
    // The chosen path has no extension; the export appends the one that fits the format.
    m_prompts->pathToChoose = path("结果");
    ExportStatTable(ExportFormat::Html, sampleTable());
    QCOMPARE(m_prompts->boxes.size(), 1);
    QCOMPARE(m_prompts->boxes.front().kind, PromptHandler::BoxKind::Done);
    QCOMPARE(m_prompts->lastText(), QString("导出成功！"));
    QVERIFY(QFile::exists(path("结果.html")));

    // Cancelling the dialog writes nothing and says nothing.
    m_prompts->boxes.clear();
    m_prompts->pathToChoose.clear();
    ExportStatTable(ExportFormat::Docx, sampleTable());
    QVERIFY(m_prompts->boxes.isEmpty());
}

void TestStatExport::completedNameIsReplacedOnlyWhenAsked_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("the person keeps the file") << false;
    QTest::newRow("the person replaces it") << true;
}

// The dialog asked about replacing the name as typed; the file its ending completes it to is another one.
void TestStatExport::completedNameIsReplacedOnlyWhenAsked()
{
    QFETCH(bool, replace);
    {
        // The block closes the QFile, so "earlier" is on disk before the export runs.
        QFile earlier(path("结果.html"));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    m_prompts->pathToChoose = path("结果");
    // This is the reply to the question about replacing the file.
    m_prompts->answer = replace;
    ExportStatTable(ExportFormat::Html, sampleTable());
    QCOMPARE(m_prompts->questions.size(), 1);
    // The question must name the completed path, with the platform's native separators.
    QVERIFY2(m_prompts->questions.front().contains(QDir::toNativeSeparators(path("结果.html"))),
             qPrintable(m_prompts->questions.front()));
    // One question was asked, and its default button was No.
    QCOMPARE(m_prompts->defaultYes, QList<bool>{false});
    QFile written(path("结果.html"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The content differs from "earlier" only when the person chose to replace the file.
    QCOMPARE(written.readAll() != "earlier", replace);
    // When the person declines, the question is the last text shown, and no success box follows
    // it.
    QCOMPARE(m_prompts->lastText(), replace ? QString("导出成功！") : m_prompts->questions.front());
}

void TestStatExport::officePrintsWholeNumbers_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("xlsx") << int(ExportFormat::Xlsx);
    QTest::newRow("docx") << int(ExportFormat::Docx);
}

// Opened and printed by an office suite, a wide table keeps its long numbers and dates whole on the page.
void TestStatExport::officePrintsWholeNumbers()
{
    const QString office = QStandardPaths::findExecutable("soffice");
    if (office.isEmpty())
        QSKIP("LibreOffice is not installed; the exports are not printed through it");
    // The format comes through the data column as an int and is turned back into an ExportFormat
    // here.
    QFETCH(int, format);
    StatTable t = sampleTable();
    t.headings = QStringList{"序号", "收据编号", "开单日期", "付款方式", "会计",
                             "复核", "出纳",     "合计总额", "收据备注"};
    t.numericColumns = {7};
    // Marks the last row as the total row.
    t.footRows = 1;
    t.rows.clear();
    // Nine columns, with 12-digit receipt numbers, full date-times and eight-digit amounts. This
    // is wide enough that a column sized too narrowly would wrap or cut these values.
    for (int i = 1; i <= 3; ++i)
        t.rows.push_back({QString::number(i), QString("26121300000%1").arg(i), "2026-12-13 10:30:00", "现金",
                          "李会计", "王复核", "赵出纳", "12345678.90", "已付清"});
    // 3 × 12345678.90 = 37037036.70.
    t.rows.push_back({"合计", "3 张", "", "", "", "", "", "37037036.70", ""});
    const QString file = path(format == int(ExportFormat::Xlsx) ? "wide.xlsx" : "wide.docx");
    QString error;
    QVERIFY2(WriteStatExport(ExportFormat(format), file, t, &error), qPrintable(error));

    QProcess convert;
    // -env:UserInstallation gives LibreOffice a profile inside the temporary folder. The PDF is
    // written next to the input as wide.pdf.
    convert.start(office, {"--headless", "-env:UserInstallation=file://" + m_folder->path() + "/office",
                           "--convert-to", "pdf", "--outdir", m_folder->path(), file});
    QVERIFY(convert.waitForFinished(180000));
    QProcess text;
    // -layout keeps each printed line's text in place, and "-" sends the text to standard output.
    text.start("pdftotext", {"-layout", path("wide.pdf"), "-"});
    QVERIFY(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    // Each value must appear in one piece in the printed text. On failure, the message shows the
    // value and the whole printed page.
    for (const char* whole : {"261213000001", "12345678.90", "2026-12-13 10:30:00", "37037036.70"})
        QVERIFY2(printed.contains(QString::fromUtf8(whole)),
                 qPrintable(QString::fromUtf8(whole) + "\n" + printed));
}

QTEST_GUILESS_MAIN(TestStatExport)
#include "TestStatExport.moc"
