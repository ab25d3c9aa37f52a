/*
 * Drives the report layout designer through its widgets, keys, mouse and clipboard as a user
 * would, then checks the layout document it edits, the files it saves and the text its previews
 * print. Each test builds a ReportDesigner on a layout copied or written into a temporary program
 * folder, which init creates and cleanup removes, with message boxes collected by a recorder. The
 * helpers in the anonymous namespace find scene items, panel controls and viewport points, and
 * send real input events to them. numberOf, childNamed and bandNames read the document back, so
 * each step can be compared with the exact numbers it should produce. Most tests mark the undo
 * stack clean before returning, so that destroying the designer raises no question about unsaved
 * changes.
 */
#include "TestSupport.h"

#include "DesignerScene.h"
#include "LayoutDocument.h"
#include "LayoutInheritance.h"
#include "PrintSink.h"
#include "ReceiptPrinter.h"
#include "ReportDesigner.h"
#include "SearchFileHelper.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontDialog>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUndoStack>
#include <QWheelEvent>

#include <cmath>

using namespace report;

namespace {

// Splits on newline only, so a file ending in a newline yields a final empty element; the
// line-by-line comparison relies on the save keeping the same count.
QList<QByteArray> lines(const QByteArray& bytes)
{
    return bytes.split('\n');
}

// Looks for the element with that Name anywhere under the root. -99999 comes back both when no
// element has the name and, through ParseLayoutNumber's fallback, when the attribute does not read
// as a number, so a comparison against a real position then fails rather than passing on zero.
double numberOf(const LayoutDocument& doc, const QString& name, const QString& attr)
{
    const LayoutNode* node = FindNamedNode(doc.root, name);
    return node ? ParseLayoutNumber(node->attr(attr), -99999) : -99999;
}

// Changes the designer's selection as a side effect: the named object becomes the whole selection,
// and the first selected scene item is returned, or null when selectObject finds no such object.
// Callers fetch again after an edit rather than keeping the pointer.
ObjectItem* itemNamed(ReportDesigner& designer, const QString& name)
{
    if (!designer.selectObject(name))
        return nullptr;
    return designer.selectedItems().value(0);
}

// The handle point is taken in the parent item's coordinates, so it goes parent to scene to
// viewport; the result is what mouse events on the viewport need.
QPoint handlePoint(ReportDesigner& designer, ObjectItem* item, int handle)
{
    return designer.view()->mapFromScene(item->parentItem()->mapToScene(item->handlePoint(handle)));
}

// The middle of the item's geometry in viewport pixels, e.g. item point (50, 20) for a 100 × 40
// object; pressing there grabs the object for a move, away from its handles.
QPoint centreOf(ReportDesigner& designer, ObjectItem* item)
{
    return designer.view()->mapFromScene(
        item->mapToScene(item->geometry().width() / 2, item->geometry().height() / 2));
}

// The designer's tool of that caption, on whichever of its bars it is.
QAction* toolAction(ReportDesigner& designer, const QString& caption)
{
    // Searches every tool bar; the first action whose text matches exactly wins, and null means no
    // bar carries it, which each caller checks with QVERIFY.
    for (QToolBar* bar : designer.findChildren<QToolBar*>()) {
        for (QAction* action : bar->actions()) {
            if (action->text() == caption)
                return action;
        }
    }
    return nullptr;
}

// local is in the band item's own coordinates, so (0, 0) is the band's top left and a negative y
// lies above the band, where its title sits. bandIndex is matched against BandItem::bandIndex,
// which callers fill with a page-child index; (-1, -1) means no band has that index.
QPoint bandPoint(ReportDesigner& designer, int bandIndex, const QPointF& local)
{
    for (QGraphicsItem* item : designer.view()->scene()->items()) {
        auto* band = dynamic_cast<BandItem*>(item);
        if (band && band->bandIndex == bandIndex)
            return designer.view()->mapFromScene(band->mapToScene(local));
    }
    return QPoint(-1, -1);
}

// The index among the page's children of the element of that Name on the designer's page.
int childNamed(ReportDesigner& designer, const QString& name)
{
    // currentPageNode indexes the root's children, so this follows whichever page tab is shown; -1
    // comes back when the page has no direct child of that Name.
    const LayoutNode& page = designer.document().root.children[designer.currentPageNode()];
    for (int i = 0; i < int(page.children.size()); ++i) {
        if (page.children[i].attr(u"Name") == name)
            return i;
    }
    return -1;
}

// The Names of the page's bands in the order they print.
QStringList bandNames(ReportDesigner& designer)
{
    const LayoutNode& page = designer.document().root.children[designer.currentPageNode()];
    QList<std::pair<double, QString>> bands;
    // Only children whose tag BandKindOf recognises count, so objects lying straight on the page
    // are left out.
    for (const LayoutNode& child : page.children) {
        if (BandKindOf(child.tag) != BandKind::Other)
            bands.append({ParseLayoutNumber(child.attr(u"Top"), 0), child.attr(u"Name")});
    }
    // Ordered by Top rather than document order; stable_sort keeps document order only among bands
    // with equal Top.
    std::stable_sort(bands.begin(), bands.end(), [](auto& a, auto& b) { return a.first < b.first; });
    QStringList names;
    for (const auto& band : bands)
        names.append(band.second);
    return names;
}

// The midpoint move gives the view a drag in progress before the release, as a hand would.
// Modifiers go with the press and the release; QTest's moves carry none.
void drag(QWidget* viewport, const QPoint& from, const QPoint& to, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseMove(viewport, from);
    QTest::mousePress(viewport, Qt::LeftButton, modifiers, from);
    QTest::mouseMove(viewport, (from + to) / 2);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, modifiers, to);
}

// A new layout with a title band of 300 px and the named memos at the given places (pixels).
void buildBoard(ReportDesigner& designer, const QList<std::pair<QString, QRectF>>& memos)
{
    // The band must come first, because addObject fails on a page without a band. Each new memo is
    // the selection, so setSelectedAttributes renames and places that one.
    designer.addBand(QStringLiteral("TfrxReportTitle"));
    // 300 px leaves room below the lowest memo any caller places (C ends at 170).
    designer.setCurrentBandHeight(300);
    for (const auto& [name, r] : memos) {
        designer.addObject(QStringLiteral("TfrxMemoView"));
        // All five attributes are set in one call, labelled setup. E.g. A at QRectF(40, 20, 100,
        // 40) is written Left 40, Top 20, Width 100, Height 40.
        designer.setSelectedAttributes({{QStringLiteral("Name"), name},
                                        {QStringLiteral("Left"), FormatLayoutNumber(r.x())},
                                        {QStringLiteral("Top"), FormatLayoutNumber(r.y())},
                                        {QStringLiteral("Width"), FormatLayoutNumber(r.width())},
                                        {QStringLiteral("Height"), FormatLayoutNumber(r.height())}},
                                       QStringLiteral("setup"));
    }
}

void showDesigner(ReportDesigner& designer)
{
    // Size, zoom and scroll are fixed so that a viewport offset equals the same number of layout
    // pixels: the tests expect an Alt drag of 10 px to change Left by exactly 10.
    designer.resize(1280, 900);
    designer.show();
    // The test screen is small: the docks float, as a user may make them, and the page gets the window.
    for (QDockWidget* dock : designer.findChildren<QDockWidget*>())
        dock->setFloating(true);
    // A failed QVERIFY here returns from this helper alone; the calling test carries on.
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    // At zoom 1.0 with both scroll bars at 0, band and object coordinates map to the same viewport
    // pixels in every test.
    designer.setZoom(1.0);
    designer.view()->horizontalScrollBar()->setValue(0);
    designer.view()->verticalScrollBar()->setValue(0);
}

// What dragging a field from the field list and dropping it on a point of the view does.
bool dropFieldAt(ReportDesigner& designer, const QString& expression, const QPoint& at)
{
    QTreeWidget* tree = designer.fieldList();
    QTreeWidgetItem* found = nullptr;
    // The walk does not stop at the first match, so when two items share an expression the last
    // one found is dragged.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (FieldListTree::expressionOf(*it) == expression)
            found = *it;
    }
    if (!found)
        return false;
    // The tree's own model builds the mime data, so the drop carries exactly what a real drag from
    // the list carries. It is the test's to delete after the drop.
    QMimeData* mime = tree->model()->mimeData({tree->indexFromItem(found)});
    if (!mime)
        return false;
    QWidget* viewport = designer.view()->viewport();
    // Enter, move and drop are sent straight to the viewport without a drag loop. The move's
    // acceptance is kept, since a refusal there means the point would not take the field.
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    const bool accepted = move.isAccepted();
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    delete mime;
    // Copied, never moved: the field stays in the list for the next use.
    return accepted && drop.isAccepted() && drop.dropAction() == Qt::CopyAction &&
           tree->model()->supportedDragActions() == Qt::CopyAction;
}

// Finds a property panel control by object name; null when the name or the type does not match,
// which callers check.
template <typename T> T* panelWidget(ReportDesigner& designer, const QString& name)
{
    return designer.propertyPanel()->findChild<T*>(name);
}

void typeInto(QWidget* box, const QString& text)
{
    // Focus and Ctrl+A first, so the typed text replaces what the box shows rather than adding to
    // it.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            // Plain ASCII goes as ordinary key clicks, each with its own key code.
            QTest::keyClick(box, char(c.unicode()));
            continue;
        }
        // What an input method delivers: the character without a key of its own.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &release);
    }
    // Return confirms the value. Text typed without it stays in the box and does not yet change
    // the document, as leavingWithChangesAsks shows.
    QTest::keyClick(box, Qt::Key_Return);
}

// Chooses by keys, so the change arrives as keyboard input rather than through setCurrentIndex.
// Home goes to the top first, skipped when the box is already at index 0; then Down is pressed
// index times. E.g. index 2 is Home, Down, Down, and index 0 on a box at 0 sends no key at all.
void chooseIndex(QComboBox* box, int index)
{
    box->setFocus();
    if (box->currentIndex() != 0)
        QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(box, Qt::Key_Down);
}

void clickCheck(QCheckBox* box)
{
    // The click lands 8 px in from the left edge at half height, near the indicator, not in the
    // middle of a possibly wide label.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows for the slot of the same
// name, and init and cleanup run around every row.
class TestReportDesigner : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ctrlArrowMovesOnlyThatObject();
    void chartsShowAsTheyPrint();
    void wheelOverThePanelScrollsIt();
    void editsAreUndone();
    void panelControlEditsTheDocument_data();
    void panelControlEditsTheDocument();
    void missingFileOpensAnEmptyLayout();
    void unreadableFileIsRefused();
    void inheritedLayoutIsSavedAsItsDifferences_data();
    void inheritedLayoutIsSavedAsItsDifferences();
    void addAndDeleteObjects();
    void leavingWithChangesAsks_data();
    void leavingWithChangesAsks();
    void handleDragChangesOnlyItsAttributes_data();
    void handleDragChangesOnlyItsAttributes();
    void movesSnap_data();
    void movesSnap();
    void multiSelectionMovesEveryObject();
    void alignAndDistribute();
    void propertiesAreWrittenWithTheFormatNames_data();
    void propertiesAreWrittenWithTheFormatNames();
    void undoRedoSequences_data();
    void undoRedoSequences();
    void clipboardBetweenLayouts();
    void fontDialogKeepsTheLayoutsFamily_data();
    void fontDialogKeepsTheLayoutsFamily();
    void everyPageAndUnknownElements();
    void bandHeightByItsEdgeAndZoom();
    void objectsStayWhereTheyPrint();
    void bandsTakeTheirPlace();
    void addedObjectsLandWhereFree();
    void unknownFieldsAreMarked_data();
    void unknownFieldsAreMarked();
    void previewNamesUnknownFieldsOnce();
    void buildLineTableAndPrint();

private:
    // Copies a shipped template into the temporary folder; see the definition.
    QString copyLayout(const QString& name);
    // The temporary program folder for the running test. Some tests replace it with one built with
    // true, always before any designer exists.
    std::unique_ptr<TempProgramFolder> m_folder;
    // Collects the message boxes the designer raises, which tests read back through boxes and
    // lastText.
    std::unique_ptr<RecordingPrompts> m_prompts;
};

void TestReportDesigner::init()
{
    // A new folder and recorder for every test function and every data row, so no file or recorded
    // box carries over.
    m_folder = std::make_unique<TempProgramFolder>(false);
    m_prompts = std::make_unique<RecordingPrompts>();
}

void TestReportDesigner::cleanup()
{
    // Released in the reverse of the order init made them.
    m_prompts.reset();
    m_folder.reset();
}

QString TestReportDesigner::copyLayout(const QString& name)
{
    // The copy goes into the folder's Template directory under the same base name plus .fr3, so
    // saves never touch the source tree. The target path is returned whatever the copy's outcome.
    const QString target =
        m_folder->dataPath() + QStringLiteral("/Template/") + name + QStringLiteral(".fr3");
    QFile::copy(QStringLiteral(PIAOANTONG_SOURCE_DIR "/Data/Template/") + name + QStringLiteral(".fr3"),
                target);
    return target;
}

void TestReportDesigner::ctrlArrowMovesOnlyThatObject()
{
    // Ctrl+arrows move the object by one pixel: two Rights and a Down must leave Left +2 and Top
    // +1 on the one line holding mmReceiptNO, and every other line of the saved file must stay
    // byte for byte as it was.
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
    // Lets any queued key handling finish before isModified is read.
    QCoreApplication::processEvents();
    QVERIFY(designer.isModified());
    QVERIFY(designer.save());

    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    const QList<QByteArray> a = lines(before);
    const QList<QByteArray> b = lines(after);
    // Lines are compared by index, which holds only if the save keeps the file's line structure.
    QCOMPARE(b.size(), a.size());
    int changedLines = 0;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i] == b[i])
            continue;
        ++changedLines;
        QVERIFY(a[i].contains("Name=\"mmReceiptNO\""));
        QString error;
        // One element line is wrapped in a root so ReadLayout can parse it; the element is then
        // the root's first child.
        const auto oldDoc = ReadLayout("<TfrxReport>" + a[i] + "</TfrxReport>", &error);
        const auto newDoc = ReadLayout("<TfrxReport>" + b[i] + "</TfrxReport>", &error);
        QVERIFY(oldDoc && newDoc);
        LayoutNode oldNode = oldDoc->root.children.at(0);
        LayoutNode newNode = newDoc->root.children.at(0);
        QCOMPARE(newNode.attr(u"Left").toDouble(), oldNode.attr(u"Left").toDouble() + 2);
        QCOMPARE(newNode.attr(u"Top").toDouble(), oldNode.attr(u"Top").toDouble() + 1);
        // With Left and Top removed from both, the rest of the element must compare equal, so no
        // other attribute changed.
        oldNode.removeAttr(u"Left");
        oldNode.removeAttr(u"Top");
        newNode.removeAttr(u"Left");
        newNode.removeAttr(u"Top");
        QCOMPARE(newNode, oldNode);
    }
    QCOMPARE(changedLines, 1);
}

// The wheel over the property panel scrolls it; a value changes by wheel only in the box that has the focus.
void TestReportDesigner::wheelOverThePanelScrollsIt()
{
    ReportDesigner designer(copyLayout(QStringLiteral("三等分（固定行数）")));
    designer.show();
    QVERIFY(designer.selectObject(QStringLiteral("mmReceiptNO")));
    auto* size = designer.propertyPanel()->findChild<QDoubleSpinBox*>(QStringLiteral("propFontSize"));
    QVERIFY(size);
    const double before = size->value();
    QScrollBar* panelBar = nullptr;
    // Climbs from the spin box to the nearest enclosing scroll area, which holds the panel; the
    // test fails if there is none.
    for (QWidget* up = size->parentWidget(); up && !panelBar; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up))
            panelBar = area->verticalScrollBar();
    }
    QVERIFY(panelBar);
    panelBar->setValue(0);
    // One notch of -120 on the vertical axis (towards the user), sent straight to the box with the
    // pointer at (5, 5) inside it.
    auto wheel = [&] {
        QWheelEvent event(QPointF(5, 5), size->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(size, &event);
    };
    // Without focus the box must pass the wheel on: its value stays as it was and the document is
    // not modified.
    wheel();
    QCOMPARE(size->value(), before);
    QCOMPARE(designer.isModified(), false);
    // A panel that fits whole has no range to scroll, so the scrolling is checked only when there
    // is a range.
    if (panelBar->maximum() > 0)
        QVERIFY(panelBar->value() > 0);
    size->setFocus();
    // QTRY_VERIFY waits, since the focus may arrive through the event loop.
    QTRY_VERIFY(size->hasFocus());
    wheel();
    // With focus, the same notch must now change the value.
    QVERIFY(size->value() != before);
}

void TestReportDesigner::panelControlEditsTheDocument_data()
{
    // Each row gives the control, either a value typed and confirmed or, when that is empty, one
    // key pressed, and the attribute with the exact text it must be written as.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed"); // a value typed and confirmed with Enter; else `key` pressed once
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("written");
    // 30 mm is written 113.3858 px and 12.5 mm 47.2441 px, both at about 3.7795 px per mm rounded
    // to four decimals; 12 points is written as Font.Height -16.
    QTest::newRow("left in mm") << QStringLiteral("propLeft") << QStringLiteral("30") << -1
                                << QStringLiteral("Left") << QStringLiteral("113.3858");
    QTest::newRow("height in mm") << QStringLiteral("propHeight") << QStringLiteral("12.5") << -1
                                  << QStringLiteral("Height") << QStringLiteral("47.2441");
    QTest::newRow("font size in points") << QStringLiteral("propFontSize") << QStringLiteral("12") << -1
                                         << QStringLiteral("Font.Height") << QStringLiteral("-16");
    QTest::newRow("frame width") << QStringLiteral("propFrameWidth") << QStringLiteral("2.5") << -1
                                 << QStringLiteral("Frame.Width") << QStringLiteral("2.5");
    // In this layout, Up from mmTitle's current alignment must give vaBottom, and End must reach
    // the last frame style, fsDouble.
    QTest::newRow("vertical alignment") << QStringLiteral("propVAlign") << QString() << int(Qt::Key_Up)
                                        << QStringLiteral("VAlign") << QStringLiteral("vaBottom");
    QTest::newRow("frame style") << QStringLiteral("propFrameStyle") << QString() << int(Qt::Key_End)
                                 << QStringLiteral("Frame.Style") << QStringLiteral("fsDouble");
}

// A control of the property panel changes the selected object in one undo step, and the undo brings back both
// the document and what the control shows.
void TestReportDesigner::panelControlEditsTheDocument()
{
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, attribute);
    QFETCH(QString, written);
    ReportDesigner designer(copyLayout(QStringLiteral("三等分无明细")));
    showDesigner(designer);
    QVERIFY(designer.selectObject(QStringLiteral("mmTitle")));
    const LayoutDocument original = designer.document();
    // The count before the edit, so exactly one new command can be required.
    const int steps = designer.undoStack()->count();
    QWidget* box = panelWidget<QWidget>(designer, control);
    QVERIFY(box);
    // Reads what the control displays, spin box text or combo box text; the rows name only those
    // two kinds of control.
    auto shown = [&] {
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(box))
            return spin->text();
        return qobject_cast<QComboBox*>(box)->currentText();
    };
    const QString before = shown();
    if (!typed.isEmpty()) {
        typeInto(box, typed);
    } else {
        box->setFocus();
        QTest::keyClick(box, Qt::Key(key));
    }

    // Exactly one new command, whether the edit came from typing or from a key.
    QCOMPARE(designer.undoStack()->count(), steps + 1);
    const LayoutNode* title = FindNamedNode(designer.document().root, QStringLiteral("mmTitle"));
    QVERIFY(title);
    QCOMPARE(title->attr(attribute), written);
    QVERIFY(shown() != before);
    // Nothing but the one object changed.
    LayoutDocument expected = original;
    *const_cast<LayoutNode*>(FindNamedNode(expected.root, QStringLiteral("mmTitle"))) = *title;
    QCOMPARE(designer.document(), expected);

    // One undo must bring back both the whole document and the control's displayed text.
    designer.undo();
    QCOMPARE(designer.document(), original);
    QCOMPARE(shown(), before);
}

void TestReportDesigner::editsAreUndone()
{
    // Five edits through the designer's own calls on mmTitle, read back through the compiled
    // layout, then five undos must return exactly the loaded document.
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
    // The fifth edit; its effect is not checked in the compiled layout, but it is among the steps
    // undone below.
    designer.resizeSelected(10, 0);
    Layout edited = CompileLayout(designer.document());
    const ObjectDef* title = edited.findObject(u"mmTitle");
    QCOMPARE(title->text, QStringLiteral("学费收据"));
    QCOMPARE(title->hAlign, int(haRight));
    QCOMPARE(title->frame.lines, 15);
    QCOMPARE(title->fontSpec.height, -20);
    // The title marks the unsaved changes, and stops when they are all undone.
    QVERIFY(designer.windowTitle().endsWith(QStringLiteral("[*]")));
    QVERIFY(designer.isWindowModified());
    for (int i = 0; i < 5; ++i)
        designer.undo();
    QCOMPARE(designer.document(), original);
    QVERIFY(!designer.isWindowModified());
}

void TestReportDesigner::missingFileOpensAnEmptyLayout()
{
    // A path that does not exist opens without error as a new layout: one A4 portrait page, 10 mm
    // margins, Arial.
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
    // Width and height come first, here 297 × 210 with landscape true; the saved file must carry
    // that along with the one band and its one memo.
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

void TestReportDesigner::inheritedLayoutIsSavedAsItsDifferences_data()
{
    // The band column is the band the object lies in within the parent, Title or Foot; the
    // attribute column is the one the child must record: Text for an edit, Left for a move,
    // Visible for a delete.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("attribute");
    QTest::newRow("text of a parent's object") << "text"
                                               << "mmSchool"
                                               << "Title"
                                               << "Text";
    QTest::newRow("parent's object moved") << "move"
                                           << "mmNote"
                                           << "Foot"
                                           << "Left";
    // Deleting an inherited object is saved as the object with Visible False, not as a removal.
    QTest::newRow("parent's object deleted") << "delete"
                                             << "mmNote"
                                             << "Foot"
                                             << "Visible";
}

// A layout that inherits is edited whole and saved as a child again: the parent's file stays byte for byte
// as it was, and the child gains only the one change.
void TestReportDesigner::inheritedLayoutIsSavedAsItsDifferences()
{
    QFETCH(QString, edit);
    QFETCH(QString, object);
    QFETCH(QString, band);
    QFETCH(QString, attribute);
    const QString fixtures = QStringLiteral(PIAOANTONG_SOURCE_DIR "/tests/fixtures/inherited/");
    const QString folder = m_folder->dataPath() + QStringLiteral("/Template/");
    // The fixture is copied in under the name Child.fr3, next to Base.fr3.
    QVERIFY(QFile::copy(fixtures + QStringLiteral("Base.fr3"), folder + QStringLiteral("Base.fr3")));
    QVERIFY(
        QFile::copy(fixtures + QStringLiteral("ChildAbsolute.fr3"), folder + QStringLiteral("Child.fr3")));
    const QByteArray parentBytes = m_folder->readFile(QStringLiteral("Data/Template/Base.fr3"));
    const QString path = folder + QStringLiteral("Child.fr3");
    QString error;
    // Reads the child as it stands on disk, with an inherited root and only its differences; the
    // saved result is compared with this plus one change.
    const std::optional<LayoutDocument> before = ReadLayoutFileAsSaved(path, &error);
    QVERIFY2(before, qPrintable(error));

    QString value;
    {
        // The designer is destroyed at the end of this block, before the files are read back.
        ReportDesigner designer(path);
        QVERIFY2(designer.loadError().isEmpty(), qPrintable(designer.loadError()));
        // The designer works on the merged layout: a full TfrxReport root in which the child's own
        // mmStamp and the parent's objects can both be selected.
        QCOMPARE(designer.document().root.tag, QStringLiteral("TfrxReport"));
        QVERIFY(designer.selectObject(QStringLiteral("mmStamp"))); // the child's own object is there
        QVERIFY(designer.selectObject(object));
        if (edit == u"text")
            designer.setSelectedText(QStringLiteral("明德中学"));
        else if (edit == u"move")
            designer.moveSelected(30, 0);
        else
            designer.deleteSelected();
        // For a delete the expected value is the text False; otherwise it is whatever the designer
        // now holds, e.g. Left after a 30 px move.
        value = edit == u"delete" ? QStringLiteral("False")
                                  : FindNamedNode(designer.document().root, object)->attr(attribute);
        QVERIFY(designer.save());
    }
    QCOMPARE(m_folder->readFile(QStringLiteral("Data/Template/Base.fr3")), parentBytes);

    // The child as it was, plus the Name and the changed attribute of the one object.
    LayoutDocument expected = *before;
    LayoutNode& page = expected.root.children[0];
    // The band is found by Name among the child page's children; if the child has no entry for it
    // yet, an entry of that Name tagged TfrxPageFooter is appended.
    auto bandNode = std::find_if(page.children.begin(), page.children.end(),
                                 [&](const LayoutNode& n) { return n.attr(u"Name") == band; });
    if (bandNode == page.children.end()) {
        LayoutNode added;
        added.tag = QStringLiteral("TfrxPageFooter");
        added.attributes = {{QStringLiteral("Name"), band}};
        page.children.push_back(added);
        bandNode = page.children.end() - 1;
    }
    LayoutNode change;
    change.tag = QStringLiteral("TfrxMemoView");
    // The change entry holds only Name and the one attribute, so the saved child must repeat
    // nothing else of the parent's object.
    change.attributes = {{QStringLiteral("Name"), object}, {attribute, value}};
    bandNode->children.push_back(change);
    const std::optional<LayoutDocument> saved = ReadLayoutFileAsSaved(path, &error);
    QVERIFY2(saved, qPrintable(error));
    QCOMPARE(saved->root.tag, QStringLiteral("inherited"));
    // The ParentReport text must be kept exactly as the fixture wrote it.
    QCOMPARE(saved->root.attr(u"ParentReport"), QStringLiteral("C:\\Reports\\BASE.FR3"));
    // Compared as written text, so the order and form of attributes count as well as their values.
    QCOMPARE(QString::fromUtf8(WriteLayout(*saved)), QString::fromUtf8(WriteLayout(expected)));

    // Opened again, it shows the edit over the parent and nothing to save.
    ReportDesigner again(path);
    QVERIFY2(again.loadError().isEmpty(), qPrintable(again.loadError()));
    // Opening again merges once more: the edited value shows, mmTitle's text is the expected one,
    // and nothing counts as modified.
    QCOMPARE(FindNamedNode(again.document().root, object)->attr(attribute), value);
    QCOMPARE(FindNamedNode(again.document().root, QStringLiteral("mmTitle"))->attr(u"Text"),
             QStringLiteral("学费收据（副本）"));
    QVERIFY(!again.isModified());
}

void TestReportDesigner::unreadableFileIsRefused()
{
    const QString path = m_folder->dataPath() + QStringLiteral("/Template/坏.fr3");
    // Four bytes written as the whole file, which the loader must refuse.
    m_folder->writeFile(QStringLiteral("Data/Template/坏.fr3"), QByteArray("\x1F\x8B\x08\x00", 4));
    ReportDesigner designer(path);
    QVERIFY(designer.loadError().contains(QStringLiteral("gzip")));
    // A failed load makes exec return Rejected at once, after exactly one recorded box naming
    // gzip; the file is left as written.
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
    // Selecting mmLian first puts the two new objects in its band, bands[0] of the compiled first
    // page: the count there rises by two, then falls by one when mmLian itself is deleted.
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

void TestReportDesigner::leavingWithChangesAsks_data()
{
    // Three ways of leaving (Escape, closing the window, the Close tool), each answered Yes, No or
    // Cancel after a key move, plus an unchanged row for each way; the last three rows leave text
    // typed in the panel unconfirmed.
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("edit"); // "move" by a key, "typed" into the panel without Enter, or nothing
    QTest::addColumn<int>("answer");
    const std::pair<const char*, QMessageBox::StandardButton> answers[] = {
        {"yes", QMessageBox::Yes}, {"no", QMessageBox::No}, {"cancel", QMessageBox::Cancel}};
    for (const char* way : {"esc", "close box", "close button"}) {
        for (const auto& [label, button] : answers)
            QTest::addRow("%s, %s", way, label)
                << QString::fromLatin1(way) << QStringLiteral("move") << int(button);
        // answer 0 is never used: no box appears, and the timer below finds none.
        QTest::addRow("%s, unchanged", way) << QString::fromLatin1(way) << QString() << 0;
    }
    for (const auto& [label, button] : answers)
        QTest::addRow("esc in a panel box not yet confirmed, %s", label)
            << QStringLiteral("esc") << QStringLiteral("typed") << int(button);
}

void TestReportDesigner::leavingWithChangesAsks()
{
    QFETCH(QString, way);
    QFETCH(QString, edit);
    QFETCH(int, answer);
    // Leaving must ask once only when an edit is pending, then save on Yes, discard on No and stay
    // open on Cancel; in every case but Yes the file must match its bytes from before.
    const bool edited = !edit.isEmpty();
    const QString path = copyLayout(QStringLiteral("三等分无明细"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    ReportDesigner designer(path);
    showDesigner(designer);
    QVERIFY(designer.selectObject(QStringLiteral("mmTitle")));
    const double left = numberOf(designer.document(), QStringLiteral("mmTitle"), QStringLiteral("Left"));
    designer.view()->setFocus();
    // Escape goes to keysTo: the view, or the panel box holding the unconfirmed text.
    QWidget* keysTo = designer.view();
    if (edit == u"move")
        QTest::keyClick(designer.view(), Qt::Key_Right);
    if (edit == u"typed") {
        // Docked, the panel's keys go on to the dialog.
        designer.findChild<QDockWidget*>(QStringLiteral("designerPropertiesDock"))->setFloating(false);
        auto* text = panelWidget<QLineEdit>(designer, QStringLiteral("propText"));
        text->setFocus();
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(text, "Tuition");
        keysTo = text;
        // Typed but not confirmed: nothing has reached the document yet, yet leaving must still
        // ask.
        QVERIFY(!designer.isModified());
    }

    QStringList asked;
    // With zero delay it runs once the modal box's own loop is turning; it records the question
    // and clicks the row's answer, and does nothing when no modal box is up.
    QTimer::singleShot(0, &designer, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        asked << box->text();
        box->button(QMessageBox::StandardButton(answer))->click();
    });
    if (way == u"esc") {
        QTest::keyClick(keysTo, Qt::Key_Escape);
    } else if (way == u"close box") {
        designer.close();
    } else {
        QAction* close = toolAction(designer, QStringLiteral("关闭"));
        QVERIFY(close);
        close->trigger();
    }
    // Lets the close finish before the file and the window's visibility are read.
    QCoreApplication::processEvents();

    QCOMPARE(asked, edited ? QStringList{QStringLiteral("模板已修改，是否保存？")} : QStringList());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    file.close();
    if (edited && answer == QMessageBox::Cancel) {
        QVERIFY(designer.isVisible());
        QVERIFY(designer.isModified());
        QCOMPARE(after, before);
        designer.undo(); // lets the test end without another question
        return;
    }
    QVERIFY(!designer.isVisible());
    // Yes: the file holds the edit. For typed text, the text from the box was confirmed by the
    // save.
    if (edited && answer == QMessageBox::Yes) {
        QString error;
        const auto saved = ReadLayout(after, &error);
        QVERIFY(saved);
        if (edit == u"typed") {
            QCOMPARE(FindNamedNode(saved->root, QStringLiteral("mmTitle"))->attr(u"Text"),
                     QStringLiteral("Tuition"));
            return;
        }
        // One plain Right moves by one grid step, and the file keeps four decimals, so the
        // expected Left is rounded the same way. E.g. Left 20 plus a 3.77953 px step is written
        // 23.7795.
        QCOMPARE(numberOf(*saved, QStringLiteral("mmTitle"), QStringLiteral("Left")),
                 ParseLayoutNumber(
                     FormatLayoutNumber(std::round((left + designer.gridStep()) * 10000) / 10000), 0));
    } else {
        QCOMPARE(after, before);
    }
}

void TestReportDesigner::handleDragChangesOnlyItsAttributes_data()
{
    // A starts at Left 40, Top 20, Width 100, Height 40 and each handle is dragged by (10, 6).
    // Left-side handles add 10 to Left and take it from Width; top-side ones add 6 to Top and take
    // it from Height; right and bottom ones add to Width or Height. E.g. top left gives 50, 26,
    // 90, 34. Handles are numbered clockwise from the top left.
    QTest::addColumn<int>("handle");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QList<double>>("expected"); // Left, Top, Width, Height after a drag by (10, 6)
    QTest::newRow("top left") << 0 << int(Qt::SizeFDiagCursor) << QList<double>{50, 26, 90, 34};
    QTest::newRow("top") << 1 << int(Qt::SizeVerCursor) << QList<double>{40, 26, 100, 34};
    QTest::newRow("top right") << 2 << int(Qt::SizeBDiagCursor) << QList<double>{40, 26, 110, 34};
    QTest::newRow("right") << 3 << int(Qt::SizeHorCursor) << QList<double>{40, 20, 110, 40};
    QTest::newRow("bottom right") << 4 << int(Qt::SizeFDiagCursor) << QList<double>{40, 20, 110, 46};
    QTest::newRow("bottom") << 5 << int(Qt::SizeVerCursor) << QList<double>{40, 20, 100, 46};
    QTest::newRow("bottom left") << 6 << int(Qt::SizeBDiagCursor) << QList<double>{50, 20, 90, 46};
    QTest::newRow("left") << 7 << int(Qt::SizeHorCursor) << QList<double>{50, 20, 90, 40};
}

void TestReportDesigner::handleDragChangesOnlyItsAttributes()
{
    // Hovering must show the handle's resize cursor; the drag must change only the attributes that
    // handle governs, within 1e-6, and must be one undo step.
    QFETCH(int, handle);
    QFETCH(int, cursor);
    QFETCH(QList<double>, expected);
    ReportDesigner designer(m_folder->dataPath() + QStringLiteral("/Template/新.fr3"));
    buildBoard(designer, {{QStringLiteral("A"), QRectF(40, 20, 100, 40)}});
    showDesigner(designer);
    ObjectItem* item = itemNamed(designer, QStringLiteral("A"));
    QVERIFY(item);
    const LayoutNode before = *FindNamedNode(designer.document().root, QStringLiteral("A"));
    const int steps = designer.undoStack()->count();
    QWidget* viewport = designer.view()->viewport();
    const QPoint at = handlePoint(designer, item, handle);
    QTest::mouseMove(viewport, at);
    // The cursor is read after hovering alone, before any button is pressed.
    QCOMPARE(int(viewport->cursor().shape()), cursor);
    // Alt: no snapping, the edges go exactly where the mouse takes them.
    drag(viewport, at, at + QPoint(10, 6), Qt::AltModifier);

    const LayoutNode after = *FindNamedNode(designer.document().root, QStringLiteral("A"));
    const char* names[] = {"Left", "Top", "Width", "Height"};
    LayoutNode restBefore = before, restAfter = after;
    for (int i = 0; i < 4; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        QVERIFY2(std::abs(ParseLayoutNumber(after.attr(name), 0) - expected[i]) < 1e-6,
                 qPrintable(name + u' ' + after.attr(name)));
        // An attribute that must keep its value is also compared as text, so it is not even
        // rewritten in another form; e.g. Left stays 40 for the top, top right, right, bottom
        // right and bottom handles.
        if (expected[i] == ParseLayoutNumber(before.attr(name), 0))
            QCOMPARE(after.attr(name), before.attr(name)); // untouched, not rewritten
        restBefore.removeAttr(name);
        restAfter.removeAttr(name);
    }
    // Everything apart from the four geometry attributes must be untouched.
    QCOMPARE(restAfter, restBefore);
    QCOMPARE(designer.undoStack()->count(), steps + 1);
}

void TestReportDesigner::movesSnap_data()
{
    const double step = kPixelsPerMm; // the default grid of 1 mm
    QTest::addColumn<QPoint>("by");
    QTest::addColumn<bool>("alt");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<bool>("guide");
    // A starts on the grid at (10 mm, 5 mm), 100 × 40 px; B's left edge is at 200 px.
    QTest::newRow("to the grid") << QPoint(11, 7) << false << 13 * step << 7 * step << false;
    // 60 px right puts A's Left at 97.80 px and its right edge at 197.80 px, 2.2 px from B's left
    // edge at 200; the edge snaps there, so Left becomes 100 and a guide is shown, while Top stays
    // at 5 mm.
    QTest::newRow("to the edge of another object") << QPoint(60, 0) << false << 100.0 << 5 * step << true;
    // With Alt the object moves by exactly the mouse offset.
    QTest::newRow("Alt: no snapping") << QPoint(11, 7) << true << 10 * step + 11 << 5 * step + 7 << false;
}

void TestReportDesigner::movesSnap()
{
    QFETCH(QPoint, by);
    QFETCH(bool, alt);
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(bool, guide);
    const double step = kPixelsPerMm;
    ReportDesigner designer(m_folder->dataPath() + QStringLiteral("/Template/新.fr3"));
    buildBoard(designer, {{QStringLiteral("A"), QRectF(10 * step, 5 * step, 100, 40)},
                          {QStringLiteral("B"), QRectF(200, 100, 60, 30)}});
    showDesigner(designer);
    ObjectItem* item = itemNamed(designer, QStringLiteral("A"));
    QWidget* viewport = designer.view()->viewport();
    const QPoint from = centreOf(designer, item);
    const Qt::KeyboardModifiers modifiers = alt ? Qt::AltModifier : Qt::NoModifier;
    QTest::mouseMove(viewport, from);
    QTest::mousePress(viewport, Qt::LeftButton, modifiers, from);
    // A single move with no midpoint, so that the guide can be counted while the button is still
    // down.
    QTest::mouseMove(viewport, from + by);
    int guides = 0;
    // Counts QGraphicsLineItem items in the scene, where the snap guides are drawn.
    for (QGraphicsItem* g : designer.view()->scene()->items())
        guides += g->type() == QGraphicsLineItem::Type;
    QCOMPARE(guides > 0, guide);
    QTest::mouseRelease(viewport, Qt::LeftButton, modifiers, from + by);
    QVERIFY2(
        std::abs(numberOf(designer.document(), QStringLiteral("A"), QStringLiteral("Left")) - left) < 1e-3,
        qPrintable(
            QString::number(numberOf(designer.document(), QStringLiteral("A"), QStringLiteral("Left")))));
    QVERIFY(std::abs(numberOf(designer.document(), QStringLiteral("A"), QStringLiteral("Top")) - top) < 1e-3);
    // B, the snap target, must never move.
    QCOMPARE(numberOf(designer.document(), QStringLiteral("B"), QStringLiteral("Left")), 200.0);
}

void TestReportDesigner::multiSelectionMovesEveryObject()
{
    const QString path = m_folder->dataPath() + QStringLiteral("/Template/新.fr3");
    ReportDesigner designer(path);
    buildBoard(designer, {{QStringLiteral("A"), QRectF(40, 20, 100, 40)},
                          {QStringLiteral("B"), QRectF(200, 100, 60, 30)},
                          {QStringLiteral("C"), QRectF(40, 150, 50, 20)}});
    showDesigner(designer);
    designer.view()->scene()->clearSelection();
    QWidget* viewport = designer.view()->viewport();
    // In a new layout the page is the root's second child, and the title band that buildBoard
    // added is its last child, so band is that band's page-child index.
    const int band = designer.document().root.children[1].children.size() - 1;
    // A rubber band around A and B, then Ctrl+click on C.
    drag(viewport, bandPoint(designer, band, {30, 10}), bandPoint(designer, band, {270, 140}),
         Qt::NoModifier);
    // A (40–140 × 20–60) and B (200–260 × 100–130) lie inside the rubber band from (30, 10) to
    // (270, 140); C (40–90 × 150–170) does not.
    QStringList names = designer.selectedObjectNames();
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // (60, 160) is inside C, and Ctrl adds it to the selection rather than replacing it.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, bandPoint(designer, band, {60, 160}));
    names = designer.selectedObjectNames();
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));

    const int steps = designer.undoStack()->count();
    // Pressing inside B at (220, 110) drags the whole selection; with Alt each object moves by
    // exactly (20, 10): A to 60, 30, B to 220, 110, C to 60, 160.
    const QPoint from = bandPoint(designer, band, {220, 110});
    drag(viewport, from, from + QPoint(20, 10), Qt::AltModifier);
    // The three moves are a single undo step.
    QCOMPARE(designer.undoStack()->count(), steps + 1);
    QVERIFY(designer.save());
    QString error;
    const auto saved = ReadLayoutFile(path, &error);
    QVERIFY(saved);
    QCOMPARE(numberOf(*saved, QStringLiteral("A"), QStringLiteral("Left")), 60.0);
    QCOMPARE(numberOf(*saved, QStringLiteral("A"), QStringLiteral("Top")), 30.0);
    QCOMPARE(numberOf(*saved, QStringLiteral("B"), QStringLiteral("Left")), 220.0);
    QCOMPARE(numberOf(*saved, QStringLiteral("B"), QStringLiteral("Top")), 110.0);
    QCOMPARE(numberOf(*saved, QStringLiteral("C"), QStringLiteral("Left")), 60.0);
    QCOMPARE(numberOf(*saved, QStringLiteral("C"), QStringLiteral("Top")), 160.0);

    // Ctrl+D copies the whole selection, one step, the copies selected and named apart.
    designer.activateWindow();
    // The shortcut reaches the view only once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&designer));
    designer.view()->setFocus();
    QTest::keyClick(designer.view(), Qt::Key_D, Qt::ControlModifier);
    names = designer.selectedObjectNames();
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("C1")}));
    // The copies sit two grid steps right of their originals: A1 at 60 + 2 × 3.7795.
    QVERIFY(std::abs(numberOf(designer.document(), QStringLiteral("A1"), QStringLiteral("Left")) -
                     (60 + 2 * kPixelsPerMm)) < 1e-3);
    // steps + 2: the move and the duplication.
    QCOMPARE(designer.undoStack()->count(), steps + 2);
    designer.undoStack()->setClean();
}

void TestReportDesigner::alignAndDistribute()
{
    ReportDesigner designer(m_folder->dataPath() + QStringLiteral("/Template/新.fr3"));
    buildBoard(designer, {{QStringLiteral("A"), QRectF(40, 20, 100, 40)},
                          {QStringLiteral("B"), QRectF(200, 100, 60, 30)},
                          {QStringLiteral("C"), QRectF(70, 150, 50, 20)}});
    QVERIFY(designer.selectObject(QStringLiteral("A")));
    QVERIFY(designer.addToSelection(QStringLiteral("B")));
    QVERIFY(designer.addToSelection(QStringLiteral("C")));
    // Every Left becomes 40, A's Left, the smallest of 40, 200 and 70.
    designer.alignSelected(ReportDesigner::Align::Left);
    for (const char* n : {"A", "B", "C"})
        QCOMPARE(numberOf(designer.document(), QString::fromLatin1(n), QStringLiteral("Left")), 40.0);
    // Width only: C's 50 becomes A's 100.
    designer.sameSizeSelected(true, false);
    QCOMPARE(numberOf(designer.document(), QStringLiteral("C"), QStringLiteral("Width")), 100.0);
    designer.distributeSelected(false); // A 20–60, B at 100 (30 high), C 150–170: gaps of 30
    QCOMPARE(numberOf(designer.document(), QStringLiteral("B"), QStringLiteral("Top")), 90.0);
    // Every bottom is brought to 170, C's bottom (150 + 20) and the lowest of the three.
    designer.alignSelected(ReportDesigner::Align::Bottom);
    for (const char* n : {"A", "B", "C"}) {
        const QString name = QString::fromLatin1(n);
        QCOMPARE(numberOf(designer.document(), name, QStringLiteral("Top")) +
                     numberOf(designer.document(), name, QStringLiteral("Height")),
                 170.0);
    }
    // Arrow keys move every selected object by the grid step, Shift+arrows resize.
    designer.show();
    designer.view()->setFocus();
    const double before = numberOf(designer.document(), QStringLiteral("B"), QStringLiteral("Left"));
    // One Right moves all three by one grid step, 1 mm or 3.7795 px; one Shift+Right widens all
    // three by the same amount, to 100 + 3.7795.
    QTest::keyClick(designer.view(), Qt::Key_Right);
    QTest::keyClick(designer.view(), Qt::Key_Right, Qt::ShiftModifier);
    for (const char* n : {"A", "B", "C"}) {
        QVERIFY(std::abs(numberOf(designer.document(), QString::fromLatin1(n), QStringLiteral("Left")) -
                         (before + kPixelsPerMm)) < 1e-3);
        QVERIFY(std::abs(numberOf(designer.document(), QString::fromLatin1(n), QStringLiteral("Width")) -
                         (100 + kPixelsPerMm)) < 1e-3);
    }
    designer.undoStack()->setClean();
}

void TestReportDesigner::propertiesAreWrittenWithTheFormatNames_data()
{
    QTest::addColumn<QString>("target"); // an object's name, "band" or "page"
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("action"); // "type:…", "choose:N" or "click"
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("value");
    // Each row gives what to select, the panel control, how to work it, and the attribute with the
    // exact text the saved file must hold.
    auto row = [](const char* name, const char* target, const char* widget, const char* action,
                  const char* attribute, const char* value) {
        QTest::newRow(name) << QString::fromUtf8(target) << QString::fromLatin1(widget)
                            << QString::fromUtf8(action) << QString::fromLatin1(attribute)
                            << QString::fromUtf8(value);
    };
    row("name", "A", "propName", "type:mmStudent", "Name", "mmStudent");
    // masterdata1 clashes with the band MasterData1 that the test adds, without regard to letter
    // case, so the name stays A, no step is recorded and a message names the clash.
    row("a name already taken is refused", "A", "propName", "type:masterdata1", "Name", "A");
    row("text", "A", "propText", "type:学员：[Main.\"StudentName\"]", "Text", "学员：[Main.\"StudentName\"]");
    // 20 mm is written 75.5906 px and 8 mm 30.2362 px, at 3.7795 px per mm.
    row("left in mm", "A", "propLeft", "type:20", "Left", "75.5906");
    row("height in mm", "A", "propHeight", "type:8", "Height", "30.2362");
    row("font size", "A", "propFontSize", "type:12", "Font.Height", "-16");
    row("bold", "A", "propBold", "click", "Font.Style", "1");
    row("font colour", "A", "propFontColor", "choose:1", "Font.Color", "255");
    row("own font", "A", "propItalic", "click", "ParentFont", "False");
    row("horizontal alignment", "A", "propHAlign", "choose:2", "HAlign", "haCenter");
    row("vertical alignment", "A", "propVAlign", "choose:2", "VAlign", "vaCenter");
    row("word wrap", "A", "propWordWrap", "click", "WordWrap", "False");
    row("rotation", "A", "propRotation", "choose:3", "Rotation", "270");
    row("format kind", "A", "propFormatKind", "choose:1", "DisplayFormat.Kind", "fkNumeric");
    // Choosing the numeric kind also writes its default pattern, %2.2n, checked in a second row
    // with the same action.
    row("format kind's pattern", "A", "propFormatKind", "choose:1", "DisplayFormat.FormatStr", "%2.2n");
    row("format pattern", "A", "propFormat", "type:#,##0.00", "DisplayFormat.FormatStr", "#,##0.00");
    row("frame side", "A", "propFrameTop", "click", "Frame.Typ", "4");
    row("frame width", "A", "propFrameWidth", "type:2", "Frame.Width", "2");
    row("frame style", "A", "propFrameStyle", "choose:5", "Frame.Style", "fsDouble");
    row("frame colour", "A", "propFrameColor", "choose:2", "Frame.Color", "16711680");
    row("fill", "A", "propFill", "choose:2", "Color", "255");
    row("data set", "band", "propDataSet", "choose:2", "DataSetName", "Main");
    row("rows", "band", "propRowCount", "type:3", "RowCount", "3");
    row("fixed rows", "band", "propFixedRows", "type:8", "FixedRows", "8");
    row("start new page", "band", "propStartNewPage", "click", "StartNewPage", "True");
    row("keep together", "band", "propKeepTogether", "click", "KeepTogether", "True");
    row("print if empty", "band", "propPrintIfEmpty", "click", "PrintIfDetailEmpty", "True");
    row("child band", "band", "propChild", "choose:1", "Child", "Child1");
    row("band height", "band", "propBandHeight", "type:20", "Height", "75.5906");
    row("orientation", "page", "propOrientation", "choose:1", "Orientation", "poLandscape");
    // Landscape swaps the paper sides, so PaperWidth becomes 297.
    row("landscape paper", "page", "propOrientation", "choose:1", "PaperWidth", "297");
    row("paper", "page", "propPaper", "choose:1", "PaperSize", "11");
    row("margin", "page", "propMarginLeft", "type:15", "LeftMargin", "15");
}

void TestReportDesigner::propertiesAreWrittenWithTheFormatNames()
{
    QFETCH(QString, target);
    QFETCH(QString, widget);
    QFETCH(QString, action);
    QFETCH(QString, attribute);
    QFETCH(QString, value);
    const QString path = m_folder->dataPath() + QStringLiteral("/Template/新.fr3");
    ReportDesigner designer(path);
    buildBoard(designer, {{QStringLiteral("A"), QRectF(40, 20, 100, 40)}});
    // The first data band and child band get the names MasterData1 and Child1, which the band rows
    // select.
    QVERIFY(designer.addBand(QStringLiteral("TfrxMasterData")));
    QVERIFY(designer.addBand(QStringLiteral("TfrxChild")));
    showDesigner(designer);
    if (target == u"band")
        QVERIFY(designer.selectBand(QStringLiteral("MasterData1")));
    else if (target == u"page")
        designer.view()->scene()->clearSelection();
    else
        QVERIFY(designer.selectObject(target));
    QWidget* control = designer.propertyPanel()->findChild<QWidget*>(widget);
    QVERIFY2(control, qPrintable(widget));
    // The control must be shown for this selection, not merely exist on the panel.
    QVERIFY(control->isVisibleTo(designer.propertyPanel()));
    // The rows printed count for a band without a data set only.
    if (widget == u"propRowCount") {
        QVERIFY(!control->isEnabled());
        chooseIndex(panelWidget<QComboBox>(designer, QStringLiteral("propDataSet")), 0);
        QVERIFY(control->isEnabled());
    }
    const int steps = designer.undoStack()->count();
    if (action.startsWith(u"type:")) {
        QWidget* box = control;
        // An editable combo box is typed into through its line edit.
        if (auto* c = qobject_cast<QComboBox*>(control))
            box = c->lineEdit();
        typeInto(box, action.mid(5));
    } else if (action.startsWith(u"choose:")) {
        chooseIndex(qobject_cast<QComboBox*>(control), action.mid(7).toInt());
    } else {
        clickCheck(qobject_cast<QCheckBox*>(control));
    }
    // The refused rename adds no undo step and raises the recorded message; any other action adds
    // at least one step.
    if (attribute == u"Name" && value == u"A") {
        QCOMPARE(designer.undoStack()->count(), steps);
        QCOMPARE(m_prompts->lastText(), QStringLiteral("模板中已有对象 masterdata1。"));
    } else {
        QVERIFY(designer.undoStack()->count() > steps);
    }
    QVERIFY(designer.save());
    QString error;
    const auto saved = ReadLayoutFile(path, &error);
    QVERIFY2(saved, qPrintable(error));
    // In a new layout the page is the root's second child, and A is the first child of the page's
    // first band.
    const LayoutNode* node = nullptr;
    if (target == u"page")
        node = &saved->root.children[1];
    else if (target == u"band")
        node = FindNamedNode(saved->root, QStringLiteral("MasterData1"));
    else
        node = &saved->root.children[1].children[0].children[0];
    QVERIFY(node);
    QCOMPARE(node->attr(attribute), value);
}

void TestReportDesigner::undoRedoSequences_data()
{
    // m move, s size, t text, f frame, u undo (Ctrl+Z), r redo (Ctrl+Y); U and R the same keys with the focus
    // in the property panel's text box; T a text typed there and not yet confirmed.
    QTest::addColumn<QString>("steps");
    QTest::newRow("one edit undone") << QStringLiteral("mu");
    QTest::newRow("undo and redo") << QStringLiteral("msuur");
    QTest::newRow("everything redone") << QStringLiteral("mtfuuurrr");
    // Trace: after m, s, u the model is at the move with the size ahead; t replaces the size as
    // the only redo entry, so r finds it and stays there.
    QTest::newRow("a new edit drops the redo") << QStringLiteral("msutr");
    // Undos past the loaded state leave it unchanged.
    QTest::newRow("undo past the start") << QStringLiteral("muuu");
    QTest::newRow("redo past the end") << QStringLiteral("mtrr");
    QTest::newRow("undo and redo from the panel") << QStringLiteral("mtUURR");
    QTest::newRow("a typed value taken back, then the step before it") << QStringLiteral("mTUU");
}

void TestReportDesigner::undoRedoSequences()
{
    QFETCH(QString, steps);
    ReportDesigner designer(copyLayout(QStringLiteral("三等分无明细")));
    showDesigner(designer);
    designer.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&designer));
    QVERIFY(designer.selectObject(QStringLiteral("mmTitle")));
    designer.view()->setFocus();
    // history is the model of the undo stack: history[at] is the document expected now, and
    // entries after at are what redo can bring back.
    std::vector<LayoutDocument> history = {designer.document()};
    size_t at = 0;
    // An edit drops every entry after at and appends the new document. E.g. for msutr: m, s give
    // [0, m, s] at 2, u goes to 1, t gives [0, m, t] at 2, and r stays at 2.
    auto edited = [&] {
        history.resize(at + 1);
        history.push_back(designer.document());
        at = history.size() - 1;
    };
    QCheckBox* frameTop = panelWidget<QCheckBox>(designer, QStringLiteral("propFrameTop"));
    auto* text = panelWidget<QLineEdit>(designer, QStringLiteral("propText"));
    bool typing = false;
    for (const QChar step : steps) {
        switch (step.unicode()) {
        case 'm':
            QTest::keyClick(designer.view(), Qt::Key_Down);
            edited();
            break;
        case 's':
            QTest::keyClick(designer.view(), Qt::Key_Right, Qt::ShiftModifier);
            edited();
            break;
        case 't':
            typeInto(panelWidget<QLineEdit>(designer, QStringLiteral("propText")),
                     QStringLiteral("学费收据"));
            edited();
            break;
        case 'f':
            clickCheck(frameTop);
            edited();
            break;
        case 'u':
            QTest::keyClick(designer.view(), Qt::Key_Z, Qt::ControlModifier);
            // Undo at the start stays at 0, as the stack does.
            at = at > 0 ? at - 1 : 0;
            break;
        case 'r':
            QTest::keyClick(designer.view(), Qt::Key_Y, Qt::ControlModifier);
            // Redo stops at the last entry.
            at = std::min(at + 1, history.size() - 1);
            break;
        case 'T':
            text->setFocus();
            QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(text, "Fees");
            // typing records that the box holds text no command has taken yet.
            typing = true;
            break;
        case 'U':
            text->setFocus();
            QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
            // What was being typed became a step, which the undo took back.
            if (typing) {
                history.resize(at + 1);
                // The taken-back step stays on the stack as a redo entry, so one entry is appended
                // after at without moving at.
                history.push_back(history[at]);
                typing = false;
            } else {
                at = at > 0 ? at - 1 : 0;
            }
            break;
        case 'R':
            text->setFocus();
            QTest::keyClick(text, Qt::Key_Y, Qt::ControlModifier);
            at = std::min(at + 1, history.size() - 1);
            break;
        }
        // The document must equal the model after every step, and isModified must be false exactly
        // at the loaded state.
        QVERIFY2(designer.document() == history[at], qPrintable(QStringLiteral("after step %1").arg(step)));
        QCOMPARE(designer.isModified(), at != 0);
        // Each edit is one step; the scene shows the document after every step.
        QCOMPARE(designer.undoStack()->index(), int(at));
    }
    designer.undoStack()->setClean();
}

// Ctrl+C / Ctrl+X / Ctrl+V: objects copied in one layout, pasted beside the originals, under the pointer, and
// into another layout opened after it; each paste one step, the names unique.
void TestReportDesigner::clipboardBetweenLayouts()
{
    QString title;
    {
        ReportDesigner designer(copyLayout(QStringLiteral("三等分无明细")));
        showDesigner(designer);
        designer.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&designer));
        QVERIFY(designer.selectObject(QStringLiteral("mmTitle")));
        // A copy of mmTitle before any paste, for its Text and Left.
        const LayoutNode original = *FindNamedNode(designer.document().root, QStringLiteral("mmTitle"));
        title = original.attr(u"Text");
        designer.view()->setFocus();
        QTest::keyClick(designer.view(), Qt::Key_C, Qt::ControlModifier);
        // The pointer away from the page: the copy goes beside the original.
        QCursor::setPos(designer.mapToGlobal(QPoint(-100, -100)));
        QTest::keyClick(designer.view(), Qt::Key_V, Qt::ControlModifier);
        const QString pastedName = designer.selectedObjectName();
        // mmTitle is taken, so the pasted copy gets a new name that starts with it.
        QVERIFY(pastedName != u"mmTitle" && pastedName.startsWith(u"mmTitle"));
        const LayoutNode* pasted = FindNamedNode(designer.document().root, pastedName);
        QCOMPARE(pasted->attr(u"Text"), title);
        // Beside the original means two grid steps to the right, within 0.001.
        const double offset = 2 * designer.gridStep();
        QVERIFY(std::abs(numberOf(designer.document(), pastedName, QStringLiteral("Left")) -
                         (ParseLayoutNumber(original.attr(u"Left"), 0) + offset)) < 0.001);

        // Cut takes it away as one step; paste under the pointer puts it where the pointer is.
        const int steps = designer.undoStack()->count();
        QTest::keyClick(designer.view(), Qt::Key_X, Qt::ControlModifier);
        QVERIFY(!FindNamedNode(designer.document().root, pastedName));
        QCOMPARE(designer.undoStack()->count(), steps + 1);
        const QPointF local(40 * kPixelsPerMm, 2 * kPixelsPerMm);
        const QPoint at = bandPoint(designer, 1, local);
        // paste takes a scene point; the pasted object's Left must land within one grid step of
        // the pointer's x, 40 mm into the band.
        QVERIFY(designer.paste(designer.view()->mapToScene(at)));
        const QString underPointer = designer.selectedObjectName();
        QVERIFY(std::abs(numberOf(designer.document(), underPointer, QStringLiteral("Left")) - local.x()) <=
                designer.gridStep());
        designer.undoStack()->setClean();
    }
    // Another layout, opened after the first was closed.
    ReportDesigner other(copyLayout(QStringLiteral("A4纸张（固定行数）")));
    showDesigner(other);
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    const int steps = other.undoStack()->count();
    other.view()->setFocus();
    // The copied mmTitle is still on the clipboard after its designer is gone, and pasting it is
    // one step.
    QTest::keyClick(other.view(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(other.undoStack()->count(), steps + 1);
    const LayoutNode* arrived = FindNamedNode(other.document().root, other.selectedObjectName());
    QVERIFY(arrived);
    QCOMPARE(arrived->attr(u"Text"), title);
    // A name free in the layout is kept: the program finds picLogo by its name.
    QVERIFY(other.selectObject(QStringLiteral("picLogo")));
    // Cutting first makes the name free again, so the paste takes it back.
    QTest::keyClick(other.view(), Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(other.view(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(other.selectedObjectName(), QStringLiteral("picLogo"));
    other.undoStack()->setClean();
}

void TestReportDesigner::fontDialogKeepsTheLayoutsFamily_data()
{
    // The layout's own values for mmTitle are 黑体 and -27, so OK without a change and Cancel both
    // leave them. Size 16 is written -21; another family keeps the height.
    QTest::addColumn<QString>("change"); // what is done in the dialog before OK; "cancel" presses Cancel
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("height");
    QTest::newRow("OK without a change") << QString() << QStringLiteral("黑体") << QStringLiteral("-27");
    QTest::newRow("cancel") << QStringLiteral("cancel") << QStringLiteral("黑体") << QStringLiteral("-27");
    QTest::newRow("a size") << QStringLiteral("size:16") << QStringLiteral("黑体") << QStringLiteral("-21");
    QTest::newRow("another family") << QStringLiteral("family:Liberation Sans")
                                    << QStringLiteral("Liberation Sans") << QStringLiteral("-27");
}

// The dialog opens on the face the layout's family prints with and names both; OK keeps the family as the
// layout names it unless another is chosen.
void TestReportDesigner::fontDialogKeepsTheLayoutsFamily()
{
    QFETCH(QString, change);
    QFETCH(QString, name);
    QFETCH(QString, height);
    ReportDesigner designer(copyLayout(QStringLiteral("三等分无明细")));
    showDesigner(designer);
    QVERIFY(designer.selectObject(QStringLiteral("mmTitle")));
    const int steps = designer.undoStack()->count();
    QAction* fontAction = toolAction(designer, QStringLiteral("字体..."));
    QVERIFY(fontAction);
    QString title;
    // The dialog is modal, so trigger does not return until it closes. The timer, 50 ms later,
    // finds it as the active modal widget, records its title, applies the row's change and closes
    // it.
    QTimer::singleShot(50, [&] {
        auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        title = dialog->windowTitle();
        if (change.startsWith(u"size:")) {
            QFont font = dialog->currentFont();
            font.setPointSizeF(change.mid(5).toDouble());
            dialog->setCurrentFont(font);
        } else if (change.startsWith(u"family:")) {
            QFont font = dialog->currentFont();
            font.setFamily(change.mid(7));
            dialog->setCurrentFont(font);
        }
        if (change == u"cancel")
            dialog->reject();
        else
            dialog->accept();
    });
    fontAction->trigger();
    QVERIFY2(title.contains(u"黑体"), qPrintable(title));
    const LayoutNode* title2 = FindNamedNode(designer.document().root, QStringLiteral("mmTitle"));
    QCOMPARE(title2->attr(u"Font.Name"), name);
    QCOMPARE(title2->attr(u"Font.Height"), height);
    // Bold survives every row.
    QCOMPARE(title2->attr(u"Font.Style"), QStringLiteral("1"));
    // A step is recorded only when something changed; rows that end on 黑体 and -27 add none.
    QCOMPARE(designer.undoStack()->count(), steps + (name == u"黑体" && height == u"-27" ? 0 : 1));
    designer.undoStack()->setClean();
}

void TestReportDesigner::everyPageAndUnknownElements()
{
    // Two pages: the first holds a memo, a barcode and a cross view in its title, a group header
    // with a memo, and a memo straight on the page; the second holds one title band.
    const QByteArray layout =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<TfrxReport Version=\"4.0\">\n"
        "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\">\n"
        "<TfrxReportTitle Name=\"ReportTitle1\" Height=\"60\" Left=\"0\" Top=\"20\" Width=\"700\">\n"
        "<TfrxMemoView Name=\"mmOne\" Left=\"10\" Top=\"10\" Width=\"100\" Height=\"20\" Text=\"one\"/>\n"
        "<TfrxBarCodeView Name=\"Bar1\" Left=\"200\" Top=\"5\" Width=\"80\" Height=\"40\" Text=\"12345\" "
        "Zoom=\"1.5\"/>\n"
        "<TfrxCrossView Name=\"Cross1\" Left=\"400\" Top=\"5\" Width=\"80\" Height=\"40\"/>\n"
        "</TfrxReportTitle>\n"
        "<TfrxGroupHeader Name=\"GroupHeader1\" Height=\"30\" Left=\"0\" Top=\"100\" Width=\"700\" "
        "Condition=\"Main.&#34;School&#34;\">\n"
        "<TfrxMemoView Name=\"mmGroup\" Left=\"10\" Top=\"5\" Width=\"100\" Height=\"20\" Text=\"group\"/>\n"
        "</TfrxGroupHeader>\n"
        "<TfrxMemoView Name=\"mmLoose\" Left=\"300\" Top=\"10\" Width=\"80\" Height=\"20\" Text=\"loose\"/>\n"
        "</TfrxReportPage>\n"
        "<TfrxReportPage Name=\"Page2\" PaperWidth=\"148\" PaperHeight=\"210\" PaperSize=\"11\">\n"
        "<TfrxReportTitle Name=\"ReportTitle2\" Height=\"60\" Left=\"0\" Top=\"20\" Width=\"500\">\n"
        "<TfrxMemoView Name=\"mmTwo\" Left=\"10\" Top=\"10\" Width=\"100\" Height=\"20\" Text=\"two\"/>\n"
        "</TfrxReportTitle>\n"
        "</TfrxReportPage>\n"
        "</TfrxReport>\n";
    m_folder->writeFile(QStringLiteral("Data/Template/多页.fr3"), layout);
    const QString path = m_folder->dataPath() + QStringLiteral("/Template/多页.fr3");
    ReportDesigner designer(path);
    QVERIFY(designer.loadError().isEmpty());
    showDesigner(designer);
    // One tab per page, labelled with the page's Name.
    QCOMPARE(designer.pageTabs()->count(), 2);
    QCOMPARE(designer.pageTabs()->tabText(1), QStringLiteral("Page2"));

    // The unknown band and the unknown object are on the first page as placeholders, and can be moved.
    QVERIFY(designer.selectObject(QStringLiteral("Bar1")));
    ObjectItem* bar = designer.selectedItems().value(0);
    // Bar1 is drawn as a placeholder, and mmGroup has an item although its band is one the
    // designer does not understand.
    QVERIFY(bar && !bar->placeholder.isEmpty());
    QVERIFY(designer.selectObject(QStringLiteral("mmGroup")));
    QVERIFY(designer.selectedItems().value(0));
    bool placeholderBand = false;
    for (QGraphicsItem* item : designer.view()->scene()->items()) {
        if (auto* b = dynamic_cast<BandItem*>(item))
            placeholderBand = placeholderBand || !b->understood;
    }
    QVERIFY(placeholderBand);
    // What cannot print is marked, a printable placeholder (the barcode) is not.
    QVERIFY(designer.selectObject(QStringLiteral("Cross1")));
    // Cross1 is marked as a fault, and its hint must contain the expected cannot-print text.
    QVERIFY(designer.selectedItems().value(0)->faulty);
    QVERIFY(designer.selectedItems().value(0)->toolTip().contains(QStringLiteral("无法打印")));
    QVERIFY(!itemNamed(designer, QStringLiteral("Bar1"))->faulty);
    // Named in words, the element's name only in the hint.
    QStringList captions;
    for (QGraphicsItem* item : designer.view()->scene()->items()) {
        if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item))
            captions.append(text->text());
    }
    QVERIFY2(captions.join(u'|').contains(QStringLiteral("分组头：GroupHeader1")),
             qPrintable(captions.join(u'|')));
    // The tag itself must not appear in any caption.
    QVERIFY(!captions.join(u'|').contains(QStringLiteral("TfrxGroupHeader")));
    bar = itemNamed(designer, QStringLiteral("Bar1"));
    const QPoint from = centreOf(designer, bar);
    drag(designer.view()->viewport(), from, from + QPoint(10, 0), Qt::AltModifier);
    // An Alt drag of 10 px takes Left from 200 to 210.
    QCOMPARE(numberOf(designer.document(), QStringLiteral("Bar1"), QStringLiteral("Left")), 210.0);

    // An object on the page outside any band is shown too, and moves with the mouse and the keys.
    ObjectItem* loose = designer.objectItem(2, -1);
    QVERIFY(loose);
    const QPoint looseAt = centreOf(designer, loose);
    drag(designer.view()->viewport(), looseAt, looseAt + QPoint(0, 10), Qt::AltModifier);
    // 10 px down takes Top from 10 to 20; then Ctrl+Left takes one pixel from Left, 300 to 299.
    QCOMPARE(numberOf(designer.document(), QStringLiteral("mmLoose"), QStringLiteral("Top")), 20.0);
    designer.view()->setFocus();
    QTest::keyClick(designer.view(), Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(numberOf(designer.document(), QStringLiteral("mmLoose"), QStringLiteral("Left")), 299.0);

    // The second page is edited in its own tab.
    QTest::mouseClick(designer.pageTabs(), Qt::LeftButton, Qt::NoModifier,
                      designer.pageTabs()->tabRect(1).center());
    // The second tab shows the root's second page element.
    QCOMPARE(designer.currentPageNode(), 1);
    QVERIFY(designer.selectObject(QStringLiteral("mmTwo")));
    designer.view()->setFocus();
    QTest::keyClick(designer.view(), Qt::Key_Right, Qt::ControlModifier);
    // Ctrl+Right: mmTwo's Left goes from 10 to 11.
    QCOMPARE(numberOf(designer.document(), QStringLiteral("mmTwo"), QStringLiteral("Left")), 11.0);
    QVERIFY(designer.save());

    // Everything not understood is written back as it was.
    QString error;
    const auto saved = ReadLayoutFile(path, &error);
    QVERIFY(saved);
    const LayoutNode* barNode = FindNamedNode(saved->root, QStringLiteral("Bar1"));
    QCOMPARE(barNode->tag, QStringLiteral("TfrxBarCodeView"));
    QCOMPARE(barNode->attr(u"Zoom"), QStringLiteral("1.5"));
    QCOMPARE(barNode->attr(u"Text"), QStringLiteral("12345"));
    const LayoutNode* group = FindNamedNode(saved->root, QStringLiteral("GroupHeader1"));
    QCOMPARE(group->tag, QStringLiteral("TfrxGroupHeader"));
    // The Condition's &#34; entities read back as quotes, and the group keeps its one memo.
    QCOMPARE(group->attr(u"Condition"), QStringLiteral("Main.\"School\""));
    QCOMPARE(group->children.size(), size_t(1));
    // mmLoose stays the first page's third child, after both bands, where the file had it.
    QCOMPARE(saved->root.children[0].children[2].attr(u"Name"), QStringLiteral("mmLoose"));
}

void TestReportDesigner::bandHeightByItsEdgeAndZoom()
{
    ReportDesigner designer(m_folder->dataPath() + QStringLiteral("/Template/新.fr3"));
    buildBoard(designer, {{QStringLiteral("A"), QRectF(40, 20, 100, 40)}});
    showDesigner(designer);
    const int band = int(designer.document().root.children[1].children.size()) - 1;
    QWidget* viewport = designer.view()->viewport();
    // 2 px below the bottom edge of the 300 px band must show the vertical resize cursor; an Alt
    // drag of 20 px makes the band 320.
    const QPoint edge = bandPoint(designer, band, {300, 300}) + QPoint(0, 2);
    QTest::mouseMove(viewport, edge);
    QCOMPARE(viewport->cursor().shape(), Qt::SizeVerCursor);
    drag(viewport, edge, edge + QPoint(0, 20), Qt::AltModifier);
    QCOMPARE(ParseLayoutNumber(designer.document().root.children[1].children[band].attr(u"Height"), 0),
             320.0);

    // Ctrl+wheel zooms in steps, between 50 % and 400 %.
    auto wheel = [&](int delta) {
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    };
    // One notch up from 1.0 gives 1.25.
    wheel(120);
    QCOMPARE(designer.zoom(), 1.25);
    // Twelve more notches reach the limit, where the zoom stays at 4.0; twelve down stop at 0.5.
    for (int i = 0; i < 12; ++i)
        wheel(120);
    QCOMPARE(designer.zoom(), 4.0);
    for (int i = 0; i < 12; ++i)
        wheel(-120);
    QCOMPARE(designer.zoom(), 0.5);
    designer.undoStack()->setClean();
}

void TestReportDesigner::objectsStayWhereTheyPrint()
{
    // Replaced by a folder built with true before any designer exists; the other tests that
    // preview or print do the same. TemplateFilePath gives the template's path from its base name.
    m_folder.reset();
    m_folder = std::make_unique<TempProgramFolder>(true);
    ReportDesigner designer(TemplateFilePath(QStringLiteral("搬动")));
    showDesigner(designer);
    const double mm = kPixelsPerMm;
    QVERIFY(designer.addBand(QStringLiteral("TfrxReportTitle")));
    // Band heights are given in millimetres and set in pixels: 30 mm is 113.39 px.
    designer.setCurrentBandHeight(30 * mm);
    QVERIFY(designer.addObject(QStringLiteral("TfrxMemoView")));
    designer.setSelectedAttributes({{QStringLiteral("Name"), QStringLiteral("mmSign")},
                                    {QStringLiteral("Text"), QStringLiteral("收款人签字")}},
                                   QStringLiteral("setup"));
    QVERIFY(designer.addBand(QStringLiteral("TfrxMasterData")));
    designer.setCurrentBandHeight(7 * mm);
    const int lines = childNamed(designer, QStringLiteral("MasterData1"));
    // The field is dropped 2 mm in and 1 mm down inside the data band.
    QVERIFY(dropFieldAt(designer, QStringLiteral("[Detail.\"Product\"]"),
                        bandPoint(designer, lines, {2 * mm, mm})));
    QVERIFY(designer.addBand(QStringLiteral("TfrxReportSummary")));
    designer.setCurrentBandHeight(20 * mm);
    const int summary = childNamed(designer, QStringLiteral("ReportSummary1"));

    // Dropped over the summary, the text becomes the summary's, where it was let go.
    ObjectItem* sign = itemNamed(designer, QStringLiteral("mmSign"));
    // The scene position of the memo's origin before the drag, to measure how far it moved.
    const QPointF before = sign->mapToScene(0, 0);
    const QPoint from = centreOf(designer, sign);
    const QPoint to = bandPoint(designer, summary, {40 * mm, 8 * mm});
    // A plain drag with snapping on, from the title band into the summary.
    drag(designer.view()->viewport(), from, to, Qt::NoModifier);
    const LayoutNode& page = designer.document().root.children[designer.currentPageNode()];
    QCOMPARE(int(page.children[summary].children.size()), 1);
    QCOMPARE(page.children[summary].children[0].attr(u"Name"), QStringLiteral("mmSign"));
    QVERIFY(page.children[childNamed(designer, QStringLiteral("ReportTitle1"))].children.empty());
    sign = itemNamed(designer, QStringLiteral("mmSign"));
    // The object's movement less the mouse's movement, both in scene units; snapping can shift it,
    // so up to two grid steps in all is allowed.
    const QPointF moved =
        sign->mapToScene(0, 0) - before - designer.view()->mapToScene(to) + designer.view()->mapToScene(from);
    QVERIFY2(moved.manhattanLength() <= 2 * designer.gridStep(),
             qPrintable(QStringLiteral("%1 %2").arg(moved.x()).arg(moved.y())));
    // The move across bands must be the top undo command, with the move caption.
    QCOMPARE(designer.undoStack()->undoText(), QStringLiteral("移动"));

    // It prints after the last line, as the summary does.
    PdfFileSink sink(QDir(m_folder->path()).filePath(QStringLiteral("moved.pdf")));
    // The preview prints into a PDF; the default sink is cleared before the result is checked, so
    // a failure cannot leave it set.
    SetDefaultPrintSink(&sink);
    const bool previewed = designer.previewSample();
    SetDefaultPrintSink(nullptr);
    QVERIFY2(previewed, qPrintable(sink.error()));
    const QString text =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), sink.path(), QStringLiteral("-")});
    QVERIFY(text.indexOf(QStringLiteral("课程 12")) >= 0);
    // The signature text must come after the sample's last line in the extracted text.
    QVERIFY(text.indexOf(QStringLiteral("收款人签字")) > text.indexOf(QStringLiteral("课程 12")));

    // Let go where no band is, it stays inside its own band, at the bottom.
    sign = itemNamed(designer, QStringLiteral("mmSign"));
    // Let go 80 mm below the summary, outside every band: the memo stays in the summary, against
    // its bottom, with Top = 20 mm − its Height.
    drag(designer.view()->viewport(), centreOf(designer, sign), to + QPoint(0, int(80 * mm)), Qt::NoModifier);
    QCOMPARE(page.children[summary].children.size(), size_t(1));
    QVERIFY(std::abs(numberOf(designer.document(), QStringLiteral("mmSign"), QStringLiteral("Top")) -
                     (20 * mm - numberOf(designer.document(), QStringLiteral("mmSign"),
                                         QStringLiteral("Height")))) < 0.01);

    // An object a file puts below its band is shown where it prints, above the band it reaches into, and can
    // be taken from there.
    QVERIFY(designer.selectBand(QStringLiteral("ReportTitle1")));
    QVERIFY(designer.addObject(QStringLiteral("TfrxMemoView")));
    const QString low = designer.selectedObjectName();
    // A Top of 33 mm in a 30 mm title puts the new memo below its band.
    designer.setSelectedAttribute(QStringLiteral("Top"), FormatLayoutNumber(33 * mm),
                                  QStringLiteral("setup"));
    ObjectItem* item = itemNamed(designer, low);
    // The low memo's hint explains where it prints; mmSign, inside its band, has none.
    QVERIFY(!item->toolTip().isEmpty());
    QVERIFY(itemNamed(designer, QStringLiteral("mmSign"))->toolTip().isEmpty());
    item = itemNamed(designer, low);
    const QList<QGraphicsItem*> under = designer.view()->items(centreOf(designer, item));
    QVERIFY(!under.isEmpty());
    // The memo is the topmost item at its centre, so a click there takes it rather than the band
    // it reaches into.
    QCOMPARE(under.first(), item);
    designer.undoStack()->setClean();
}

void TestReportDesigner::bandsTakeTheirPlace()
{
    ReportDesigner designer(m_folder->dataPath() + QStringLiteral("/Template/次序.fr3"));
    showDesigner(designer);
    // Added in an unlikely order, each band goes where its kind prints.
    for (const char* tag : {"TfrxPageFooter", "TfrxReportTitle", "TfrxMasterData", "TfrxPageHeader",
                            "TfrxReportSummary", "TfrxHeader"})
        QVERIFY(designer.addBand(QString::fromLatin1(tag)));
    // bandNames orders by Top, so this checks the place each band was given on being added.
    QCOMPARE(bandNames(designer), QStringList({"ReportTitle1", "PageHeader1", "Header1", "MasterData1",
                                               "ReportSummary1", "PageFooter1"}));
    // A child band follows the band being worked on.
    QVERIFY(designer.selectBand(QStringLiteral("Header1")));
    QVERIFY(designer.addBand(QStringLiteral("TfrxChild")));
    // Index 3, straight after Header1.
    QCOMPARE(bandNames(designer).indexOf(QStringLiteral("Child1")), 3);

    // The summary dragged by its title above the header.
    const int summary = childNamed(designer, QStringLiteral("ReportSummary1"));
    const int header = childNamed(designer, QStringLiteral("Header1"));
    // y -8 is above the band's top, on its title; bandTitleAt must report the summary's page-child
    // index there.
    const QPoint title = bandPoint(designer, summary, {30, -8});
    QCOMPARE(static_cast<DesignerView*>(designer.view())->bandTitleAt(title), summary);
    // Dropped 2 px into Header1, the summary takes Header1's place, and Header1 and its child band
    // follow it down.
    drag(designer.view()->viewport(), title, bandPoint(designer, header, {30, 2}), Qt::NoModifier);
    QCOMPARE(bandNames(designer), QStringList({"ReportTitle1", "PageHeader1", "ReportSummary1", "Header1",
                                               "Child1", "MasterData1", "PageFooter1"}));
    // Up and down by one place, as the band's menu does; undone in one step each.
    QVERIFY(designer.moveBand(header, designer.bandPosition(header) - 1));
    QCOMPARE(bandNames(designer).indexOf(QStringLiteral("Header1")), 2);
    // ReportTitle1 cannot go above the first place: the move is refused and no step is added.
    QVERIFY(!designer.moveBand(childNamed(designer, QStringLiteral("ReportTitle1")), -1));
    // Two undos take back the move and the drag, the refused move having added none.
    designer.undo();
    designer.undo();
    QCOMPARE(bandNames(designer), QStringList({"ReportTitle1", "PageHeader1", "Header1", "Child1",
                                               "MasterData1", "ReportSummary1", "PageFooter1"}));
    designer.undoStack()->setClean();
}

void TestReportDesigner::addedObjectsLandWhereFree()
{
    ReportDesigner designer(m_folder->dataPath() + QStringLiteral("/Template/空位.fr3"));
    showDesigner(designer);
    const double mm = kPixelsPerMm;
    QVERIFY(designer.addBand(QStringLiteral("TfrxReportTitle")));
    designer.setCurrentBandHeight(40 * mm);
    // picLogo is added by name; its size is taken as 47 × 16 mm for the overlap check.
    QVERIFY(designer.addNamedObject(QStringLiteral("picLogo")));
    const QRectF logo(numberOf(designer.document(), QStringLiteral("picLogo"), QStringLiteral("Left")),
                      numberOf(designer.document(), QStringLiteral("picLogo"), QStringLiteral("Top")),
                      47 * mm, 16 * mm);
    auto placed = [&] {
        const QString name = designer.selectedObjectName();
        const LayoutDocument& doc = designer.document();
        return QRectF(numberOf(doc, name, QStringLiteral("Left")), numberOf(doc, name, QStringLiteral("Top")),
                      numberOf(doc, name, QStringLiteral("Width")),
                      numberOf(doc, name, QStringLiteral("Height")));
    };
    // Not on top of the logo.
    QVERIFY(designer.addObject(QStringLiteral("TfrxMemoView")));
    // Added with no click, the memo must keep clear of the logo.
    QVERIFY(!placed().intersects(logo));
    // Where the user clicked in the band, when that is free.
    const int title = childNamed(designer, QStringLiteral("ReportTitle1"));
    const QPoint click = bandPoint(designer, title, {100 * mm, 25 * mm});
    // The click at 100 mm, 25 mm inside the title marks where the next object goes.
    QTest::mouseClick(designer.view()->viewport(), Qt::LeftButton, Qt::NoModifier, click);
    QVERIFY(designer.addObject(QStringLiteral("TfrxMemoView")));
    const QPointF at = placed().topLeft();
    // Within one grid step in each direction, to allow for snapping.
    QVERIFY2(std::abs(at.x() - 100 * mm) <= designer.gridStep() &&
                 std::abs(at.y() - 25 * mm) <= designer.gridStep(),
             qPrintable(QStringLiteral("%1, %2").arg(at.x()).arg(at.y())));
    designer.undoStack()->setClean();
}

void TestReportDesigner::unknownFieldsAreMarked_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint"); // the start of the object's hint; empty: no mark

    // An empty hint means no fault mark and an empty tooltip.
    QTest::newRow("known field") << "学员：[Main.\"StudentName\"]"
                                 << "";
    // Built-in variables and an inline format are accepted.
    QTest::newRow("variables and an inline format")
        << "[Page#]/[TotalPages#] [Date] [<Main.\"TotalMoney\"> #n%2.2f]"
        << "";
    QTest::newRow("mistyped field") << "[Main.\"StudentNam\"]"
                                    << "无法识别的字段：[Main.\"StudentNam\"]";
    // Field names match without regard to letter case.
    QTest::newRow("field letter case") << "[main.\"studentname\"]"
                                       << "";
    QTest::newRow("unknown data set") << "[Mian.\"StudentName\"]"
                                      << "无法识别的数据集：[Mian.\"StudentName\"]";
    // A field inside a function call is checked too; only the start of the hint is fixed.
    QTest::newRow("field inside an expression") << "[IIF(<Main.\"PayTyp\"> = '', '-', 'x')]"
                                                << "无法识别的字段：";
    QTest::newRow("unclosed bracket") << "学员：[Main."
                                      << "缺少右方括号：[Main.";
    QTest::newRow("does not parse") << "[1 + ]"
                                    << "无法解析的表达式：[1 + ]";
}

void TestReportDesigner::unknownFieldsAreMarked()
{
    QFETCH(QString, text);
    QFETCH(QString, hint);
    ReportDesigner designer(m_folder->dataPath() + QStringLiteral("/Template/字段.fr3"));
    showDesigner(designer);
    QVERIFY(designer.addBand(QStringLiteral("TfrxReportTitle")));
    QVERIFY(designer.addObject(QStringLiteral("TfrxMemoView")));
    // Setting the text alone must update the item's fault mark and hint: faulty exactly when a
    // hint is expected.
    designer.setSelectedText(text);
    ObjectItem* item = designer.selectedItems().value(0);
    QVERIFY(item);
    QCOMPARE(item->faulty, !hint.isEmpty());
    QVERIFY2(hint.isEmpty() ? item->toolTip().isEmpty() : item->toolTip().startsWith(hint),
             qPrintable(item->toolTip()));
    designer.undoStack()->setClean();
}

void TestReportDesigner::previewNamesUnknownFieldsOnce()
{
    m_folder.reset();
    m_folder = std::make_unique<TempProgramFolder>(true);
    ReportDesigner designer(TemplateFilePath(QStringLiteral("错字")));
    showDesigner(designer);
    QVERIFY(designer.addBand(QStringLiteral("TfrxReportTitle")));
    // Two title memos, the first with a misspelt field; then a data band memo with another
    // misspelling.
    for (const char* text : {"[Main.\"StudentNam\"]", "[Main.\"StudentName\"]"}) {
        QVERIFY(designer.addObject(QStringLiteral("TfrxMemoView")));
        designer.setSelectedText(QString::fromUtf8(text));
    }
    // The second, correct memo; it must not be listed before a '：'.
    const QString title = designer.selectedObjectName();
    QVERIFY(designer.addBand(QStringLiteral("TfrxMasterData")));
    QVERIFY(designer.addObject(QStringLiteral("TfrxMemoView")));
    designer.setSelectedText(QStringLiteral("[Detail.\"Prodcut\"]"));
    const QString line = designer.selectedObjectName();

    PdfFileSink sink(QDir(m_folder->path()).filePath(QStringLiteral("faults.pdf")));
    SetDefaultPrintSink(&sink);
    const bool previewed = designer.previewSample();
    SetDefaultPrintSink(nullptr);
    QVERIFY2(previewed, qPrintable(sink.error()));
    // One box for the layout, naming each faulty object once, though its band printed twelve times.
    QCOMPARE(m_prompts->boxes.size(), 1);
    const QString said = m_prompts->lastText();
    QVERIFY2(said.startsWith(QStringLiteral("版式中有无法识别的字段：")), qPrintable(said));
    // Each misspelling is named once, and the data band memo by its name.
    QCOMPARE(said.count(QStringLiteral("StudentNam\"")), 1);
    QCOMPARE(said.count(QStringLiteral("Prodcut")), 1);
    QVERIFY(said.contains(line));
    QVERIFY(!said.contains(title + u'：'));
    designer.undoStack()->setClean();
}

void TestReportDesigner::buildLineTableAndPrint()
{
    m_folder.reset();
    m_folder = std::make_unique<TempProgramFolder>(true);
    const QString path = TemplateFilePath(QStringLiteral("自建收据"));
    ReportDesigner designer(path);
    showDesigner(designer);
    const double mm = kPixelsPerMm;

    // Title: a caption typed into the panel and the student's name from the field list.
    QVERIFY(designer.addBand(QStringLiteral("TfrxReportTitle")));
    // The new band is the page's last child, so its index is the child count less one.
    const int title = int(designer.document().root.children[1].children.size()) - 1;
    QVERIFY(designer.addObject(QStringLiteral("TfrxMemoView")));
    typeInto(panelWidget<QLineEdit>(designer, QStringLiteral("propText")), QStringLiteral("学员收据"));
    // Dropped 60 mm into the title, beside the typed caption; the designer names the new memo Memo
    // plus a number.
    QVERIFY(dropFieldAt(designer, QStringLiteral("[Main.\"StudentName\"]"),
                        bandPoint(designer, title, {60 * mm, 2 * mm})));
    QVERIFY(designer.selectedObjectName().startsWith(QStringLiteral("Memo")));

    // The line table: a data band on Detail, 8 rows a page, ruled cells.
    QVERIFY(designer.addBand(QStringLiteral("TfrxMasterData")));
    const int lines = int(designer.document().root.children[1].children.size()) - 1;
    // Eight fixed rows and a 7 mm band, typed into the band's controls while the new band is
    // selected.
    typeInto(panelWidget<QSpinBox>(designer, QStringLiteral("propFixedRows")), QStringLiteral("8"));
    typeInto(panelWidget<QDoubleSpinBox>(designer, QStringLiteral("propBandHeight")), QStringLiteral("7"));
    // Cells at 0, 20 and 110 mm with widths 20, 90 and 90 give 0–20, 20–110 and 110–200 mm, edge
    // to edge; each drop lands 1 px inside its cell's left edge.
    const std::pair<const char*, double> cells[] = {
        {"[Detail.\"index\"]", 0}, {"[Detail.\"Product\"]", 20}, {"[Detail.\"SubTotal\"]", 110}};
    for (const auto& [field, x] : cells) {
        QVERIFY(dropFieldAt(designer, QString::fromUtf8(field),
                            bandPoint(designer, lines, {x * mm + 1, 1 * mm})));
        for (const char* side : {"propFrameLeft", "propFrameRight", "propFrameTop", "propFrameBottom"})
            clickCheck(panelWidget<QCheckBox>(designer, QString::fromLatin1(side)));
        typeInto(panelWidget<QDoubleSpinBox>(designer, QStringLiteral("propWidth")),
                 QStringLiteral("%1").arg(x == 0 ? 20 : 90));
    }
    // Numeric format for the last dropped cell, the subtotal, whose pattern %2.2n is checked
    // below.
    chooseIndex(panelWidget<QComboBox>(designer, QStringLiteral("propFormatKind")), 1);

    // The total in capitals and the part label.
    QVERIFY(designer.addBand(QStringLiteral("TfrxReportSummary")));
    const int summary = int(designer.document().root.children[1].children.size()) - 1;
    QVERIFY(dropFieldAt(designer, QStringLiteral("[Main.\"TotalMoneyBig\"]"),
                        bandPoint(designer, summary, {10 * mm, 2 * mm})));
    QVERIFY(designer.addNamedObject(QStringLiteral("mmLian")));
    QVERIFY(designer.save());

    Layout layout = CompileLayout(designer.document());
    const BandDef* table = nullptr;
    for (const BandDef& b : layout.pages[0].bands)
        table = b.kind == BandKind::MasterData ? &b : table;
    QVERIFY(table);
    // Compiled, the data set of the dropped Detail fields reads detail, in lower case.
    QCOMPARE(table->dataSet, QStringLiteral("detail"));
    QCOMPARE(table->fixedRows, 8);
    QCOMPARE(int(table->objects.size()), 3);
    for (const ObjectDef& o : table->objects)
        QCOMPARE(o.frame.lines, 15);
    QCOMPARE(table->objects[2].formatString, QStringLiteral("%2.2n"));

    // With no receipt stored yet, the preview shows a sample of 12 lines: 8 on the first page, 4 on the
    // second.
    PdfFileSink sample(QDir(m_folder->path()).filePath(QStringLiteral("sample.pdf")));
    SetDefaultPrintSink(&sample);
    const bool sampled = designer.previewSample();
    SetDefaultPrintSink(nullptr);
    QVERIFY2(sampled, qPrintable(sample.error()));
    QCOMPARE(sample.lastPageCount(), 2);
    const QString sampleText =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), sample.path(), QStringLiteral("-")});
    QVERIFY(sampleText.contains(QStringLiteral("课程 12")));

    // Stores a receipt, whose lines the next preview prints instead of the sample; again two
    // pages.
    InsertPrintedReceipt(QStringLiteral("000042"), 10, 1234.5,
                         QStringLiteral("壹拾贰万叁仟肆佰伍拾陆元柒角捌分"));
    PdfFileSink sink(QDir(m_folder->path()).filePath(QStringLiteral("preview.pdf")));
    SetDefaultPrintSink(&sink);
    const bool previewed = designer.previewSample();
    SetDefaultPrintSink(nullptr);
    QVERIFY2(previewed, qPrintable(sink.error()));
    QVERIFY(sink.lastWasPreview());
    QCOMPARE(sink.lastPageCount(), 2);
    const QString text =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), sink.path(), QStringLiteral("-")});
    // The capitals whole: a field dropped from the list is as wide as what it commonly prints.
    for (const char* expected : {"学员收据", "张小明", "钢琴课1", "钢琴课8", "钢琴课9", "钢琴课10",
                                 "1,234.50", "壹拾贰万叁仟肆佰伍拾陆元柒角捌分", "存根联"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);

    // The saved file prints the same through the receipt printing of the main window.
    PdfFileSink printed(QDir(m_folder->path()).filePath(QStringLiteral("printed.pdf")));
    // Printing by template name along the main window's receipt path must give the same two pages
    // from the saved file.
    QVERIFY(PrintReceiptWithTemplate(QStringLiteral("000042"), QStringLiteral("自建收据"), true, &printed));
    QCOMPARE(printed.lastPageCount(), 2);
    const QString printedText = RunTool(QStringLiteral("pdftotext"),
                                        {QStringLiteral("-layout"), printed.path(), QStringLiteral("-")});
    QVERIFY(printedText.contains(QStringLiteral("钢琴课10")));
}

// QTest's main: it creates the application and runs every private slot in order.
QTEST_MAIN(TestReportDesigner)
// A chart is drawn in the designer as it prints (its fixed values, not a placeholder); one that cannot print
// says why in its hint.
void TestReportDesigner::chartsShowAsTheyPrint()
{
    // Two charts with the same fixed series; Chart2 also carries a Chart attribute the designer
    // cannot read.
    const QByteArray layout =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"5.1\">\n"
        "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\">\n"
        "<TfrxReportTitle Name=\"ReportTitle1\" Height=\"300\" Left=\"0\" Top=\"20\" Width=\"700\">\n"
        "<TfrxChartView Name=\"Chart1\" Left=\"10\" Top=\"10\" Width=\"300\" Height=\"200\">\n"
        "<SeriesData>\n<item DataType=\"dtFixedData\" XSource=\"a;b\" YSource=\"1;2\"/>\n</SeriesData>\n"
        "</TfrxChartView>\n"
        "<TfrxChartView Name=\"Chart2\" Left=\"350\" Top=\"10\" Width=\"300\" Height=\"200\" "
        "Chart=\"00FF\">\n"
        "<SeriesData>\n<item DataType=\"dtFixedData\" XSource=\"a;b\" YSource=\"1;2\"/>\n</SeriesData>\n"
        "</TfrxChartView>\n"
        "</TfrxReportTitle>\n</TfrxReportPage>\n</TfrxReport>\n";
    m_folder->writeFile(QStringLiteral("Data/Template/图表.fr3"), layout);
    ReportDesigner designer(m_folder->dataPath() + QStringLiteral("/Template/图表.fr3"));
    QVERIFY(designer.loadError().isEmpty());
    showDesigner(designer);
    // Paints the item alone, deselected so no selection frame is drawn, onto a white 300 × 200
    // image, the charts' size, and counts the pixels whose strongest and weakest channels differ
    // by more than 60: clear colours, not white, black or grey.
    auto paintedColours = [](ObjectItem* item) {
        item->setSelected(false);
        QImage image(300, 200, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        item->paint(&painter, nullptr, nullptr);
        painter.end();
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                coloured +=
                    std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60;
            }
        }
        return coloured;
    };
    QVERIFY(designer.selectObject(QStringLiteral("Chart1")));
    ObjectItem* chart = designer.selectedItems().value(0);
    QVERIFY(chart && chart->placeholder.isEmpty());
    QVERIFY(!chart->faulty);
    // The readable chart must fill more than 2000 such pixels.
    QVERIFY(paintedColours(chart) > 2000);
    QVERIFY(designer.selectObject(QStringLiteral("Chart2")));
    ObjectItem* unreadable = designer.selectedItems().value(0);
    QVERIFY(unreadable && unreadable->faulty);
    QVERIFY2(unreadable->toolTip().contains(QStringLiteral("图表无法打印")),
             qPrintable(unreadable->toolTip()));
    QVERIFY(paintedColours(unreadable) < 100); // the corner that marks a fault, no series
}

#include "TestReportDesigner.moc"
