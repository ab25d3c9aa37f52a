#include "TestSupport.h"

#include "LayoutDocument.h"
#include "LayoutInheritance.h"
#include "PrintSink.h"
#include "ReportEngine.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace report;

namespace {

QString fixture(const QString& file)
{
    return QStringLiteral(PIAOANTONG_SOURCE_DIR "/tests/fixtures/inherited/") + file;
}

// The parent of the round trips below: two bands, three texts and a list of data sets whose items have no
// Name.
const QByteArray kParent = "<TfrxReport Version=\"4\">"
                           "<Datasets><item DataSetName=\"Main\"/><item DataSetName=\"Detail\"/></Datasets>"
                           "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\">"
                           "<TfrxReportTitle Name=\"B1\" Top=\"0\" Height=\"40\">"
                           "<TfrxMemoView Name=\"mmA\" Left=\"0\" Text=\"A\"/>"
                           "<TfrxMemoView Name=\"mmB\" Left=\"100\" Text=\"B\"/>"
                           "</TfrxReportTitle>"
                           "<TfrxPageFooter Name=\"B2\" Top=\"100\" Height=\"40\">"
                           "<TfrxMemoView Name=\"mmC\" Left=\"0\" Text=\"C\"/>"
                           "</TfrxPageFooter>"
                           "</TfrxReportPage>"
                           "</TfrxReport>";

QByteArray parentWith(const QByteArray& from, const QByteArray& to)
{
    QByteArray edited = kParent;
    edited.replace(from, to);
    return edited;
}

QByteArray childOf(const QByteArray& inside)
{
    return "<inherited ParentReport=\"..\\Parent.fr3\">" + inside + "</inherited>";
}

} // namespace

class TestLayoutInheritance : public QObject
{
    Q_OBJECT

private slots:
    void childIsMergedWithItsParents_data();
    void childIsMergedWithItsParents();
    void childPrintsMerged_data();
    void childPrintsMerged();
    void unresolvableParentIsRefused_data();
    void unresolvableParentIsRefused();
    void differencesMergeBackToTheEdit_data();
    void differencesMergeBackToTheEdit();
    void movedElementIsTakenOnce();
};

void TestLayoutInheritance::childIsMergedWithItsParents_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("element"); // its Name; empty for the root
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("value");
    const QString absolute = QStringLiteral("ChildAbsolute.fr3");
    QTest::newRow("drive path: overridden text") << absolute << "mmTitle"
                                                 << "Text"
                                                 << "学费收据（副本）";
    QTest::newRow("drive path: untouched attribute") << absolute << "mmTitle"
                                                     << "Font.Height"
                                                     << "-27";
    QTest::newRow("drive path: added object") << absolute << "mmStamp"
                                              << "Text"
                                              << "已收讫";
    QTest::newRow("drive path: root attribute") << absolute << ""
                                                << "ReportOptions.Name"
                                                << "学费收据（副本）";
    QTest::newRow("drive path: no ParentReport left") << absolute << ""
                                                      << "ParentReport"
                                                      << "";
    const QString relative = QStringLiteral("sub/ChildRelative.fr3");
    QTest::newRow("relative path: overridden style") << relative << "mmSchool"
                                                     << "Font.Style"
                                                     << "1";
    QTest::newRow("relative path: overridden text") << relative << "mmSchool"
                                                    << "Text"
                                                    << "明德中学";
    QTest::newRow("relative path: parent's width") << relative << "mmSchool"
                                                   << "Width"
                                                   << "300";
    QTest::newRow("relative path: page margin") << relative << "Page1"
                                                << "TopMargin"
                                                << "20";
    QTest::newRow("relative path: page size kept") << relative << "Page1"
                                                   << "PaperWidth"
                                                   << "210";
    QTest::newRow("relative path: added band's object") << relative << "mmSum"
                                                        << "Text"
                                                        << "合计两行";
    const QString nested = QStringLiteral("GrandChild.fr3");
    QTest::newRow("nested: own override") << nested << "mmStamp"
                                          << "Text"
                                          << "已作废";
    QTest::newRow("nested: parent's addition kept") << nested << "mmStamp"
                                                    << "Width"
                                                    << "150";
    QTest::newRow("nested: parent's override") << nested << "mmTitle"
                                               << "Text"
                                               << "学费收据（副本）";
    QTest::newRow("nested: grandparent's object") << nested << "mmNote"
                                                  << "Text"
                                                  << "孙版式备注";
    QTest::newRow("nested: grandparent's object untouched") << nested << "mmRow"
                                                            << "Frame.Typ"
                                                            << "15";
}

void TestLayoutInheritance::childIsMergedWithItsParents()
{
    QFETCH(QString, file);
    QFETCH(QString, element);
    QFETCH(QString, attribute);
    QFETCH(QString, value);
    QString error;
    const std::optional<LayoutDocument> doc = ReadLayoutFile(fixture(file), &error);
    QVERIFY2(doc, qPrintable(error));
    QCOMPARE(doc->root.tag, QStringLiteral("TfrxReport"));
    const LayoutNode* node = element.isEmpty() ? &doc->root : FindNamedNode(doc->root, element);
    QVERIFY(node);
    QCOMPARE(node->attr(attribute), value);
    // Every Name once: an override never duplicates what it overrides.
    for (const QString& name : {QStringLiteral("mmTitle"), QStringLiteral("mmSchool"),
                                QStringLiteral("Title"), QStringLiteral("Page1")}) {
        std::function<int(const LayoutNode&)> count = [&](const LayoutNode& n) {
            int c = n.attr(u"Name") == name;
            for (const LayoutNode& k : n.children)
                c += count(k);
            return c;
        };
        QCOMPARE(count(doc->root), 1);
    }
}

void TestLayoutInheritance::childPrintsMerged_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QStringList>("notPrinted");
    QTest::newRow("parent") << "Base.fr3" << QStringList{"学费收据", "启明学校", "第 2 行", "基础备注"}
                            << QStringList{"已收讫", "副本"};
    QTest::newRow("drive path") << "ChildAbsolute.fr3"
                                << QStringList{"学费收据（副本）", "已收讫",  "启明学校",
                                               "第 1 行",          "第 2 行", "基础备注"}
                                << QStringList{};
    QTest::newRow("relative path") << "sub/ChildRelative.fr3"
                                   << QStringList{"学费收据", "明德中学", "第 2 行", "合计两行", "基础备注"}
                                   << QStringList{"启明学校", "已收讫", "副本"};
    QTest::newRow("nested") << "GrandChild.fr3"
                            << QStringList{"学费收据（副本）", "已作废", "孙版式备注", "启明学校"}
                            << QStringList{"已收讫", "基础备注"};
}

// The engine prints a child as the whole layout it makes with its parents.
void TestLayoutInheritance::childPrintsMerged()
{
    QFETCH(QString, file);
    QFETCH(QStringList, printed);
    QFETCH(QStringList, notPrinted);
    ReportEngine engine;
    QString error;
    QVERIFY2(engine.loadFromFile(fixture(file), &error), qPrintable(error));
    engine.prepare();
    QTemporaryDir dir;
    PdfFileSink sink(dir.filePath(QStringLiteral("child.pdf")));
    QVERIFY2(sink.output(engine.prepared(), false, 1), qPrintable(sink.error()));
    // pdftotext sets the spaces between letters by their distance; the texts are compared without them.
    const QString text = PdfText(sink.path()).remove(u' ');
    for (const QString& t : printed)
        QVERIFY2(text.contains(QString(t).remove(u' ')), qPrintable(t + QStringLiteral(" not in:\n") + text));
    for (const QString& t : notPrinted)
        QVERIFY2(!text.contains(t), qPrintable(t + QStringLiteral(" in:\n") + text));
}

void TestLayoutInheritance::unresolvableParentIsRefused_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("lookedFor");
    QTest::newRow("missing parent") << "Missing.fr3"
                                    << "Nowhere.fr3";
    QTest::newRow("cycle") << "CycleA.fr3"
                           << "CycleA.fr3";
}

// The message names the file looked for and the folder it was looked for in, so that the user can put it
// there.
void TestLayoutInheritance::unresolvableParentIsRefused()
{
    QFETCH(QString, file);
    QFETCH(QString, lookedFor);
    ReportEngine engine;
    QString error;
    QVERIFY(!engine.loadFromFile(fixture(file), &error));
    QVERIFY2(error.contains(lookedFor), qPrintable(error));
    const QString folder = QDir::toNativeSeparators(QFileInfo(fixture(file)).absolutePath());
    QVERIFY2(error.contains(folder), qPrintable(error));
}

void TestLayoutInheritance::differencesMergeBackToTheEdit_data()
{
    QTest::addColumn<QByteArray>("edited");
    QTest::addColumn<QByteArray>("differences");
    QTest::addColumn<QByteArray>("mergedBack"); // empty: the edited layout itself
    QTest::newRow("nothing changed") << kParent << childOf({}) << QByteArray();
    QTest::newRow("attribute changed")
        << parentWith("Name=\"mmB\" Left=\"100\"", "Name=\"mmB\" Left=\"150\"")
        << childOf("<TfrxReportPage Name=\"Page1\"><TfrxReportTitle Name=\"B1\">"
                   "<TfrxMemoView Name=\"mmB\" Left=\"150\"/></TfrxReportTitle></TfrxReportPage>")
        << QByteArray();
    QTest::newRow("attribute added to the page")
        << parentWith("PaperWidth=\"210\"", "PaperWidth=\"210\" TopMargin=\"7\"")
        << childOf("<TfrxReportPage Name=\"Page1\" TopMargin=\"7\"/>") << QByteArray();
    QTest::newRow("object added between two")
        << parentWith("<TfrxMemoView Name=\"mmB\"",
                      "<TfrxMemoView Name=\"mmN\" Text=\"N\"/><TfrxMemoView Name=\"mmB\"")
        << childOf("<TfrxReportPage Name=\"Page1\"><TfrxReportTitle Name=\"B1\">"
                   "<TfrxMemoView Name=\"mmA\"/><TfrxMemoView Name=\"mmN\" Text=\"N\"/>"
                   "</TfrxReportTitle></TfrxReportPage>")
        << QByteArray();
    QTest::newRow("object added first")
        << parentWith("<TfrxMemoView Name=\"mmA\"",
                      "<TfrxMemoView Name=\"mmN\" Text=\"N\"/><TfrxMemoView Name=\"mmA\"")
        << childOf("<TfrxReportPage Name=\"Page1\"><TfrxReportTitle Name=\"B1\">"
                   "<TfrxMemoView Name=\"mmN\" Text=\"N\"/><TfrxMemoView Name=\"mmA\"/>"
                   "</TfrxReportTitle></TfrxReportPage>")
        << QByteArray();
    QTest::newRow("object moved to another band")
        << parentWith("<TfrxMemoView Name=\"mmA\" Left=\"0\" Text=\"A\"/>", "")
               .replace("Text=\"C\"/>", "Text=\"C\"/><TfrxMemoView Name=\"mmA\" Left=\"5\" Text=\"A\"/>")
        << childOf("<TfrxReportPage Name=\"Page1\"><TfrxPageFooter Name=\"B2\">"
                   "<TfrxMemoView Name=\"mmA\" Left=\"5\"/></TfrxPageFooter></TfrxReportPage>")
        << QByteArray();
    // A child cannot remove its parent's object: it hides it.
    QTest::newRow("object deleted")
        << parentWith("<TfrxMemoView Name=\"mmC\" Left=\"0\" Text=\"C\"/>", "")
        << childOf("<TfrxReportPage Name=\"Page1\"><TfrxPageFooter Name=\"B2\">"
                   "<TfrxMemoView Name=\"mmC\" Visible=\"False\"/></TfrxPageFooter></TfrxReportPage>")
        << parentWith("Text=\"C\"/>", "Text=\"C\" Visible=\"False\"/>");
    QTest::newRow("object moved onto a new band")
        << parentWith("<TfrxMemoView Name=\"mmA\" Left=\"0\" Text=\"A\"/>", "")
               .replace("</TfrxReportTitle>", "</TfrxReportTitle><TfrxReportSummary Name=\"B3\" Top=\"60\">"
                                              "<TfrxMemoView Name=\"mmA\" Left=\"0\" Text=\"A\"/>"
                                              "</TfrxReportSummary>")
        << childOf("<TfrxReportPage Name=\"Page1\"><TfrxReportTitle Name=\"B1\"/>"
                   "<TfrxReportSummary Name=\"B3\" Top=\"60\">"
                   "<TfrxMemoView Name=\"mmA\" Left=\"0\" Text=\"A\"/>"
                   "</TfrxReportSummary></TfrxReportPage>")
        << QByteArray();
    QTest::newRow("unnamed item changed")
        << parentWith("\"Detail\"", "\"Lines\"")
        << childOf("<Datasets><item/><item DataSetName=\"Lines\"/></Datasets>") << QByteArray();
    QTest::newRow("root attribute changed")
        << parentWith("Version=\"4\"", "Version=\"5\"") << childOf({}).replace("\">", "\" Version=\"5\">")
        << QByteArray();
}

// What the designer saves for a child is only what differs, and read again it gives back what was edited.
void TestLayoutInheritance::differencesMergeBackToTheEdit()
{
    QFETCH(QByteArray, edited);
    QFETCH(QByteArray, differences);
    QFETCH(QByteArray, mergedBack);
    QString error;
    const std::optional<LayoutDocument> parent = ReadLayout(kParent, &error);
    const std::optional<LayoutDocument> editedDoc = ReadLayout(edited, &error);
    const std::optional<LayoutDocument> expected = ReadLayoutAsSaved(differences, &error);
    QVERIFY2(parent && editedDoc && expected, qPrintable(error));
    const LayoutDocument child = InheritedLayoutDifferences(*parent, *editedDoc, expected->root);
    QCOMPARE(WriteLayout(child), WriteLayout(*expected));
    const std::optional<LayoutDocument> back = ReadLayout(mergedBack.isEmpty() ? edited : mergedBack, &error);
    QVERIFY2(back, qPrintable(error));
    QCOMPARE(WriteLayout(MergeInheritedLayout(*parent, child)), WriteLayout(*back));
}

// A child may move a band of its parent and then an object out of that band: the object is taken from where
// the band went, not left behind in a copy.
void TestLayoutInheritance::movedElementIsTakenOnce()
{
    QString error;
    const std::optional<LayoutDocument> parent =
        ReadLayout("<TfrxReport><TfrxReportPage Name=\"Page1\"><TfrxReportTitle Name=\"B1\">"
                   "<TfrxMemoView Name=\"mmA\" Text=\"A\"/></TfrxReportTitle></TfrxReportPage>"
                   "<TfrxReportPage Name=\"Page2\"/></TfrxReport>",
                   &error);
    const std::optional<LayoutDocument> child = ReadLayoutAsSaved(
        childOf("<TfrxReportPage Name=\"Page2\"><TfrxReportTitle Name=\"B1\"/></TfrxReportPage>"
                "<TfrxReportPage Name=\"Page1\"><TfrxReportSummary Name=\"B9\">"
                "<TfrxMemoView Name=\"mmA\" Left=\"5\"/></TfrxReportSummary></TfrxReportPage>"),
        &error);
    QVERIFY2(parent && child, qPrintable(error));
    const QByteArray merged = WriteLayout(MergeInheritedLayout(*parent, *child));
    QCOMPARE(merged.count("Name=\"mmA\""), 1);
    QVERIFY2(merged.contains(
                 "<TfrxReportSummary Name=\"B9\">\r\n<TfrxMemoView Name=\"mmA\" Text=\"A\" Left=\"5\"/>"),
             merged.constData());
    QVERIFY2(merged.contains("<TfrxReportPage Name=\"Page2\">\r\n<TfrxReportTitle Name=\"B1\"/>"),
             merged.constData());
}

QTEST_MAIN(TestLayoutInheritance)
#include "TestLayoutInheritance.moc"
