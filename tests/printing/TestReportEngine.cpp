#include "Expression.h"
#include "LanguageHelper.h"
#include "ReportEngine.h"

#include <QScopeGuard>
#include <QTest>

using namespace report;

namespace {

// A receipt-like layout: page header with the number and the part label, column headings repeated on a new
// page, a line band of `fixedRows` rows (0 = as many as lines), a footer with the total.
QByteArray layoutText(int fixedRows, const QString& orientation = QStringLiteral("poPortrait"))
{
    const QString fixed = fixedRows > 0 ? QStringLiteral(" FixedRows=\"%1\"").arg(fixedRows) : QString();
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<TfrxReport Version=\"4.15\">\n"
               "<TfrxReportPage Name=\"Page1\" Orientation=\"@ORIENTATION@\" PaperWidth=\"210\" "
               "PaperHeight=\"148.5\""
               " PaperSize=\"256\" LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"5\" BottomMargin=\"5\">\n"
               "<TfrxPageHeader Name=\"PH\" Height=\"60\" Top=\"0\" Width=\"718\">\n"
               "<TfrxMemoView Name=\"mmNO\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"20\" "
               "Text=\"NO.[Main.&#34;ReceiptNO&#34;]\"/>\n"
               "<TfrxMemoView Name=\"mmLian\" Left=\"400\" Top=\"0\" Width=\"200\" Height=\"20\" "
               "Text=\"label\"/>\n"
               "<TfrxMemoView Name=\"mmDate\" Left=\"0\" Top=\"20\" Width=\"300\" Height=\"20\""
               " DisplayFormat.FormatStr=\"yyyy 年 MM 月 dd 日\" DisplayFormat.Kind=\"fkDateTime\""
               " Text=\"[&#60;Main.&#34;receiptdate&#34;&#62;]\"/>\n"
               "<TfrxMemoView Name=\"mmPage\" Left=\"400\" Top=\"20\" Width=\"200\" Height=\"20\" "
               "Text=\"[Page#]/[TotalPages#]\"/>\n"
               "<TfrxPictureView Name=\"picLogo\" Left=\"300\" Top=\"0\" Width=\"90\" Height=\"40\"/>\n"
               "</TfrxPageHeader>\n"
               "<TfrxHeader Name=\"H\" Height=\"20\" Top=\"80\" Width=\"718\" ReprintOnNewPage=\"True\">\n"
               "<TfrxMemoView Name=\"mmHead\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"20\" "
               "Frame.Typ=\"15\" Text=\"序号\"/>\n"
               "</TfrxHeader>\n"
               "<TfrxMasterData Name=\"MD\" Height=\"24\" Top=\"120\" Width=\"718\" DataSetName=\"Detail\""
               " PrintIfDetailEmpty=\"True\"@FIXED@>\n"
               "<TfrxMemoView Name=\"mmIndex\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"24\" "
               "Frame.Typ=\"15\" Text=\"[Detail.&#34;index&#34;]\"/>\n"
               "<TfrxMemoView Name=\"mmLine\" Left=\"100\" Top=\"0\" Width=\"60\" Height=\"24\" "
               "Text=\"[Line#]\"/>\n"
               "<TfrxMemoView Name=\"mmSub\" Left=\"200\" Top=\"0\" Width=\"100\" Height=\"24\""
               " DisplayFormat.FormatStr=\"%2.2n\" DisplayFormat.Kind=\"fkNumeric\" "
               "Text=\"[Detail.&#34;SubTotal&#34;]\"/>\n"
               "<TfrxMemoView Name=\"mmMissing\" Left=\"300\" Top=\"0\" Width=\"100\" Height=\"24\" "
               "Text=\"[Detail.&#34;NoSuchField&#34;][NoSuchFunction(1,2,3)]\"/>\n"
               "</TfrxMasterData>\n"
               "<TfrxFooter Name=\"F\" Height=\"30\" Top=\"160\" Width=\"718\">\n"
               "<TfrxMemoView Name=\"mmTotal\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"30\" "
               "Text=\"[Main.&#34;TotalMoneyBig&#34;]\"/>\n"
               "</TfrxFooter>\n"
               "</TfrxReportPage>\n"
               "</TfrxReport>\n")
        .replace(QStringLiteral("@FIXED@"), fixed)
        .replace(QStringLiteral("@ORIENTATION@"), orientation)
        .toUtf8();
}

ReportEngine engineWith(const QByteArray& layout, int lines)
{
    ReportEngine engine;
    QString error;
    const auto doc = ReadLayout(layout, &error);
    if (!doc)
        qFatal("fixture layout: %s", qPrintable(error));
    engine.setDocument(*doc);
    DataSet main(QStringLiteral("Main"), {QStringLiteral("ReceiptNO"), QStringLiteral("ReceiptDate"),
                                          QStringLiteral("TotalMoneyBig")});
    main.addRow(
        {QStringLiteral("000123"), QStringLiteral("2016-06-23 10:20:30"), QStringLiteral("壹佰元整")});
    DataSet detail(QStringLiteral("Detail"), {QStringLiteral("index"), QStringLiteral("SubTotal")});
    for (int i = 1; i <= lines; ++i)
        detail.addRow({i, 1000.0 * i + 0.5});
    engine.addDataSet(main);
    engine.addDataSet(detail);
    return engine;
}

QStringList textsOf(const PreparedPage& page, const QString& objectName)
{
    QStringList texts;
    for (const PreparedItem& item : page.items) {
        if (item.object->name == objectName)
            texts << item.text;
    }
    return texts;
}

QStringList numbers(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::number(i);
    return out;
}

} // namespace

class TestReportEngine : public QObject
{
    Q_OBJECT

private slots:
    void fixedRowsPagination_data();
    void fixedRowsPagination();
    void adaptiveLayoutPrintsOneRowPerLine();
    void rowCountDoesNotLimitTheLines();
    void headingsRepeatAndFooterFollowsData();
    void fieldsAndFormats();
    void appendedPreparationKeepsEarlierPages();
    void landscapeTurnsEveryPage();
    void namedObjects();
    void displayFormats_data();
    void displayFormats();
    void delphiDatePatterns_data();
    void delphiDatePatterns();
    void monthAndDayNames_data();
    void monthAndDayNames();
};

void TestReportEngine::fixedRowsPagination_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<QList<QStringList>>("pages");
    const QStringList empty8(8, QString());
    QTest::newRow("10 lines") << 10
                              << QList<QStringList>{numbers(1, 8),
                                                    numbers(9, 10) + QStringList(6, QString())};
    QTest::newRow("8 lines") << 8 << QList<QStringList>{numbers(1, 8)};
    QTest::newRow("16 lines") << 16 << QList<QStringList>{numbers(1, 8), numbers(9, 16)};
    QTest::newRow("1 line") << 1
                            << QList<QStringList>{QStringList{QStringLiteral("1")} +
                                                  QStringList(7, QString())};
    QTest::newRow("no line") << 0 << QList<QStringList>{empty8};
}

void TestReportEngine::fixedRowsPagination()
{
    QFETCH(int, lines);
    QFETCH(QList<QStringList>, pages);
    ReportEngine engine = engineWith(layoutText(8), lines);
    engine.prepare();
    const PreparedReport& report = engine.prepared();
    QCOMPARE(int(report.pages.size()), pages.size());
    for (int p = 0; p < pages.size(); ++p) {
        QCOMPARE(textsOf(report.pages[p], QStringLiteral("mmIndex")), pages[p]);
        QCOMPARE(textsOf(report.pages[p], QStringLiteral("mmHead")).size(), 1);
        QCOMPARE(textsOf(report.pages[p], QStringLiteral("mmNO")), QStringList{QStringLiteral("NO.000123")});
    }
    // Empty rows keep their ruled frames: every row is an item of the band, its frame drawn by the renderer.
    const PreparedPage& last = report.pages.back();
    for (const PreparedItem& item : last.items) {
        if (item.object->name == u"mmIndex")
            QCOMPARE(item.object->frame.lines, 15);
    }
}

void TestReportEngine::adaptiveLayoutPrintsOneRowPerLine()
{
    ReportEngine engine = engineWith(layoutText(0), 3);
    engine.prepare();
    QCOMPARE(int(engine.prepared().pages.size()), 1);
    QCOMPARE(textsOf(engine.prepared().pages[0], QStringLiteral("mmIndex")), numbers(1, 3));
    QCOMPARE(textsOf(engine.prepared().pages[0], QStringLiteral("mmLine")), numbers(1, 3));
}

// A band on the lines prints every line, whatever RowCount it kept from a layout without lines.
void TestReportEngine::rowCountDoesNotLimitTheLines()
{
    QByteArray layout = layoutText(0);
    layout.replace("DataSetName=\"Detail\"", "DataSetName=\"Detail\" RowCount=\"1\"");
    ReportEngine engine = engineWith(layout, 3);
    engine.prepare();
    QCOMPARE(textsOf(engine.prepared().pages[0], QStringLiteral("mmIndex")), numbers(1, 3));
}

void TestReportEngine::headingsRepeatAndFooterFollowsData()
{
    // 148.5 mm paper: 521 px printable, header 60 + heading 20 + 18 rows of 24 px = 512 px before the footer.
    ReportEngine engine = engineWith(layoutText(0), 30);
    engine.prepare();
    const PreparedReport& report = engine.prepared();
    QCOMPARE(int(report.pages.size()), 2);
    QCOMPARE(textsOf(report.pages[0], QStringLiteral("mmIndex")), numbers(1, 18));
    QCOMPARE(textsOf(report.pages[1], QStringLiteral("mmIndex")), numbers(19, 30));
    QCOMPARE(textsOf(report.pages[1], QStringLiteral("mmHead")).size(), 1);
    QCOMPARE(textsOf(report.pages[0], QStringLiteral("mmTotal")), QStringList());
    QCOMPARE(textsOf(report.pages[1], QStringLiteral("mmTotal")), QStringList{QStringLiteral("壹佰元整")});
    QCOMPARE(textsOf(report.pages[0], QStringLiteral("mmPage")), QStringList{QStringLiteral("1/2")});
    QCOMPARE(textsOf(report.pages[1], QStringLiteral("mmPage")), QStringList{QStringLiteral("2/2")});
    // Each row lies below the one before, inside the page.
    double lastBottom = 0;
    for (const PreparedItem& item : report.pages[0].items) {
        if (item.object->name != u"mmIndex")
            continue;
        QVERIFY(item.rect.top() >= lastBottom - 0.001);
        lastBottom = item.rect.bottom();
    }
    QVERIFY(lastBottom <= (148.5 - 5) * kPixelsPerMm);
}

void TestReportEngine::fieldsAndFormats()
{
    ReportEngine engine = engineWith(layoutText(0), 2);
    engine.prepare();
    const PreparedPage& page = engine.prepared().pages[0];
    QCOMPARE(textsOf(page, QStringLiteral("mmDate")), QStringList{QStringLiteral("2016 年 06 月 23 日")});
    QCOMPARE(textsOf(page, QStringLiteral("mmSub")),
             (QStringList{QStringLiteral("1,000.50"), QStringLiteral("2,000.50")}));
    // A field the record set lacks, and a script function, print empty.
    QCOMPARE(textsOf(page, QStringLiteral("mmMissing")), (QStringList{QString(), QString()}));
}

void TestReportEngine::appendedPreparationKeepsEarlierPages()
{
    ReportEngine engine = engineWith(layoutText(8), 10);
    engine.setMemoText(u"mmLian", QStringLiteral("① 存根联"));
    engine.prepare(false);
    engine.setMemoText(u"mmLian", QStringLiteral("③ 财务联"));
    engine.prepare(true);
    const PreparedReport& report = engine.prepared();
    QCOMPARE(int(report.pages.size()), 4);
    const QStringList expected = {QStringLiteral("① 存根联"), QStringLiteral("① 存根联"),
                                  QStringLiteral("③ 财务联"), QStringLiteral("③ 财务联")};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(textsOf(report.pages[i], QStringLiteral("mmLian")), QStringList{expected[i]});
    // Page numbers count within each part.
    QCOMPARE(textsOf(report.pages[2], QStringLiteral("mmPage")), QStringList{QStringLiteral("1/2")});
    engine.prepare(false);
    QCOMPARE(int(engine.prepared().pages.size()), 2);
}

void TestReportEngine::landscapeTurnsEveryPage()
{
    ReportEngine engine = engineWith(layoutText(8), 10);
    engine.setPortrait(false);
    engine.prepare();
    QCOMPARE(int(engine.prepared().pages.size()), 2);
    for (const PreparedPage& page : engine.prepared().pages) {
        QVERIFY(page.landscape);
        QCOMPARE(page.paperWidth, 148.5);
        QCOMPARE(page.paperHeight, 210.0);
    }
    // A layout stored in landscape is turned back to portrait.
    ReportEngine stored = engineWith(layoutText(8, QStringLiteral("poLandscape")), 1);
    stored.setPortrait(true);
    stored.prepare();
    QVERIFY(!stored.prepared().pages[0].landscape);
    QCOMPARE(stored.prepared().pages[0].paperWidth, 148.5);
}

void TestReportEngine::namedObjects()
{
    ReportEngine engine = engineWith(layoutText(0), 1);
    QVERIFY(engine.hasObject(u"PICLOGO"));
    QVERIFY(!engine.hasObject(u"picQRCode"));
    QVERIFY(!engine.setPicture(u"picQRCode", QImage(4, 4, QImage::Format_RGB32)));
    QVERIFY(!engine.setPicture(u"mmLian", QImage(4, 4, QImage::Format_RGB32))); // not a picture
    QImage logo(4, 4, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QVERIFY(engine.setPicture(u"picLogo", logo));
    engine.prepare();
    bool found = false;
    for (const PreparedItem& item : engine.prepared().pages[0].items) {
        if (item.object->name == u"picLogo") {
            QCOMPARE(item.image.pixelColor(0, 0), QColor(Qt::red));
            found = true;
        }
    }
    QVERIFY(found);
}

void TestReportEngine::displayFormats_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("%2.2n") << QVariant(1234567.5) << int(fkNumeric) << "%2.2n"
                           << "1,234,567.50";
    QTest::newRow("%2.2n text") << QVariant(QStringLiteral("12.5")) << int(fkNumeric) << "%2.2n"
                                << "12.50";
    QTest::newRow("%2.2n int") << QVariant(3) << int(fkNumeric) << "%2.2n"
                               << "3.00";
    QTest::newRow("%2.2f") << QVariant(1234.5) << int(fkNumeric) << "%2.2f"
                           << "1234.50";
    QTest::newRow("%2.2m") << QVariant(1234.5) << int(fkNumeric) << "%2.2m"
                           << "1,234.50";
    QTest::newRow("#,##0.00") << QVariant(1234.5) << int(fkNumeric) << "#,##0.00"
                              << "1,234.50";
    QTest::newRow("￥#0.0元") << QVariant(7) << int(fkNumeric) << "￥#0.0元"
                              << "￥7.0元";
    QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << int(fkNumeric) << "%2.2n"
                                  << "abc";
    QTest::newRow("text kind") << QVariant(2.0) << int(fkText) << ""
                               << "2";
    QTest::newRow("null") << QVariant() << int(fkNumeric) << "%2.2n"
                          << "";
    QTest::newRow("bad date") << QVariant(QStringLiteral("yesterday")) << int(fkDateTime) << "yyyy"
                              << "yesterday";
}

void TestReportEngine::displayFormats()
{
    QFETCH(QVariant, value);
    QFETCH(int, kind);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(FormatValue(value, kind, format, false), expected);
}

void TestReportEngine::delphiDatePatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    QTest::newRow("chinese") << "yyyy 年 MM 月 dd 日"
                             << "2016 年 06 月 03 日";
    QTest::newRow("minutes after hours") << "yyyy-mm-dd hh:mm:ss"
                                         << "2016-06-03 09:05:07";
    QTest::newRow("nn") << "h:nn"
                        << "9:05";
    QTest::newRow("short") << "yy/m/d"
                           << "16/6/3";
    QTest::newRow("quoted") << "yyyy'年'"
                            << "2016年";
}

void TestReportEngine::delphiDatePatterns()
{
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    const QDateTime when(QDate(2016, 6, 3), QTime(9, 5, 7));
    QCOMPARE(FormatDelphiDateTime(when, pattern), expected);
}

void TestReportEngine::monthAndDayNames_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    const QString chinese = kDefaultLanguage;
    const QString english = QStringLiteral("English");
    const QString thursday = QStringLiteral("2016-06-23 10:20:30");
    const QString sunday = QStringLiteral("2016-12-25 08:00:00");
    QTest::newRow("zh mmm") << chinese << thursday << "mmm"
                            << "六月";
    QTest::newRow("zh mmmm") << chinese << sunday << "mmmm"
                             << "十二月";
    QTest::newRow("zh ddd") << chinese << thursday << "ddd"
                            << "周四";
    QTest::newRow("zh dddd") << chinese << sunday << "dddd"
                             << "星期日";
    QTest::newRow("zh date with weekday") << chinese << thursday << "yyyy年m月d日 dddd"
                                          << "2016年6月23日 星期四";
    QTest::newRow("zh month name after hours") << chinese << thursday << "hh:mm mmm"
                                               << "10:20 六月";
    QTest::newRow("en mmm") << english << thursday << "mmm"
                            << "Jun";
    QTest::newRow("en mmmm") << english << sunday << "MMMM"
                             << "December";
    QTest::newRow("en ddd") << english << thursday << "ddd"
                            << "Thu";
    QTest::newRow("en dddd") << english << sunday << "dddd"
                             << "Sunday";
    QTest::newRow("en long date") << english << thursday << "dddd, mmmm d, yyyy"
                                  << "Thursday, June 23, 2016";
    QTest::newRow("en short") << english << sunday << "dd-mmm-yy"
                              << "25-Dec-16";
}

// Month and weekday names print in the interface's language, through a text's display format and through the
// script's FormatDateTime alike.
void TestReportEngine::monthAndDayNames()
{
    QFETCH(QString, language);
    QFETCH(QString, date);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    const QString before = CurrentLanguageName;
    const auto restore = qScopeGuard([&] { CurrentLanguageName = before; });
    CurrentLanguageName = language;
    const QString escaped = pattern.toHtmlEscaped();
    const QByteArray layout =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport>\n<TfrxReportPage Name=\"Page1\">\n"
            "<TfrxReportTitle Name=\"T\" Top=\"0\" Height=\"40\" Width=\"700\">\n"
            "<TfrxMemoView Name=\"mmFormat\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"20\" "
            "DisplayFormat.Kind=\"fkDateTime\" DisplayFormat.FormatStr=\"%1\" "
            "Text=\"[&#60;Main.&#34;Date&#34;&#62;]\"/>\n"
            "<TfrxMemoView Name=\"mmScript\" Left=\"0\" Top=\"20\" Width=\"300\" Height=\"20\" "
            "Text=\"[FormatDateTime('%1', &#60;Main.&#34;Date&#34;&#62;)]\"/>\n"
            "</TfrxReportTitle>\n</TfrxReportPage>\n</TfrxReport>\n")
            .arg(escaped)
            .toUtf8();
    ReportEngine engine;
    QString error;
    const auto doc = ReadLayout(layout, &error);
    QVERIFY2(doc, qPrintable(error));
    engine.setDocument(*doc);
    DataSet main(QStringLiteral("Main"), {QStringLiteral("Date")});
    main.addRow({date});
    engine.addDataSet(main);
    engine.prepare();
    const PreparedPage& page = engine.prepared().pages.front();
    QCOMPARE(textsOf(page, QStringLiteral("mmFormat")), QStringList{expected});
    QCOMPARE(textsOf(page, QStringLiteral("mmScript")), QStringList{expected});
}

QTEST_MAIN(TestReportEngine)
#include "TestReportEngine.moc"
