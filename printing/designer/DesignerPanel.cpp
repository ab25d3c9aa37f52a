#include "DesignerPanel.h"
#include "ReportDesigner.h"

#include "ChartDrawing.h"
#include "DesignerScene.h"
#include "DesignerSupport.h"
#include "DialogPrintSink.h"
#include "Expression.h"
#include "LanguageHelper.h"
#include "Prompts.h"
#include "ReceiptPrinter.h"
#include "ReceiptStore.h"
#include "WheelGuard.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

// The property panel, the field list and the sample preview of the designer.

using namespace report;
using namespace report::designer;

namespace {

// The fields of the receipt's data in the order of their tables, each with the caption the field list shows
// and a value as long as it commonly gets (names as long as a name written in Latin letters), by which a
// dropped field is sized.
struct FieldInfo
{
    const char* dataSet;
    const char* name;
    const char* caption;
    const char* typical;
};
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

constexpr int kOtherColor = -2;

void fillColorBox(QComboBox* box, bool withNone)
{
    box->setProperty(kNoTranslateProperty, false);
    if (withNone)
        box->addItem(QStringLiteral("无"), QColor());
    const std::pair<const char*, QColor> colors[] = {{"黑色", Qt::black},
                                                     {"红色", QColor(255, 0, 0)},
                                                     {"蓝色", QColor(0, 0, 255)},
                                                     {"深蓝", QColor(0, 0, 128)},
                                                     {"绿色", QColor(0, 128, 0)},
                                                     {"灰色", QColor(128, 128, 128)},
                                                     {"浅灰", QColor(192, 192, 192)},
                                                     {"白色", Qt::white}};
    for (const auto& [label, color] : colors) {
        QPixmap swatch(12, 12);
        swatch.fill(color);
        box->addItem(QIcon(swatch), QString::fromUtf8(label), color);
    }
    box->addItem(QStringLiteral("其他颜色..."), kOtherColor);
}

void showColor(QComboBox* box, const QColor& color)
{
    for (int i = 0; i < box->count(); ++i) {
        const QVariant data = box->itemData(i);
        if (data.typeId() == QMetaType::QColor && data.value<QColor>() == color) {
            box->setCurrentIndex(i);
            return;
        }
    }
    QPixmap swatch(12, 12);
    swatch.fill(color);
    box->insertItem(box->count() - 1, QIcon(swatch), color.name(), color);
    box->setCurrentIndex(box->count() - 2);
}

QDoubleSpinBox* mmBox(QWidget* parent, const QString& name, double min, double max)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setRange(min, max);
    box->setDecimals(2);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" mm"));
    // A value is taken when the user finishes typing (Enter, leaving the box) or steps it, one undo step
    // each.
    box->setKeyboardTracking(false);
    return box;
}

QCheckBox* check(QWidget* parent, const QString& name, const QString& text)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

QComboBox* combo(QWidget* parent, const QString& name, const QStringList& items)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    return box;
}

QString boolText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

struct PaperPreset
{
    const char* label;
    int size;
    double width;
    double height;
};

const PaperPreset kPapers[] = {{"A4 (210 × 297 mm)", kPaperSizeA4, 210, 297},
                               {"A5 (148 × 210 mm)", 11, 148, 210},
                               {"B5 (182 × 257 mm)", 13, 182, 257},
                               {"自定义", kPaperSizeCustom, 0, 0}};

QVariant sampleValue(int kind)
{
    if (kind == fkNumeric)
        return 12345.678;
    if (kind == fkDateTime)
        return QDateTime(QDate(2016, 6, 23), QTime(10, 20, 30));
    return QStringLiteral("示例文本");
}

} // namespace

namespace report::designer {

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
    static const QRegularExpression field(QStringLiteral("^\\[(\\w+)\\.\"(\\w+)\"\\]$"));
    const QRegularExpressionMatch m = field.match(text);
    for (const FieldInfo& f : kFields) {
        if (m.hasMatch() && m.captured(1).compare(QLatin1String(f.dataSet), Qt::CaseInsensitive) == 0 &&
            m.captured(2).compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0 && *f.typical)
            return QString::fromUtf8(f.typical);
    }
    return text;
}

QStringList objectProblems(const ObjectDef& def)
{
    QStringList lines;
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
        const QString what = def.dataSet + u'.' + def.dataField;
        if (set == receiptFields().constEnd())
            lines.append(describe({TextProblem::UnknownDataSet, what}));
        else if (!set->contains(def.dataField.toLower()))
            lines.append(describe({TextProblem::UnknownField, what}));
    }
    return lines;
}

} // namespace report::designer

namespace {
} // namespace

void ReportDesigner::buildPanel()
{
    m_panel = std::make_unique<Panel>();
    Panel& p = *m_panel;
    auto* dock = new QDockWidget(TranslateText(QStringLiteral("属性")), m_window);
    dock->setObjectName(QStringLiteral("designerPropertiesDock"));
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* scroll = new QScrollArea(dock);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_panelWidget = new QWidget(scroll);
    m_panelWidget->setObjectName(QStringLiteral("designerProperties"));
    auto* column = new QVBoxLayout(m_panelWidget);
    column->setContentsMargins(4, 4, 4, 4);
    auto group = [&](const QString& title) {
        auto* box = new QGroupBox(title, m_panelWidget);
        auto* form = new QFormLayout(box);
        form->setContentsMargins(6, 4, 6, 4);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        column->addWidget(box);
        return std::pair{box, form};
    };
    QWidget* w = m_panelWidget;
    const double pageMax = 2000;

    // What it is.
    auto [objectBox, objectForm] = group(QStringLiteral("对象"));
    p.objectBox = objectBox;
    p.name = new QLineEdit(w);
    p.name->setObjectName(QStringLiteral("propName"));
    p.kind = new QLabel(w);
    p.kind->setProperty(kNoTranslateProperty, true);
    objectForm->addRow(QStringLiteral("名称"), p.name);
    objectForm->addRow(QStringLiteral("类型"), p.kind);
    connect(p.name, &QLineEdit::editingFinished, this, [this, &p] {
        const QString name = p.name->text().trimmed();
        if (name.isEmpty() || m_rebuilding || m_selection.isEmpty())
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
            refreshPanel();
            return;
        }
        setSelectedAttribute(QStringLiteral("Name"), name, QStringLiteral("名称"));
    });

    // Where it is.
    auto [geometryBox, geometryForm] = group(QStringLiteral("位置和大小"));
    p.geometryBox = geometryBox;
    p.left = mmBox(w, QStringLiteral("propLeft"), -pageMax, pageMax);
    p.top = mmBox(w, QStringLiteral("propTop"), -pageMax, pageMax);
    p.width = mmBox(w, QStringLiteral("propWidth"), -pageMax, pageMax);
    p.height = mmBox(w, QStringLiteral("propHeight"), -pageMax, pageMax);
    geometryForm->addRow(QStringLiteral("左"), p.left);
    geometryForm->addRow(QStringLiteral("上"), p.top);
    geometryForm->addRow(QStringLiteral("宽"), p.width);
    geometryForm->addRow(QStringLiteral("高"), p.height);
    const std::pair<QDoubleSpinBox*, const char*> geometry[] = {
        {p.left, "Left"}, {p.top, "Top"}, {p.width, "Width"}, {p.height, "Height"}};
    for (const auto& [box, attr] : geometry) {
        const QString name = QString::fromLatin1(attr);
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, name](double mm) {
            if (!m_rebuilding)
                setSelectedAttribute(name, FormatLayoutNumber(std::round(mm * kPixelsPerMm * 10000) / 10000),
                                     QStringLiteral("位置和大小"));
        });
    }

    // What it says and how.
    auto [textBox, textForm] = group(QStringLiteral("文本"));
    p.textBox = textBox;
    auto* textRow = new QWidget(w);
    auto* textLayout = new QHBoxLayout(textRow);
    textLayout->setContentsMargins(0, 0, 0, 0);
    p.text = new QLineEdit(textRow);
    p.text->setObjectName(QStringLiteral("propText"));
    auto* more = new QPushButton(QStringLiteral("..."), textRow);
    more->setFixedWidth(28);
    // Enter in the text box must not press this button, which the dialog would treat as its default.
    more->setAutoDefault(false);
    more->setToolTip(QStringLiteral("多行编辑"));
    textLayout->addWidget(p.text, 1);
    textLayout->addWidget(more);
    textForm->addRow(QStringLiteral("内容"), textRow);
    connect(p.text, &QLineEdit::editingFinished, this, [this, &p] {
        if (m_rebuilding)
            return;
        // A single-line box cannot hold a line break; a text with breaks is edited with "...".
        const QList<Selected> objects = selectedObjects();
        const LayoutNode* node = objects.isEmpty() ? nullptr : objectNode(objects.first());
        if (node && node->attr(MemoTextAttribute(*node)).contains(u'\n'))
            return;
        setSelectedText(p.text->text());
    });
    connect(more, &QPushButton::clicked, this, [this] { editSelectedText(); });
    p.fontName = new QFontComboBox(w);
    p.fontName->setObjectName(QStringLiteral("propFontName"));
    p.fontName->setEditable(true);
    p.fontSize = new QDoubleSpinBox(w);
    p.fontSize->setObjectName(QStringLiteral("propFontSize"));
    p.fontSize->setRange(4, 200);
    p.fontSize->setDecimals(1);
    p.fontSize->setSuffix(QStringLiteral(" pt"));
    p.fontSize->setKeyboardTracking(false);
    textForm->addRow(QStringLiteral("字体"), p.fontName);
    textForm->addRow(QStringLiteral("字号"), p.fontSize);
    auto* styles = new QWidget(w);
    auto* styleLayout = new QGridLayout(styles);
    styleLayout->setContentsMargins(0, 0, 0, 0);
    p.bold = check(styles, QStringLiteral("propBold"), QStringLiteral("粗体"));
    p.italic = check(styles, QStringLiteral("propItalic"), QStringLiteral("斜体"));
    p.underline = check(styles, QStringLiteral("propUnderline"), QStringLiteral("下划线"));
    p.strike = check(styles, QStringLiteral("propStrike"), QStringLiteral("删除线"));
    styleLayout->addWidget(p.bold, 0, 0);
    styleLayout->addWidget(p.italic, 0, 1);
    styleLayout->addWidget(p.underline, 1, 0);
    styleLayout->addWidget(p.strike, 1, 1);
    textForm->addRow(QStringLiteral("字形"), styles);
    p.fontColor = combo(w, QStringLiteral("propFontColor"), {});
    fillColorBox(p.fontColor, false);
    textForm->addRow(QStringLiteral("颜色"), p.fontColor);
    p.hAlign = combo(w, QStringLiteral("propHAlign"),
                     {QStringLiteral("左对齐"), QStringLiteral("右对齐"), QStringLiteral("居中"),
                      QStringLiteral("两端对齐")});
    p.vAlign = combo(w, QStringLiteral("propVAlign"),
                     {QStringLiteral("顶端"), QStringLiteral("底端"), QStringLiteral("居中")});
    textForm->addRow(QStringLiteral("水平对齐"), p.hAlign);
    textForm->addRow(QStringLiteral("垂直对齐"), p.vAlign);
    p.wordWrap = check(w, QStringLiteral("propWordWrap"), QStringLiteral("自动换行"));
    textForm->addRow(QString(), p.wordWrap);
    p.rotation =
        combo(w, QStringLiteral("propRotation"),
              {QStringLiteral("0°"), QStringLiteral("90°"), QStringLiteral("180°"), QStringLiteral("270°")});
    p.rotation->setProperty(kNoTranslateProperty, true);
    textForm->addRow(QStringLiteral("旋转"), p.rotation);

    auto changeFont = [this](const std::function<void(FontSpec&)>& change) {
        if (m_rebuilding)
            return;
        const QList<Selected> objects = selectedObjects();
        QList<FontSpec> fonts;
        for (const Selected& s : objects)
            fonts.append(compiledObject(s).fontSpec);
        const int page = m_page;
        edit(QStringLiteral("字体"), [&](LayoutDocument& doc) {
            for (int i = 0; i < objects.size(); ++i) {
                LayoutNode* node = nodeIn(doc, page, objects[i]);
                if (!node || ObjectKindOf(node->tag) != ObjectKind::Memo)
                    continue;
                // The object gets a font of its own: every part is written, not only the one changed.
                FontSpec font = fonts[i];
                change(font);
                node->setAttr(QStringLiteral("Font.Color"), LayoutColorText(font.color));
                node->setAttr(QStringLiteral("Font.Height"), QString::number(font.height));
                node->setAttr(QStringLiteral("Font.Name"), font.name);
                node->setAttr(QStringLiteral("Font.Style"), QString::number(font.style));
                node->setAttr(QStringLiteral("ParentFont"), QStringLiteral("False"));
            }
        });
    };
    connect(p.fontName, &QFontComboBox::currentFontChanged, this,
            [changeFont](const QFont& font) { changeFont([&](FontSpec& f) { f.name = font.family(); }); });
    connect(p.fontSize, &QDoubleSpinBox::valueChanged, this, [changeFont](double pt) {
        changeFont([&](FontSpec& f) { f.height = -int(std::lround(pt * 96.0 / 72.0)); });
    });
    const std::pair<QCheckBox*, int> styleBits[] = {
        {p.bold, kBold}, {p.italic, kItalic}, {p.underline, kUnderline}, {p.strike, kStrikeOut}};
    for (const auto& [box, bit] : styleBits) {
        const int b = bit;
        connect(box, &QCheckBox::clicked, this, [changeFont, b](bool on) {
            changeFont([&](FontSpec& f) { f.style = on ? (f.style | b) : (f.style & ~b); });
        });
    }
    auto colorChosen = [this](QComboBox* box, int index, const std::function<void(const QColor&)>& apply) {
        QVariant data = box->itemData(index);
        if (data.typeId() != QMetaType::QColor) {
            const QColor chosen = QColorDialog::getColor(Qt::black, this, QStringLiteral("选择颜色"));
            refreshPanel();
            if (!chosen.isValid())
                return;
            apply(chosen);
            return;
        }
        apply(data.value<QColor>());
    };
    connect(p.fontColor, &QComboBox::activated, this, [changeFont, colorChosen, &p](int i) {
        colorChosen(p.fontColor, i, [&](const QColor& c) { changeFont([&](FontSpec& f) { f.color = c; }); });
    });
    connect(p.hAlign, &QComboBox::activated, this, [this](int i) { setSelectedHAlign(i); });
    connect(p.vAlign, &QComboBox::activated, this, [this](int i) {
        setSelectedAttribute(QStringLiteral("VAlign"), VAlignNames().value(i), QStringLiteral("垂直对齐"));
    });
    connect(p.wordWrap, &QCheckBox::clicked, this, [this](bool on) {
        setSelectedAttribute(QStringLiteral("WordWrap"), boolText(on), QStringLiteral("自动换行"));
    });
    connect(p.rotation, &QComboBox::activated, this, [this](int i) {
        setSelectedAttribute(QStringLiteral("Rotation"), QString::number(i * 90), QStringLiteral("旋转"));
    });

    // How a value is shown.
    auto [formatBox, formatForm] = group(QStringLiteral("显示格式"));
    p.formatBox = formatBox;
    p.formatKind =
        combo(w, QStringLiteral("propFormatKind"),
              {QStringLiteral("文本（原样）"), QStringLiteral("数字"), QStringLiteral("日期时间")});
    p.format = combo(w, QStringLiteral("propFormat"), {});
    p.format->setEditable(true);
    p.format->setProperty(kNoTranslateProperty, true);
    p.formatPreview = new QLabel(w);
    p.formatPreview->setObjectName(QStringLiteral("propFormatPreview"));
    p.formatPreview->setProperty(kNoTranslateProperty, true);
    formatForm->addRow(QStringLiteral("类型"), p.formatKind);
    formatForm->addRow(QStringLiteral("格式"), p.format);
    formatForm->addRow(QStringLiteral("示例"), p.formatPreview);
    connect(p.formatKind, &QComboBox::activated, this, [this, &p](int kind) {
        static const QStringList kinds = {QStringLiteral("fkText"), QStringLiteral("fkNumeric"),
                                          QStringLiteral("fkDateTime")};
        QList<std::pair<QString, QString>> values = {
            {QStringLiteral("DisplayFormat.Kind"), kinds.value(kind)}};
        const QString current = p.format->currentText().trimmed();
        // A kind without a pattern shows nothing new: start from the usual one.
        if (kind == fkNumeric &&
            (current.isEmpty() || !current.contains(QRegularExpression(QStringLiteral("[%#0]")))))
            values.append({QStringLiteral("DisplayFormat.FormatStr"), QStringLiteral("%2.2n")});
        if (kind == fkDateTime && (current.isEmpty() || current.contains(u'%') || current.contains(u'#')))
            values.append({QStringLiteral("DisplayFormat.FormatStr"), QStringLiteral("yyyy-mm-dd")});
        setSelectedAttributes(values, QStringLiteral("显示格式"));
    });
    auto applyFormat = [this, &p] {
        if (m_rebuilding)
            return;
        setSelectedAttribute(QStringLiteral("DisplayFormat.FormatStr"), p.format->currentText(),
                             QStringLiteral("显示格式"));
    };
    connect(p.format->lineEdit(), &QLineEdit::editingFinished, this, applyFormat);
    connect(p.format, &QComboBox::activated, this, applyFormat);
    connect(p.format, &QComboBox::editTextChanged, this, [&p](const QString& pattern) {
        const int kind = p.formatKind->currentIndex();
        p.formatPreview->setText(FormatValue(sampleValue(kind), kind, pattern, false));
    });

    // The lines around it.
    auto [frameBox, frameForm] = group(QStringLiteral("边框"));
    p.frameBox = frameBox;
    auto* sides = new QWidget(w);
    auto* sideLayout = new QGridLayout(sides);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char*, const char*> sideNames[] = {
        {"propFrameLeft", "左"}, {"propFrameRight", "右"}, {"propFrameTop", "上"}, {"propFrameBottom", "下"}};
    for (int i = 0; i < 4; ++i) {
        p.frameSide[i] =
            check(sides, QString::fromLatin1(sideNames[i].first), QString::fromUtf8(sideNames[i].second));
        sideLayout->addWidget(p.frameSide[i], i / 2, i % 2);
        connect(p.frameSide[i], &QCheckBox::clicked, this, [this, &p] {
            int lines = 0;
            for (int s = 0; s < 4; ++s)
                lines |= p.frameSide[s]->isChecked() ? (1 << s) : 0;
            setSelectedFrame(lines);
        });
    }
    frameForm->addRow(QStringLiteral("边"), sides);
    p.frameWidth = new QDoubleSpinBox(w);
    p.frameWidth->setObjectName(QStringLiteral("propFrameWidth"));
    p.frameWidth->setRange(0.1, 20);
    p.frameWidth->setDecimals(1);
    p.frameWidth->setSingleStep(0.5);
    p.frameWidth->setKeyboardTracking(false);
    p.frameStyle = combo(w, QStringLiteral("propFrameStyle"),
                         {QStringLiteral("实线"), QStringLiteral("虚线"), QStringLiteral("点线"),
                          QStringLiteral("点划线"), QStringLiteral("双点划线"), QStringLiteral("双线")});
    p.frameColor = combo(w, QStringLiteral("propFrameColor"), {});
    fillColorBox(p.frameColor, false);
    frameForm->addRow(QStringLiteral("线宽"), p.frameWidth);
    frameForm->addRow(QStringLiteral("线型"), p.frameStyle);
    frameForm->addRow(QStringLiteral("颜色"), p.frameColor);
    connect(p.frameWidth, &QDoubleSpinBox::valueChanged, this, [this](double width) {
        if (!m_rebuilding)
            setSelectedAttribute(QStringLiteral("Frame.Width"), FormatLayoutNumber(width),
                                 QStringLiteral("线宽"));
    });
    connect(p.frameStyle, &QComboBox::activated, this, [this](int i) {
        setSelectedAttribute(QStringLiteral("Frame.Style"), FrameStyleNames().value(i),
                             QStringLiteral("线型"));
    });
    connect(p.frameColor, &QComboBox::activated, this, [this, colorChosen, &p](int i) {
        colorChosen(p.frameColor, i, [&](const QColor& c) {
            setSelectedAttribute(QStringLiteral("Frame.Color"), LayoutColorText(c),
                                 QStringLiteral("边框颜色"));
        });
    });

    auto [fillBox, fillForm] = group(QStringLiteral("填充"));
    p.fillBox = fillBox;
    p.fill = combo(w, QStringLiteral("propFill"), {});
    fillColorBox(p.fill, true);
    fillForm->addRow(QStringLiteral("背景色"), p.fill);
    connect(p.fill, &QComboBox::activated, this, [this, colorChosen, &p](int i) {
        colorChosen(p.fill, i, [&](const QColor& c) {
            // Files name the fill in either attribute; both are kept in step so every reader agrees.
            QList<std::pair<QString, QString>> values = {{QStringLiteral("Color"), LayoutColorText(c)}};
            const QList<Selected> objects = selectedObjects();
            const LayoutNode* node = objects.isEmpty() ? nullptr : objectNode(objects.first());
            if (node && node->has(u"Fill.BackColor"))
                values.append({QStringLiteral("Fill.BackColor"), LayoutColorText(c)});
            setSelectedAttributes(values, QStringLiteral("填充"));
        });
    });

    // A band: what it prints and how often.
    auto [bandBox, bandForm] = group(QStringLiteral("带区"));
    p.bandBox = bandBox;
    p.dataSet = combo(w, QStringLiteral("propDataSet"),
                      {QStringLiteral("（无）"), QStringLiteral("Setting"), QStringLiteral("Main"),
                       QStringLiteral("Detail")});
    p.rowCount = new QSpinBox(w);
    p.rowCount->setObjectName(QStringLiteral("propRowCount"));
    p.rowCount->setRange(0, 1000);
    p.rowCount->setKeyboardTracking(false);
    p.rowCount->setToolTip(QStringLiteral("没有数据集的带区打印的次数；有数据集时，每条记录打印一次。"));
    p.fixedRows = new QSpinBox(w);
    p.fixedRows->setObjectName(QStringLiteral("propFixedRows"));
    p.fixedRows->setRange(0, 1000);
    p.fixedRows->setKeyboardTracking(false);
    p.startNewPage = check(w, QStringLiteral("propStartNewPage"), QStringLiteral("从新页开始"));
    p.keepTogether = check(w, QStringLiteral("propKeepTogether"), QStringLiteral("保持在同一页"));
    p.printIfEmpty = check(w, QStringLiteral("propPrintIfEmpty"), QStringLiteral("无数据时也打印"));
    p.bandHeight = mmBox(w, QStringLiteral("propBandHeight"), 0, pageMax);
    p.child = combo(w, QStringLiteral("propChild"), {});
    p.child->setProperty(kNoTranslateProperty, true);
    bandForm->addRow(QStringLiteral("数据集"), p.dataSet);
    bandForm->addRow(QStringLiteral("打印行数"), p.rowCount);
    bandForm->addRow(QStringLiteral("每页固定行数"), p.fixedRows);
    bandForm->addRow(QStringLiteral("高度"), p.bandHeight);
    bandForm->addRow(QString(), p.startNewPage);
    bandForm->addRow(QString(), p.keepTogether);
    bandForm->addRow(QString(), p.printIfEmpty);
    bandForm->addRow(QStringLiteral("子带区"), p.child);
    connect(p.child, &QComboBox::activated, this, [this, &p](int i) {
        setSelectedAttribute(QStringLiteral("Child"), i == 0 ? QString() : p.child->itemText(i),
                             QStringLiteral("子带区"));
    });
    connect(p.dataSet, &QComboBox::activated, this, [this, &p](int i) {
        setSelectedAttribute(QStringLiteral("DataSetName"), i == 0 ? QString() : p.dataSet->itemText(i),
                             QStringLiteral("数据集"));
    });
    connect(p.rowCount, &QSpinBox::valueChanged, this, [this](int n) {
        if (!m_rebuilding)
            setSelectedAttribute(QStringLiteral("RowCount"), QString::number(n), QStringLiteral("打印行数"));
    });
    connect(p.fixedRows, &QSpinBox::valueChanged, this, [this](int n) {
        if (!m_rebuilding)
            setSelectedAttribute(QStringLiteral("FixedRows"), n > 0 ? QString::number(n) : QString(),
                                 QStringLiteral("每页固定行数"));
    });
    const std::pair<QCheckBox*, const char*> bandFlags[] = {{p.startNewPage, "StartNewPage"},
                                                            {p.keepTogether, "KeepTogether"},
                                                            {p.printIfEmpty, "PrintIfDetailEmpty"}};
    for (const auto& [box, attr] : bandFlags) {
        const QString name = QString::fromLatin1(attr);
        connect(box, &QCheckBox::clicked, this,
                [this, name](bool on) { setSelectedAttribute(name, boolText(on), QStringLiteral("带区")); });
    }
    connect(p.bandHeight, &QDoubleSpinBox::valueChanged, this, [this](double mm) {
        if (!m_rebuilding)
            setCurrentBandHeight(mm * kPixelsPerMm);
    });

    // The page.
    auto [pageBox, pageForm] = group(QStringLiteral("页面"));
    p.pageBox = pageBox;
    p.paper = combo(w, QStringLiteral("propPaper"), {});
    for (const PaperPreset& preset : kPapers)
        p.paper->addItem(QString::fromUtf8(preset.label), preset.size);
    p.orientation =
        combo(w, QStringLiteral("propOrientation"), {QStringLiteral("纵向"), QStringLiteral("横向")});
    p.paperWidth = mmBox(w, QStringLiteral("propPaperWidth"), 10, 5000);
    p.paperHeight = mmBox(w, QStringLiteral("propPaperHeight"), 10, 5000);
    const char* marginNames[] = {"propMarginLeft", "propMarginRight", "propMarginTop", "propMarginBottom"};
    for (int i = 0; i < 4; ++i)
        p.margin[i] = mmBox(w, QString::fromLatin1(marginNames[i]), 0, 500);
    pageForm->addRow(QStringLiteral("纸张"), p.paper);
    pageForm->addRow(QStringLiteral("方向"), p.orientation);
    pageForm->addRow(QStringLiteral("宽度"), p.paperWidth);
    pageForm->addRow(QStringLiteral("高度"), p.paperHeight);
    pageForm->addRow(QStringLiteral("左边距"), p.margin[0]);
    pageForm->addRow(QStringLiteral("右边距"), p.margin[1]);
    pageForm->addRow(QStringLiteral("上边距"), p.margin[2]);
    pageForm->addRow(QStringLiteral("下边距"), p.margin[3]);
    auto applyPage = [this, &p](int paperSize, double width, double height, bool landscape) {
        if (m_rebuilding)
            return;
        setPage(width, height, landscape, paperSize, p.margin[0]->value(), p.margin[1]->value(),
                p.margin[2]->value(), p.margin[3]->value());
    };
    connect(p.paper, &QComboBox::activated, this, [applyPage, &p](int i) {
        const PaperPreset& preset = kPapers[i];
        const bool landscape = p.orientation->currentIndex() == 1;
        if (preset.width <= 0) {
            applyPage(kPaperSizeCustom, p.paperWidth->value(), p.paperHeight->value(), landscape);
            return;
        }
        // The file keeps a landscape page with its sides already swapped.
        applyPage(preset.size, landscape ? preset.height : preset.width,
                  landscape ? preset.width : preset.height, landscape);
    });
    connect(p.orientation, &QComboBox::activated, this, [applyPage, &p](int i) {
        const double a = p.paperWidth->value(), b = p.paperHeight->value();
        const bool landscape = i == 1;
        const bool swap = landscape != (a > b);
        applyPage(p.paper->currentData().toInt(), swap ? b : a, swap ? a : b, landscape);
    });
    for (QDoubleSpinBox* box : {p.paperWidth, p.paperHeight}) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [applyPage, &p] {
            applyPage(kPaperSizeCustom, p.paperWidth->value(), p.paperHeight->value(),
                      p.orientation->currentIndex() == 1);
        });
    }
    for (QDoubleSpinBox* box : p.margin) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [applyPage, &p] {
            applyPage(p.paper->currentData().toInt(), p.paperWidth->value(), p.paperHeight->value(),
                      p.orientation->currentIndex() == 1);
        });
    }
    column->addStretch(1);
    scroll->setWidget(m_panelWidget);
    WheelScrollsPanel(m_panelWidget);
    dock->setWidget(scroll);
    dock->setMinimumWidth(300);
    m_window->addDockWidget(Qt::RightDockWidgetArea, dock);
}

void ReportDesigner::refreshPanel()
{
    if (!m_panel || m_closing)
        return;
    Panel& p = *m_panel;
    const bool wasRebuilding = m_rebuilding;
    m_rebuilding = true;
    const QList<Selected> objects = selectedObjects();
    const LayoutNode* object = objects.isEmpty() ? nullptr : objectNode(objects.first());
    const LayoutNode* band = !object && !m_selection.isEmpty() ? bandNode(m_selection.first()) : nullptr;
    const ObjectKind kind = object ? ObjectKindOf(object->tag) : ObjectKind::Other;
    const bool memo = kind == ObjectKind::Memo;
    p.objectBox->setVisible(object || band);
    p.geometryBox->setVisible(object);
    p.textBox->setVisible(memo);
    p.formatBox->setVisible(memo);
    p.frameBox->setVisible(object && kind != ObjectKind::Other);
    p.fillBox->setVisible(memo || kind == ObjectKind::Shape);
    // Only a band the engine prints has band properties; an object on the page or an unknown band has a name.
    p.bandBox->setVisible(band && BandKindOf(band->tag) != BandKind::Other);
    for (QCheckBox* side : p.frameSide)
        side->setEnabled(kind != ObjectKind::Line);
    if (object || band) {
        const LayoutNode* node = object ? object : band;
        p.name->setText(node->attr(u"Name"));
        p.kind->setText(objects.size() > 1
                            ? TranslatePattern(QStringLiteral("%1 个对象"), QString::number(objects.size()))
                            : node->tag);
    }
    if (object) {
        p.left->setValue(ParseLayoutNumber(object->attr(u"Left"), 0) / kPixelsPerMm);
        p.top->setValue(ParseLayoutNumber(object->attr(u"Top"), 0) / kPixelsPerMm);
        p.width->setValue(ParseLayoutNumber(object->attr(u"Width"), 0) / kPixelsPerMm);
        p.height->setValue(ParseLayoutNumber(object->attr(u"Height"), 0) / kPixelsPerMm);
        const ObjectDef def = compiledObject(objects.first());
        if (memo) {
            const QString text = object->attr(MemoTextAttribute(*object));
            p.text->setText(text);
            p.text->setReadOnly(text.contains(u'\n'));
            p.fontName->setCurrentFont(QFont(def.fontSpec.name));
            p.fontName->setEditText(def.fontSpec.name);
            p.fontSize->setValue(std::abs(def.fontSpec.height) * 72.0 / 96.0);
            p.bold->setChecked(def.fontSpec.style & kBold);
            p.italic->setChecked(def.fontSpec.style & kItalic);
            p.underline->setChecked(def.fontSpec.style & kUnderline);
            p.strike->setChecked(def.fontSpec.style & kStrikeOut);
            showColor(p.fontColor, def.fontSpec.color);
            p.hAlign->setCurrentIndex(def.hAlign);
            p.vAlign->setCurrentIndex(def.vAlign);
            p.wordWrap->setChecked(def.wordWrap);
            p.rotation->setCurrentIndex(def.rotation / 90 % 4);
            const int formatKind = std::clamp(def.formatKind, 0, 2);
            p.formatKind->setCurrentIndex(formatKind);
            p.format->clear();
            if (formatKind == fkNumeric)
                p.format->addItems({QStringLiteral("%2.2n"), QStringLiteral("%2.2f"), QStringLiteral("%2.2m"),
                                    QStringLiteral("%g"), QStringLiteral("#,##0.00")});
            else if (formatKind == fkDateTime)
                p.format->addItems({QStringLiteral("yyyy 年 MM 月 dd 日"), QStringLiteral("yyyy-mm-dd"),
                                    QStringLiteral("yyyy-mm-dd hh:nn:ss"), QStringLiteral("hh:nn")});
            p.format->setEditText(def.formatString);
            p.formatPreview->setText(
                FormatValue(sampleValue(formatKind), formatKind, def.formatString, false));
            showColor(p.fill, def.fill);
        }
        if (kind == ObjectKind::Shape)
            showColor(p.fill, def.fill);
        for (int s = 0; s < 4; ++s)
            p.frameSide[s]->setChecked(def.frame.lines & (1 << s));
        p.frameWidth->setValue(def.frame.width);
        p.frameStyle->setCurrentIndex(std::clamp(def.frame.style, 0, 5));
        showColor(p.frameColor, def.frame.color);
    }
    if (band && BandKindOf(band->tag) != BandKind::Other) {
        const QString dataSet = band->attr(u"DataSetName", band->attr(u"DataSet")).trimmed();
        int index = 0;
        for (int i = 1; i < p.dataSet->count(); ++i) {
            if (p.dataSet->itemText(i).compare(dataSet, Qt::CaseInsensitive) == 0)
                index = i;
        }
        p.dataSet->setCurrentIndex(index);
        p.rowCount->setValue(int(ParseLayoutNumber(band->attr(u"RowCount"), 0)));
        p.fixedRows->setValue(int(ParseLayoutNumber(band->attr(u"FixedRows"), 0)));
        p.startNewPage->setChecked(ParseLayoutBool(band->attr(u"StartNewPage"), false));
        p.keepTogether->setChecked(ParseLayoutBool(band->attr(u"KeepTogether"), false));
        p.printIfEmpty->setChecked(ParseLayoutBool(band->attr(u"PrintIfDetailEmpty"), false));
        p.bandHeight->setValue(ParseLayoutNumber(band->attr(u"Height"), 0) / kPixelsPerMm);
        // The child bands of this page that another band does not already print.
        p.child->clear();
        p.child->addItem(TranslateText(QStringLiteral("（无）")));
        const QString child = band->attr(u"Child").trimmed();
        for (const LayoutNode& other : pageNode()->children) {
            if (BandKindOf(other.tag) == BandKind::Child && &other != band)
                p.child->addItem(other.attr(u"Name"));
        }
        const int childIndex = child.isEmpty() ? 0 : p.child->findText(child, Qt::MatchFixedString);
        if (childIndex < 0)
            p.child->addItem(child);
        p.child->setCurrentIndex(childIndex < 0 ? p.child->count() - 1 : childIndex);
        const bool data = BandKindOf(band->tag) == BandKind::MasterData;
        p.dataSet->setEnabled(data);
        p.rowCount->setEnabled(data && dataSet.isEmpty());
        p.fixedRows->setEnabled(data);
        p.printIfEmpty->setEnabled(data);
    }
    if (const LayoutNode* page = pageNode()) {
        const int size = int(ParseLayoutNumber(page->attr(u"PaperSize"), kPaperSizeA4));
        const int index = p.paper->findData(size);
        p.paper->setCurrentIndex(index >= 0 ? index : p.paper->count() - 1);
        p.orientation->setCurrentIndex(ParseLayoutEnum(
            page->attr(u"Orientation"), {QStringLiteral("poPortrait"), QStringLiteral("poLandscape")}, 0));
        p.paperWidth->setValue(ParseLayoutNumber(page->attr(u"PaperWidth"), 210));
        p.paperHeight->setValue(ParseLayoutNumber(page->attr(u"PaperHeight"), 297));
        const char* margins[] = {"LeftMargin", "RightMargin", "TopMargin", "BottomMargin"};
        for (int i = 0; i < 4; ++i)
            p.margin[i]->setValue(ParseLayoutNumber(page->attr(QString::fromLatin1(margins[i])), 10));
    }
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
        top->setFlags(Qt::ItemIsEnabled);
        for (const FieldInfo& f : kFields) {
            if (qstrcmp(f.dataSet, dataSet) != 0)
                continue;
            // The caption in the interface's language with the name the layout writes.
            const QString name = QString::fromLatin1(f.name);
            auto* item = new QTreeWidgetItem(
                top, {TranslatePattern(QStringLiteral("%1（%2）"),
                                       TranslateText(QString::fromUtf8(f.caption)), name)});
            item->setData(0, Qt::UserRole, QStringLiteral("[%1.\"%2\"]").arg(set, name));
            item->setToolTip(0, item->data(0, Qt::UserRole).toString());
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
        top->setExpanded(set != u"Setting");
    }
    auto* system = new QTreeWidgetItem(tree, {TranslateText(QStringLiteral("系统变量"))});
    system->setFlags(Qt::ItemIsEnabled);
    for (const char* variable : {"Line#", "Page#", "TotalPages#", "Date", "Time"}) {
        auto* item = new QTreeWidgetItem(system, {QString::fromLatin1(variable)});
        item->setData(0, Qt::UserRole, QStringLiteral("[%1]").arg(QString::fromLatin1(variable)));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
    system->setExpanded(true);
    // A double-click puts the field into the band being worked on, for those who do not drag.
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const QString text = FieldListTree::expressionOf(item);
        if (text.isEmpty())
            return;
        int band = currentBand();
        for (QGraphicsItem* g : m_scene->items()) {
            auto* b = dynamic_cast<BandItem*>(g);
            if (b && b->understood && (band < 0 || b->bandIndex == band)) {
                dropField(text, b->mapToScene(QPointF(2, 2)));
                return;
            }
        }
    });
    dock->setWidget(tree);
    dock->setMinimumWidth(150);
    m_window->addDockWidget(Qt::LeftDockWidgetArea, dock);
    if (auto* properties = m_window->findChild<QDockWidget*>(QStringLiteral("designerPropertiesDock")))
        m_window->resizeDocks({dock, properties}, {230, 320}, Qt::Horizontal);
}

namespace {

// A receipt to look at when the database holds none: 12 lines, so a fixed-row table shows its page break.
std::vector<DataSet> builtInSample(const DataSet& setting)
{
    std::vector<DataSet> sets;
    sets.push_back(setting);
    DataSet main(QStringLiteral("Main"), mainFields());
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
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/preview.fr3");
    QString error;
    if (!folder.isValid() || !WriteLayoutFile(path, m_doc, &error)) {
        ShowErrorBox(error.isEmpty() ? QStringLiteral("不能准备预览。") : error);
        return false;
    }
    const QString newest = NewestReceiptNO();
    ReportEngine engine;
    int copies = 1;
    if (!newest.isEmpty()) {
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
        DataSet setting = LoadReceiptDataSets(QString()).front();
        if (setting.rowCount() == 0) {
            setting = DataSet(QStringLiteral("Setting"), settingFields());
            setting.addRow({1, QString(), QString(), QStringLiteral("收 款 收 据"),
                            QStringLiteral("地址：示例路 1 号"), QString()});
        }
        for (DataSet& set : builtInSample(setting))
            engine.addDataSet(std::move(set));
        engine.setMemoText(u"mmLian", options.lian1);
        engine.prepare(false);
    }
    if (engine.prepared().pages.empty()) {
        ShowNoticeBox(QStringLiteral("模板中没有可打印的页面。"));
        return false;
    }
    // What prints empty or with its brackets is said once, before the preview shows the gaps.
    QStringList faults;
    const Layout layout = CompileLayout(m_doc);
    for (const PageDef& page : layout.pages) {
        auto check = [&](const ObjectDef& def) {
            for (const QString& problem : objectProblems(def)) {
                const QString line = TranslatePattern(QStringLiteral("%1：%2"), def.name, problem);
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
    if (PrintSink* sink = DefaultPrintSink())
        return sink->output(engine.prepared(), true, 1);
    DialogPrintSink dialogs(this);
    return dialogs.output(engine.prepared(), true, 1);
}
