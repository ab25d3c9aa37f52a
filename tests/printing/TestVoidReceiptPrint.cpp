// A void receipt still prints, as the record it is, with 作废 across every page of every part and copy; a
// valid receipt never carries it, also when both are printed together from the list. Whether a receipt is
// void is read with it, so this runs on the embedded file and on the server.
#include "TestSupport.h"

#include "CurrentUser.h"
#include "IniHelper.h"
#include "PrintSink.h"
#include "ReceiptPrinter.h"
#include "ReceiptStore.h"
#include "VoidMarks.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace {

const QString kHalfFixed = QStringLiteral("二等分（固定行数）");

// Each page of a PDF as the receipt number it prints ("NO.…"), followed by " 作废" when the page says that.
// The text is taken in the order it was drawn: a reading-order extraction splits the turned word at its
// characters.
QStringList pagesWithStamps(const QString& pdf)
{
    static const QRegularExpression pageCount(QStringLiteral("Pages:\\s+(\\d+)"));
    static const QRegularExpression number(QStringLiteral("NO\\.(\\S+)"));
    const int count = pageCount.match(RunTool(QStringLiteral("pdfinfo"), {pdf})).captured(1).toInt();
    QStringList pages;
    for (int page = 1; page <= count; ++page) {
        const QString n = QString::number(page);
        const QString text =
            RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-f"), n,
                                                  QStringLiteral("-l"), n, pdf, QStringLiteral("-")});
        pages << number.match(text).captured(1) + (text.contains(kVoidWord) ? u' ' + kVoidWord : QString());
    }
    return pages;
}

void voidAsAdministrator(const QString& receiptNO)
{
    const TCurrentUser saved = CurrentUser;
    CurrentUser = {QStringLiteral("admin"), QStringLiteral("系统管理员"), kPowerAdmin};
    const VoidOutcome outcome = VoidReceipt(receiptNO, QStringLiteral("学员姓名写错，已重开"));
    CurrentUser = saved;
    QVERIFY2(outcome.voided, qPrintable(outcome.error));
}

} // namespace

class TestVoidReceiptPrint : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyPageOfAVoidReceiptIsStamped_data();
    void everyPageOfAVoidReceiptIsStamped();
    void listPrintStampsOnlyTheVoidReceipt();

private:
    std::unique_ptr<TestDatabaseFolder> m_folder;
    std::unique_ptr<RecordingPrompts> m_prompts;
};

void TestVoidReceiptPrint::init()
{
    if (const QString why = TestDatabaseUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    m_folder = std::make_unique<TestDatabaseFolder>();
    m_prompts = std::make_unique<RecordingPrompts>();
    const QDir source(QStringLiteral(PIAOANTONG_SOURCE_DIR "/Data/Template"));
    QVERIFY(QFile::copy(source.filePath(kHalfFixed + QStringLiteral(".fr3")),
                        m_folder->dataPath() + QStringLiteral("/Template/") + kHalfFixed +
                            QStringLiteral(".fr3")));
}

void TestVoidReceiptPrint::cleanup()
{
    m_prompts.reset();
    m_folder.reset();
}

void TestVoidReceiptPrint::everyPageOfAVoidReceiptIsStamped_data()
{
    QTest::addColumn<bool>("lian3");
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("voided");
    QTest::newRow("void, two parts") << false << 1 << true;
    QTest::newRow("void, three parts, two copies") << true << 2 << true;
    QTest::newRow("valid, three parts") << true << 1 << false;
}

// The single print: each part of each copy of a void receipt says 作废, over the receipt's own text.
void TestVoidReceiptPrint::everyPageOfAVoidReceiptIsStamped()
{
    QFETCH(bool, lian3);
    QFETCH(int, copies);
    QFETCH(bool, voided);
    WriteIniBool(kMainSection, QStringLiteral("isLian2"), true);
    WriteIniBool(kMainSection, QStringLiteral("isLian3"), lian3);
    WriteIniString(kMainSection, QStringLiteral("PrintCopies"), QString::number(copies));
    const QString receiptNO = QStringLiteral("ZF0001");
    InsertPrintedReceipt(receiptNO, 2);
    InsertPrintedReceipt(QStringLiteral("ZF0002"), 2);
    if (voided)
        voidAsAdministrator(receiptNO);

    // The flag comes with the receipt's own fields, for a layout to print too.
    const Fetched<std::vector<report::DataSet>> sets = LoadReceiptDataSets(receiptNO);
    QVERIFY(sets);
    const report::DataSet& header = sets->at(1);
    QCOMPARE(header.rowCount(), 1);
    QCOMPARE(header.value(0, header.fieldIndex(QStringLiteral("voided"))).toInt(), voided ? 1 : 0);
    QCOMPARE(header.value(0, header.fieldIndex(QStringLiteral("studentname"))).toString(),
             QStringLiteral("张小明"));

    const QString pdf = m_folder->path() + QStringLiteral("/receipt.pdf");
    PdfFileSink sink(pdf);
    QVERIFY(PrintReceiptWithTemplate(receiptNO, kHalfFixed, false, &sink));
    const int parts = lian3 ? 3 : 2;
    QCOMPARE(sink.lastPageCount(), parts);
    const QString expected = voided ? receiptNO + u' ' + kVoidWord : receiptNO;
    QCOMPARE(pagesWithStamps(pdf), QStringList(parts * copies, expected));
    QVERIFY2(m_prompts->boxes.isEmpty(), qPrintable(m_prompts->lastText()));
}

// A list printed as one document: the void receipt in the middle has the word on each of its parts and
// copies, the valid ones before and after it on none of theirs.
void TestVoidReceiptPrint::listPrintStampsOnlyTheVoidReceipt()
{
    WriteIniBool(kMainSection, QStringLiteral("isLian2"), true);
    WriteIniString(kMainSection, QStringLiteral("PrintCopies"), QStringLiteral("2"));
    const QStringList receipts = {QStringLiteral("L001"), QStringLiteral("L002"), QStringLiteral("L003")};
    for (const QString& receiptNO : receipts)
        InsertPrintedReceipt(receiptNO, 1);
    voidAsAdministrator(QStringLiteral("L002"));

    const QString pdf = m_folder->path() + QStringLiteral("/list.pdf");
    PdfFileSink sink(pdf);
    QCOMPARE(PrintReceiptsWithTemplate(receipts, kHalfFixed, false, &sink), ListPrintOutcome::Sent);
    QStringList expected;
    for (const QString& page : {QStringLiteral("L001"), QStringLiteral("L002 作废"), QStringLiteral("L003")})
        expected << QStringList(4, page); // two parts, two copies
    QCOMPARE(pagesWithStamps(pdf), expected);
    QVERIFY2(m_prompts->boxes.isEmpty(), qPrintable(m_prompts->lastText()));
}

QTEST_MAIN(TestVoidReceiptPrint)
#include "TestVoidReceiptPrint.moc"
