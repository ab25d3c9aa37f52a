#include "TestSupport.h"

#include "CurrentUser.h"
#include "DialogPrintSink.h"
#include "IniHelper.h"
#include "Money.h"
#include "PrinterPaper.h"
#include "ReceiptPrinter.h"
#include "ReportRenderer.h"
#include "SearchFileHelper.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <pwd.h>
#include <unistd.h>

using namespace report;

namespace {

const QString kHalfFixed = QStringLiteral("二等分（固定行数）");

void copyDeliveredLayouts(const TempProgramFolder& folder)
{
    const QDir source(QStringLiteral(PIAOANTONG_SOURCE_DIR "/Data/Template"));
    for (const QString& name : source.entryList({QStringLiteral("*.fr3")}, QDir::Files))
        QFile::copy(source.filePath(name), folder.dataPath() + QStringLiteral("/Template/") + name);
}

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

const PreparedItem* firstItem(const PreparedReport& report, const QString& objectName)
{
    for (const PreparedPage& page : report.pages) {
        for (const PreparedItem& item : page.items) {
            if (item.object->name == objectName)
                return &item;
        }
    }
    return nullptr;
}

// "Pages:" and "Page size:" of pdfinfo.
int pdfPageCount(const QString& path)
{
    const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(RunTool(QStringLiteral("pdfinfo"), {path})).captured(1).toInt();
}

QSizeF pdfPageSize(const QString& path)
{
    const QRegularExpression size(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    const QRegularExpressionMatch m = size.match(RunTool(QStringLiteral("pdfinfo"), {path}));
    return QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
}

// The top-left corner, in points, of the first word on page 1 that is exactly `word`.
QPointF pdfWordPosition(const QString& path, const QString& word)
{
    const QString html = RunTool(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                  QStringLiteral("-l"), QStringLiteral("1"), path, QStringLiteral("-")});
    const QRegularExpression box(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>") +
                                 QRegularExpression::escape(word) + QStringLiteral("</word>"));
    const QRegularExpressionMatch m = box.match(html);
    return m.hasMatch() ? QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QPointF(-1, -1);
}

// Words of page 1 that reach beyond the page's edge (by more than a point): what the paper cuts off.
QStringList wordsOffThePage(const QString& path)
{
    const QString html = RunTool(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                  QStringLiteral("-l"), QStringLiteral("1"), path, QStringLiteral("-")});
    const QRegularExpressionMatch page =
        QRegularExpression(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\"")).match(html);
    const double width = page.captured(1).toDouble();
    const double height = page.captured(2).toDouble();
    QStringList off;
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"[\\d.-]+\" yMin=\"[\\d.-]+\" xMax=\"([\\d.-]+)\" yMax=\"([\\d.-]+)\">([^<]*)</word>"));
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).toDouble() > width + 1 || m.captured(2).toDouble() > height + 1)
            off << m.captured(3);
    }
    return off;
}

// The print queue of the machine's CUPS that writes PDF files (cups-pdf), named by the test script.
QString cupsQueue()
{
    return qEnvironmentVariable("PIAOANTONG_TEST_CUPS_QUEUE");
}

// Where cups-pdf puts the files of this user's jobs.
QString cupsOutputFolder()
{
    const QString named = qEnvironmentVariable("PIAOANTONG_TEST_CUPS_OUT");
    if (!named.isEmpty())
        return named;
    const passwd* user = getpwuid(getuid());
    return QString::fromLocal8Bit(user ? user->pw_dir : "") + QStringLiteral("/PDF");
}

// Presses the print dialog's Print button as soon as the dialog is open, changing nothing, as a clerk does.
class PressPrint : public QObject
{
public:
    PressPrint()
    {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            if (QPushButton* print = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr) {
                m_timer.stop();
                pressed = true;
                print->click();
            }
        });
        m_timer.start();
    }
    bool pressed = false;

private:
    QTimer m_timer;
};

// The PDF the queue writes for the job just sent: a new file in its folder that poppler can read whole.
QString waitForQueueOutput(const QStringList& before)
{
    const QDir folder(cupsOutputFolder());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        for (const QString& name : folder.entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
            if (before.contains(name))
                continue;
            const QString path = folder.filePath(name);
            if (pdfPageCount(path) > 0)
                return path;
        }
        QTest::qWait(200);
    }
    return QString();
}

// Each page of a PDF of receipts as "number label": the receipt number it prints ("NO.…") and its part.
QStringList receiptPages(const QString& pdf)
{
    static const QRegularExpression number(QStringLiteral("NO\\.(\\S+)"));
    QStringList pages = PdfText(pdf).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    QStringList found;
    for (const QString& page : pages) {
        QString label;
        for (const QString& part :
             {QStringLiteral("① 存根联"), QStringLiteral("② 客户联"), QStringLiteral("③ 财务联")}) {
            if (page.contains(part))
                label += part;
        }
        found << number.match(page).captured(1) + u' ' + label;
    }
    return found;
}

} // namespace

class TestReceiptPrinting : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void partsAreAppendedInOrder_data();
    void partsAreAppendedInOrder();
    void landscapeSettingTurnsEveryPage();
    void logoOnlyFromAnExistingImage_data();
    void logoOnlyFromAnExistingImage();
    void reportVariablesComeFromTheSettings();
    void everyDeliveredLayoutPrints_data();
    void everyDeliveredLayoutPrints();
    void previewThroughPdfSink();
    void printPassesTheCopies();
    void nothingToPrintIsSaid_data();
    void nothingToPrintIsSaid();
    void unreadableLinesStopThePrint();
    void unprintableObjectsAreSaidOnce();
    void inheritedLayoutPrintsWithItsParent();
    void layoutChosenByTheRememberedIndex();
    void amountBeyondTheDigitBoxes_data();
    void amountBeyondTheDigitBoxes();
    void printerFileGetsEveryCopy_data();
    void printerFileGetsEveryCopy();
    void userPaperKeepsTheTrueSize();
    void smallPaperIsSaid_data();
    void smallPaperIsSaid();
    void dialogPropertiesShowTheReceiptsPaper();
    void queuePrintsOnTheLayoutsPaper_data();
    void queuePrintsOnTheLayoutsPaper();
    void listPrintHasEachReceiptsPartsAndCopies_data();
    void listPrintHasEachReceiptsPartsAndCopies();
    void cancelledListPrintSendsNothing_data();
    void cancelledListPrintSendsNothing();
    void listPrintStopsAtAReceiptItCannotPrint_data();
    void listPrintStopsAtAReceiptItCannotPrint();

private:
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<RecordingPrompts> m_prompts;
};

void TestReceiptPrinting::init()
{
    m_folder = std::make_unique<TempProgramFolder>();
    m_prompts = std::make_unique<RecordingPrompts>();
    copyDeliveredLayouts(*m_folder);
}

// Layouts made elsewhere name the settings and the person printing as variables; an unknown one prints empty.
void TestReceiptPrinting::reportVariablesComeFromTheSettings()
{
    ExecFixtureSql(QStringLiteral("update tb_PrintSetting set ReceiptTitle = ? where id = 1"),
                   {QStringLiteral("实验培训学校")});
    InsertPrintedReceipt(QStringLiteral("000030"), 1);
    const TCurrentUser saved = CurrentUser;
    CurrentUser.UserName = QStringLiteral("cashier1");
    CurrentUser.RealName = QStringLiteral("王出纳");
    m_folder->writeFile(
        QStringLiteral("Data/Template/variables.fr3"),
        "<TfrxReport><TfrxReportPage Name=\"Page1\"><TfrxReportTitle Name=\"T\" Height=\"20\">"
        "<TfrxMemoView Name=\"mmVars\" Width=\"600\" Height=\"20\" Text=\"[ReceiptTitle] "
        "[UserName]/[RealName]/[NoSuchSetting]/[UpperCase(&#60;Main.&#34;StudentNO&#34;&#62;)]\"/>"
        "</TfrxReportTitle></TfrxReportPage></TfrxReport>");
    ReportEngine engine;
    QString error;
    const bool prepared = PrepareReceipt(engine, TemplateFilePath(QStringLiteral("variables")),
                                         QStringLiteral("000030"), nullptr, &error);
    CurrentUser = saved;
    QVERIFY2(prepared, qPrintable(error));
    QCOMPARE(textsOf(engine.prepared(), QStringLiteral("mmVars")).value(0),
             QStringLiteral("实验培训学校 cashier1/王出纳//S001"));
}

void TestReceiptPrinting::cleanup()
{
    m_prompts.reset();
    m_folder.reset();
}

void TestReceiptPrinting::partsAreAppendedInOrder_data()
{
    QTest::addColumn<bool>("lian2");
    QTest::addColumn<bool>("lian3");
    QTest::addColumn<bool>("writeLabels");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("first only, keys missing")
        << false << false << false << QStringList{QStringLiteral("① 存根联")};
    QTest::newRow("parts 1 and 3, keys missing")
        << false << true << false << QStringList{QStringLiteral("① 存根联"), QStringLiteral("③ 财务联")};
    QTest::newRow("all three, saved labels")
        << true << true << true
        << QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
}

void TestReceiptPrinting::partsAreAppendedInOrder()
{
    QFETCH(bool, lian2);
    QFETCH(bool, lian3);
    QFETCH(bool, writeLabels);
    QFETCH(QStringList, labels);
    WriteIniBool(kMainSection, QStringLiteral("isLian2"), lian2);
    WriteIniBool(kMainSection, QStringLiteral("isLian3"), lian3);
    if (writeLabels) {
        WriteIniString(kMainSection, QStringLiteral("Lian1"), labels[0]);
        WriteIniString(kMainSection, QStringLiteral("Lian2"), labels[1]);
        WriteIniString(kMainSection, QStringLiteral("Lian3"), labels[2]);
    }
    InsertPrintedReceipt(QStringLiteral("000007"), 3);
    ReportEngine engine;
    QString error;
    QVERIFY2(PrepareReceipt(engine, TemplateFilePath(kHalfFixed), QStringLiteral("000007"), nullptr, &error),
             qPrintable(error));
    QCOMPARE(textsOf(engine.prepared(), QStringLiteral("mmLian")), labels);
    QCOMPARE(textsOf(engine.prepared(), QStringLiteral("mmReceiptNO")),
             QStringList(labels.size(), QStringLiteral("NO.000007")));
}

void TestReceiptPrinting::landscapeSettingTurnsEveryPage()
{
    WriteIniBool(kMainSection, QStringLiteral("isPortrait"), false);
    WriteIniBool(kMainSection, QStringLiteral("isLian2"), true);
    InsertPrintedReceipt(QStringLiteral("000008"), 10);
    ReportEngine engine;
    QString error;
    QVERIFY(PrepareReceipt(engine, TemplateFilePath(kHalfFixed), QStringLiteral("000008"), nullptr, &error));
    QCOMPARE(int(engine.prepared().pages.size()), 4);
    // The half sheet is stored 210 wide and 148.5 high as a portrait page; turning it swaps the sides.
    for (const PreparedPage& page : engine.prepared().pages) {
        QVERIFY(page.landscape);
        QCOMPARE(page.paperWidth, 148.5);
        QCOMPARE(page.paperHeight, 210.0);
    }
}

void TestReceiptPrinting::logoOnlyFromAnExistingImage_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("missing") << "nowhere/logo.png" << QByteArray() << false;
    QTest::newRow("empty path") << "" << QByteArray() << false;
    QTest::newRow("not an image") << "logo.png" << QByteArray("#!/bin/sh\necho hello\n") << false;
    QTest::newRow("a folder") << "Template" << QByteArray() << false;
    QTest::newRow("real png") << "logo.png" << QByteArray("png") << true;
}

void TestReceiptPrinting::logoOnlyFromAnExistingImage()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(bool, loaded);
    QString path = file.isEmpty() ? QString() : m_folder->dataPath() + u'/' + file;
    if (content == "png") {
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(path, "PNG"));
    } else if (!content.isEmpty()) {
        m_folder->writeFile(QStringLiteral("Data/") + file, content);
    }
    ExecFixtureSql(QStringLiteral("update tb_PrintSetting set Logo = ?, QRCode = ? where id = 1"),
                   {path, path});
    InsertPrintedReceipt(QStringLiteral("000009"), 1);
    ReportEngine engine;
    QString error;
    QVERIFY(PrepareReceipt(engine, TemplateFilePath(kHalfFixed), QStringLiteral("000009"), nullptr, &error));
    for (const QString& name : {QStringLiteral("picLogo"), QStringLiteral("picQRCode")}) {
        const PreparedItem* item = firstItem(engine.prepared(), name);
        QVERIFY(item);
        QCOMPARE(!item->image.isNull(), loaded);
    }
}

void TestReceiptPrinting::everyDeliveredLayoutPrints_data()
{
    QTest::addColumn<QString>("name");
    const QDir source(QStringLiteral(PIAOANTONG_SOURCE_DIR "/Data/Template"));
    for (const QString& file : source.entryList({QStringLiteral("*.fr3")}, QDir::Files))
        QTest::newRow(qPrintable(file)) << file.chopped(4);
}

void TestReceiptPrinting::everyDeliveredLayoutPrints()
{
    QFETCH(QString, name);
    InsertPrintedReceipt(QStringLiteral("000010"), 2);
    ReportEngine engine;
    QString error;
    QVERIFY2(PrepareReceipt(engine, TemplateFilePath(name), QStringLiteral("000010"), nullptr, &error),
             qPrintable(error));
    QCOMPARE(int(engine.prepared().pages.size()), 1);
    const QString total = textsOf(engine.prepared(), QStringLiteral("mmLian")).join(u'|');
    QCOMPARE(total, QStringLiteral("① 存根联"));
    // Nothing lies outside the paper.
    const PreparedPage& page = engine.prepared().pages[0];
    const QRectF paper(0, 0, page.paperWidth * kPixelsPerMm, page.paperHeight * kPixelsPerMm);
    for (const PreparedItem& item : page.items)
        QVERIFY2(paper.contains(item.rect.topLeft()) && paper.contains(item.rect.bottomRight()),
                 qPrintable(item.object->name));
}

void TestReceiptPrinting::previewThroughPdfSink()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    WriteIniBool(kMainSection, QStringLiteral("isLian3"), true);
    InsertPrintedReceipt(QStringLiteral("SJ000011"), 10);
    const QString pdf = m_folder->path() + QStringLiteral("/preview.pdf");
    PdfFileSink sink(pdf);
    QVERIFY(PrintReceiptWithTemplate(QStringLiteral("SJ000011"), kHalfFixed, true, &sink));
    QCOMPARE(sink.calls(), 1);
    QVERIFY(sink.lastWasPreview());
    QCOMPARE(sink.lastPageCount(), 4);
    const QString text = PdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("NO.SJ000011")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("张小明")));
    QVERIFY(text.contains(QStringLiteral("钢琴课1")));
    QVERIFY(text.contains(QStringLiteral("钢琴课10")));
    QVERIFY(text.contains(QStringLiteral("壹佰元整")));
    QVERIFY(QString(text).remove(u' ').contains(QStringLiteral("收款收据")));
    QVERIFY(text.contains(QStringLiteral("2016 年 06 月 23 日")));
    QVERIFY(text.contains(QStringLiteral("1,000.00")));
    // The part labels in order: part one's two pages, then part three's.
    const qsizetype first = text.indexOf(QStringLiteral("① 存根联"));
    const qsizetype third = text.indexOf(QStringLiteral("③ 财务联"));
    QVERIFY(first >= 0 && third > first);
    QCOMPARE(text.count(QStringLiteral("① 存根联")), 2);
    QVERIFY(m_prompts->boxes.isEmpty());
}

void TestReceiptPrinting::printPassesTheCopies()
{
    WriteIniString(kMainSection, QStringLiteral("PrintCopies"), QStringLiteral("2"));
    InsertPrintedReceipt(QStringLiteral("000012"), 1);
    PdfFileSink sink(m_folder->path() + QStringLiteral("/print.pdf"));
    SetDefaultPrintSink(&sink);
    const bool ok = PrintReceiptWithTemplate(QStringLiteral("000012"), kHalfFixed, false);
    SetDefaultPrintSink(nullptr);
    QVERIFY(ok);
    QVERIFY(!sink.lastWasPreview());
    QCOMPARE(sink.lastCopies(), 2);
    QCOMPARE(sink.lastPageCount(), 1);
}

void TestReceiptPrinting::nothingToPrintIsSaid_data()
{
    QTest::addColumn<QString>("receiptNO");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QByteArray>("layoutContent");
    QTest::addColumn<QString>("message");
    QTest::newRow("no receipt chosen") << "" << kHalfFixed << QByteArray() << "请先在收据列表中选中";
    QTest::newRow("receipt deleted") << "999999" << kHalfFixed << QByteArray() << "不存在";
    QTest::newRow("no layout") << "000013"
                               << "没有这个模板" << QByteArray() << "找不到收据模板";
    QTest::newRow("gzip layout") << "000013"
                                 << "压缩" << QByteArray("\x1F\x8B\x08\x00", 4) << "gzip";
    QTest::newRow("truncated layout")
        << "000013"
        << "截断" << QByteArray("<TfrxReport><TfrxReportPage Name=\"") << "截断";
    QTest::newRow("inherited layout without its parent")
        << "000013"
        << "继承" << QByteArray("<inherited ParentReport=\"C:\\Reports\\没有.fr3\"></inherited>")
        << "没有.fr3";
    QTest::newRow("layout without page")
        << "000013"
        << "空模板" << QByteArray("<TfrxReport Version=\"4\"/>") << "没有可打印的页面";
}

void TestReceiptPrinting::nothingToPrintIsSaid()
{
    QFETCH(QString, receiptNO);
    QFETCH(QString, layout);
    QFETCH(QByteArray, layoutContent);
    QFETCH(QString, message);
    InsertPrintedReceipt(QStringLiteral("000013"), 1);
    if (!layoutContent.isEmpty())
        m_folder->writeFile(QStringLiteral("Data/Template/") + layout + QStringLiteral(".fr3"),
                            layoutContent);
    PdfFileSink sink(m_folder->path() + QStringLiteral("/never.pdf"));
    QVERIFY(!PrintReceiptWithTemplate(receiptNO, layout, true, &sink));
    QCOMPARE(sink.calls(), 0);
    QCOMPARE(m_prompts->boxes.size(), 1);
    QVERIFY2(m_prompts->lastText().contains(message), qPrintable(m_prompts->lastText()));
}

// A receipt whose lines cannot be read must not come out of the printer as one without lines.
void TestReceiptPrinting::unreadableLinesStopThePrint()
{
    InsertPrintedReceipt(QStringLiteral("000014"), 2);
    {
        DbConnection db;
        QVERIFY(RunSql(db, QStringLiteral("alter table tb_ReceiptDetail rename to tb_Elsewhere")));
    }
    PdfFileSink sink(m_folder->path() + QStringLiteral("/never.pdf"));
    QVERIFY(!PrintReceiptWithTemplate(QStringLiteral("000014"), kHalfFixed, true, &sink));
    QCOMPARE(sink.calls(), 0);
    QCOMPARE(m_prompts->boxes.size(), 1);
    QVERIFY2(m_prompts->lastText().contains(QStringLiteral("函数名：GetQuery")),
             qPrintable(m_prompts->lastText()));
}

// What the engine cannot print is named before the first print with the layout, not before every one; the
// rest prints, their place left empty.
void TestReceiptPrinting::unprintableObjectsAreSaidOnce()
{
    InsertPrintedReceipt(QStringLiteral("000015"), 1);
    m_folder->writeFile(
        QStringLiteral("Data/Template/空位.fr3"),
        "<TfrxReport Version=\"4.0\"><TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"99\">"
        "<TfrxReportTitle Name=\"T\" Top=\"0\" Height=\"100\" Width=\"700\">"
        "<TfrxMemoView Name=\"mmSeen\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" Text=\"看得见\"/>"
        "<TfrxCrossView Name=\"Cross1\" Left=\"0\" Top=\"30\" Width=\"200\" "
        "Height=\"60\"><TfrxCrossCell/></TfrxCrossView>"
        "</TfrxReportTitle>"
        "<TfrxVerticalBand Name=\"V\" Top=\"120\" Height=\"50\" Width=\"100\">"
        "<TfrxMemoView Name=\"mmSide\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"20\" Text=\"侧边\"/>"
        "</TfrxVerticalBand></TfrxReportPage></TfrxReport>");
    for (int i = 0; i < 2; ++i) {
        PdfFileSink sink(m_folder->path() + QStringLiteral("/gap%1.pdf").arg(i));
        QVERIFY(PrintReceiptWithTemplate(QStringLiteral("000015"), QStringLiteral("空位"), true, &sink));
        QCOMPARE(sink.lastPageCount(), 1);
    }
    QCOMPARE(m_prompts->boxes.size(), 1);
    const QString said = m_prompts->lastText();
    QVERIFY2(said.startsWith(QStringLiteral("此版式中有 2 个对象无法打印：")), qPrintable(said));
    QVERIFY(said.contains(QStringLiteral("Cross1（交叉表）")));
    QVERIFY(said.contains(QStringLiteral("mmSide")));
    QVERIFY(!said.contains(QStringLiteral("mmSeen")));
}

// A school's layout that inherits a delivered one, saved on another machine, prints the delivered receipt
// with its own changes.
void TestReceiptPrinting::inheritedLayoutPrintsWithItsParent()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    InsertPrintedReceipt(QStringLiteral("000015"), 2);
    m_folder->writeFile(QStringLiteral("Data/Template/继承.fr3"),
                        "<inherited ParentReport=\"D:\\票安通\\Data\\Template\\" + kHalfFixed.toUtf8() +
                            ".fr3\"><TfrxReportPage Name=\"Page1\"><TfrxPageHeader Name=\"PageHeader1\">"
                            "<TfrxMemoView Name=\"mmTitle\" Text=\"明德中学学费收据\"/>"
                            "</TfrxPageHeader></TfrxReportPage></inherited>");
    const QString pdf = m_folder->path() + QStringLiteral("/inherited.pdf");
    PdfFileSink sink(pdf);
    QVERIFY(PrintReceiptWithTemplate(QStringLiteral("000015"), QStringLiteral("继承"), true, &sink));
    QVERIFY2(m_prompts->boxes.isEmpty(), qPrintable(m_prompts->lastText()));
    const QString text = PdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("明德中学学费收据")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("NO.000015")));
}

void TestReceiptPrinting::layoutChosenByTheRememberedIndex()
{
    const QStringList names = TemplateNames();
    QCOMPARE(names.size(), 7);
    WriteIniInteger(kMainSection, QStringLiteral("ReceiptTemplateIndex"), 3);
    QCOMPARE(CurrentReceiptTemplateName(), names[3]);
    WriteIniInteger(kMainSection, QStringLiteral("ReceiptTemplateIndex"), 42);
    QCOMPARE(CurrentReceiptTemplateName(), names[0]);

    // Chosen by the clerk, the name goes with the place: a layout added before it in the list (as the
    // catalogue adds one) leaves the choice where it was. Without that layout any more, the place counts
    // again.
    RememberTemplateChoice(3, names[3]);
    m_folder->writeFile(QStringLiteral("Data/Template/0新收据.fr3"),
                        QStringLiteral("<TfrxReport><TfrxReportPage Name=\"P\"/></TfrxReport>").toUtf8());
    QCOMPARE(TemplateNames().indexOf(names[3]), 4);
    QCOMPARE(CurrentReceiptTemplateName(), names[3]);
    QCOMPARE(RememberedTemplateIndex(), 4);
    QVERIFY(QFile::remove(TemplateFilePath(names[3])));
    QCOMPARE(RememberedTemplateIndex(), 3);
    InsertPrintedReceipt(QStringLiteral("000014"), 1);
    PdfFileSink sink(m_folder->path() + QStringLiteral("/index.pdf"));
    QVERIFY(PrintReceipt(QStringLiteral("000014"), true, &sink));
    QCOMPARE(sink.calls(), 1);
}

void TestReceiptPrinting::amountBeyondTheDigitBoxes_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<double>("amount");
    QTest::addColumn<bool>("prints");
    QTest::newRow("boxes, largest that fits") << kHalfFixed << 9999999.99 << true;
    QTest::newRow("boxes, one digit more") << kHalfFixed << 99999999.99 << false;
    QTest::newRow("boxes, far beyond") << QStringLiteral("A4纸张（固定行数）") << 99999999999.99 << false;
    QTest::newRow("no boxes") << QStringLiteral("二等分（自适应行数）") << 99999999999.99 << true;
    QTest::newRow("no lines printed") << QStringLiteral("三等分无明细") << 99999999999.99 << true;
}

// A line amount with more digits than a layout's digit boxes is not printed cut: the user is told and can
// pick a layout that prints the amount as text.
void TestReceiptPrinting::amountBeyondTheDigitBoxes()
{
    QFETCH(QString, layout);
    QFETCH(double, amount);
    QFETCH(bool, prints);
    ExecFixtureSql(QStringLiteral("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, TotalMoney) values "
                                  "('BIG1', '2026-12-13 10:00:00', ?)"),
                   {amount});
    ExecFixtureSql(QStringLiteral("insert into tb_ReceiptDetail ([index], ReceiptNO, Product, Num, Price, "
                                  "SubTotal) values (1, 'BIG1', '整栋教学楼', 1, ?, ?)"),
                   {amount, amount});
    const QString pdf = m_folder->path() + QStringLiteral("/big.pdf");
    PdfFileSink sink(pdf);
    QCOMPARE(PrintReceiptWithTemplate(QStringLiteral("BIG1"), layout, true, &sink), prints);
    QCOMPARE(sink.calls(), prints ? 1 : 0);
    if (prints) {
        QVERIFY(m_prompts->boxes.isEmpty());
        return;
    }
    QCOMPARE(m_prompts->boxes.size(), 1);
    QVERIFY2(m_prompts->lastText().contains(QStringLiteral("超出了模板的金额格")) &&
                 m_prompts->lastText().contains(FormatMoney(amount)),
             qPrintable(m_prompts->lastText()));
}

void TestReceiptPrinting::printerFileGetsEveryCopy_data()
{
    QTest::addColumn<bool>("collate");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("collated") << true << QStringList{"① 存根联", "② 客户联", "③ 财务联", "① 存根联"};
    QTest::newRow("not collated") << false << QStringList{"① 存根联", "① 存根联", "② 客户联", "② 客户联"};
}

// "Print to File (PDF)" makes no copies itself: the program repeats the pages, in the order the dialog says.
void TestReceiptPrinting::printerFileGetsEveryCopy()
{
    QFETCH(bool, collate);
    QFETCH(QStringList, order);
    WriteIniBool(kMainSection, QStringLiteral("isLian2"), true);
    WriteIniBool(kMainSection, QStringLiteral("isLian3"), true);
    InsertPrintedReceipt(QStringLiteral("000020"), 1);
    ReportEngine engine;
    QString error;
    QVERIFY(PrepareReceipt(engine, TemplateFilePath(kHalfFixed), QStringLiteral("000020"), nullptr, &error));
    QCOMPARE(int(engine.prepared().pages.size()), 3);

    const QString pdf = m_folder->path() + QStringLiteral("/copies.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageLayout(PageLayoutOf(engine.prepared().pages.front()));
    printer.setCopyCount(2);
    printer.setCollateCopies(collate);
    PrintOnPrinter(printer, engine.prepared());
    QCOMPARE(pdfPageCount(pdf), 6);
    QStringList labels;
    for (int page = 1; page <= 4; ++page) {
        const QString text = RunTool(QStringLiteral("pdftotext"),
                                     {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                      QString::number(page), pdf, QStringLiteral("-")});
        for (const QString& label :
             {QStringLiteral("① 存根联"), QStringLiteral("② 客户联"), QStringLiteral("③ 财务联")}) {
            if (text.contains(label))
                labels << label;
        }
    }
    QCOMPARE(labels, order);
}

// A half-sheet receipt printed on the A4 paper picked in the dialog comes out on A4, at its true size, from
// the printable area's corner.
void TestReceiptPrinting::userPaperKeepsTheTrueSize()
{
    InsertPrintedReceipt(QStringLiteral("000021"), 1);
    ReportEngine engine;
    QString error;
    QVERIFY(PrepareReceipt(engine, TemplateFilePath(kHalfFixed), QStringLiteral("000021"), nullptr, &error));
    const QString own = m_folder->path() + QStringLiteral("/own.pdf");
    QVERIFY(WritePdf(own, engine.prepared(), &error));

    const QString a4 = m_folder->path() + QStringLiteral("/a4.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(a4);
    const QMarginsF margins(10, 12, 10, 12);
    printer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margins, QPageLayout::Millimeter));
    PrintOnPrinter(printer, engine.prepared());

    const QSizeF size = pdfPageSize(a4);
    QVERIFY2(qAbs(size.width() - 595.3) < 1 && qAbs(size.height() - 841.9) < 1,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    // The same word sits where it sits on the layout's own paper, moved by the margins only: not scaled.
    const QPointF onOwn = pdfWordPosition(own, QStringLiteral("NO.000021"));
    const QPointF onA4 = pdfWordPosition(a4, QStringLiteral("NO.000021"));
    QVERIFY(onOwn.x() >= 0 && onA4.x() >= 0);
    const double pointsPerMm = 72.0 / 25.4;
    QVERIFY2(
        qAbs(onA4.x() - onOwn.x() - margins.left() * pointsPerMm) < 1.5 &&
            qAbs(onA4.y() - onOwn.y() - margins.top() * pointsPerMm) < 1.5,
        qPrintable(
            QStringLiteral("own %1,%2  A4 %3,%4").arg(onOwn.x()).arg(onOwn.y()).arg(onA4.x()).arg(onA4.y())));
}

void TestReceiptPrinting::smallPaperIsSaid_data()
{
    QTest::addColumn<QPageSize::PageSizeId>("paper");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<int>("outcome"); // SmallPaper
    QTest::addColumn<bool>("landscapeAfter");
    const QString turn = QStringLiteral("转为横向打印");
    const QString shrink = QStringLiteral("缩小到纸张上打印");
    QTest::newRow("A5 upright, turned")
        << QPageSize::A5 << 0 << QStringList{turn, shrink} << int(SmallPaper::Print) << true;
    QTest::newRow("A5 upright, shrunk")
        << QPageSize::A5 << 1 << QStringList{turn, shrink} << int(SmallPaper::Shrink) << false;
    QTest::newRow("A5 upright, cancelled")
        << QPageSize::A5 << -1 << QStringList{turn, shrink} << int(SmallPaper::Cancel) << false;
    QTest::newRow("A6 holds it neither way")
        << QPageSize::A6 << 0 << QStringList{shrink} << int(SmallPaper::Shrink) << false;
}

// A half-sheet receipt on upright A5 would lose its right part (the number, the part's label, the total): the
// clerk is asked first, and whatever is printed then holds the whole receipt on the paper.
void TestReceiptPrinting::smallPaperIsSaid()
{
    QFETCH(QPageSize::PageSizeId, paper);
    QFETCH(int, answer);
    QFETCH(QStringList, offered);
    QFETCH(int, outcome);
    QFETCH(bool, landscapeAfter);
    InsertPrintedReceipt(QStringLiteral("000022"), 2);
    ReportEngine engine;
    QString error;
    QVERIFY(PrepareReceipt(engine, TemplateFilePath(kHalfFixed), QStringLiteral("000022"), nullptr, &error));
    const PreparedPage& page = engine.prepared().pages.front();

    const QString pdf = m_folder->path() + QStringLiteral("/small.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageLayout(
        QPageLayout(QPageSize(paper), QPageLayout::Portrait, QMarginsF(4, 4, 4, 4), QPageLayout::Millimeter));
    m_prompts->choice = answer;
    const SmallPaper settled = SettleSmallPaper(printer, QSizeF(page.paperWidth, page.paperHeight));
    QCOMPARE(int(settled), outcome);
    QCOMPARE(m_prompts->choiceLists, QList<QStringList>{offered});
    QVERIFY2(m_prompts->lastText().contains(QStringLiteral("放不下")), qPrintable(m_prompts->lastText()));
    QCOMPARE(printer.pageLayout().orientation() == QPageLayout::Landscape, landscapeAfter);
    if (settled == SmallPaper::Cancel)
        return;
    PrintOnPrinter(printer, engine.prepared(), settled == SmallPaper::Shrink);
    QVERIFY(pdfWordPosition(pdf, QStringLiteral("NO.000022")).x() >= 0);
    QCOMPARE(wordsOffThePage(pdf), QStringList());

    // The layout's own paper, and a larger one, are printed on without a question.
    m_prompts->boxes.clear();
    QPrinter own(QPrinter::HighResolution);
    own.setOutputFormat(QPrinter::PdfFormat);
    own.setOutputFileName(pdf);
    own.setPageLayout(PageLayoutOf(page));
    QCOMPARE(SettleSmallPaper(own, QSizeF(page.paperWidth, page.paperHeight)), SmallPaper::Print);
    own.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QCOMPARE(SettleSmallPaper(own, QSizeF(page.paperWidth, page.paperHeight)), SmallPaper::Print);
    QVERIFY(m_prompts->boxes.isEmpty());
}

// The print dialog's Properties, opened by the user after the paper was set for them, show that paper, and
// show at all (they were filled unseen).
void TestReceiptPrinting::dialogPropertiesShowTheReceiptsPaper()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer);
    const QPageLayout paper(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF());
    QVERIFY(PresetDialogPaper(dialog, paper));
    auto* properties = dialog.findChild<QPushButton*>(QStringLiteral("properties"));
    QVERIFY(properties);
    QString shownSize;
    bool shownLandscape = false;
    bool seen = false;
    QTimer::singleShot(100, [&] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!window || window == &dialog)
            return;
        seen = window->isVisible() && !window->testAttribute(Qt::WA_DontShowOnScreen);
        if (auto* sizes = window->findChild<QComboBox*>(QStringLiteral("pageSizeCombo")))
            shownSize = sizes->currentText();
        if (auto* landscape = window->findChild<QRadioButton*>(QStringLiteral("landscape")))
            shownLandscape = landscape->isChecked();
        window->reject();
    });
    properties->click();
    QVERIFY(seen);
    QCOMPARE(shownSize, QPageSize(QPageSize::A5).name());
    QVERIFY(shownLandscape);
}

void TestReceiptPrinting::queuePrintsOnTheLayoutsPaper_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("remembered"); // paper last chosen for the layout on the queue, "" for none
    QTest::addColumn<QSizeF>("points");      // the PDF page's short and long side
    const QSizeF third(280.6, 595.3);
    const QSizeF half(419.5, 595.3);
    const QSizeF a4(595.3, 841.9);
    QTest::newRow("三等分（固定行数）") << QStringLiteral("三等分（固定行数）") << QString() << third;
    QTest::newRow("三等分（自适应行数）") << QStringLiteral("三等分（自适应行数）") << QString() << third;
    QTest::newRow("三等分无明细") << QStringLiteral("三等分无明细") << QString() << third;
    QTest::newRow("二等分（固定行数）") << kHalfFixed << QString() << half;
    QTest::newRow("二等分（自适应行数）") << QStringLiteral("二等分（自适应行数）") << QString() << half;
    QTest::newRow("A4纸张（固定行数）") << QStringLiteral("A4纸张（固定行数）") << QString() << a4;
    QTest::newRow("A4纸张（自适应行数）") << QStringLiteral("A4纸张（自适应行数）") << QString() << a4;
    QTest::newRow("third sheet, A5 chosen before")
        << QStringLiteral("三等分（固定行数）") << QStringLiteral("A5") << half;
}

// On a real CUPS queue the toolkit's print dialog sets the queue's default paper (A4) when it is accepted,
// whatever the printer was given: pressing only Print must still give the layout's paper, or the one chosen
// for that layout on that queue before.
void TestReceiptPrinting::queuePrintsOnTheLayoutsPaper()
{
    QFETCH(QString, layout);
    QFETCH(QString, remembered);
    QFETCH(QSizeF, points);
    const QString queue = cupsQueue();
    if (queue.isEmpty() || QPrinterInfo::printerInfo(queue).isNull())
        QSKIP("no CUPS queue writing PDF files here (scripts/cups-test-queue.sh makes one as root)");
    qputenv("PRINTER", queue.toLocal8Bit());
    // No sink of the test's own: the receipt goes through the print dialog, as the program installs it.
    InstallDialogPrintSinks();
    if (!remembered.isEmpty()) {
        const QPageLayout a5(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF());
        RememberPaper(layout, queue, a5, QPageLayout());
    }
    InsertPrintedReceipt(QStringLiteral("000023"), 3);
    const QStringList before = QDir(cupsOutputFolder()).entryList({QStringLiteral("*.pdf")}, QDir::Files);

    PressPrint press;
    QVERIFY(PrintReceiptWithTemplate(QStringLiteral("000023"), layout, false));
    QVERIFY(press.pressed);
    QVERIFY2(m_prompts->boxes.isEmpty(), qPrintable(m_prompts->lastText()));
    const QString pdf = waitForQueueOutput(before);
    QVERIFY2(!pdf.isEmpty(), "the queue wrote no PDF within a minute");
    const QSizeF size = pdfPageSize(pdf);
    QFile::remove(pdf);
    const QSizeF sides(std::min(size.width(), size.height()), std::max(size.width(), size.height()));
    QVERIFY2(qAbs(sides.width() - points.width()) < 3 && qAbs(sides.height() - points.height()) < 3,
             qPrintable(QStringLiteral("%1 x %2 pt").arg(size.width()).arg(size.height())));
}

void TestReceiptPrinting::listPrintHasEachReceiptsPartsAndCopies_data()
{
    QTest::addColumn<bool>("lian2");
    QTest::addColumn<bool>("lian3");
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QStringList>("parts"); // of one receipt, in order
    QTest::newRow("one part, one copy") << false << false << 1 << false << QStringList{"① 存根联"};
    QTest::newRow("two parts, two copies")
        << true << false << 2 << false << QStringList{"① 存根联", "② 客户联"};
    QTest::newRow("parts one and three, three copies")
        << false << true << 3 << false << QStringList{"① 存根联", "③ 财务联"};
    QTest::newRow("three parts, two copies")
        << true << true << 2 << false << QStringList{"① 存根联", "② 客户联", "③ 财务联"};
    QTest::newRow("preview shows each part once")
        << true << true << 2 << true << QStringList{"① 存根联", "② 客户联", "③ 财务联"};
}

// Receipts of a list come out as one document in the order given, each with its parts, its copies together.
void TestReceiptPrinting::listPrintHasEachReceiptsPartsAndCopies()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    QFETCH(bool, lian2);
    QFETCH(bool, lian3);
    QFETCH(int, copies);
    QFETCH(bool, preview);
    QFETCH(QStringList, parts);
    WriteIniBool(kMainSection, QStringLiteral("isLian2"), lian2);
    WriteIniBool(kMainSection, QStringLiteral("isLian3"), lian3);
    WriteIniString(kMainSection, QStringLiteral("PrintCopies"), QString::number(copies));
    const QStringList receipts = {QStringLiteral("L003"), QStringLiteral("L001"), QStringLiteral("L002")};
    for (const QString& receiptNO : receipts)
        InsertPrintedReceipt(receiptNO, 2);

    const QString pdf = m_folder->path() + QStringLiteral("/list.pdf");
    PdfFileSink sink(pdf);
    QList<QPair<int, int>> steps;
    const ListPrintOutcome outcome =
        PrintReceiptsWithTemplate(receipts, kHalfFixed, preview, &sink, [&](int done, int total) {
            steps.append({done, total});
            return true;
        });
    QCOMPARE(outcome, ListPrintOutcome::Sent);
    QCOMPARE(sink.calls(), 1);
    QCOMPARE(sink.lastWasPreview(), preview);
    const int times = preview ? 1 : copies;
    QCOMPARE(pdfPageCount(pdf), int(receipts.size() * parts.size()) * times);
    QStringList expected;
    for (const QString& receiptNO : receipts) {
        for (int copy = 0; copy < times; ++copy) {
            for (const QString& part : parts)
                expected << receiptNO + u' ' + part;
        }
    }
    QCOMPARE(receiptPages(pdf), expected);
    QCOMPARE(steps, (QList<QPair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    QVERIFY(m_prompts->boxes.isEmpty());
}

void TestReceiptPrinting::cancelledListPrintSendsNothing_data()
{
    QTest::addColumn<int>("cancelAt");
    QTest::newRow("before the first receipt") << 0;
    QTest::newRow("midway") << 2;
    QTest::newRow("with every receipt prepared") << 4;
}

// Cancel leaves the printer with nothing, not with the receipts prepared so far.
void TestReceiptPrinting::cancelledListPrintSendsNothing()
{
    QFETCH(int, cancelAt);
    QStringList receipts;
    for (int i = 1; i <= 4; ++i) {
        receipts << QStringLiteral("C00%1").arg(i);
        InsertPrintedReceipt(receipts.last(), 1);
    }
    const QString pdf = m_folder->path() + QStringLiteral("/cancelled.pdf");
    PdfFileSink sink(pdf);
    SetDefaultPrintSink(&sink);
    int asked = 0;
    const ListPrintOutcome outcome =
        PrintReceiptsWithTemplate(receipts, kHalfFixed, false, nullptr, [&](int done, int) {
            ++asked;
            return done < cancelAt;
        });
    SetDefaultPrintSink(nullptr);
    QCOMPARE(outcome, ListPrintOutcome::Cancelled);
    QCOMPARE(asked, cancelAt + 1);
    QCOMPARE(sink.calls(), 0);
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(m_prompts->boxes.size(), 1);
    QVERIFY2(m_prompts->lastText().contains(QStringLiteral("已取消打印")), qPrintable(m_prompts->lastText()));
}

void TestReceiptPrinting::listPrintStopsAtAReceiptItCannotPrint_data()
{
    QTest::addColumn<QString>("receiptNO");
    QTest::addColumn<QString>("message");
    QTest::newRow("deleted meanwhile") << "GONE"
                                       << "收据 GONE 不存在";
    QTest::newRow("amount beyond the digit boxes") << "BIG2"
                                                   << "收据 BIG2 不能打印";
}

// One receipt in the middle that cannot be printed stops the whole list before anything is sent, naming it.
void TestReceiptPrinting::listPrintStopsAtAReceiptItCannotPrint()
{
    QFETCH(QString, receiptNO);
    QFETCH(QString, message);
    InsertPrintedReceipt(QStringLiteral("OK01"), 1);
    InsertPrintedReceipt(QStringLiteral("OK02"), 1);
    InsertPrintedReceipt(QStringLiteral("BIG2"), 1, 99999999.99);
    PdfFileSink sink(m_folder->path() + QStringLiteral("/never.pdf"));
    const ListPrintOutcome outcome = PrintReceiptsWithTemplate(
        {QStringLiteral("OK01"), receiptNO, QStringLiteral("OK02")}, kHalfFixed, false, &sink);
    QCOMPARE(outcome, ListPrintOutcome::Failed);
    QCOMPARE(sink.calls(), 0);
    QCOMPARE(m_prompts->boxes.size(), 1);
    QVERIFY2(m_prompts->lastText().contains(message), qPrintable(m_prompts->lastText()));
}

QTEST_MAIN(TestReceiptPrinting)
#include "TestReceiptPrinting.moc"
