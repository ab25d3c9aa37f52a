/*
 * Runs a dialog that edits a layout document. `m_doc` holds the data, and the graphics scene is
 * rebuilt from it after each change. The selection is kept as indices (page, band, object) into
 * the report page's children instead of as scene items, so it survives every rebuild. Each editing
 * command finds its node through `objectNode`/`bandNode`, stores an undo snapshot, changes
 * attributes and calls `changed()`, which marks the document modified and schedules a rebuild.
 * `m_rebuilding` keeps the scene's and spin box's signals from feeding back into the model while
 * the code itself is updating them.
 */
#include "ReportDesigner.h"

#include "DesignerScene.h"
#include "LanguageHelper.h"
#include "WindowPlacement.h"
#include "Prompts.h"

#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace report;

namespace {

// Scene pixels reserved for each band's title strip, and the gap left below each band.
constexpr double kBandTitleHeight = 18;
constexpr double kBandGap = 6;
// At most this many whole-document snapshots are kept; the oldest is dropped first.
constexpr int kUndoDepth = 30;

} // namespace

ReportDesigner::ReportDesigner(const QString& path, QWidget* parent) : QDialog(parent), m_path(path)
{
    setWindowTitle(TranslatePattern(QStringLiteral("模板设计器 - %1"), QFileInfo(path).completeBaseName()));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    FitOnScreen(this, QSize(1100, 760));
    // An existing file is read, and a missing path starts a new document that is written there on
    // save.
    if (QFileInfo(path).isFile()) {
        const std::optional<LayoutDocument> doc = ReadLayoutFile(path, &m_loadError);
        if (doc)
            m_doc = *doc;
    } else {
        m_doc = NewLayoutDocument();
    }
    // If reading produced no usable root, an empty document is still set up so the UI can be
    // built; `exec` then refuses to open when `m_loadError` holds a message.
    if (m_doc.root.tag.isEmpty())
        m_doc = NewLayoutDocument();
    buildUi();
    rebuildScene();
    TranslateForm(this);
}

ReportDesigner::~ReportDesigner()
{
    // The scene announces the removal of its selected items while this dialog is already half gone.
    m_scene->blockSignals(true);
    m_scene->clear();
}

// A load error is reported once, and the dialog returns Rejected without ever being shown.
int ReportDesigner::exec()
{
    if (!m_loadError.isEmpty()) {
        ShowErrorBox(m_loadError);
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

QGraphicsView* ReportDesigner::view() const
{
    return m_view;
}

void ReportDesigner::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(bar);

    QAction* saveAction = bar->addAction(QIcon(QStringLiteral(":/icons/save.svg")), QStringLiteral("保存"),
                                         this, [this] { save(); });
    saveAction->setShortcut(QKeySequence::Save);
    m_undoAction = bar->addAction(QStringLiteral("撤销"), this, [this] { undo(); });
    m_undoAction->setShortcut(QKeySequence::Undo);
    bar->addSeparator();

    auto* addMenu = new QMenu(this);
    addMenu->addAction(QStringLiteral("文本"), this, [this] { addObject(QStringLiteral("TfrxMemoView")); });
    addMenu->addAction(QStringLiteral("线条"), this, [this] { addObject(QStringLiteral("TfrxLineView")); });
    addMenu->addAction(QStringLiteral("矩形"), this, [this] { addObject(QStringLiteral("TfrxShapeView")); });
    addMenu->addAction(QStringLiteral("图片"), this, [this] { addPicture(); });
    addMenu->addSeparator();
    for (const char* tag : {"TfrxReportTitle", "TfrxPageHeader", "TfrxHeader", "TfrxMasterData", "TfrxFooter",
                            "TfrxReportSummary", "TfrxPageFooter"}) {
        const QString t = QString::fromLatin1(tag);
        addMenu->addAction(TranslatePattern(QStringLiteral("带区：%1"), BandTitle(t)), this, [this, t] { addBand(t); });
    }
    auto* addButton = new QToolButton(bar);
    addButton->setText(QStringLiteral("添加"));
    addButton->setIcon(QIcon(QStringLiteral(":/icons/add.svg")));
    addButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addButton->setPopupMode(QToolButton::InstantPopup);
    addButton->setMenu(addMenu);
    bar->addWidget(addButton);
    QAction* remove = bar->addAction(QIcon(QStringLiteral(":/icons/delete.svg")), QStringLiteral("删除"),
                                     this, [this] { deleteSelected(); });
    remove->setShortcut(QKeySequence::Delete);
    // Limits Delete to focus inside this dialog, so the key still edits text in other windows.
    remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    bar->addSeparator();
    bar->addAction(QStringLiteral("文本..."), this, [this] { editSelectedText(); });
    bar->addAction(QStringLiteral("字体..."), this, [this] { chooseFont(); });
    bar->addAction(QStringLiteral("左对齐"), this, [this] { setSelectedHAlign(haLeft); });
    bar->addAction(QStringLiteral("居中"), this, [this] { setSelectedHAlign(haCenter); });
    bar->addAction(QStringLiteral("右对齐"), this, [this] { setSelectedHAlign(haRight); });

    auto* frameMenu = new QMenu(this);
    frameMenu->addAction(QStringLiteral("无边框"), this, [this] { setSelectedFrame(0); });
    frameMenu->addAction(QStringLiteral("四周边框"), this, [this] { setSelectedFrame(15); });
    const std::pair<const char*, int> sides[] = {
        {"上边框", ftTop}, {"下边框", ftBottom}, {"左边框", ftLeft}, {"右边框", ftRight}};
    for (const auto& [label, bit] : sides) {
        const int b = bit;
        // The side toggles are XOR-ed with the current `Frame.Typ`, so choosing the same side
        // twice restores the old frame.
        frameMenu->addAction(QString::fromUtf8(label), this, [this, b] {
            const LayoutNode* node = objectNode(m_selection);
            if (node)
                setSelectedFrame(ParseLayoutSet(node->attr(u"Frame.Typ"), {}, 0) ^ b);
        });
    }
    auto* frameButton = new QToolButton(bar);
    frameButton->setText(QStringLiteral("边框"));
    frameButton->setPopupMode(QToolButton::InstantPopup);
    frameButton->setMenu(frameMenu);
    bar->addWidget(frameButton);
    bar->addSeparator();
    bar->addAction(QStringLiteral("页面设置..."), this, [this] { choosePage(); });
    bar->addWidget(new QLabel(QStringLiteral("  带区高度(mm) "), bar));
    m_bandHeight = new QDoubleSpinBox(bar);
    m_bandHeight->setRange(0, 1000);
    m_bandHeight->setDecimals(1);
    m_bandHeight->setSingleStep(0.5);
    m_bandHeight->setEnabled(false);
    bar->addWidget(m_bandHeight);
    // The spin box shows mm and the band attribute holds pixels. The guard ignores the value being
    // set by `updateStatus`, so only user edits push undo.
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, [this](double mm) {
        if (!m_rebuilding)
            setCurrentBandHeight(mm * kPixelsPerMm);
    });

    m_scene = new QGraphicsScene(this);
    m_view = new DesignerView(this, m_scene);
    layout->addWidget(m_view, 1);
    m_status = new QLabel(this);
    m_status->setProperty(kNoTranslateProperty, true);
    m_status->setContentsMargins(8, 3, 8, 3);
    layout->addWidget(m_status);
    // `rebuildScene` clears and reselects items, which fires this signal; the guard keeps those
    // calls from overwriting `m_selection`.
    connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] {
        if (!m_rebuilding)
            selectionFromScene();
    });
}

// The first `TfrxReportPage` child of the root is the one edited; the data page and any later
// pages are skipped.
LayoutNode* ReportDesigner::pageNode()
{
    for (LayoutNode& child : m_doc.root.children) {
        if (child.tag == u"TfrxReportPage")
            return &child;
    }
    return nullptr;
}

// `s.band` indexes all children of the page node, whatever their kind; null is returned when there
// is no page or the index is out of range.
LayoutNode* ReportDesigner::bandNode(const Selection& s)
{
    LayoutNode* page = pageNode();
    if (!page || s.band < 0 || s.band >= int(page->children.size()))
        return nullptr;
    return &page->children[s.band];
}

LayoutNode* ReportDesigner::objectNode(const Selection& s)
{
    LayoutNode* band = bandNode(s);
    if (!band || s.object < 0 || s.object >= int(band->children.size()))
        return nullptr;
    return &band->children[s.object];
}

void ReportDesigner::rebuildScene()
{
    // Stays true for the whole rebuild, including the early return, so `selectionChanged` from
    // `clear()` and `setSelected` is ignored.
    m_rebuilding = true;
    m_scene->clear();
    const Layout layout = CompileLayout(m_doc);
    if (layout.pages.empty()) {
        m_rebuilding = false;
        return;
    }
    // The designer shows the first page; further pages are printed but rare in receipt layouts.
    const PageDef& page = layout.pages.front();
    // Compiled page sizes are in mm and are turned into scene pixels here.
    const double paperW = page.paperWidth * kPixelsPerMm;
    const double left = page.leftMargin * kPixelsPerMm;
    double y = page.topMargin * kPixelsPerMm;
    // The height is a placeholder; the paper rectangle is resized once the bands have been
    // stacked.
    auto* paper = m_scene->addRect(0, 0, paperW, 10, QPen(Qt::NoPen), QBrush(QColor(250, 250, 250)));
    paper->setZValue(-10);
    QGraphicsItem* selected = nullptr;
    const double bandWidth = paperW - left - page.rightMargin * kPixelsPerMm;
    // Bands are stacked top to bottom in list order, each under an 18 px title strip and followed
    // by a 6 px gap, so the scene position of a band does not come from its own top value.
    for (const BandDef& band : page.bands) {
        auto* strip =
            m_scene->addRect(left, y, bandWidth, kBandTitleHeight, QPen(Qt::NoPen), QColor(220, 228, 240));
        auto* title = m_scene->addSimpleText(
            TranslatePattern(QStringLiteral("%1：%2"), BandTitle(band.tag), band.name) +
            (band.dataSet.isEmpty() ? QString() : QStringLiteral(" (") + band.dataSet + u')'));
        title->setPos(left + 4, y + 2);
        title->setBrush(QColor(60, 70, 90));
        strip->setZValue(-5);
        y += kBandTitleHeight;
        // The band item is at least as wide as the printable width, so a narrower band still spans
        // the page.
        auto* bandItem =
            new BandItem(band.nodeIndex, QRectF(0, 0, std::max(bandWidth, band.width), band.height));
        bandItem->setPos(left + band.left, y);
        m_scene->addItem(bandItem);
        // The previous selection is found again by node index; `object < 0` means the band itself
        // was selected.
        if (m_selection.band == band.nodeIndex && m_selection.object < 0)
            selected = bandItem;
        for (const ObjectDef& o : band.objects) {
            auto* item = new ObjectItem(this, band.nodeIndex, o);
            item->setParentItem(bandItem);
            if (m_selection.band == band.nodeIndex && m_selection.object == o.nodeIndex)
                selected = item;
        }
        y += band.height + kBandGap;
    }
    // The paper grows past its nominal height when the stacked bands and the bottom margin need
    // more room.
    const double paperH = std::max(page.paperHeight * kPixelsPerMm, y + page.bottomMargin * kPixelsPerMm);
    paper->setRect(0, 0, paperW, paperH);
    // A 20 px border around the paper keeps its edges visible in the view.
    m_scene->setSceneRect(QRectF(-20, -20, paperW + 40, paperH + 40));
    if (selected)
        selected->setSelected(true);
    m_rebuilding = false;
    updateStatus();
}

void ReportDesigner::selectionFromScene()
{
    // Only the first selected item counts, and the page is always 0 because the designer shows one
    // page. Any other kind of item leaves the selection empty.
    const QList<QGraphicsItem*> items = m_scene->selectedItems();
    m_selection = Selection();
    if (!items.isEmpty()) {
        m_selection.page = 0;
        if (auto* o = dynamic_cast<ObjectItem*>(items.first())) {
            m_selection.band = o->bandIndex;
            m_selection.object = o->def.nodeIndex;
        } else if (auto* b = dynamic_cast<BandItem*>(items.first())) {
            m_selection.band = b->bandIndex;
        }
    }
    updateStatus();
}

void ReportDesigner::updateStatus()
{
    const LayoutNode* band = bandNode(m_selection);
    // The flag suppresses the spin box's `valueChanged` handler while its value is set here.
    m_rebuilding = true;
    m_bandHeight->setEnabled(band != nullptr);
    if (band)
        m_bandHeight->setValue(ParseLayoutNumber(band->attr(u"Height"), 0) / kPixelsPerMm);
    m_rebuilding = false;
    const LayoutNode* object = objectNode(m_selection);
    if (object) {
        // Attribute values are pixels and are shown in mm with one decimal.
        auto mm = [&](const char* a) {
            return QString::number(ParseLayoutNumber(object->attr(QString::fromLatin1(a)), 0) / kPixelsPerMm,
                                   'f', 1);
        };
        m_status->setText(TranslatePattern(QStringLiteral("%1  左 %2  上 %3  宽 %4  高 %5 (mm)"),
                                           object->attr(u"Name"), mm("Left"), mm("Top"), mm("Width"),
                                           mm("Height")));
    } else if (band) {
        m_status->setText(TranslatePattern(QStringLiteral("%1：%2"), BandTitle(band->tag), band->attr(u"Name")));
    } else {
        m_status->setText(
            TranslateText(QStringLiteral("选择对象后可用 Ctrl+方向键移动，Shift+方向键改变大小，双击修改文本。")));
    }
}

// Stores a full copy of the document taken before the edit that follows. With 31 entries, the
// oldest one is removed.
void ReportDesigner::pushUndo()
{
    m_undo.push_back(m_doc);
    if (int(m_undo.size()) > kUndoDepth)
        m_undo.erase(m_undo.begin());
}

void ReportDesigner::changed()
{
    // Every edit, and also undo, marks the document modified.
    m_modified = true;
    // Items may be in the middle of their own mouse handler; the scene is rebuilt once control returns.
    QTimer::singleShot(0, this, [this] { rebuildScene(); });
    // The status is refreshed from the model at once, before the delayed rebuild.
    updateStatus();
}

void ReportDesigner::undo()
{
    if (m_undo.empty())
        return;
    // The restored snapshot is not pushed anywhere, so an undone step cannot be redone. The
    // selection is cleared because its indices may not exist in the older document.
    m_doc = std::move(m_undo.back());
    m_undo.pop_back();
    m_selection = Selection();
    changed();
}

// Finds the first object in any band of the page whose Name matches without regard to case. The
// scene is rebuilt immediately so the match appears selected; returns false when no page or no
// object matches.
bool ReportDesigner::selectObject(const QString& name)
{
    LayoutNode* page = pageNode();
    if (!page)
        return false;
    for (int b = 0; b < int(page->children.size()); ++b) {
        const LayoutNode& band = page->children[b];
        for (int o = 0; o < int(band.children.size()); ++o) {
            if (band.children[o].attr(u"Name").compare(name, Qt::CaseInsensitive) == 0) {
                m_selection = {0, b, o};
                rebuildScene();
                return true;
            }
        }
    }
    return false;
}

QString ReportDesigner::selectedObjectName() const
{
    // `objectNode` has only a non-const form; this call only reads the node.
    auto* self = const_cast<ReportDesigner*>(this);
    const LayoutNode* node = self->objectNode(m_selection);
    return node ? node->attr(u"Name") : QString();
}

// `dx` and `dy` are in the same pixel units as the attributes. A missing Left or Top counts as 0,
// so Left "8" with dx 1 becomes "9".
void ReportDesigner::moveSelected(double dx, double dy)
{
    LayoutNode* node = objectNode(m_selection);
    if (!node)
        return;
    // The snapshot is pushed even when both deltas are zero.
    pushUndo();
    if (dx != 0)
        node->setAttr(QStringLiteral("Left"),
                      FormatLayoutNumber(ParseLayoutNumber(node->attr(u"Left"), 0) + dx));
    if (dy != 0)
        node->setAttr(QStringLiteral("Top"),
                      FormatLayoutNumber(ParseLayoutNumber(node->attr(u"Top"), 0) + dy));
    changed();
}

void ReportDesigner::resizeSelected(double dw, double dh)
{
    LayoutNode* node = objectNode(m_selection);
    if (!node)
        return;
    pushUndo();
    if (dw != 0)
        node->setAttr(QStringLiteral("Width"),
                      FormatLayoutNumber(std::max(0.0, ParseLayoutNumber(node->attr(u"Width"), 0) + dw)));
    if (dh != 0)
        node->setAttr(QStringLiteral("Height"),
                      FormatLayoutNumber(std::max(0.0, ParseLayoutNumber(node->attr(u"Height"), 0) + dh)));
    changed();
}

void ReportDesigner::setSelectedText(const QString& text)
{
    LayoutNode* node = objectNode(m_selection);
    // Text, font and alignment apply only to memo objects; other kinds return without recording
    // undo.
    if (!node || ObjectKindOf(node->tag) != ObjectKind::Memo)
        return;
    pushUndo();
    // `MemoTextAttribute` decides which attribute holds the memo's text.
    node->setAttr(MemoTextAttribute(*node), text);
    changed();
}

void ReportDesigner::setSelectedFont(const FontSpec& font)
{
    LayoutNode* node = objectNode(m_selection);
    if (!node || ObjectKindOf(node->tag) != ObjectKind::Memo)
        return;
    pushUndo();
    node->setAttr(QStringLiteral("Font.Color"), LayoutColorText(font.color));
    node->setAttr(QStringLiteral("Font.Height"), QString::number(font.height));
    node->setAttr(QStringLiteral("Font.Name"), font.name);
    node->setAttr(QStringLiteral("Font.Style"), QString::number(font.style));
    // ParentFont is set to False with the font, as the receipt title memo does.
    node->setAttr(QStringLiteral("ParentFont"), QStringLiteral("False"));
    changed();
}

void ReportDesigner::setSelectedHAlign(int align)
{
    LayoutNode* node = objectNode(m_selection);
    if (!node || ObjectKindOf(node->tag) != ObjectKind::Memo)
        return;
    pushUndo();
    node->setAttr(QStringLiteral("HAlign"), HAlignNames().value(align));
    changed();
}

// Applies to any kind of object. Only the low four bits of `lines` are kept, and 0 removes the
// frame.
void ReportDesigner::setSelectedFrame(int lines)
{
    LayoutNode* node = objectNode(m_selection);
    if (!node)
        return;
    pushUndo();
    node->setAttr(QStringLiteral("Frame.Typ"), QString::number(lines & 15));
    changed();
}

void ReportDesigner::deleteSelected()
{
    LayoutNode* band = bandNode(m_selection);
    if (!band)
        return;
    pushUndo();
    // A valid object index removes that object; otherwise the whole band is removed along with its
    // objects.
    if (m_selection.object >= 0 && m_selection.object < int(band->children.size())) {
        band->children.erase(band->children.begin() + m_selection.object);
    } else {
        LayoutNode* page = pageNode();
        page->children.erase(page->children.begin() + m_selection.band);
    }
    // Removal shifts later indices, so the selection is cleared instead of kept.
    m_selection = Selection();
    changed();
}

namespace {

// Names are compared in lower case across the whole tree, nodes of every kind included. The first
// free number from 1 is used, so with Memo1 and memo2 present the result is Memo3.
QString uniqueName(const LayoutNode& root, const QString& prefix)
{
    QSet<QString> names;
    std::function<void(const LayoutNode&)> collect = [&](const LayoutNode& n) {
        names.insert(n.attr(u"Name").toLower());
        for (const LayoutNode& c : n.children)
            collect(c);
    };
    collect(root);
    for (int i = 1;; ++i) {
        const QString name = prefix + QString::number(i);
        if (!names.contains(name.toLower()))
            return name;
    }
}

} // namespace

bool ReportDesigner::addObject(const QString& tag)
{
    Selection target = m_selection;
    LayoutNode* page = pageNode();
    if (!page)
        return false;
    // The object goes into the selected band when that band is of a real band kind; otherwise it
    // goes into the first such band on the page.
    if (!bandNode(target) || BandKindOf(bandNode(target)->tag) == BandKind::Other) {
        target = Selection();
        for (int i = 0; i < int(page->children.size()); ++i) {
            if (BandKindOf(page->children[i].tag) != BandKind::Other) {
                target = {0, i, -1};
                break;
            }
        }
    }
    LayoutNode* band = bandNode(target);
    if (!band) {
        ShowNoticeBox(QStringLiteral("请先添加一个带区，再在带区中添加对象。"));
        return false;
    }
    // The snapshot is taken only after a target band is known, so a refused add leaves no undo
    // entry.
    pushUndo();
    LayoutNode node;
    node.tag = tag;
    const ObjectKind kind = ObjectKindOf(tag);
    // Any tag that is not a memo, line or picture is named as a shape.
    const QString prefix = kind == ObjectKind::Memo      ? QStringLiteral("Memo")
                           : kind == ObjectKind::Line    ? QStringLiteral("Line")
                           : kind == ObjectKind::Picture ? QStringLiteral("Picture")
                                                         : QStringLiteral("Shape");
    // Default height in pixels: 0 for a line, 22 for a memo and 40 for anything else.
    const double h = kind == ObjectKind::Line ? 0 : kind == ObjectKind::Memo ? 22 : 40;
    node.attributes = {{QStringLiteral("Name"), uniqueName(m_doc.root, prefix)},
                       {QStringLiteral("Left"), QStringLiteral("8")},
                       {QStringLiteral("Top"), QStringLiteral("0")},
                       {QStringLiteral("Width"), QStringLiteral("120")},
                       {QStringLiteral("Height"), FormatLayoutNumber(h)}};
    if (kind == ObjectKind::Memo)
        node.attributes.append({QStringLiteral("Text"), QStringLiteral("文本")});
    if (kind == ObjectKind::Line)
        node.attributes.append({{QStringLiteral("Frame.Typ"), QStringLiteral("4")},
                                {QStringLiteral("Diagonal"), QStringLiteral("False")}});
    if (kind == ObjectKind::Shape)
        node.attributes.append({QStringLiteral("Shape"), QStringLiteral("skRectangle")});
    band->children.push_back(std::move(node));
    // The new object is always last in its band, and it becomes the selection that `addPicture`
    // reads back.
    m_selection = {0, target.band, int(band->children.size()) - 1};
    changed();
    return true;
}

void ReportDesigner::addPicture()
{
    const QString path = Prompts::handler().chooseOpenFile(
        QStringLiteral("选择图片"), QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (path.isEmpty())
        return;
    // The image is read before anything is added, so an unreadable file leaves the document
    // unchanged.
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) {
        ShowNoticeBox(QStringLiteral("所选文件不是可以读取的图片。"));
        return;
    }
    // `addObject` has already pushed the undo snapshot, so one undo removes the whole picture,
    // including the data set below.
    if (!addObject(QStringLiteral("TfrxPictureView")))
        return;
    LayoutNode* node = objectNode(m_selection);
    node->setAttr(QStringLiteral("Picture.PropData"), EncodePictureData(image));
    // The image is scaled to fit 150×80 keeping its aspect ratio, so 600×200 gives 150×50.
    const QSizeF size = QSizeF(image.size()).scaled(QSizeF(150, 80), Qt::KeepAspectRatio);
    node->setAttr(QStringLiteral("Width"), FormatLayoutNumber(std::round(size.width())));
    node->setAttr(QStringLiteral("Height"), FormatLayoutNumber(std::round(size.height())));
    changed();
}

bool ReportDesigner::addBand(const QString& tag)
{
    LayoutNode* page = pageNode();
    if (!page)
        return false;
    pushUndo();
    double bottom = 0;
    // The new band is placed 20 below the lowest bottom (Top + Height) of the existing bands of
    // real kinds.
    for (const LayoutNode& c : page->children) {
        if (BandKindOf(c.tag) != BandKind::Other)
            bottom = std::max(bottom,
                              ParseLayoutNumber(c.attr(u"Top"), 0) + ParseLayoutNumber(c.attr(u"Height"), 0));
    }
    // The printable width in mm, using 210/10/10 when an attribute is missing, converted to
    // pixels.
    const double width = (ParseLayoutNumber(page->attr(u"PaperWidth"), 210) -
                          ParseLayoutNumber(page->attr(u"LeftMargin"), 10) -
                          ParseLayoutNumber(page->attr(u"RightMargin"), 10)) *
                         kPixelsPerMm;
    LayoutNode band;
    band.tag = tag;
    // The "Tfrx" prefix is dropped for the name, so TfrxMasterData gives MasterData1 when that
    // name is free.
    band.attributes = {{QStringLiteral("Name"), uniqueName(m_doc.root, tag.mid(4))},
                       {QStringLiteral("Height"), QStringLiteral("60")},
                       {QStringLiteral("Top"), FormatLayoutNumber(bottom + 20)},
                       {QStringLiteral("Width"), FormatLayoutNumber(width)}};
    page->children.push_back(std::move(band));
    m_selection = {0, int(page->children.size()) - 1, -1};
    changed();
    return true;
}

void ReportDesigner::setCurrentBandHeight(double pixels)
{
    LayoutNode* band = bandNode(m_selection);
    if (!band)
        return;
    pushUndo();
    // Negative heights become 0, and the value is rounded to four decimals so that mm-to-pixel
    // conversions do not write long fractions.
    band->setAttr(QStringLiteral("Height"),
                  FormatLayoutNumber(std::round(std::max(0.0, pixels) * 10000) / 10000));
    changed();
}

void ReportDesigner::setPage(double widthMm, double heightMm, bool landscape, int paperSize, double left,
                             double right, double top, double bottom)
{
    LayoutNode* page = pageNode();
    if (!page)
        return;
    pushUndo();
    // The writer regroups these page attributes on save, so the order of these calls does not
    // decide the order in the file.
    page->setAttr(QStringLiteral("Orientation"),
                  landscape ? QStringLiteral("poLandscape") : QStringLiteral("poPortrait"));
    page->setAttr(QStringLiteral("PaperWidth"), FormatLayoutNumber(widthMm));
    page->setAttr(QStringLiteral("PaperHeight"), FormatLayoutNumber(heightMm));
    page->setAttr(QStringLiteral("PaperSize"), QString::number(paperSize));
    page->setAttr(QStringLiteral("LeftMargin"), FormatLayoutNumber(left));
    page->setAttr(QStringLiteral("RightMargin"), FormatLayoutNumber(right));
    page->setAttr(QStringLiteral("TopMargin"), FormatLayoutNumber(top));
    page->setAttr(QStringLiteral("BottomMargin"), FormatLayoutNumber(bottom));
    changed();
}

bool ReportDesigner::save()
{
    QString error;
    if (!WriteLayoutFile(m_path, m_doc, &error)) {
        ShowErrorBox(error);
        return false;
    }
    // The modified flag is cleared only after a successful write.
    m_modified = false;
    return true;
}

void ReportDesigner::closeEvent(QCloseEvent* event)
{
    // The close goes ahead whether the user declines or the save fails; the flag is cleared so the
    // question is not asked again.
    if (m_modified && AskYesNo(QStringLiteral("模板已修改，是否保存？")))
        save();
    m_modified = false;
    QDialog::closeEvent(event);
}
