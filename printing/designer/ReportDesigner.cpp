/*
 * Edits a report layout document of pages, bands and objects in a Qt dialog, drawing the current
 * page into a graphics scene and making every change undoable. Each change goes through edit(),
 * which applies it to a copy of the document and pushes a DocumentStep holding both snapshots.
 * Undo and redo call applyDocument, which replaces m_doc, checks the page index and the selection
 * again, and rebuilds the tabs, scene and panel. The selection is a list of (band, object) child
 * indices in m_selection: selectionFromScene fills it from the scene, and rebuildScene puts it
 * back on the new items. m_rebuilding keeps tab and selection signals out while tabs or items are
 * being recreated.
 */
#include "ReportDesigner.h"

#include "DesignerScene.h"
#include "DesignerSupport.h"
#include "FormTranslation.h"
#include "LanguageHelper.h"
#include "Prompts.h"
#include "WindowPlacement.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDockWidget>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace report;
using namespace report::designer;

namespace {

// Objects the engine prints but the designer cannot edit (barcodes, subreports) are shown, like the ones
// nobody here understands, as labelled boxes that can be moved and keep their content.
bool shownAsPlaceholder(const QString& tag)
{
    const ObjectKind kind = ObjectKindOf(tag);
    return kind == ObjectKind::Other || kind == ObjectKind::Barcode || kind == ObjectKind::Subreport;
}

// Scene height of the title strip drawn above each band. kBandGap is the space left below a band's
// body before the next strip; rebuildScene adds both to its running y.
constexpr double kBandTitleHeight = 18;
constexpr double kBandGap = 6;

} // namespace

// One step of the undo stack: the whole document before and after. Layouts are small, and a snapshot cannot
// get out of step with the edit it records.
class DocumentStep : public QUndoCommand
{
public:
    // Built only by edit(), with the current document as before and the changed copy as after.
    DocumentStep(ReportDesigner* designer, LayoutDocument before, LayoutDocument after, const QString& text)
        : QUndoCommand(text), m_designer(designer), m_before(std::move(before)), m_after(std::move(after))
    {
    }
    void undo() override { m_designer->applyDocument(m_before); }
    // QUndoStack::push calls redo() at once, so pushing a step is what applies the after-document
    // to the designer.
    void redo() override { m_designer->applyDocument(m_after); }

private:
    // Not owned. The stack is a child of the designer, so its steps never outlive the designer.
    ReportDesigner* m_designer;
    LayoutDocument m_before;
    LayoutDocument m_after;
};

ReportDesigner::ReportDesigner(const QString& path, QWidget* parent) : QDialog(parent), m_path(path)
{
    // "[*]" becomes a star while there are unsaved changes.
    setWindowTitle(TranslatePattern(QStringLiteral("模板设计器 - %1"), QFileInfo(path).completeBaseName()) +
                   QStringLiteral("[*]"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    FitOnScreen(this, QSize(1280, 820));
    // A missing file starts a new layout. An existing one is read, and an inherited one is merged
    // with its parent. Any read or resolve failure leaves m_doc untouched and fills m_loadError.
    if (QFileInfo(path).isFile()) {
        const std::optional<LayoutDocument> doc = ReadLayoutFileAsSaved(path, &m_loadError);
        if (doc && IsInheritedLayout(*doc)) {
            if (std::optional<ResolvedLayout> resolved = ResolveInheritedLayout(path, *doc, &m_loadError)) {
                m_doc = std::move(resolved->merged);
                // The child's own root and its parent are kept so save() can write back only what
                // differs from the parent.
                m_inherited = InheritedSource{doc->root, std::move(resolved->parent)};
            }
        } else if (doc) {
            m_doc = *doc;
        }
    } else {
        m_doc = NewLayoutDocument();
    }
    // An unreadable file leaves an empty root. A blank document then fills in so the UI can be
    // built, and exec() reports m_loadError instead of showing the dialog.
    if (m_doc.root.tag.isEmpty())
        m_doc = NewLayoutDocument();
    // The first TfrxReportPage child becomes the current page. Other children of the root are
    // skipped, so m_page is a child index, not a page number.
    for (int i = 0; i < int(m_doc.root.children.size()); ++i) {
        if (m_doc.root.children[i].tag == u"TfrxReportPage") {
            m_page = i;
            break;
        }
    }
    // Created before buildUi(), which connects the undo and redo actions to the stack's signals.
    m_undo = new QUndoStack(this);
    // save() calls setClean, which makes this signal clear the title's star again.
    connect(m_undo, &QUndoStack::cleanChanged, this, [this](bool clean) { setWindowModified(!clean); });
    // The toolbar, view and rulers come first, because the panel, tabs and scene build on the
    // widgets made here. The tabs are filled before the first scene build.
    buildUi();
    buildPanel();
    buildFieldList();
    refreshTabs();
    rebuildScene();
    refreshPanel();
    TranslateForm(this);
    // Undo and redo wherever the focus is in the designer, the property panel's boxes included (which would
    // otherwise take Ctrl+Z for their own text).
    qApp->installEventFilter(this);
}

ReportDesigner::~ReportDesigner()
{
    // Makes edit() refuse any change that teardown might trigger.
    m_closing = true;
    // The scene announces the removal of its selected items while this dialog is already half gone.
    m_scene->blockSignals(true);
    m_scene->clear();
    // Keeps cleanChanged and the canUndo and canRedo signals from reaching this dialog and its
    // actions during destruction.
    m_undo->blockSignals(true);
}

int ReportDesigner::exec()
{
    // A load error is shown once and the dialog is rejected without ever appearing.
    if (!m_loadError.isEmpty()) {
        ShowErrorBox(m_loadError);
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

bool ReportDesigner::isModified() const
{
    return !m_undo->isClean();
}

void ReportDesigner::done(int result)
{
    // A value typed into the panel but not yet confirmed is an edit too: it is taken as if its box were left.
    if (QWidget* focus = focusWidget(); focus && m_properties->isAncestorOf(focus)) {
        // A spin box's focus sits on its inner line edit, so the walk climbs parents until it
        // reaches a spin box or the panel itself.
        QWidget* box = focus;
        while (box && box != m_properties && !qobject_cast<QAbstractSpinBox*>(box))
            box = box->parentWidget();
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(box))
            spin->interpretText();
        else if (auto* line = qobject_cast<QLineEdit*>(focus))
            emit line->editingFinished();
    }
    // While m_leaving is set the question is skipped. It is raised for a No answer and cleared
    // once QDialog::done returns, so a later close asks again.
    if (isModified() && !m_leaving) {
        QMessageBox box(QMessageBox::Question, kProductTitle,
                        TranslateText(QStringLiteral("模板已修改，是否保存？")),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        box.setObjectName(QStringLiteral("designerLeaveQuestion"));
        const int answer = box.exec();
        // Cancel keeps the designer open with its edits.
        if (answer == QMessageBox::Cancel)
            return;
        // A failed save has already shown its error; the dialog stays open so nothing is lost.
        if (answer == QMessageBox::Yes && !save())
            return;
        if (answer == QMessageBox::No) {
            // The file stays as it was; the edits are dropped with the dialog.
            m_leaving = true;
        }
    }
    QDialog::done(result);
    m_leaving = false;
}

QGraphicsView* ReportDesigner::view() const
{
    return m_view;
}

void ReportDesigner::buildUi()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // A QMainWindow inside the dialog provides toolbars, dock areas and a status bar. Qt::Widget
    // makes it an embedded child rather than a separate window.
    m_window = new QMainWindow(this);
    m_window->setWindowFlags(Qt::Widget);
    m_window->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    outer->addWidget(m_window);

    auto* bar = m_window->addToolBar(TranslateText(QStringLiteral("设计")));
    bar->setObjectName(QStringLiteral("designerToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setMovable(false);

    QAction* saveAction = bar->addAction(QIcon(QStringLiteral(":/icons/save.svg")), QStringLiteral("保存"),
                                         this, [this] { save(); });
    saveAction->setShortcut(QKeySequence::Save);
    // Fixed captions: the stack's own actions would carry the untranslated name of each step.
    QAction* undoAction = bar->addAction(QStringLiteral("撤销"), this, [this] { undo(); });
    undoAction->setShortcut(QKeySequence::Undo);
    // Off until the stack reports that there is something to undo.
    undoAction->setEnabled(false);
    connect(m_undo, &QUndoStack::canUndoChanged, undoAction, &QAction::setEnabled);
    QAction* redoAction = bar->addAction(QStringLiteral("重做"), this, [this] { redo(); });
    // Both common redo chords. eventFilter also accepts Ctrl+Y explicitly.
    redoAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    redoAction->setEnabled(false);
    connect(m_undo, &QUndoStack::canRedoChanged, redoAction, &QAction::setEnabled);
    bar->addSeparator();

    auto* addMenu = new QMenu(this);
    addMenu->addAction(QStringLiteral("文本"), this, [this] { addObject(QStringLiteral("TfrxMemoView")); });
    addMenu->addAction(QStringLiteral("线条"), this, [this] { addObject(QStringLiteral("TfrxLineView")); });
    addMenu->addAction(QStringLiteral("矩形"), this, [this] { addObject(QStringLiteral("TfrxShapeView")); });
    addMenu->addAction(QStringLiteral("图片..."), this, [this] { addPicture(); });
    addMenu->addSeparator();
    addMenu->addAction(QStringLiteral("标志图片 (picLogo)"), this,
                       [this] { addNamedObject(QStringLiteral("picLogo")); });
    addMenu->addAction(QStringLiteral("二维码图片 (picQRCode)"), this,
                       [this] { addNamedObject(QStringLiteral("picQRCode")); });
    addMenu->addAction(QStringLiteral("联次标签 (mmLian)"), this,
                       [this] { addNamedObject(QStringLiteral("mmLian")); });
    addMenu->addSeparator();
    // One menu entry per band tag. Each lambda captures its own copy of the tag.
    for (const char* tag : {"TfrxReportTitle", "TfrxPageHeader", "TfrxHeader", "TfrxMasterData", "TfrxFooter",
                            "TfrxReportSummary", "TfrxPageFooter", "TfrxChild"}) {
        const QString t = QString::fromLatin1(tag);
        addMenu->addAction(TranslatePattern(QStringLiteral("带区：%1"), BandTitle(t)), this,
                           [this, t] { addBand(t); });
    }
    auto* addButton = new QToolButton(bar);
    addButton->setText(QStringLiteral("添加"));
    addButton->setObjectName(QStringLiteral("designerAdd"));
    addButton->setIcon(QIcon(QStringLiteral(":/icons/add.svg")));
    addButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addButton->setPopupMode(QToolButton::InstantPopup);
    addButton->setMenu(addMenu);
    bar->addWidget(addButton);
    QAction* remove = bar->addAction(QIcon(QStringLiteral(":/icons/delete.svg")), QStringLiteral("删除"),
                                     this, [this] { deleteSelected(); });
    remove->setShortcut(QKeySequence::Delete);
    remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QAction* duplicate = bar->addAction(QStringLiteral("复制"), this, [this] { duplicateSelected(); });
    duplicate->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    // The clipboard, within a layout and from one layout to the next; a paste lands under the pointer when it
    // is over the page.
    const std::pair<QKeySequence::StandardKey, std::function<void()>> clipboardKeys[] = {
        {QKeySequence::Copy, [this] { copySelected(); }},
        {QKeySequence::Cut, [this] { cutSelected(); }},
        {QKeySequence::Paste, [this] {
             // The pointer position is mapped into the viewport. Inside it, the paste goes to that
             // scene point; anywhere else paste() picks its own place.
             QWidget* viewport = m_view->viewport();
             const QPoint at = viewport->mapFromGlobal(QCursor::pos());
             if (viewport->rect().contains(at))
                 paste(m_view->mapToScene(at));
             else
                 paste();
         }}};
    for (const auto& [key, run] : clipboardKeys) {
        // Added to the dialog rather than to a toolbar, so these shortcuts work without a visible
        // button. The dialog owns the actions.
        auto* action = new QAction(this);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, run);
        addAction(action);
    }
    auto* selectEverything = new QAction(this);
    selectEverything->setShortcut(QKeySequence::SelectAll);
    connect(selectEverything, &QAction::triggered, this, [this] { selectAll(); });
    addAction(selectEverything);
    bar->addSeparator();
    bar->addAction(QStringLiteral("文本..."), this, [this] { editSelectedText(); });
    bar->addAction(QStringLiteral("字体..."), this, [this] { chooseFont(); });

    auto* arrange = new QMenu(this);
    const std::pair<const char*, Align> aligns[] = {
        {"左边对齐", Align::Left},   {"右边对齐", Align::Right},       {"顶端对齐", Align::Top},
        {"底端对齐", Align::Bottom}, {"水平居中对齐", Align::HCenter}, {"垂直居中对齐", Align::VCenter}};
    for (const auto& [label, how] : aligns) {
        // Copied into a plain local for the capture, since structured bindings cannot be captured
        // before C++20.
        const Align a = how;
        arrange->addAction(QString::fromUtf8(label), this, [this, a] { alignSelected(a); });
    }
    arrange->addSeparator();
    arrange->addAction(QStringLiteral("相同宽度"), this, [this] { sameSizeSelected(true, false); });
    arrange->addAction(QStringLiteral("相同高度"), this, [this] { sameSizeSelected(false, true); });
    arrange->addAction(QStringLiteral("相同大小"), this, [this] { sameSizeSelected(true, true); });
    arrange->addSeparator();
    arrange->addAction(QStringLiteral("水平等距分布"), this, [this] { distributeSelected(true); });
    arrange->addAction(QStringLiteral("垂直等距分布"), this, [this] { distributeSelected(false); });
    auto* arrangeButton = new QToolButton(bar);
    arrangeButton->setText(QStringLiteral("排列"));
    arrangeButton->setPopupMode(QToolButton::InstantPopup);
    arrangeButton->setMenu(arrange);
    bar->addWidget(arrangeButton);
    bar->addSeparator();
    bar->addAction(QStringLiteral("页面设置..."), this, [this] { choosePage(); });

    // The view and the way out on a bar of their own, which goes under the editing tools on a narrow or
    // scaled screen rather than hiding 关闭 behind the bar's overflow arrow.
    bar = m_window->addToolBar(TranslateText(QStringLiteral("视图")));
    bar->setObjectName(QStringLiteral("designerViewBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setMovable(false);
    m_viewBar = bar;
    auto spaced = [bar](const QString& text) {
        auto* label = new QLabel(text, bar);
        label->setContentsMargins(10, 0, 4, 0);
        return label;
    };
    bar->addWidget(spaced(QStringLiteral("网格")));
    auto* grid = new QComboBox(bar);
    grid->setObjectName(QStringLiteral("designerGrid"));
    // Item data is the grid step in millimetres; the last item, 0, turns the grid off.
    for (const double mm : {0.5, 1.0, 2.0, 5.0})
        grid->addItem(QStringLiteral("%1 mm").arg(mm), mm);
    grid->addItem(QStringLiteral("无"), 0.0);
    // Index 1 is the 1 mm entry.
    grid->setCurrentIndex(1);
    connect(grid, &QComboBox::activated, this, [this, grid](int i) {
        // The scene is rebuilt so every band picks up the new grid step.
        setGridMm(grid->itemData(i).toDouble());
        rebuildScene();
    });
    bar->addWidget(grid);

    bar->addWidget(spaced(QStringLiteral("缩放")));
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setObjectName(QStringLiteral("designerZoom"));
    m_zoomBox->setProperty(kNoTranslateProperty, true);
    for (const int percent : {50, 75, 100, 125, 150, 200, 300, 400})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
    m_zoomBox->addItem(TranslateText(QStringLiteral("适合页面")), 0.0);
    // Index 2 is 100%.
    m_zoomBox->setCurrentIndex(2);
    connect(m_zoomBox, &QComboBox::activated, this, [this](int i) {
        const double z = m_zoomBox->itemData(i).toDouble();
        // Zero selects fit to page. Any other value is applied directly.
        if (z > 0)
            setZoom(z);
        else
            zoomToFit();
    });
    bar->addWidget(m_zoomBox);
    bar->addSeparator();
    QAction* preview = bar->addAction(QIcon(QStringLiteral(":/icons/preview.svg")), QStringLiteral("预览"),
                                      this, [this] { previewSample(); });
    preview->setObjectName(QStringLiteral("designerPreview"));
    bar->addAction(QStringLiteral("关闭"), this, [this] { reject(); });

    auto* central = new QWidget(m_window);
    auto* grid2 = new QGridLayout(central);
    grid2->setContentsMargins(0, 0, 0, 0);
    grid2->setSpacing(0);
    m_pageTabs = new QTabBar(central);
    m_pageTabs->setObjectName(QStringLiteral("designerPages"));
    m_pageTabs->setProperty(kNoTranslateProperty, true);
    m_pageTabs->setExpanding(false);
    // The page tabs span both columns of row 0. Below them, the rulers and the view share a 2×2
    // block with a blank corner.
    grid2->addWidget(m_pageTabs, 0, 0, 1, 2);
    m_scene = new QGraphicsScene(this);
    m_view = new DesignerView(this, m_scene);
    m_view->setParent(central);
    m_hRuler = new RulerWidget(Qt::Horizontal, m_view);
    m_vRuler = new RulerWidget(Qt::Vertical, m_view);
    // Fills the top-left cell so the horizontal ruler starts exactly above the view and the
    // vertical ruler beside it.
    auto* corner = new QWidget(central);
    corner->setFixedSize(m_vRuler->sizeHint().width(), m_hRuler->sizeHint().height());
    grid2->addWidget(corner, 1, 0);
    m_hRuler->setFixedHeight(m_hRuler->sizeHint().height());
    m_vRuler->setFixedWidth(m_vRuler->sizeHint().width());
    grid2->addWidget(m_hRuler, 1, 1);
    grid2->addWidget(m_vRuler, 2, 0);
    grid2->addWidget(m_view, 2, 1);
    grid2->setRowStretch(2, 1);
    grid2->setColumnStretch(1, 1);
    m_window->setCentralWidget(central);
    // Both rulers repaint on any scroll, since either scroll bar shifts what they mark.
    for (QScrollBar* bar2 : {m_view->horizontalScrollBar(), m_view->verticalScrollBar()}) {
        connect(bar2, &QScrollBar::valueChanged, m_hRuler, qOverload<>(&QWidget::update));
        connect(bar2, &QScrollBar::valueChanged, m_vRuler, qOverload<>(&QWidget::update));
    }
    // Only user tab changes switch pages. refreshTabs and setCurrentPage set tabs themselves under
    // m_rebuilding.
    connect(m_pageTabs, &QTabBar::currentChanged, this, [this](int tab) {
        if (!m_rebuilding)
            setCurrentPage(tab);
    });

    m_status = new QLabel(this);
    m_status->setProperty(kNoTranslateProperty, true);
    m_window->statusBar()->addWidget(m_status, 1);
    // Ignored during a rebuild. Clearing and reselecting items there would otherwise overwrite
    // m_selection while it is being restored.
    connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] {
        if (!m_rebuilding)
            selectionFromScene();
    });
}

double ReportDesigner::zoom() const
{
    // setZoom always sets a uniform scale, so the horizontal factor is the zoom.
    return m_view->transform().m11();
}

void ReportDesigner::setZoom(double factor)
{
    // Limited to 50%–400%.
    factor = std::clamp(factor, 0.5, 4.0);
    m_view->setTransform(QTransform::fromScale(factor, factor));
    const int percent = int(std::lround(factor * 100));
    // The factor is rounded to whole percent before matching. For example, 1.2537 becomes 125,
    // which finds the 125% item. 1.1 becomes 110, which matches nothing, so the last entry is
    // relabelled "110%" and selected. Its data stays 0, so choosing it again still fits the page.
    const int index = m_zoomBox->findData(percent / 100.0);
    if (index >= 0) {
        m_zoomBox->setCurrentIndex(index);
    } else {
        m_zoomBox->setItemText(m_zoomBox->count() - 1, QStringLiteral("%1%").arg(percent));
        m_zoomBox->setCurrentIndex(m_zoomBox->count() - 1);
    }
    m_hRuler->update();
    m_vRuler->update();
}

void ReportDesigner::zoomToFit()
{
    const Layout layout = CompileLayout(m_doc);
    // A4 size in millimetres is used when the compiled layout has no page for m_page.
    double paperW = 210, paperH = 297;
    for (const PageDef& p : layout.pages) {
        if (p.nodeIndex == m_page) {
            paperW = p.paperWidth;
            paperH = p.paperHeight;
        }
    }
    const QSize area = m_view->viewport()->size();
    // The smaller of the width and height ratios, with 20 px of viewport left free, so the whole
    // sheet is visible. setZoom then clamps it.
    const double factor = std::min((area.width() - 20) / (paperW * kPixelsPerMm),
                                   (area.height() - 20) / (paperH * kPixelsPerMm));
    setZoom(factor);
    // setZoom may have relabelled the last entry with a percentage; the fit caption is restored
    // here.
    m_zoomBox->setItemText(m_zoomBox->count() - 1, TranslateText(QStringLiteral("适合页面")));
    m_zoomBox->setCurrentIndex(m_zoomBox->count() - 1);
}

void ReportDesigner::refreshTabs()
{
    // Clearing and adding tabs emits currentChanged, which the flag keeps from switching pages.
    m_rebuilding = true;
    while (m_pageTabs->count() > 0)
        m_pageTabs->removeTab(0);
    int current = 0;
    int number = 0;
    for (int i = 0; i < int(m_doc.root.children.size()); ++i) {
        const LayoutNode& node = m_doc.root.children[i];
        if (node.tag != u"TfrxReportPage")
            continue;
        ++number;
        const QString name = node.attr(u"Name");
        // Pages without a Name are numbered by their position among page children. Tab data holds
        // the child index. For example, the third page at root child 5 is captioned page 3 with
        // data 5.
        const int tab = m_pageTabs->addTab(
            name.isEmpty() ? TranslatePattern(QStringLiteral("第 %1 页"), QString::number(number)) : name);
        m_pageTabs->setTabData(tab, i);
        // If m_page is not among the pages, the first tab is shown but m_page stays as it was.
        if (i == m_page)
            current = tab;
    }
    m_pageTabs->setCurrentIndex(current);
    // The bar is hidden for a document without pages.
    m_pageTabs->setVisible(m_pageTabs->count() > 0);
    m_rebuilding = false;
}

void ReportDesigner::setCurrentPage(int tab)
{
    // Out-of-range tabs and the page already shown are ignored.
    if (tab < 0 || tab >= m_pageTabs->count())
        return;
    const int node = m_pageTabs->tabData(tab).toInt();
    if (node == m_page)
        return;
    m_page = node;
    // Selection indices refer to the old page's children, so they are dropped.
    m_selection.clear();
    if (m_pageTabs->currentIndex() != tab) {
        m_rebuilding = true;
        m_pageTabs->setCurrentIndex(tab);
        m_rebuilding = false;
    }
    rebuildScene();
    refreshPanel();
}

LayoutNode* ReportDesigner::pageNode()
{
    // Null when m_page is -1, as applyDocument leaves it for a document without pages, or when it
    // is otherwise out of range.
    if (m_page < 0 || m_page >= int(m_doc.root.children.size()))
        return nullptr;
    return &m_doc.root.children[m_page];
}

const LayoutNode* ReportDesigner::pageNode() const
{
    return const_cast<ReportDesigner*>(this)->pageNode();
}

// Resolves a selection entry in any document, not only m_doc. An object index of -1 means the page
// child itself, which may be a band or an object placed directly on the page. Any index out of
// range gives null.
LayoutNode* ReportDesigner::nodeIn(LayoutDocument& doc, int page, const Selected& s)
{
    if (page < 0 || page >= int(doc.root.children.size()))
        return nullptr;
    LayoutNode& p = doc.root.children[page];
    if (s.band < 0 || s.band >= int(p.children.size()))
        return nullptr;
    LayoutNode& band = p.children[s.band];
    if (s.object < 0)
        return &band;
    if (s.object >= int(band.children.size()))
        return nullptr;
    return &band.children[s.object];
}

LayoutNode* ReportDesigner::bandNode(const Selected& s)
{
    return nodeIn(m_doc, m_page, {s.band, -1});
}

LayoutNode* ReportDesigner::objectNode(const Selected& s)
{
    // Null for band entries and for objects placed on the page, both of which have object -1.
    if (s.object < 0)
        return nullptr;
    return nodeIn(m_doc, m_page, s);
}

QList<ReportDesigner::Selected> ReportDesigner::selectedObjects() const
{
    QList<Selected> objects;
    for (const Selected& s : m_selection) {
        if (s.object >= 0)
            objects.append(s);
    }
    return objects;
}

QList<ReportDesigner::Selected> ReportDesigner::movableSelection() const
{
    // Selected objects, plus entries for page children that are not band-like, that is, objects
    // sitting directly on the page.
    QList<Selected> movable = selectedObjects();
    const LayoutNode* page = pageNode();
    for (const Selected& s : m_selection) {
        if (s.object < 0 && page && s.band >= 0 && s.band < int(page->children.size()) &&
            !isBandLike(page->children[s.band]))
            movable.append(s);
    }
    return movable;
}

int ReportDesigner::currentBand() const
{
    // The first entry leads, so a band is reported even when an object inside it was chosen.
    // Nothing selected gives -1.
    return m_selection.isEmpty() ? -1 : m_selection.first().band;
}

ObjectDef ReportDesigner::compiledObject(const Selected& s) const
{
    // Compiles the whole document on every call and matches page, band and object by node index.
    // An empty ObjectDef comes back when nothing matches.
    const Layout layout = CompileLayout(m_doc);
    for (const PageDef& p : layout.pages) {
        if (p.nodeIndex != m_page)
            continue;
        for (const BandDef& b : p.bands) {
            if (b.nodeIndex != s.band)
                continue;
            for (const ObjectDef& o : b.objects) {
                if (o.nodeIndex == s.object)
                    return o;
            }
        }
    }
    return ObjectDef();
}

void ReportDesigner::rebuildScene()
{
    m_rebuilding = true;
    // All items are destroyed. Selection is restored from m_selection as the items are recreated.
    m_scene->clear();
    const LayoutNode* page = pageNode();
    const Layout layout = CompileLayout(m_doc);
    const PageDef* pageDef = nullptr;
    for (const PageDef& p : layout.pages) {
        if (p.nodeIndex == m_page)
            pageDef = &p;
    }
    // Without a page, or one the compiler produced nothing for, the scene stays empty; the status
    // line is still refreshed.
    if (!page || !pageDef) {
        m_rebuilding = false;
        updateStatus();
        return;
    }
    const double paperW = pageDef->paperWidth * kPixelsPerMm;
    const double left = pageDef->leftMargin * kPixelsPerMm;
    double y = pageDef->topMargin * kPixelsPerMm;
    // The paper's height is set at the end, once the bands' total height is known.
    auto* paper = m_scene->addRect(0, 0, paperW, 10, QPen(Qt::NoPen), QBrush(QColor(250, 250, 250)));
    paper->setZValue(-10);
    const double bandWidth = paperW - left - pageDef->rightMargin * kPixelsPerMm;

    // Bands in the order of their Top, as they print; unknown ones in between as placeholders.
    const QList<int> order = bandOrder(*page);

    // Objects placed on the page itself, outside any band: shown above the bands, movable, kept as they are.
    std::vector<int> loose;
    for (int j = 0; j < int(page->children.size()); ++j) {
        // Page children that are not bands but carry a Left attribute are objects placed directly
        // on the page.
        if (!isBandLike(page->children[j]) && page->children[j].has(u"Left"))
            loose.push_back(j);
    }
    if (!loose.empty()) {
        // Those objects are compiled by wrapping them in a single TfrxChild band on a copy of the
        // page. Their node indices in that band are their positions k in loose, which loose[k]
        // maps back to page children.
        LayoutDocument wrapper;
        wrapper.root.tag = QStringLiteral("TfrxReport");
        LayoutNode p = *page;
        p.children.clear();
        LayoutNode holder;
        holder.tag = QStringLiteral("TfrxChild");
        double bottom = 0;
        for (const int j : loose) {
            holder.children.push_back(page->children[j]);
            const LayoutNode& o = page->children[j];
            // The holder's height follows the lowest object bottom, with negative heights counted
            // as 0. It gets 4 px of room and is at least 20 px tall.
            bottom = std::max(bottom, number(o, u"Top") + std::max(0.0, number(o, u"Height")));
        }
        p.children.push_back(std::move(holder));
        wrapper.root.children.push_back(std::move(p));
        const Layout compiled = CompileLayout(wrapper);
        auto* strip =
            m_scene->addRect(left, y, bandWidth, kBandTitleHeight, QPen(Qt::NoPen), QColor(240, 225, 195));
        strip->setZValue(-5);
        auto* title =
            m_scene->addSimpleText(TranslateText(QStringLiteral("页面上的对象（不在带区中，保留原样）")));
        title->setPos(left + 4, y + 2);
        title->setBrush(QColor(60, 70, 90));
        y += kBandTitleHeight;
        auto* holderItem = new BandItem(-1, QRectF(0, 0, bandWidth, std::max(20.0, bottom + 4)), false);
        holderItem->setPos(left, y);
        m_scene->addItem(holderItem);
        for (int k = 0; k < int(loose.size()); ++k) {
            const LayoutNode& o = page->children[loose[k]];
            ObjectDef def;
            QString placeholder;
            if (shownAsPlaceholder(o.tag))
                placeholder = o.tag + u' ' + o.attr(u"Name");
            else if (!compiled.pages.empty() && !compiled.pages[0].bands.empty())
                for (const ObjectDef& d : compiled.pages[0].bands[0].objects)
                    if (d.nodeIndex == k)
                        def = d;
            const QRectF geometry(number(o, u"Left"), number(o, u"Top"), number(o, u"Width"),
                                  number(o, u"Height"));
            // Keyed as (page child, -1), the same form movableSelection uses for these objects.
            auto* item = new ObjectItem(loose[k], -1, geometry, def, placeholder);
            item->setParentItem(holderItem);
            if (m_selection.contains(Selected{loose[k], -1}))
                item->setSelected(true);
        }
        y += holderItem->rect().height() + kBandGap;
    }

    for (const int j : order) {
        const LayoutNode& bandNodeRef = page->children[j];
        const bool understood = BandKindOf(bandNodeRef.tag) != BandKind::Other;
        // Objects of an unknown band are compiled as if they sat in a child band, so they still look right.
        const BandDef* bandDef = nullptr;
        // Declared outside the branch because bandDef may point into it for the rest of this
        // iteration.
        Layout foreign;
        if (understood) {
            for (const BandDef& b : pageDef->bands) {
                if (b.nodeIndex == j)
                    bandDef = &b;
            }
        } else {
            LayoutDocument wrapper;
            wrapper.root.tag = QStringLiteral("TfrxReport");
            LayoutNode p = *page;
            p.children.clear();
            LayoutNode copy = bandNodeRef;
            copy.tag = QStringLiteral("TfrxChild");
            p.children.push_back(std::move(copy));
            wrapper.root.children.push_back(std::move(p));
            foreign = CompileLayout(wrapper);
            if (!foreign.pages.empty() && !foreign.pages[0].bands.empty())
                bandDef = &foreign.pages[0].bands[0];
        }
        // A negative Height is drawn as zero.
        const double height = std::max(0.0, number(bandNodeRef, u"Height"));
        auto* strip = m_scene->addRect(left, y, bandWidth, kBandTitleHeight, QPen(Qt::NoPen),
                                       understood ? QColor(220, 228, 240) : QColor(240, 225, 195));
        QString caption = understood
                              ? TranslatePattern(QStringLiteral("%1：%2"), BandTitle(bandNodeRef.tag),
                                                 bandNodeRef.attr(u"Name"))
                              : TranslatePattern(QStringLiteral("未识别的带区 %1：%2（保留原样）"),
                                                 BandTitle(bandNodeRef.tag), bandNodeRef.attr(u"Name"));
        // The caption shows DataSetName, falling back to DataSet, when the compiled band has a
        // data set.
        if (bandDef && !bandDef->dataSet.isEmpty())
            caption +=
                QStringLiteral("  [") + bandNodeRef.attr(u"DataSetName", bandNodeRef.attr(u"DataSet")) + u']';
        if (bandDef && bandDef->fixedRows > 0)
            caption += TranslatePattern(QStringLiteral("  每页 %1 行"), QString::number(bandDef->fixedRows));
        auto* title = m_scene->addSimpleText(caption);
        title->setPos(left + 4, y + 2);
        title->setBrush(QColor(60, 70, 90));
        strip->setZValue(-5);
        // Strip and title both carry the band's child index, so either item identifies the band it
        // heads.
        strip->setData(kStripBandKey, j);
        title->setData(kStripBandKey, j);
        strip->setToolTip(
            bandNodeRef.tag + u'\n' +
            TranslateText(QStringLiteral("拖动标题可改变带区的次序；右键菜单可上移、下移带区。")));
        title->setToolTip(strip->toolTip());
        y += kBandTitleHeight;
        // The body is at least the printable width, or wider if the band's Width is larger, and is
        // shifted by the band's own Left.
        auto* bandItem = new BandItem(
            j, QRectF(0, 0, std::max(bandWidth, number(bandNodeRef, u"Width")), height), understood);
        bandItem->gridStep = m_gridMm > 0 ? gridStep() : 0;
        bandItem->setPos(left + number(bandNodeRef, u"Left"), y);
        m_scene->addItem(bandItem);
        if (m_selection.contains(Selected{j, -1}))
            bandItem->setSelected(true);
        for (int k = 0; k < int(bandNodeRef.children.size()); ++k) {
            const LayoutNode& o = bandNodeRef.children[k];
            const QRectF geometry(number(o, u"Left"), number(o, u"Top"), number(o, u"Width"),
                                  number(o, u"Height"));
            ObjectDef def;
            QString placeholder;
            if (shownAsPlaceholder(o.tag)) {
                placeholder = o.tag + u' ' + o.attr(u"Name");
            } else if (bandDef) {
                for (const ObjectDef& d : bandDef->objects) {
                    if (d.nodeIndex == k)
                        def = d;
                }
            }
            auto* item = new ObjectItem(j, k, geometry, def, placeholder);
            item->setParentItem(bandItem);
            // Placeholders get no compiled problems, since they have no compiled definition.
            QStringList hint = placeholder.isEmpty() ? objectProblems(def) : QStringList();
            // Nothing of an unknown element, nor anything in an unknown band, prints.
            if (ObjectKindOf(o.tag) == ObjectKind::Other || !understood)
                hint.append(TranslateText(QStringLiteral("此对象无法打印，打印时留空。")));
            item->faulty = !hint.isEmpty();
            // Edges compared by hand: a line has no area, and a rectangle "contains" nothing without one.
            const QRectF shape = geometry.normalized();
            // Half a pixel of tolerance. For example, a Top of -0.3 passes, while -1 marks the
            // object as outside its band and gives the band kOverflowingBandZ.
            if (shape.left() < -0.5 || shape.top() < -0.5 || shape.right() > bandItem->rect().right() + 0.5 ||
                shape.bottom() > bandItem->rect().bottom() + 0.5) {
                bandItem->setZValue(kOverflowingBandZ);
                hint.append(TranslateText(QStringLiteral("此对象超出所在带区，打印在带区之外。")));
            }
            item->setToolTip(hint.join(u'\n'));
            if (m_selection.contains(Selected{j, k}))
                item->setSelected(true);
        }
        y += height + kBandGap;
    }
    // The paper is at least its set height and grows to hold every band plus the bottom margin.
    const double paperH =
        std::max(pageDef->paperHeight * kPixelsPerMm, y + pageDef->bottomMargin * kPixelsPerMm);
    paper->setRect(0, 0, paperW, paperH);
    // Leaves a 20 px border around the sheet to scroll into.
    m_scene->setSceneRect(QRectF(-20, -20, paperW + 40, paperH + 40));
    m_rebuilding = false;
    // The horizontal ruler counts from the left margin, where the bands start.
    m_hRuler->setOrigin(left);
    m_vRuler->update();
    updateStatus();
}

ObjectItem* ReportDesigner::objectItem(int band, int object) const
{
    // Linear search over all scene items. Loose objects match with object -1; null when nothing
    // matches.
    for (QGraphicsItem* item : m_scene->items()) {
        auto* o = dynamic_cast<ObjectItem*>(item);
        if (o && o->bandIndex == band && o->objectIndex == object)
            return o;
    }
    return nullptr;
}

QList<ObjectItem*> ReportDesigner::selectedItems() const
{
    QList<ObjectItem*> items;
    // In the order of the selection, so the first chosen object leads alignments.
    for (const Selected& s : m_selection) {
        if (ObjectItem* o = objectItem(s.band, s.object))
            items.append(o);
    }
    // Items selected in the scene but not yet in m_selection follow, in the scene's order.
    for (QGraphicsItem* item : m_scene->selectedItems()) {
        auto* o = dynamic_cast<ObjectItem*>(item);
        if (o && !items.contains(o))
            items.append(o);
    }
    return items;
}

void ReportDesigner::selectionFromScene()
{
    QList<Selected> now;
    for (QGraphicsItem* item : m_scene->selectedItems()) {
        if (auto* o = dynamic_cast<ObjectItem*>(item))
            now.append({o->bandIndex, o->objectIndex});
        else if (auto* b = dynamic_cast<BandItem*>(item))
            now.append({b->bandIndex, -1});
    }
    // Entries still selected keep their old order, and newly selected ones follow. For example,
    // [A, B] with the scene now holding {B, C} becomes [B, C], so B still leads alignments.
    QList<Selected> kept;
    for (const Selected& s : m_selection) {
        if (now.contains(s))
            kept.append(s);
    }
    for (const Selected& s : now) {
        if (!kept.contains(s))
            kept.append(s);
    }
    m_selection = kept;
    refreshPanel();
    updateStatus();
}

void ReportDesigner::updateStatus()
{
    const QList<Selected> objects = selectedObjects();
    // Several objects show a count. One object shows its name and geometry, converted from pixels
    // to millimetres with one decimal. A band shows its title. Otherwise usage help is shown.
    if (objects.size() > 1) {
        m_status->setText(
            TranslatePattern(QStringLiteral("已选择 %1 个对象"), QString::number(objects.size())));
    } else if (const LayoutNode* object = objects.isEmpty() ? nullptr : objectNode(objects.first())) {
        auto mm = [&](const char* a) {
            return QString::number(number(*object, QString::fromLatin1(a)) / kPixelsPerMm, 'f', 1);
        };
        m_status->setText(TranslatePattern(QStringLiteral("%1  左 %2  上 %3  宽 %4  高 %5 (mm)"),
                                           object->attr(u"Name"), mm("Left"), mm("Top"), mm("Width"),
                                           mm("Height")));
    } else if (const LayoutNode* band = m_selection.isEmpty() ? nullptr : bandNode(m_selection.first())) {
        m_status->setText(
            TranslatePattern(QStringLiteral("%1：%2"), BandTitle(band->tag), band->attr(u"Name")));
    } else {
        m_status->setText(
            TranslateText(QStringLiteral("拖动对象移动，拖动控制点改变大小（按住 Alt "
                                         "不对齐网格）；方向键移动，Shift+方向键改变大小；双击修改文本。")));
    }
}

void ReportDesigner::applyDocument(const LayoutDocument& doc)
{
    // The number of tabs is the page count before the change.
    const int pagesBefore = m_pageTabs->count();
    m_doc = doc;
    // A page index that no longer points at a page falls back to the first page, or to -1 when
    // none is left.
    if (!pageNode() || pageNode()->tag != u"TfrxReportPage") {
        m_page = -1;
        for (int i = 0; i < int(m_doc.root.children.size()); ++i) {
            if (m_doc.root.children[i].tag == u"TfrxReportPage") {
                m_page = i;
                break;
            }
        }
    }
    // Entries that no longer resolve in the new document are dropped, so later lookups stay in
    // range.
    QList<Selected> valid;
    for (const Selected& s : m_selection) {
        if (nodeIn(m_doc, m_page, s))
            valid.append(s);
    }
    m_selection = valid;
    int pages = 0;
    for (const LayoutNode& c : m_doc.root.children)
        pages += c.tag == u"TfrxReportPage";
    // Tabs are rebuilt only when the number of pages changes.
    if (pages != pagesBefore)
        refreshTabs();
    rebuildScene();
    refreshPanel();
}

bool ReportDesigner::edit(const QString& stepText, const std::function<void(LayoutDocument&)>& change)
{
    // No steps are recorded once the destructor has started.
    if (m_closing)
        return false;
    LayoutDocument after = m_doc;
    change(after);
    // A change that leaves the document equal records no step and returns false, so the undo
    // history stays free of empty steps.
    if (after == m_doc)
        return false;
    // The push applies the change through DocumentStep::redo and applyDocument; m_doc is not
    // assigned here.
    m_undo->push(new DocumentStep(this, m_doc, std::move(after), stepText));
    return true;
}

void ReportDesigner::undo()
{
    m_undo->undo();
}

void ReportDesigner::redo()
{
    m_undo->redo();
}

bool ReportDesigner::selectObject(const QString& name)
{
    // Searches the children of every child of the current page, in child order, with a
    // case-insensitive name match. The first match replaces the whole selection.
    LayoutNode* page = pageNode();
    if (!page)
        return false;
    for (int b = 0; b < int(page->children.size()); ++b) {
        const LayoutNode& band = page->children[b];
        for (int o = 0; o < int(band.children.size()); ++o) {
            if (band.children[o].attr(u"Name").compare(name, Qt::CaseInsensitive) == 0) {
                m_selection = {{b, o}};
                rebuildScene();
                refreshPanel();
                return true;
            }
        }
    }
    return false;
}

bool ReportDesigner::addToSelection(const QString& name)
{
    // selectObject finds the object. The earlier selection is then restored and the object
    // appended, unless it is already in it.
    const QList<Selected> before = m_selection;
    if (!selectObject(name))
        return false;
    const Selected added = m_selection.first();
    m_selection = before;
    if (!m_selection.contains(added))
        m_selection.append(added);
    rebuildScene();
    refreshPanel();
    return true;
}

void ReportDesigner::selectBandAt(int band)
{
    // Replaces the selection with the page child at this index as a band entry.
    m_selection = {{band, -1}};
    rebuildScene();
    refreshPanel();
}

bool ReportDesigner::selectBand(const QString& name)
{
    LayoutNode* page = pageNode();
    if (!page)
        return false;
    for (int b = 0; b < int(page->children.size()); ++b) {
        // Matches the Name of any page child, case-insensitively; the first match wins.
        if (page->children[b].attr(u"Name").compare(name, Qt::CaseInsensitive) == 0) {
            m_selection = {{b, -1}};
            rebuildScene();
            refreshPanel();
            return true;
        }
    }
    return false;
}

QString ReportDesigner::selectedObjectName() const
{
    // Name of the first selected object, or an empty string when no object is selected.
    const QList<Selected> objects = selectedObjects();
    if (objects.isEmpty())
        return QString();
    const LayoutNode* node = const_cast<ReportDesigner*>(this)->objectNode(objects.first());
    return node ? node->attr(u"Name") : QString();
}

QStringList ReportDesigner::selectedObjectNames() const
{
    QStringList names;
    for (const Selected& s : selectedObjects()) {
        if (const LayoutNode* node = const_cast<ReportDesigner*>(this)->objectNode(s))
            names << node->attr(u"Name");
    }
    return names;
}

bool ReportDesigner::save()
{
    QString error;
    // The parent stays as it is: other layouts may inherit from it too.
    const LayoutDocument written =
        m_inherited ? InheritedLayoutDifferences(m_inherited->parent, m_doc, m_inherited->childRoot) : m_doc;
    // On failure the stack stays dirty, so the title keeps its star and leaving still asks.
    if (!WriteLayoutFile(m_path, written, &error)) {
        ShowErrorBox(error);
        return false;
    }
    // Marks this point as clean, which clears the window's modified flag through cleanChanged.
    m_undo->setClean();
    return true;
}

void ReportDesigner::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    auto* tools = m_window->findChild<QToolBar*>(QStringLiteral("designerToolBar"));
    if (!tools || !m_viewBar)
        return;
    // The view bar moves under the editing bar only when the two together are wider than the
    // window, and rejoins it when they fit again.
    const bool fitInOneRow = tools->sizeHint().width() + m_viewBar->sizeHint().width() <= m_window->width();
    const bool underneath = m_window->toolBarBreak(m_viewBar);
    if (fitInOneRow && underneath)
        m_window->removeToolBarBreak(m_viewBar);
    else if (!fitInOneRow && !underneath)
        m_window->insertToolBarBreak(m_viewBar);
    else
        return;
    // At once, so that the page's place in the view is settled when the window is shown.
    m_window->layout()->activate();
}

bool ReportDesigner::eventFilter(QObject* watched, QEvent* event)
{
    // Installed on the application, so it sees every object's events. Only shortcut overrides and
    // key presses are of interest.
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // The designer's own window and its docks, floating or not; a dialog it opens (the text editor) keeps
    // Ctrl+Z for its own typing.
    bool inside = false;
    // The object must lie under this dialog in the object tree. Its window must be the dialog
    // itself or a dock widget, which becomes its own window when floating.
    for (QObject* up = watched; up && !inside; up = up->parent())
        inside = up == this;
    if (!widget || !inside || (widget->window() != this && !qobject_cast<QDockWidget*>(widget->window())))
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool undoKey = key->matches(QKeySequence::Undo);
    // Ctrl+Y is checked explicitly because the platform's Redo key may not include it.
    const bool redoKey =
        key->matches(QKeySequence::Redo) || key->keyCombination() == QKeyCombination(Qt::CTRL | Qt::Key_Y);
    if (!undoKey && !redoKey)
        return QDialog::eventFilter(watched, event);
    // Accepting the override makes Qt deliver the key as an ordinary press to the focused widget,
    // which this filter catches next instead of letting a box handle its own undo.
    if (event->type() == QEvent::ShortcutOverride) {
        // Taken here, so that the key press comes to this filter rather than to a box's own undo.
        event->accept();
        return true;
    }
    // A value being typed counts first: it becomes a step of its own, which the undo then takes back.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
        spin->interpretText();
    else if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && edit->isModified())
        emit edit->editingFinished();
    // The typed value has just become a step of its own, so undo first takes back that value.
    if (undoKey)
        undo();
    else
        redo();
    return true;
}
