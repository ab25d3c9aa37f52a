/*
 * Supports the designer's property panel, its field list and its sample preview, all drawn from
 * the kFields table. That table feeds the field tree, the lowercased sets that layout text is
 * checked against, and the typical values used to size a dropped field. Panel signals go to
 * applyPanelEdit, which turns each Property change into one named edit step through editSelection
 * or changeSelectedFonts. refreshPanel pushes the selection back into the panel with m_rebuilding
 * set, so the panel's own echoes are not applied as edits. previewSample writes m_doc to a
 * temporary file, fills it from the newest stored receipt or a built-in sample, reports
 * objectProblems, and hands the pages to a print sink.
 */
#include "ReportDesigner.h"

#include "DesignerPropertyPanel.h"

#include "ChartDrawing.h"
#include "DesignerScene.h"
#include "DesignerSupport.h"
#include "DialogPrintSink.h"
#include "Expression.h"
#include "LanguageHelper.h"
#include "LayoutEdits.h"
#include "Prompts.h"
#include "ReceiptPrinter.h"
#include "ReceiptStore.h"
#include "WheelGuard.h"

#include <QColorDialog>
#include <QDockWidget>
#include <QMainWindow>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>

// The designer's side of the property panel, the field list and the sample preview.

using namespace report;
using namespace report::designer;
using Property = DesignerPropertyPanel::Property;

namespace {

// The fields of the receipt's data in the order of their tables, each with the caption the field list shows
// and a value as long as it commonly gets (names as long as a name written in Latin letters), by which a
// dropped field is sized.
struct FieldInfo
{
    const char* dataSet;
    const char* name;
    const char* caption;
    // Empty for the two image fields, so typicalContent leaves a dropped image field's text as it
    // is.
    const char* typical;
};
// Within each data set the order here is the column order of the DataSet built from fieldsOf, so
// the rows that builtInSample adds must list their values in this order.
constexpr FieldInfo kFields[] = {
    {"Setting", "id", "编号", "1"},
    {"Setting", "Logo", "标志图片", ""},
    {"Setting", "QRCode", "二维码图片", ""},
    {"Setting", "ReceiptTitle", "收据标题", "收 款 收 据"},
    {"Setting", "BottomRemark", "底部备注", "地址：示例路 100 号  电话：010-12345678"},
    {"Setting", "RightRemark", "右侧备注", "白联存根 红联学员 黄联财务"},
    {"Main", "ReceiptNO", "收据编号", "A2612140001"},
    {"Main", "ReceiptDate", "开单日期", "2026-12-14 10:20:30"},
    {"Main", "PayType", "付款方式", "微信支付"},
    {"Main", "Accountant", "会计", "司马欧阳会计"},
    {"Main", "Recheck", "复核", "司马欧阳复核"},
    {"Main", "Cashier", "出纳", "司马欧阳出纳"},
    {"Main", "TotalMoney", "合计总额", "123,456.78"},
    {"Main", "TotalMoneyBig", "合计总额（大写）", "壹拾贰万叁仟肆佰伍拾陆元柒角捌分"},
    {"Main", "Remark", "收据备注", "收据备注的文字"},
    {"Main", "StudentNO", "学生编号", "S20260001"},
    {"Main", "StudentName", "学生姓名", "司马欧阳小明"},
    {"Main", "School", "在读学校", "第一实验中学"},
    {"Main", "Major", "专业课程", "钢琴（一对一）"},
    {"Main", "Teacher", "专业教师", "司马欧阳老师"},
    {"Main", "StudyTime", "学习时间", "2026 年暑期"},
    {"Main", "Phone", "联系电话", "13800000000"},
    {"Main", "QQ", "QQ /微信", "1234567890"},
    {"Main", "IDCard", "身份证号", "110101200001011234"},
    {"Main", "Address", "现在住址", "人民路 100 号 1 单元"},
    {"Main", "Voided", "作废标记", "0"}, // 1 for a void receipt, 0 for a valid one
    {"Detail", "ID", "行编号", "1234"},
    {"Detail", "index", "序号", "50"},
    {"Detail", "ReceiptNO", "收据编号", "A2612140001"},
    {"Detail", "Product", "课程项目", "钢琴课（一对一）"},
    {"Detail", "ProUnit", "单位", "课时"},
    {"Detail", "Price", "单价", "1,234.50"},
    {"Detail", "Num", "数量", "12"},
    {"Detail", "SubTotal", "小计", "12,345.00"},
    {"Detail", "Remark", "明细备注", "明细备注"},
    {"Detail", "Money1", "金额：分", "8"},
    {"Detail", "Money2", "金额：角", "8"},
    {"Detail", "Money3", "金额：元", "8"},
    {"Detail", "Money4", "金额：十", "8"},
    {"Detail", "Money5", "金额：百", "8"},
    {"Detail", "Money6", "金额：千", "8"},
    {"Detail", "Money7", "金额：万", "8"},
    {"Detail", "Money8", "金额：十万", "8"},
    {"Detail", "Money9", "金额：百万", "8"},
};

// Collects field names in table order, matching the data set name case-sensitively; an unknown set
// gives an empty list.
QStringList fieldsOf(const char* dataSet)
{
    QStringList names;
    for (const FieldInfo& f : kFields) {
        if (qstrcmp(f.dataSet, dataSet) == 0)
            names.append(QString::fromLatin1(f.name));
    }
    return names;
}

const QStringList& settingFields()
{
    // Built once on the first call; the reference stays valid for the program's life.
    static const QStringList f = fieldsOf("Setting");
    return f;
}

const QStringList& mainFields()
{
    static const QStringList f = fieldsOf("Main");
    return f;
}

const QStringList& detailFields()
{
    static const QStringList f = fieldsOf("Detail");
    return f;
}

} // namespace

namespace report::designer {

// Keys are data set names in lower case, and each set holds lowercased field names, so a caller
// must lowercase a name before looking it up. A name used in two sets, such as ReceiptNO or
// Remark, is entered in each of them.
const QHash<QString, QSet<QString>>& receiptFields()
{
    static const QHash<QString, QSet<QString>> known = [] {
        QHash<QString, QSet<QString>> sets;
        for (const FieldInfo& f : kFields)
            sets[QString::fromLatin1(f.dataSet).toLower()].insert(QString::fromLatin1(f.name).toLower());
        return sets;
    }();
    return known;
}

QString typicalContent(const QString& text)
{
    // Matches only a whole text of one bracketed, quoted field: [Main."Phone"] captures Main and
    // Phone, while [Main.Phone] or any text around the brackets does not match.
    static const QRegularExpression field(QStringLiteral("^\\[(\\w+)\\.\"(\\w+)\"\\]$"));
    const QRegularExpressionMatch m = field.match(text);
    // Set and field compare case-insensitively, so [main."phone"] yields 13800000000. A field with
    // an empty typical value falls through, and the text itself is returned.
    for (const FieldInfo& f : kFields) {
        if (m.hasMatch() && m.captured(1).compare(QLatin1String(f.dataSet), Qt::CaseInsensitive) == 0 &&
            m.captured(2).compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0 && *f.typical)
            return QString::fromUtf8(f.typical);
    }
    return text;
}

// Returns one readable line per problem, or an empty list. Charts are checked only when their
// problem is not Printable, memo text is scanned against receiptFields, and any object bound by
// DataSet and DataField gets its binding checked.
QStringList objectProblems(const ObjectDef& def)
{
    QStringList lines;
    // Each problem kind becomes a translated message carrying the offending text; the empty string
    // after the switch covers a kind the switch does not list.
    auto describe = [&](const TextProblem& problem) {
        switch (problem.kind) {
        case TextProblem::UnknownDataSet:
            return TranslatePattern(QStringLiteral("无法识别的数据集：%1"), problem.what);
        case TextProblem::UnknownField:
            return TranslatePattern(QStringLiteral("无法识别的字段：%1"), problem.what);
        case TextProblem::DoesNotParse:
            return TranslatePattern(QStringLiteral("无法解析的表达式：%1"), problem.what);
        case TextProblem::Unclosed:
            return TranslatePattern(QStringLiteral("缺少右方括号：%1"), problem.what);
        }
        return QString();
    };
    if (def.kind == ObjectKind::Chart && def.chart && def.chart->problem != ChartDef::Printable)
        lines.append(ChartProblemText(*def.chart));
    if (def.kind == ObjectKind::Memo) {
        for (const TextProblem& problem : FindTextProblems(def.text, receiptFields()))
            lines.append(describe(problem));
    }
    // An object bound to a field by its DataSet and DataField prints that field instead of its text.
    if (!def.dataSet.isEmpty() && !def.dataField.isEmpty()) {
        const auto set = receiptFields().constFind(def.dataSet);
        // The message names the binding as set and field joined by a dot, for example Main.Phone.
        const QString what = def.dataSet + u'.' + def.dataField;
        // A missing set is reported as such, and the field is checked only when the set is known,
        // lowercased to match the stored names.
        if (set == receiptFields().constEnd())
            lines.append(describe({TextProblem::UnknownDataSet, what}));
        else if (!set->contains(def.dataField.toLower()))
            lines.append(describe({TextProblem::UnknownField, what}));
    }
    return lines;
}

} // namespace report::designer

void ReportDesigner::buildPanel()
{
    auto* dock = new QDockWidget(TranslateText(QStringLiteral("属性")), m_window);
    dock->setObjectName(QStringLiteral("designerPropertiesDock"));
    // Movable and floatable but without the closable feature, so the panel cannot be closed from
    // its title bar.
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* scroll = new QScrollArea(dock);
    // A resizable scroll area with no horizontal bar makes the panel take the viewport's width and
    // scroll only vertically.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_properties = new DesignerPropertyPanel(scroll);
    connect(m_properties, &DesignerPropertyPanel::edited, this, &ReportDesigner::applyPanelEdit);
    connect(m_properties, &DesignerPropertyPanel::otherColorWanted, this, [this](Property property) {
        // The dialog opens on black. refreshPanel runs whether or not a colour was chosen, so the
        // panel shows the document's values again. A cancelled dialog gives an invalid colour and
        // changes nothing.
        const QColor chosen = QColorDialog::getColor(Qt::black, this, QStringLiteral("选择颜色"));
        refreshPanel();
        if (chosen.isValid())
            applyPanelEdit(property, chosen);
    });
    connect(m_properties, &DesignerPropertyPanel::textEditorWanted, this, [this] { editSelectedText(); });
    connect(m_properties, &DesignerPropertyPanel::pageEdited, this, [this](const PageSetup& page) {
        // showSubject may emit pageEdited while the panel is being filled; that echo must not
        // become a page change.
        if (!m_rebuilding)
            setPage(page.widthMm, page.heightMm, page.landscape, page.paperSize, page.leftMm, page.rightMm,
                    page.topMm, page.bottomMm);
    });
    scroll->setWidget(m_properties);
    WheelScrollsPanel(m_properties);
    dock->setWidget(scroll);
    dock->setMinimumWidth(300);
    m_window->addDockWidget(Qt::RightDockWidgetArea, dock);
}

void ReportDesigner::changeSelectedFonts(const std::function<void(FontSpec&)>& change)
{
    // Fonts are read from the compiled objects before the edit step opens. Each object's change
    // therefore starts from its font as compiled, and SetOwnFont writes the whole result onto the
    // node. objects and fonts share indices.
    const QList<Selected> objects = selectedObjects();
    QList<FontSpec> fonts;
    for (const Selected& s : objects)
        fonts.append(compiledObject(s).fontSpec);
    // The page is fixed before the edit, so the lambda finds nodes on the page that was current
    // when the change began.
    const int page = m_page;
    edit(QStringLiteral("字体"), [&](LayoutDocument& doc) {
        for (int i = 0; i < objects.size(); ++i) {
            LayoutNode* node = nodeIn(doc, page, objects[i]);
            // Selected objects that are gone or are not memos are skipped; only memos take a font.
            if (!node || ObjectKindOf(node->tag) != ObjectKind::Memo)
                continue;
            FontSpec font = fonts[i];
            change(font);
            SetOwnFont(*node, font);
        }
    });
}

// Only the first selected object's name is checked. An empty name, an empty selection or an
// unchanged name does nothing.
void ReportDesigner::renameSelected(const QString& name)
{
    if (name.isEmpty() || m_selection.isEmpty())
        return;
    const LayoutNode* current = nodeIn(m_doc, m_page, m_selection.first());
    if (!current || current->attr(u"Name") == name)
        return;
    // The program finds picLogo, picQRCode and mmLian by name: a name must stay unique in the layout.
    std::function<bool(const LayoutNode&)> taken = [&](const LayoutNode& n) {
        if (&n != current && n.attr(u"Name").compare(name, Qt::CaseInsensitive) == 0)
            return true;
        return std::any_of(n.children.begin(), n.children.end(), taken);
    };
    if (taken(m_doc.root)) {
        ShowNoticeBox(TranslatePattern(QStringLiteral("模板中已有对象 %1。"), name));
        // After the notice the panel is refilled, putting the old name back in its box.
        refreshPanel();
        return;
    }
    editSelection(QStringLiteral("名称"), [&](LayoutNode& node) { SetName(node, name); });
}

// Ignored while refreshPanel fills the panel, so values shown there are not written back as edits.
// Each case makes at most one edit step, captioned by its text.
void ReportDesigner::applyPanelEdit(Property property, const QVariant& value)
{
    if (m_rebuilding)
        return;
    auto set = [this](const QString& stepText, const std::function<void(LayoutNode&)>& change) {
        editSelection(stepText, change);
    };
    // With on set the bit is OR-ed into the style, otherwise it is masked out; the other style
    // bits keep their values.
    auto fontStyle = [this](int bit, bool on) {
        changeSelectedFonts([&](FontSpec& f) { f.style = on ? (f.style | bit) : (f.style & ~bit); });
    };
    auto geometry = [&](Edge edge) {
        // The panel works in millimetres and the layout in pixels, so the value is multiplied by
        // kPixelsPerMm before SetEdge.
        const double pixels = value.toDouble() * kPixelsPerMm;
        set(QStringLiteral("位置和大小"), [&](LayoutNode& node) { SetEdge(node, edge, pixels); });
    };
    switch (property) {
    case Property::Name:
        renameSelected(value.toString().trimmed());
        break;
    case Property::Left:
        geometry(Edge::Left);
        break;
    case Property::Top:
        geometry(Edge::Top);
        break;
    case Property::Width:
        geometry(Edge::Width);
        break;
    case Property::Height:
        geometry(Edge::Height);
        break;
    case Property::Text: {
        const QList<Selected> objects = selectedObjects();
        // Only the first selected object's text decides whether a typed text may be applied.
        const LayoutNode* node = objects.isEmpty() ? nullptr : objectNode(objects.first());
        // A text with line breaks is shown read-only in the one-line box and changed with "..." only.
        if (node && node->attr(MemoTextAttribute(*node)).contains(u'\n'))
            break;
        setSelectedText(value.toString());
        break;
    }
    case Property::FontName:
        changeSelectedFonts([&](FontSpec& f) { f.name = value.toString(); });
        break;
    case Property::FontSize:
        changeSelectedFonts(
            [&](FontSpec& f) { f.height = -int(std::lround(value.toDouble() * 96.0 / 72.0)); });
        break;
    case Property::Bold:
        fontStyle(kBold, value.toBool());
        break;
    case Property::Italic:
        fontStyle(kItalic, value.toBool());
        break;
    case Property::Underline:
        fontStyle(kUnderline, value.toBool());
        break;
    case Property::StrikeOut:
        fontStyle(kStrikeOut, value.toBool());
        break;
    case Property::FontColor:
        changeSelectedFonts([&](FontSpec& f) { f.color = value.value<QColor>(); });
        break;
    case Property::HAlign:
        setSelectedHAlign(value.toInt());
        break;
    case Property::VAlign:
        set(QStringLiteral("垂直对齐"), [&](LayoutNode& node) { SetVAlign(node, value.toInt()); });
        break;
    case Property::WordWrap:
        set(QStringLiteral("自动换行"), [&](LayoutNode& node) { SetWordWrap(node, value.toBool()); });
        break;
    case Property::Rotation:
        set(QStringLiteral("旋转"), [&](LayoutNode& node) { SetRotation(node, value.toInt() * 90); });
        break;
    case Property::FormatKind: {
        const int kind = value.toInt();
        // The current pattern comes from the panel's box, not from the node.
        const QString current = m_properties->formatPattern().trimmed();
        // A kind without a pattern shows nothing new: start from the usual one.
        QString pattern;
        // A numeric kind gets %2.2n when the pattern is empty or has none of %, # and 0; for
        // example, yyyy-mm-dd is replaced.
        if (kind == fkNumeric &&
            (current.isEmpty() || !current.contains(QRegularExpression(QStringLiteral("[%#0]")))))
            pattern = QStringLiteral("%2.2n");
        // A date-time kind gets yyyy-mm-dd when the pattern is empty or has % or #, so %2.2n is
        // replaced. Any other kind, or a pattern that already fits, sets only the kind.
        if (kind == fkDateTime && (current.isEmpty() || current.contains(u'%') || current.contains(u'#')))
            pattern = QStringLiteral("yyyy-mm-dd");
        set(QStringLiteral("显示格式"), [&](LayoutNode& node) {
            SetDisplayFormatKind(node, kind);
            if (!pattern.isEmpty())
                SetDisplayFormat(node, pattern);
        });
        break;
    }
    case Property::Format:
        set(QStringLiteral("显示格式"), [&](LayoutNode& node) { SetDisplayFormat(node, value.toString()); });
        break;
    case Property::FrameLines:
        // The frame choice goes through setSelectedFrame rather than the plain set helper used by
        // the cases below.
        setSelectedFrame(value.toInt());
        break;
    case Property::FrameWidth:
        set(QStringLiteral("线宽"), [&](LayoutNode& node) { SetFrameWidth(node, value.toDouble()); });
        break;
    case Property::FrameStyle:
        set(QStringLiteral("线型"), [&](LayoutNode& node) { SetFrameStyle(node, value.toInt()); });
        break;
    case Property::FrameColor:
        set(QStringLiteral("边框颜色"),
            [&](LayoutNode& node) { SetFrameColor(node, value.value<QColor>()); });
        break;
    case Property::Fill:
        set(QStringLiteral("填充"), [&](LayoutNode& node) { SetFill(node, value.value<QColor>()); });
        break;
    case Property::DataSet:
        set(QStringLiteral("数据集"), [&](LayoutNode& node) { SetBandDataSet(node, value.toString()); });
        break;
    case Property::RowCount:
        set(QStringLiteral("打印行数"), [&](LayoutNode& node) { SetBandRowCount(node, value.toInt()); });
        break;
    case Property::FixedRows:
        set(QStringLiteral("每页固定行数"), [&](LayoutNode& node) { SetBandFixedRows(node, value.toInt()); });
        break;
    case Property::StartNewPage:
        set(QStringLiteral("带区"),
            [&](LayoutNode& node) { SetBandFlag(node, BandFlag::StartNewPage, value.toBool()); });
        break;
    case Property::KeepTogether:
        set(QStringLiteral("带区"),
            [&](LayoutNode& node) { SetBandFlag(node, BandFlag::KeepTogether, value.toBool()); });
        break;
    case Property::PrintIfEmpty:
        set(QStringLiteral("带区"),
            [&](LayoutNode& node) { SetBandFlag(node, BandFlag::PrintIfDetailEmpty, value.toBool()); });
        break;
    case Property::BandHeight:
        // The height converts from millimetres and applies to the current band, not to the
        // selected objects.
        setCurrentBandHeight(value.toDouble() * kPixelsPerMm);
        break;
    case Property::Child:
        set(QStringLiteral("子带区"), [&](LayoutNode& node) { SetBandChild(node, value.toString()); });
        break;
    // Properties without a case are ignored.
    default:
        break;
    }
}

void ReportDesigner::refreshPanel()
{
    // Nothing to fill before the panel exists or while the designer closes.
    if (!m_properties || m_closing)
        return;
    // The flag is restored, not cleared, so a refresh called from within another refresh leaves it
    // set until the outer one ends.
    const bool wasRebuilding = m_rebuilding;
    m_rebuilding = true;
    DesignerPropertyPanel::Subject subject;
    const QList<Selected> objects = selectedObjects();
    // A multiple selection shows its first object, and objectCount tells the panel how many are
    // selected.
    subject.object = objects.isEmpty() ? nullptr : objectNode(objects.first());
    subject.objectCount = int(objects.size());
    if (subject.object)
        subject.compiled = compiledObject(objects.first());
    // A band is shown only when no object is selected but something is, meaning the selection is a
    // band.
    subject.band = !subject.object && !m_selection.isEmpty() ? bandNode(m_selection.first()) : nullptr;
    subject.page = pageNode();
    if (subject.band && subject.page) {
        for (const LayoutNode& other : subject.page->children) {
            // Offers the page's other Child bands by name, leaving out the shown band so it cannot
            // be made its own child.
            if (BandKindOf(other.tag) == BandKind::Child && &other != subject.band)
                subject.childBands.append(other.attr(u"Name"));
        }
    }
    m_properties->showSubject(subject);
    m_rebuilding = wasRebuilding;
}

void ReportDesigner::buildFieldList()
{
    auto* dock = new QDockWidget(TranslateText(QStringLiteral("字段")), m_window);
    dock->setObjectName(QStringLiteral("designerFieldsDock"));
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* tree = new FieldListTree(dock);
    tree->setObjectName(QStringLiteral("designerFields"));
    tree->setProperty(kNoTranslateProperty, true);
    m_fieldList = tree;
    for (const char* dataSet : {"Setting", "Main", "Detail"}) {
        const QString set = QString::fromLatin1(dataSet);
        auto* top = new QTreeWidgetItem(tree, {set});
        // Data set rows are enabled but neither selectable nor draggable, so only fields can be
        // dragged.
        top->setFlags(Qt::ItemIsEnabled);
        for (const FieldInfo& f : kFields) {
            if (qstrcmp(f.dataSet, dataSet) != 0)
                continue;
            // The caption in the interface's language with the name the layout writes.
            const QString name = QString::fromLatin1(f.name);
            auto* item = new QTreeWidgetItem(
                top, {TranslatePattern(QStringLiteral("%1（%2）"),
                                       TranslateText(QString::fromUtf8(f.caption)), name)});
            // The dragged text is the bracketed expression, such as [Main."Phone"], which the
            // typicalContent pattern recognises.
            item->setData(0, Qt::UserRole, QStringLiteral("[%1.\"%2\"]").arg(set, name));
            item->setToolTip(0, item->data(0, Qt::UserRole).toString());
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
        // Setting starts collapsed; Main and Detail start open.
        top->setExpanded(set != u"Setting");
    }
    auto* system = new QTreeWidgetItem(tree, {TranslateText(QStringLiteral("系统变量"))});
    system->setFlags(Qt::ItemIsEnabled);
    for (const char* variable : {"Line#", "Page#", "TotalPages#", "Date", "Time"}) {
        auto* item = new QTreeWidgetItem(system, {QString::fromLatin1(variable)});
        // System variables drag as [Page#] and the like, which typicalContent returns unchanged.
        item->setData(0, Qt::UserRole, QStringLiteral("[%1]").arg(QString::fromLatin1(variable)));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
    system->setExpanded(true);
    // A double-click puts the field into the band being worked on, for those who do not drag.
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const QString text = FieldListTree::expressionOf(item);
        if (text.isEmpty())
            return;
        // Drops into the first understood band in the scene's items() order that is the current
        // band, or into any understood band when there is no current band (index below 0). If none
        // matches, nothing is dropped.
        int band = currentBand();
        for (QGraphicsItem* g : m_scene->items()) {
            auto* b = dynamic_cast<BandItem*>(g);
            if (b && b->understood && (band < 0 || b->bandIndex == band)) {
                // The field lands 2 units inside the band's top-left corner, mapped to scene
                // coordinates.
                dropField(text, b->mapToScene(QPointF(2, 2)));
                return;
            }
        }
    });
    dock->setWidget(tree);
    dock->setMinimumWidth(150);
    m_window->addDockWidget(Qt::LeftDockWidgetArea, dock);
    // The widths 230 and 320 apply only when the properties dock exists, so buildPanel must run
    // before this.
    if (auto* properties = m_window->findChild<QDockWidget*>(QStringLiteral("designerPropertiesDock")))
        m_window->resizeDocks({dock, properties}, {230, 320}, Qt::Horizontal);
}

namespace {

// A receipt to look at when the database holds none: 12 lines, so a fixed-row table shows its page break.
std::vector<DataSet> builtInSample(const DataSet& setting)
{
    // The given setting set comes first, then Main and Detail, each row following kFields order.
    std::vector<DataSet> sets;
    sets.push_back(setting);
    DataSet main(QStringLiteral("Main"), mainFields());
    // TotalMoney 1560 equals the 12 detail lines of 130 each.
    main.addRow({QStringLiteral("000001"), QStringLiteral("2016-06-23 10:20:30"), QStringLiteral("现金"),
                 QStringLiteral("李会计"), QStringLiteral("王复核"), QStringLiteral("赵出纳"), 1560.0,
                 QStringLiteral("壹仟伍佰陆拾元整"), QString(), QStringLiteral("S001"),
                 QStringLiteral("张小明"), QStringLiteral("实验中学"), QStringLiteral("初二（3）班"),
                 QStringLiteral("陈老师"), QStringLiteral("2016 年暑期"), QStringLiteral("13800000000"),
                 QStringLiteral("10000"), QStringLiteral("110101200201010011"),
                 QStringLiteral("人民路 1 号")});
    sets.push_back(main);
    DataSet detail(QStringLiteral("Detail"), detailFields());
    for (int i = 1; i <= 12; ++i) {
        // Each line has price 130, quantity 1 and subtotal 130.
        const double subTotal = 130.0;
        QVariantList row = {i,
                            i,
                            QStringLiteral("000001"),
                            QStringLiteral("课程 %1").arg(i),
                            QStringLiteral("期"),
                            130.0,
                            1,
                            subTotal,
                            QString()};
        // The digit boxes, from the fen up: "13000" right-aligned with ￥ before the first digit.
        const QString digits = QStringLiteral("￥13000");
        for (int m = 1; m <= 9; ++m)
            row.append(m <= digits.size() ? QString(digits.at(digits.size() - m)) : QString());
        detail.addRow(row);
    }
    sets.push_back(detail);
    return sets;
}

} // namespace

bool ReportDesigner::previewSample()
{
    // The temporary folder and the layout in it are removed when this function returns, after the
    // engine has read the file.
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/preview.fr3");
    QString error;
    if (!folder.isValid() || !WriteLayoutFile(path, m_doc, &error)) {
        ShowErrorBox(error.isEmpty() ? QStringLiteral("不能准备预览。") : error);
        return false;
    }
    // Without a stored receipt to read, the preview shows the built-in sample.
    const Fetched<QString> stored = NewestReceiptNO();
    // The query result is reported here; a failed or empty query leaves newest empty and leads to
    // the built-in sample.
    ReportSqlError(QStringLiteral("GetQuery"), stored.result());
    const QString newest = stored ? *stored : QString();
    ReportEngine engine;
    int copies = 1;
    if (!newest.isEmpty()) {
        // With a stored receipt, PrepareReceipt loads and fills the engine from the written
        // layout.
        if (!PrepareReceipt(engine, path, newest, &copies, &error)) {
            ShowErrorBox(TranslatePattern(QStringLiteral("不能预览：%1"), error));
            return false;
        }
    } else {
        if (!engine.loadFromFile(path, &error)) {
            ShowErrorBox(TranslatePattern(QStringLiteral("不能预览：%1"), error));
            return false;
        }
        const ReceiptPrintOptions options = ReadReceiptPrintOptions();
        engine.setPortrait(options.portrait);
        const Fetched<std::vector<DataSet>> saved = LoadReceiptDataSets(QString());
        // Uses the first saved data set as Setting, or an empty one when loading fails.
        DataSet setting = saved ? saved->front() : DataSet(QStringLiteral("Setting"), settingFields());
        if (setting.rowCount() == 0) {
            setting = DataSet(QStringLiteral("Setting"), settingFields());
            // A Setting table with no rows gets one default row of six values, in the order of the
            // Setting fields.
            setting.addRow({1, QString(), QString(), QStringLiteral("收 款 收 据"),
                            QStringLiteral("地址：示例路 1 号"), QString()});
        }
        for (DataSet& set : builtInSample(setting))
            engine.addDataSet(std::move(set));
        // The mmLian memo shows the first copy's text from the print options.
        engine.setMemoText(u"mmLian", options.lian1);
        engine.prepare(false);
    }
    // A layout that yields no pages gets a notice and no preview.
    if (engine.prepared().pages.empty()) {
        ShowNoticeBox(QStringLiteral("模板中没有可打印的页面。"));
        return false;
    }
    // What prints empty or with its brackets is said once, before the preview shows the gaps.
    QStringList faults;
    // Problems come from a fresh compile of m_doc and cover page-level objects as well as objects
    // inside bands.
    const Layout layout = CompileLayout(m_doc);
    for (const PageDef& page : layout.pages) {
        auto check = [&](const ObjectDef& def) {
            for (const QString& problem : objectProblems(def)) {
                const QString line = TranslatePattern(QStringLiteral("%1：%2"), def.name, problem);
                // Identical lines are kept once, so two objects with the same name and problem are
                // reported once.
                if (!faults.contains(line))
                    faults.append(line);
            }
        };
        std::for_each(page.objects.begin(), page.objects.end(), check);
        for (const BandDef& band : page.bands)
            std::for_each(band.objects.begin(), band.objects.end(), check);
    }
    QStringList said;
    if (!faults.isEmpty())
        said.append(
            TranslatePattern(QStringLiteral("版式中有无法识别的字段：%1"), u'\n' + faults.join(u'\n')));
    if (const QString unprintable = UnprintableNotice(m_doc); !unprintable.isEmpty())
        said.append(unprintable);
    if (!said.isEmpty())
        ShowNoticeBox(said.join(QStringLiteral("\n\n")));
    // A configured default sink takes the pages; otherwise dialogs owned by the designer show
    // them.
    if (PrintSink* sink = DefaultPrintSink())
        return sink->output(engine.prepared(), true, 1);
    DialogPrintSink dialogs(this);
    return dialogs.output(engine.prepared(), true, 1);
}
