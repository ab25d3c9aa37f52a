#include "TestSupport.h"

#include "LayoutDocument.h"
#include "ReportDesigner.h"

#include <QFile>
#include <QGraphicsView>
#include <QTest>

using namespace report;

namespace {

QList<QByteArray> lines(const QByteArray& bytes)
{
    return bytes.split('\n');
}

} // namespace

class TestReportDesigner : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ctrlArrowMovesOnlyThatObject();
    void editsAreUndone();
    void missingFileOpensAnEmptyLayout();
    void unreadableFileIsRefused();
    void addAndDeleteObjects();

private:
    QString copyLayout(const QString& name);
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<RecordingPrompts> m_prompts;
};

void TestReportDesigner::init()
{
    m_folder = std::make_unique<TempProgramFolder>(false);
    m_prompts = std::make_unique<RecordingPrompts>();
}

void TestReportDesigner::cleanup()
{
    m_prompts.reset();
    m_folder.reset();
}

QString TestReportDesigner::copyLayout(const QString& name)
{
    const QString target =
        m_folder->dataPath() + QStringLiteral("/Template/") + name + QStringLiteral(".fr3");
    QFile::copy(QStringLiteral(PIAOANTONG_SOURCE_DIR "/Data/Template/") + name + QStringLiteral(".fr3"),
                target);
    return target;
}

void TestReportDesigner::ctrlArrowMovesOnlyThatObject()
{
    const QString path = copyLayout(QStringLiteral("三等分（固定行数）"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    ReportDesigner designer(path);
    designer.show();
    QVERIFY(designer.selectObject(QStringLiteral("mmReceiptNO")));
    QCOMPARE(designer.selectedObjectName(), QStringLiteral("mmReceiptNO"));
    designer.view()->setFocus();
    QTest::keyClick(designer.view(), Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(designer.view(), Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(designer.view(), Qt::Key_Down, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QVERIFY(designer.isModified());
    QVERIFY(designer.save());

    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    const QList<QByteArray> a = lines(before);
    const QList<QByteArray> b = lines(after);
    QCOMPARE(b.size(), a.size());
    int changedLines = 0;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i] == b[i])
            continue;
        ++changedLines;
        QVERIFY(a[i].contains("Name=\"mmReceiptNO\""));
        QString error;
        const auto oldDoc = ReadLayout("<TfrxReport>" + a[i] + "</TfrxReport>", &error);
        const auto newDoc = ReadLayout("<TfrxReport>" + b[i] + "</TfrxReport>", &error);
        QVERIFY(oldDoc && newDoc);
        LayoutNode oldNode = oldDoc->root.children.at(0);
        LayoutNode newNode = newDoc->root.children.at(0);
        QCOMPARE(newNode.attr(u"Left").toDouble(), oldNode.attr(u"Left").toDouble() + 2);
        QCOMPARE(newNode.attr(u"Top").toDouble(), oldNode.attr(u"Top").toDouble() + 1);
        oldNode.removeAttr(u"Left");
        oldNode.removeAttr(u"Top");
        newNode.removeAttr(u"Left");
        newNode.removeAttr(u"Top");
        QCOMPARE(newNode, oldNode);
    }
    QCOMPARE(changedLines, 1);
}

void TestReportDesigner::editsAreUndone()
{
    const QString path = copyLayout(QStringLiteral("三等分无明细"));
    ReportDesigner designer(path);
    const LayoutDocument original = designer.document();
    QVERIFY(designer.selectObject(QStringLiteral("mmTitle")));
    designer.setSelectedText(QStringLiteral("学费收据"));
    designer.setSelectedHAlign(haRight);
    designer.setSelectedFrame(15);
    FontSpec font;
    font.name = QStringLiteral("宋体");
    font.height = -20;
    font.style = kBold;
    designer.setSelectedFont(font);
    designer.resizeSelected(10, 0);
    Layout edited = CompileLayout(designer.document());
    const ObjectDef* title = edited.findObject(u"mmTitle");
    QCOMPARE(title->text, QStringLiteral("学费收据"));
    QCOMPARE(title->hAlign, int(haRight));
    QCOMPARE(title->frame.lines, 15);
    QCOMPARE(title->fontSpec.height, -20);
    for (int i = 0; i < 5; ++i)
        designer.undo();
    QCOMPARE(designer.document(), original);
}

void TestReportDesigner::missingFileOpensAnEmptyLayout()
{
    const QString path = m_folder->dataPath() + QStringLiteral("/Template/新模板.fr3");
    ReportDesigner designer(path);
    QVERIFY(designer.loadError().isEmpty());
    Layout layout = CompileLayout(designer.document());
    QCOMPARE(int(layout.pages.size()), 1);
    const PageDef& page = layout.pages[0];
    QCOMPARE(page.paperWidth, 210.0);
    QCOMPARE(page.paperHeight, 297.0);
    QVERIFY(!page.landscape);
    QCOMPARE(page.leftMargin, 10.0);
    QCOMPARE(page.topMargin, 10.0);
    QCOMPARE(page.fontSpec.name, QStringLiteral("Arial"));
    QVERIFY(!designer.addObject(QStringLiteral("TfrxMemoView"))); // no band yet
    QVERIFY(designer.addBand(QStringLiteral("TfrxReportTitle")));
    QVERIFY(designer.addObject(QStringLiteral("TfrxMemoView")));
    designer.setPage(297, 210, true, 9, 5, 5, 5, 5);
    QVERIFY(designer.save());
    QString error;
    const auto saved = ReadLayoutFile(path, &error);
    QVERIFY2(saved, qPrintable(error));
    Layout savedLayout = CompileLayout(*saved);
    QVERIFY(savedLayout.pages[0].landscape);
    QCOMPARE(savedLayout.pages[0].paperWidth, 297.0);
    QCOMPARE(int(savedLayout.pages[0].bands.size()), 1);
    QCOMPARE(int(savedLayout.pages[0].bands[0].objects.size()), 1);
}

void TestReportDesigner::unreadableFileIsRefused()
{
    const QString path = m_folder->dataPath() + QStringLiteral("/Template/坏.fr3");
    m_folder->writeFile(QStringLiteral("Data/Template/坏.fr3"), QByteArray("\x1F\x8B\x08\x00", 4));
    ReportDesigner designer(path);
    QVERIFY(designer.loadError().contains(QStringLiteral("gzip")));
    QCOMPARE(designer.exec(), int(QDialog::Rejected));
    QCOMPARE(m_prompts->boxes.size(), 1);
    QVERIFY(m_prompts->lastText().contains(QStringLiteral("gzip")));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("\x1F\x8B\x08\x00", 4));
}

void TestReportDesigner::addAndDeleteObjects()
{
    const QString path = copyLayout(QStringLiteral("三等分无明细"));
    ReportDesigner designer(path);
    QVERIFY(designer.selectObject(QStringLiteral("mmLian")));
    const int before = int(CompileLayout(designer.document()).pages[0].bands[0].objects.size());
    QVERIFY(designer.addObject(QStringLiteral("TfrxLineView")));
    QVERIFY(designer.addObject(QStringLiteral("TfrxShapeView")));
    QCOMPARE(int(CompileLayout(designer.document()).pages[0].bands[0].objects.size()), before + 2);
    QVERIFY(designer.selectObject(QStringLiteral("mmLian")));
    designer.deleteSelected();
    Layout layout = CompileLayout(designer.document());
    QVERIFY(!layout.findObject(u"mmLian"));
    QCOMPARE(int(layout.pages[0].bands[0].objects.size()), before + 1);
}

QTEST_MAIN(TestReportDesigner)
#include "TestReportDesigner.moc"
