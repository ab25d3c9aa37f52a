#include "Layout.h"

#include "ChartDrawing.h"
#include "Expression.h"
#include "RtfText.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QImageReader>
#include <QMutex>

#include <algorithm>

#include <fontconfig/fontconfig.h>

namespace report {

double ParseLayoutNumber(const QString& text, double fallback)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return fallback;
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : fallback;
}

bool ParseLayoutBool(const QString& text, bool fallback)
{
    const QString t = text.trimmed().toLower();
    if (t == u"true" || t == u"1" || t == u"-1" || t == u"yes")
        return true;
    if (t == u"false" || t == u"0" || t == u"no")
        return false;
    return fallback;
}

int ParseLayoutEnum(const QString& text, const QStringList& names, int fallback)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return fallback;
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(t, Qt::CaseInsensitive) == 0)
            return i;
    }
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok && n >= 0 && n < names.size() ? n : fallback;
}

int ParseLayoutSet(const QString& text, const QStringList& bitNames, int fallback)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return fallback;
    bool ok = false;
    const int n = t.toInt(&ok);
    if (ok)
        return n;
    t.remove(u'[').remove(u']');
    int bits = 0;
    for (const QString& part : t.split(u',', Qt::SkipEmptyParts)) {
        const int at = bitNames.indexOf(part.trimmed());
        if (at < 0)
            return fallback;
        bits |= 1 << at;
    }
    return bits;
}

QColor ParseLayoutColor(const QString& text, bool isTextColor)
{
    const QString t = text.trimmed();
    static const QHash<QString, QColor> named = {{QStringLiteral("clblack"), Qt::black},
                                                 {QStringLiteral("clwhite"), Qt::white},
                                                 {QStringLiteral("clred"), Qt::red},
                                                 {QStringLiteral("clblue"), Qt::blue},
                                                 {QStringLiteral("clgreen"), QColor(0, 128, 0)},
                                                 {QStringLiteral("clmaroon"), QColor(128, 0, 0)},
                                                 {QStringLiteral("clnavy"), QColor(0, 0, 128)},
                                                 {QStringLiteral("clgray"), QColor(128, 128, 128)},
                                                 {QStringLiteral("clsilver"), QColor(192, 192, 192)},
                                                 {QStringLiteral("clwindowtext"), Qt::black},
                                                 {QStringLiteral("clwindow"), Qt::white},
                                                 {QStringLiteral("clbtnface"), QColor(240, 240, 240)}};
    if (t.compare(u"clNone", Qt::CaseInsensitive) == 0)
        return QColor();
    const auto it = named.constFind(t.toLower());
    if (it != named.constEnd())
        return *it;
    bool ok = false;
    qint64 v = t.toLongLong(&ok);
    if (!ok && t.startsWith(u'$'))
        v = t.mid(1).toLongLong(&ok, 16);
    if (!ok)
        return isTextColor ? QColor(Qt::black) : QColor();
    if (v == 536870911 || v == 0x1FFFFFFF)
        return QColor();
    if (v < 0 || v > 0xFFFFFF) {
        // System colours: the window colour is white, every other one is taken as the text colour.
        const int index = int(v & 0xFF);
        if (index == 5)
            return Qt::white;
        if (index == 15)
            return QColor(240, 240, 240);
        return Qt::black;
    }
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

QString LayoutColorText(const QColor& color)
{
    if (!color.isValid())
        return QStringLiteral("536870911");
    return QString::number(color.red() | (color.green() << 8) | (color.blue() << 16));
}

FontSpec ReadFontSpec(const LayoutNode& node, const FontSpec& parent, bool hasParent)
{
    // An element inherits its parent's font unless it says ParentFont="False" (the old designer sets that as
    // soon as a font is changed); a page has no parent and always uses its own attributes.
    if (hasParent && ParseLayoutBool(node.attr(u"ParentFont"), true))
        return parent;
    FontSpec f = parent;
    const QString name = node.attr(u"Font.Name").trimmed();
    if (!name.isEmpty())
        f.name = name;
    if (node.has(u"Font.Height")) {
        const int h = int(ParseLayoutNumber(node.attr(u"Font.Height"), f.height));
        if (h != 0)
            f.height = h;
    } else if (node.has(u"Font.Size")) {
        const double pt = ParseLayoutNumber(node.attr(u"Font.Size"), 10);
        f.height = -int(std::lround(pt * 96.0 / 72.0));
    }
    if (node.has(u"Font.Style"))
        f.style = ParseLayoutSet(node.attr(u"Font.Style"),
                                 {QStringLiteral("fsBold"), QStringLiteral("fsItalic"),
                                  QStringLiteral("fsUnderline"), QStringLiteral("fsStrikeOut")},
                                 f.style);
    if (node.has(u"Font.Color"))
        f.color = ParseLayoutColor(node.attr(u"Font.Color"), true);
    if (!f.color.isValid())
        f.color = Qt::black;
    return f;
}

BandKind BandKindOf(const QString& tag)
{
    static const QHash<QString, BandKind> kinds = {
        {QStringLiteral("TfrxReportTitle"), BandKind::ReportTitle},
        {QStringLiteral("TfrxPageHeader"), BandKind::PageHeader},
        {QStringLiteral("TfrxHeader"), BandKind::Header},
        {QStringLiteral("TfrxMasterData"), BandKind::MasterData},
        {QStringLiteral("TfrxDetailData"), BandKind::DetailData},
        {QStringLiteral("TfrxSubdetailData"), BandKind::SubdetailData},
        {QStringLiteral("TfrxGroupHeader"), BandKind::GroupHeader},
        {QStringLiteral("TfrxGroupFooter"), BandKind::GroupFooter},
        {QStringLiteral("TfrxFooter"), BandKind::Footer},
        {QStringLiteral("TfrxReportSummary"), BandKind::ReportSummary},
        {QStringLiteral("TfrxPageFooter"), BandKind::PageFooter},
        {QStringLiteral("TfrxChild"), BandKind::Child},
        {QStringLiteral("TfrxOverlay"), BandKind::Overlay}};
    return kinds.value(tag, BandKind::Other);
}

ObjectKind ObjectKindOf(const QString& tag)
{
    if (tag == u"TfrxMemoView" || tag == u"TfrxSysMemoView")
        return ObjectKind::Memo;
    if (tag == u"TfrxPictureView")
        return ObjectKind::Picture;
    if (tag == u"TfrxLineView")
        return ObjectKind::Line;
    if (tag == u"TfrxShapeView")
        return ObjectKind::Shape;
    if (tag == u"TfrxBarCodeView" || tag == u"TfrxBarcode2DView")
        return ObjectKind::Barcode;
    if (tag == u"TfrxSubreport")
        return ObjectKind::Subreport;
    if (tag == u"TfrxRichView")
        return ObjectKind::RichText;
    if (tag == u"TfrxChartView")
        return ObjectKind::Chart;
    return ObjectKind::Other;
}

QString MemoTextAttribute(const LayoutNode& node)
{
    for (const char* name : {"Text", "Memo.UTF8W", "Memo.UTF8", "Memo.Text"}) {
        const QString attribute = QString::fromLatin1(name);
        if (node.has(attribute))
            return attribute;
    }
    return QStringLiteral("Text");
}

const QStringList& HAlignNames()
{
    static const QStringList names = {QStringLiteral("haLeft"), QStringLiteral("haRight"),
                                      QStringLiteral("haCenter"), QStringLiteral("haBlock")};
    return names;
}

const QStringList& VAlignNames()
{
    static const QStringList names = {QStringLiteral("vaTop"), QStringLiteral("vaBottom"),
                                      QStringLiteral("vaCenter")};
    return names;
}

const QStringList& FrameStyleNames()
{
    static const QStringList names = {QStringLiteral("fsSolid"),      QStringLiteral("fsDash"),
                                      QStringLiteral("fsDot"),        QStringLiteral("fsDashDot"),
                                      QStringLiteral("fsDashDotDot"), QStringLiteral("fsDouble")};
    return names;
}

QImage DecodePictureData(const QString& hex)
{
    if (hex.size() < 8)
        return QImage();
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    // The data starts with the picture class's name (TPNGObject, TBitmap, …) and sometimes a size; the image
    // itself is found by its signature.
    static const std::pair<QByteArray, const char*> signatures[] = {{QByteArray("\x89PNG", 4), "PNG"},
                                                                    {QByteArray("\xFF\xD8\xFF", 3), "JPG"},
                                                                    {QByteArray("GIF8", 4), "GIF"},
                                                                    {QByteArray("BM", 2), "BMP"}};
    qsizetype best = -1;
    const char* format = nullptr;
    for (const auto& [sig, fmt] : signatures) {
        const qsizetype at = bytes.indexOf(sig);
        if (at >= 0 && at < 64 && (best < 0 || at < best)) {
            best = at;
            format = fmt;
        }
    }
    if (best < 0)
        return QImage();
    QImage image;
    image.loadFromData(QByteArrayView(bytes).sliced(best), format);
    return image;
}

QString EncodePictureData(const QImage& image)
{
    if (image.isNull())
        return QString();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QByteArray className("TPNGObject");
    QByteArray data;
    data.append(char(className.size()));
    data.append(className);
    data.append(png);
    return QString::fromLatin1(data.toHex().toUpper());
}

namespace {

QString cjkFallbackFamily()
{
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* name :
             {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Noto Serif CJK SC", "Source Han Sans SC", "SimSun",
              "Microsoft YaHei", "PingFang SC", "AR PL UMing CN", "Droid Sans Fallback"}) {
            for (const QString& f : installed) {
                if (f.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                    return f;
            }
        }
        const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        return chinese.isEmpty() ? QStringLiteral("Sans Serif") : chinese.first();
    }();
    return family;
}

// The installed family of that name. Families that several foundries ship are listed with the foundry
// ("Nimbus Sans [urw]"); the name alone matches them too.
QString installedFamily(const QString& family)
{
    static QHash<QString, QString> cache;
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    const QString key = family.toLower();
    const auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QString found;
    for (const QString& f : QFontDatabase::families()) {
        if (f.compare(family, Qt::CaseInsensitive) == 0) {
            found = f;
            break;
        }
        const qsizetype bracket = f.indexOf(QStringLiteral(" ["));
        if (found.isEmpty() && bracket > 0 && f.endsWith(u']') &&
            QStringView(f).left(bracket).compare(family, Qt::CaseInsensitive) == 0)
            found = f;
    }
    cache.insert(key, found);
    return found;
}

bool isGenericFamily(const QString& family)
{
    static const QStringList generic = {QStringLiteral("sans-serif"), QStringLiteral("serif"),
                                        QStringLiteral("monospace"),  QStringLiteral("sans"),
                                        QStringLiteral("mono"),       QStringLiteral("system-ui"),
                                        QStringLiteral("cursive"),    QStringLiteral("fantasy"),
                                        QStringLiteral("emoji"),      QStringLiteral("math")};
    return generic.contains(family, Qt::CaseInsensitive);
}

// The families fontconfig's configuration puts in place of `family` (the substitutions setup installs, the
// metric aliases fontconfig ships), best first. Families it would give any name at all (its defaults) do not
// count: a name without a substitute keeps the CJK fallback.
QStringList fontconfigFamilies(const QString& family, FcConfig* config = nullptr)
{
    QStringList out;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return out;
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        const QString f = QString::fromUtf8(reinterpret_cast<const char*>(value));
        if (isGenericFamily(f))
            break;
        if (f.compare(family, Qt::CaseInsensitive) != 0)
            out << f;
    }
    FcPatternDestroy(pattern);
    return out;
}

// The substitutions setup installs, as the program carries them: they hold where setup never ran (an
// installed package, a copy on a stick) and where an older copy of them is installed. Nothing but these rules
// is in it.
FcConfig* programFontTable()
{
    static FcConfig* const table = []() -> FcConfig* {
        QFile file(QStringLiteral(":/fontconfig/35-piaoantong-windows-fonts.conf"));
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        const QByteArray xml = file.readAll();
        FcConfig* config = FcConfigCreate();
        if (config && !FcConfigParseAndLoadFromMemory(
                          config, reinterpret_cast<const FcChar8*>(xml.constData()), FcFalse)) {
            FcConfigDestroy(config);
            return nullptr;
        }
        return config;
    }();
    return table;
}

// The installed family that prints `family`: itself when installed, else the first installed substitute.
QString substituteFamily(const QString& family)
{
    static QHash<QString, QString> cache;
    static QMutex mutex;
    {
        QMutexLocker lock(&mutex);
        const auto it = cache.constFind(family.toLower());
        if (it != cache.constEnd())
            return *it;
    }
    QString chosen = installedFamily(family);
    if (chosen.isEmpty() && programFontTable()) {
        for (const QString& f : fontconfigFamilies(family, programFontTable())) {
            chosen = installedFamily(f);
            if (!chosen.isEmpty())
                break;
        }
    }
    if (chosen.isEmpty()) {
        static const QStringList defaults = fontconfigFamilies(QStringLiteral("piaoantong no such family"));
        for (const QString& f : fontconfigFamilies(family)) {
            if (defaults.contains(f, Qt::CaseInsensitive))
                break;
            chosen = installedFamily(f);
            if (!chosen.isEmpty())
                break;
        }
    }
    QMutexLocker lock(&mutex);
    cache.insert(family.toLower(), chosen);
    return chosen;
}

} // namespace

QFont MakeLayoutFont(const FontSpec& wanted)
{
    QFont font;
    const QString name = wanted.name.trimmed();
    // Windows names (宋体, SimSun, 黑体, Arial …) are not installed elsewhere; fontconfig's substitutions
    // name the faces that stand in, and the CJK face prints whatever they lack.
    QStringList families;
    const QString family = name.isEmpty() ? QString() : substituteFamily(name);
    if (!family.isEmpty())
        families << family;
    families << cjkFallbackFamily();
    font.setFamilies(families);
    font.setPixelSize(std::max(1, std::abs(wanted.height)));
    font.setBold(wanted.style & kBold);
    font.setItalic(wanted.style & kItalic);
    font.setUnderline(wanted.style & kUnderline);
    font.setStrikeOut(wanted.style & kStrikeOut);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

namespace {

FrameSpec readFrame(const LayoutNode& node)
{
    FrameSpec f;
    f.lines = ParseLayoutSet(node.attr(u"Frame.Typ"),
                             {QStringLiteral("ftLeft"), QStringLiteral("ftRight"), QStringLiteral("ftTop"),
                              QStringLiteral("ftBottom")},
                             0);
    f.width = std::clamp(ParseLayoutNumber(node.attr(u"Frame.Width"), 1), 0.1, 50.0);
    f.color = ParseLayoutColor(node.attr(u"Frame.Color", QStringLiteral("0")), true);
    f.style = ParseLayoutEnum(node.attr(u"Frame.Style"), FrameStyleNames(), fsSolid);
    const std::pair<const char*, FrameSide*> sides[] = {{"Frame.LeftLine.", &f.left},
                                                        {"Frame.RightLine.", &f.right},
                                                        {"Frame.TopLine.", &f.top},
                                                        {"Frame.BottomLine.", &f.bottom}};
    for (const auto& [prefix, side] : sides) {
        const QString p = QString::fromLatin1(prefix);
        side->width = f.width;
        side->color = f.color;
        side->style = f.style;
        if (node.has(p + QStringLiteral("Width")))
            side->width =
                std::clamp(ParseLayoutNumber(node.attr(p + QStringLiteral("Width")), f.width), 0.1, 50.0);
        if (node.has(p + QStringLiteral("Color")))
            side->color = ParseLayoutColor(node.attr(p + QStringLiteral("Color")), true);
        if (node.has(p + QStringLiteral("Style")))
            side->style = ParseLayoutEnum(node.attr(p + QStringLiteral("Style")), FrameStyleNames(), f.style);
    }
    return f;
}

// A fill is written as attributes (FillType="ftGradient" Fill.StartColor="…") or, by newer writers, as an
// element named after the fill's class inside the object (on its own or within a Fill element), whose
// attributes carry no prefix.
const LayoutNode* fillElement(const LayoutNode& node)
{
    for (const LayoutNode& child : node.children) {
        if (child.tag == u"TfrxBrushFill" || child.tag == u"TfrxGradientFill" ||
            child.tag == u"TfrxGlassFill")
            return &child;
        if (child.tag == u"Fill") {
            if (const LayoutNode* inner = fillElement(child))
                return inner;
        }
    }
    return nullptr;
}

void readFill(const LayoutNode& node, ObjectDef& o)
{
    const LayoutNode* element = fillElement(node);
    auto fillAttr = [&](const QString& name, const QString& fallback) {
        if (element && element->has(name))
            return element->attr(name);
        const QString prefixed = QStringLiteral("Fill.") + name;
        return node.has(prefixed) ? node.attr(prefixed) : fallback;
    };
    QString type = node.attr(u"FillType").trimmed();
    if (type.isEmpty() && element)
        type = element->tag == u"TfrxGradientFill" ? QStringLiteral("ftGradient")
               : element->tag == u"TfrxGlassFill"  ? QStringLiteral("ftGlass")
                                                   : QStringLiteral("ftBrush");
    o.fill = ParseLayoutColor(fillAttr(QStringLiteral("BackColor"), node.attr(u"Color")), false);
    if (fillAttr(QStringLiteral("Style"), QString()).trimmed().compare(u"bsClear", Qt::CaseInsensitive) == 0)
        o.fill = QColor();
    if (type.compare(u"ftGradient", Qt::CaseInsensitive) == 0) {
        o.gradient.enabled = true;
        o.gradient.start =
            ParseLayoutColor(fillAttr(QStringLiteral("StartColor"), QStringLiteral("16777215")), false);
        o.gradient.end = ParseLayoutColor(fillAttr(QStringLiteral("EndColor"), QStringLiteral("0")), false);
        o.gradient.style = ParseLayoutEnum(fillAttr(QStringLiteral("GradientStyle"), QString()),
                                           {QStringLiteral("gsHorizontal"), QStringLiteral("gsVertical"),
                                            QStringLiteral("gsElliptic"), QStringLiteral("gsRectangle"),
                                            QStringLiteral("gsVertCenter"), QStringLiteral("gsHorizCenter")},
                                           gsHorizontal);
    } else if (type.compare(u"ftGlass", Qt::CaseInsensitive) == 0) {
        o.glass.enabled = true;
        o.glass.color =
            ParseLayoutColor(fillAttr(QStringLiteral("Color"), QStringLiteral("16777215")), false);
        o.glass.blend =
            std::clamp(ParseLayoutNumber(fillAttr(QStringLiteral("Blend"), QString()), 0.5), 0.0, 1.0);
        o.glass.hatch = ParseLayoutBool(fillAttr(QStringLiteral("Hatch"), QString()), false);
        o.glass.orientation =
            ParseLayoutEnum(fillAttr(QStringLiteral("Orientation"), QString()),
                            {QStringLiteral("foVertical"), QStringLiteral("foHorizontal"),
                             QStringLiteral("foVerticalMirror"), QStringLiteral("foHorizontalMirror")},
                            foVertical);
        // A transparent glass colour prints nothing, as a transparent brush does.
        o.glass.enabled = o.glass.color.isValid();
    }
}

bool usesPageVariables(const std::vector<TextSegment>& segments)
{
    return std::any_of(segments.begin(), segments.end(), [](const TextSegment& s) {
        if (s.kind == TextSegment::Expression) {
            for (const char* name : {"page#", "page", "totalpages#", "totalpages"}) {
                if (UsesVariable(*s.expression, QString::fromLatin1(name)))
                    return true;
            }
            return false;
        }
        return s.kind == TextSegment::PageNumber || s.kind == TextSegment::TotalPages;
    });
}

ObjectDef compileObject(const LayoutNode& node, int index, const FontSpec& bandFont)
{
    ObjectDef o;
    o.kind = ObjectKindOf(node.tag);
    o.nodeIndex = index;
    o.tag = node.tag;
    o.name = node.attr(u"Name");
    o.rect = QRectF(ParseLayoutNumber(node.attr(u"Left"), 0), ParseLayoutNumber(node.attr(u"Top"), 0),
                    ParseLayoutNumber(node.attr(u"Width"), 0), ParseLayoutNumber(node.attr(u"Height"), 0));
    if (o.kind != ObjectKind::Line)
        o.rect = o.rect.normalized();
    o.visible = ParseLayoutBool(node.attr(u"Visible"), true);
    o.frame = readFrame(node);
    readFill(node, o);
    switch (o.kind) {
    case ObjectKind::Memo:
        o.text = node.attr(MemoTextAttribute(node));
        o.segments = CompileText(o.text);
        o.hasPageVariables = usesPageVariables(o.segments);
        o.dataSet = node.attr(u"DataSetName").trimmed().toLower();
        o.dataField = node.attr(u"DataField").trimmed().toLower();
        o.fontSpec = ReadFontSpec(node, bandFont);
        o.font = MakeLayoutFont(o.fontSpec);
        o.hAlign = ParseLayoutEnum(node.attr(u"HAlign"), HAlignNames(), haLeft);
        o.vAlign = ParseLayoutEnum(node.attr(u"VAlign"), VAlignNames(), vaTop);
        o.wordWrap = ParseLayoutBool(node.attr(u"WordWrap"), true);
        o.rotation = ((int(ParseLayoutNumber(node.attr(u"Rotation"), 0)) % 360) + 360) % 360;
        o.formatKind = ParseLayoutEnum(node.attr(u"DisplayFormat.Kind"),
                                       {QStringLiteral("fkText"), QStringLiteral("fkNumeric"),
                                        QStringLiteral("fkDateTime"), QStringLiteral("fkBoolean")},
                                       fkText);
        o.formatString = node.attr(u"DisplayFormat.FormatStr");
        o.gapX = ParseLayoutNumber(node.attr(u"GapX"), 2);
        o.gapY = ParseLayoutNumber(node.attr(u"GapY"), 1);
        o.stretchMode = ParseLayoutEnum(node.attr(u"StretchMode"),
                                        {QStringLiteral("smDontStretch"), QStringLiteral("smActualHeight"),
                                         QStringLiteral("smMaxHeight")},
                                        smDontStretch);
        o.hideZeros = ParseLayoutBool(node.attr(u"HideZeros"), false);
        o.allowHtml = ParseLayoutBool(node.attr(u"AllowHTMLTags"), false);
        o.autoWidth = ParseLayoutBool(node.attr(u"AutoWidth"), false);
        break;
    case ObjectKind::Barcode: {
        o.barType = node.attr(u"BarType", node.tag == u"TfrxBarcode2DView" ? QStringLiteral("bcCodeQR")
                                                                           : QStringLiteral("bcCode39"));
        // Newer 2D barcodes store their text as the hex of its UTF-8 bytes, which no code page can spoil.
        o.text = node.has(u"HexData")
                     ? QString::fromUtf8(QByteArray::fromHex(node.attr(u"HexData").toLatin1()))
                     : node.attr(u"Text");
        o.segments = CompileText(o.text);
        QString expression = node.attr(u"Expression").trimmed();
        if (expression.startsWith(u'[') && expression.endsWith(u']'))
            expression = expression.mid(1, expression.size() - 2);
        if (!expression.isEmpty())
            o.barExpression = ParseExpression(expression);
        o.dataSet = node.attr(u"DataSetName").trimmed().toLower();
        o.dataField = node.attr(u"DataField").trimmed().toLower();
        o.showBarText = ParseLayoutBool(node.attr(u"ShowText"), true);
        o.fontSpec = ReadFontSpec(node, bandFont);
        o.font = MakeLayoutFont(o.fontSpec);
        break;
    }
    case ObjectKind::RichText: {
        auto content = std::make_shared<RtfContent>(ReadRtf(RtfSourceOf(node)));
        o.text = content->plainText();
        o.segments = CompileText(o.text);
        o.hasPageVariables = usesPageVariables(o.segments);
        o.richText = std::move(content);
        o.gapX = ParseLayoutNumber(node.attr(u"GapX"), 2);
        o.gapY = ParseLayoutNumber(node.attr(u"GapY"), 1);
        break;
    }
    case ObjectKind::Subreport:
        o.subreportPage = node.attr(u"Page").trimmed().toLower();
        break;
    case ObjectKind::Chart:
        o.chart = ReadChart(node);
        o.fontSpec = ReadFontSpec(node, bandFont);
        o.font = MakeLayoutFont(o.fontSpec);
        break;
    case ObjectKind::Picture:
        o.picture = DecodePictureData(node.attr(u"Picture.PropData"));
        o.stretched = ParseLayoutBool(node.attr(u"Stretched"), true);
        o.keepAspectRatio = ParseLayoutBool(node.attr(u"KeepAspectRatio"), true);
        o.center = ParseLayoutBool(node.attr(u"Center"), false);
        break;
    case ObjectKind::Line:
        o.diagonal = ParseLayoutBool(node.attr(u"Diagonal"), false);
        break;
    case ObjectKind::Shape:
        o.shape = ParseLayoutEnum(node.attr(u"Shape"),
                                  {QStringLiteral("skRectangle"), QStringLiteral("skRoundRectangle"),
                                   QStringLiteral("skEllipse"), QStringLiteral("skTriangle"),
                                   QStringLiteral("skDiamond"), QStringLiteral("skDiagonal1"),
                                   QStringLiteral("skDiagonal2")},
                                  skRectangle);
        o.curve = ParseLayoutNumber(node.attr(u"Curve"), 0);
        break;
    case ObjectKind::Other:
        break;
    }
    return o;
}

BandDef compileBand(const LayoutNode& node, int index, const FontSpec& pageFont)
{
    BandDef b;
    b.kind = BandKindOf(node.tag);
    b.nodeIndex = index;
    b.tag = node.tag;
    b.name = node.attr(u"Name");
    b.left = ParseLayoutNumber(node.attr(u"Left"), 0);
    b.top = ParseLayoutNumber(node.attr(u"Top"), 0);
    b.width = ParseLayoutNumber(node.attr(u"Width"), 0);
    b.height = std::max(0.0, ParseLayoutNumber(node.attr(u"Height"), 0));
    b.dataSet = node.attr(u"DataSetName").trimmed().toLower();
    if (b.dataSet.isEmpty())
        b.dataSet = node.attr(u"DataSet").trimmed().toLower();
    b.rowCount = std::max(0, int(ParseLayoutNumber(node.attr(u"RowCount"), 0)));
    b.fixedRows = std::max(0, int(ParseLayoutNumber(node.attr(u"FixedRows"), 0)));
    b.columns = std::clamp(int(ParseLayoutNumber(node.attr(u"Columns"), 1)), 1, 100);
    b.columnWidth = std::max(0.0, ParseLayoutNumber(node.attr(u"ColumnWidth"), 0));
    b.columnGap = std::max(0.0, ParseLayoutNumber(node.attr(u"ColumnGap"), 0));
    b.printIfDetailEmpty = ParseLayoutBool(node.attr(u"PrintIfDetailEmpty"), false);
    b.startNewPage = ParseLayoutBool(node.attr(u"StartNewPage"), false);
    b.keepTogether = ParseLayoutBool(node.attr(u"KeepTogether"), false);
    b.printOnFirstPage = ParseLayoutBool(node.attr(u"PrintOnFirstPage"), true);
    b.printOnLastPage = ParseLayoutBool(node.attr(u"PrintOnLastPage"), true);
    b.reprintOnNewPage = ParseLayoutBool(node.attr(u"ReprintOnNewPage"), false);
    b.child = node.attr(u"Child").trimmed();
    if (b.kind == BandKind::GroupHeader) {
        QString condition = node.attr(u"Condition").trimmed();
        if (condition.startsWith(u'[') && condition.endsWith(u']'))
            condition = condition.mid(1, condition.size() - 2);
        b.condition = ParseExpression(condition);
    }
    b.fontSpec = ReadFontSpec(node, pageFont);
    readFill(node, b.background);
    b.background.frame = readFrame(node);
    b.hasBackground = b.background.fill.isValid() || b.background.gradient.enabled ||
                      b.background.glass.enabled || b.background.frame.lines;
    if (b.hasBackground) {
        b.background.kind = ObjectKind::Memo;
        b.background.tag = node.tag;
        b.background.name = b.name;
        b.background.rect = QRectF(0, 0, b.width, b.height);
    }
    for (int i = 0; i < int(node.children.size()); ++i) {
        const LayoutNode& child = node.children.at(i);
        if (ObjectKindOf(child.tag) == ObjectKind::Other)
            continue;
        b.objects.push_back(compileObject(child, i, b.fontSpec));
        const ObjectDef& o = b.objects.back();
        if (o.kind == ObjectKind::Memo && o.stretchMode == smActualHeight)
            b.stretched = true;
    }
    return b;
}

} // namespace

Layout CompileLayout(const LayoutDocument& document)
{
    Layout layout;
    for (int i = 0; i < int(document.root.children.size()); ++i) {
        const LayoutNode& node = document.root.children.at(i);
        if (node.tag != u"TfrxReportPage")
            continue;
        PageDef p;
        p.nodeIndex = i;
        p.name = node.attr(u"Name");
        p.landscape = ParseLayoutEnum(node.attr(u"Orientation"),
                                      {QStringLiteral("poPortrait"), QStringLiteral("poLandscape")}, 0) == 1;
        p.paperWidth = std::clamp(ParseLayoutNumber(node.attr(u"PaperWidth"), 210), 10.0, 5000.0);
        p.paperHeight = std::clamp(ParseLayoutNumber(node.attr(u"PaperHeight"), 297), 10.0, 5000.0);
        p.paperSize = int(ParseLayoutNumber(node.attr(u"PaperSize"), kPaperSizeA4));
        p.leftMargin = std::max(0.0, ParseLayoutNumber(node.attr(u"LeftMargin"), 10));
        p.rightMargin = std::max(0.0, ParseLayoutNumber(node.attr(u"RightMargin"), 10));
        p.topMargin = std::max(0.0, ParseLayoutNumber(node.attr(u"TopMargin"), 10));
        p.bottomMargin = std::max(0.0, ParseLayoutNumber(node.attr(u"BottomMargin"), 10));
        p.fontSpec = ReadFontSpec(node, FontSpec(), false);
        for (int j = 0; j < int(node.children.size()); ++j) {
            const LayoutNode& child = node.children.at(j);
            const BandKind kind = BandKindOf(child.tag);
            if (kind != BandKind::Other)
                p.bands.push_back(compileBand(child, j, p.fontSpec));
            else if (ObjectKindOf(child.tag) != ObjectKind::Other)
                p.objects.push_back(compileObject(child, j, p.fontSpec));
        }
        std::stable_sort(p.bands.begin(), p.bands.end(),
                         [](const BandDef& a, const BandDef& b) { return a.top < b.top; });
        layout.pages.push_back(std::move(p));
    }
    // A page that a subreport object names prints only there.
    for (const PageDef& page : layout.pages) {
        for (const BandDef& band : page.bands) {
            for (const ObjectDef& o : band.objects) {
                if (o.kind != ObjectKind::Subreport)
                    continue;
                for (PageDef& target : layout.pages) {
                    if (&target != &page && target.name.compare(o.subreportPage, Qt::CaseInsensitive) == 0)
                        target.isSubreport = true;
                }
            }
        }
    }
    return layout;
}

ObjectDef* Layout::findObject(QStringView name)
{
    for (PageDef& p : pages) {
        for (ObjectDef& o : p.objects) {
            if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                return &o;
        }
        for (BandDef& b : p.bands) {
            for (ObjectDef& o : b.objects) {
                if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                    return &o;
            }
        }
    }
    return nullptr;
}

} // namespace report
