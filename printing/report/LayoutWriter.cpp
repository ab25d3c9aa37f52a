/*
 * Builds report layout files as XML text and creates starter layouts. Each node is written as a
 * tag with escaped attributes. A page node's paper and margin attributes are first regrouped into
 * a fixed order. Element text and children follow, each line ending in CRLF, and the result is
 * encoded as UTF-8. `NewLayoutDocument` makes a root with a data page followed by a report page.
 * `NewReceiptLayout` adjusts that page and fills it with header, detail and footer bands of memo
 * objects, placed in millimetres and stored in pixels.
 */
#include "LayoutDocument.h"

#include "Layout.h"
#include "SafeFile.h"

#include <cmath>

namespace report {

namespace {

// Control characters, NUL included, become numeric entities, and so does half a surrogate pair, which has
// no UTF-8 form. `edgeSpaces` also escapes white space at the start and end, where the reader takes raw
// white space for the file's own layout (element text; attribute values keep theirs inside the quotes).
QString escape(const QString& value, bool edgeSpaces = false)
{
    // Every escape adds a few characters, so a small margin is reserved beyond the input length.
    QString out;
    out.reserve(value.size() + 8);
    // `firstKept`..`lastKept` bound the spaces that stay raw. With `edgeSpaces`, "  ab " gives
    // 2..3 and is written as "&#32;&#32;ab&#32;". When the value is all spaces, `lastKept` falls
    // below `firstKept` and every space is escaped.
    qsizetype firstKept = 0;
    qsizetype lastKept = value.size() - 1;
    if (edgeSpaces) {
        while (firstKept < value.size() && value.at(firstKept) == u' ')
            ++firstKept;
        while (lastKept >= firstKept && value.at(lastKept) == u' ')
            --lastKept;
    }
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A valid high+low pair is copied unchanged as two units, and `++i` skips the low half so
        // it is not seen again alone.
        if (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            out += c;
            out += value.at(++i);
            continue;
        }
        // Only unpaired surrogates reach this test, and each is written as the number of its own
        // code unit.
        if (c.isSurrogate() || (c == u' ' && (i < firstKept || i > lastKept))) {
            out += QStringLiteral("&#%1;").arg(c.unicode());
            continue;
        }
        // The markup characters become decimal numeric entities, so the same form serves inside
        // quoted attributes and in element text.
        switch (c.unicode()) {
        case '<':
            out += QStringLiteral("&#60;");
            break;
        case '>':
            out += QStringLiteral("&#62;");
            break;
        case '"':
            out += QStringLiteral("&#34;");
            break;
        case '&':
            out += QStringLiteral("&#38;");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("&#%1;").arg(c.unicode());
            else
                out += c;
        }
    }
    return out;
}

// Old readers apply page attributes in file order, and a paper size set after the orientation turns the page
// back; the page group is therefore always written in this order, where the first of them stood.
const QStringList& pageOrder()
{
    static const QStringList order = {QStringLiteral("Orientation"), QStringLiteral("PaperWidth"),
                                      QStringLiteral("PaperHeight"), QStringLiteral("PaperSize"),
                                      QStringLiteral("LeftMargin"),  QStringLiteral("RightMargin"),
                                      QStringLiteral("TopMargin"),   QStringLiteral("BottomMargin")};
    return order;
}

// Returns the slot in `pageOrder()`, matched without regard to case, or -1 when the name is not
// one of the page-group attributes.
int pageOrderIndex(const QString& name)
{
    const QStringList& order = pageOrder();
    for (int i = 0; i < order.size(); ++i) {
        if (order.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Only `TfrxReportPage` nodes are reordered; every other node keeps its attributes exactly as
// stored.
QList<LayoutAttribute> orderedAttributes(const LayoutNode& node)
{
    if (node.tag != QStringLiteral("TfrxReportPage"))
        return node.attributes;
    // The group is collected in `pageOrder()` order, and every attribute matching a name is taken,
    // so duplicates that differ only in case are all kept.
    QList<LayoutAttribute> group;
    for (const QString& name : pageOrder()) {
        for (const LayoutAttribute& a : node.attributes) {
            if (a.name.compare(name, Qt::CaseInsensitive) == 0)
                group.append(a);
        }
    }
    QList<LayoutAttribute> out;
    bool placed = false;
    // Example: Name, PaperWidth, Orientation, Font.Name becomes Name, Orientation, PaperWidth,
    // Font.Name. The whole group takes the slot of the first page attribute met, and later page
    // attributes are dropped here because they are already in the group.
    for (const LayoutAttribute& a : node.attributes) {
        if (pageOrderIndex(a.name) < 0) {
            out.append(a);
        } else if (!placed) {
            out.append(group);
            placed = true;
        }
    }
    return out;
}

void writeNode(const LayoutNode& node, QString& out)
{
    out += u'<';
    out += node.tag;
    for (const LayoutAttribute& a : orderedAttributes(node)) {
        out += u' ';
        out += a.name;
        out += QStringLiteral("=\"");
        out += escape(a.value);
        out += u'"';
    }
    // A node with neither text nor children is self-closed.
    if (node.children.empty() && node.text.isEmpty()) {
        out += QStringLiteral("/>\r\n");
        return;
    }
    out += u'>';
    // Text comes straight after the opening tag, with its edge spaces escaped so they survive
    // reading.
    if (!node.text.isEmpty())
        out += escape(node.text, true);
    // The line break is added only before children, so a text-only element stays on one line.
    if (!node.children.empty()) {
        out += QStringLiteral("\r\n");
        for (const LayoutNode& child : node.children)
            writeNode(child, out);
    }
    out += QStringLiteral("</") + node.tag + QStringLiteral(">\r\n");
}

} // namespace

// Prints six decimals and then trims trailing zeros and a bare point: 12.5 gives "12.500000" and
// then "12.5", and 3 gives "3".
QString FormatLayoutNumber(double value)
{
    QString text = QString::number(value, 'f', 6);
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.')))
        text.chop(1);
    // A tiny negative such as -0.0000001 prints as "-0.000000" and trims to "-0", which is
    // normalised here.
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    return text;
}

QByteArray WriteLayout(const LayoutDocument& document)
{
    // The declaration says utf-8, which matches the `toUtf8()` conversion below.
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n");
    writeNode(document.root, out);
    return out.toUtf8();
}

// `error` is optional; when it is given, it receives a message prefixed to the reason reported by
// `WriteFileSafely`.
bool WriteLayoutFile(const QString& path, const LayoutDocument& document, QString* error)
{
    QString reason;
    if (!WriteFileSafely(path, WriteLayout(document), &reason)) {
        if (error)
            *error = QStringLiteral("不能保存版式文件：%1").arg(reason);
        return false;
    }
    return true;
}

LayoutDocument NewLayoutDocument()
{
    // The report page is the last child added, and `NewReceiptLayout` depends on that by taking
    // `children.back()`.
    LayoutDocument doc;
    doc.root.tag = QStringLiteral("TfrxReport");
    doc.root.attributes = {{QStringLiteral("Version"), QStringLiteral("4.0")},
                           {QStringLiteral("ReportOptions.Name"), QString()}};
    LayoutNode data;
    data.tag = QStringLiteral("TfrxDataPage");
    data.attributes = {{QStringLiteral("Name"), QStringLiteral("Data")},
                       {QStringLiteral("Height"), QStringLiteral("1000")},
                       {QStringLiteral("Width"), QStringLiteral("1000")}};
    LayoutNode page;
    page.tag = QStringLiteral("TfrxReportPage");
    page.attributes = {{QStringLiteral("Name"), QStringLiteral("Page1")},
                       {QStringLiteral("Orientation"), QStringLiteral("poPortrait")},
                       {QStringLiteral("PaperWidth"), QStringLiteral("210")},
                       {QStringLiteral("PaperHeight"), QStringLiteral("297")},
                       {QStringLiteral("PaperSize"), QStringLiteral("9")},
                       {QStringLiteral("LeftMargin"), QStringLiteral("10")},
                       {QStringLiteral("RightMargin"), QStringLiteral("10")},
                       {QStringLiteral("TopMargin"), QStringLiteral("10")},
                       {QStringLiteral("BottomMargin"), QStringLiteral("10")},
                       {QStringLiteral("Font.Charset"), QStringLiteral("1")},
                       {QStringLiteral("Font.Color"), QStringLiteral("0")},
                       {QStringLiteral("Font.Height"), QStringLiteral("-13")},
                       {QStringLiteral("Font.Name"), QStringLiteral("Arial")},
                       {QStringLiteral("Font.Style"), QStringLiteral("0")}};
    doc.root.children.push_back(std::move(data));
    doc.root.children.push_back(std::move(page));
    return doc;
}

LayoutDocument NewReceiptLayout(ReceiptPaper paper)
{
    // The receipt starts from the generic document, so the page width (210) and side margins (10)
    // stay at their defaults and only the height, paper code, vertical margins and font change.
    LayoutDocument doc = NewLayoutDocument();
    LayoutNode& page = doc.root.children.back();
    // Page height in mm: 297 for A4, 148.5 for HalfSheet, and 99 for any other paper value.
    const double heightMm = paper == ReceiptPaper::A4 ? 297 : paper == ReceiptPaper::HalfSheet ? 148.5 : 99;
    page.setAttr(QStringLiteral("PaperHeight"), QString::number(heightMm));
    page.setAttr(QStringLiteral("PaperSize"),
                 paper == ReceiptPaper::A4 ? QStringLiteral("9") : QStringLiteral("256"));
    page.setAttr(QStringLiteral("TopMargin"), QStringLiteral("6"));
    page.setAttr(QStringLiteral("BottomMargin"), QStringLiteral("6"));
    page.setAttr(QStringLiteral("Font.Charset"), QStringLiteral("134"));
    page.setAttr(QStringLiteral("Font.Height"), QStringLiteral("-12"));
    page.setAttr(QStringLiteral("Font.Name"), QStringLiteral("宋体"));
    const double mm = kPixelsPerMm;
    // Band and column widths assume this 190 mm span whatever the paper height is. The header
    // columns 0–15, 15–85, 85–105, 105–125, 125–155 and 155–190 end exactly at 190, and the detail
    // cells reuse the same edges so they line up under the headings.
    const double width = 190 * mm; // A4's width within margins of 10 mm
    // Pixel values are rounded to four decimals and always printed with four, so 1.23456 becomes
    // "1.2346".
    auto number = [](double v) { return QString::number(std::round(v * 10000) / 10000, 'f', 4); };
    // A counter shared by every call to `memo`, so memo names run Memo1, Memo2 and so on in
    // creation order across all bands.
    int memos = 0;
    // Positions are given in mm relative to the band and stored in pixels. `extra` attributes go
    // before `Text`, which is always the last attribute of a memo.
    auto memo = [&](LayoutNode& band, double left, double top, double w, double h, const QString& text,
                    QList<LayoutAttribute> extra = {}) {
        LayoutNode node;
        node.tag = QStringLiteral("TfrxMemoView");
        node.attributes = {{QStringLiteral("Name"), QStringLiteral("Memo%1").arg(++memos)},
                           {QStringLiteral("Left"), number(left * mm)},
                           {QStringLiteral("Top"), number(top * mm)},
                           {QStringLiteral("Width"), number(w * mm)},
                           {QStringLiteral("Height"), number(h * mm)},
                           {QStringLiteral("VAlign"), QStringLiteral("vaCenter")}};
        node.attributes += extra;
        node.attributes.append({QStringLiteral("Text"), text});
        band.children.push_back(std::move(node));
    };
    // A band is returned, not attached; its objects are added first and the band is pushed onto
    // the page at the end.
    auto band = [&](const QString& tag, const QString& name, double top, double h) {
        LayoutNode node;
        node.tag = tag;
        node.attributes = {{QStringLiteral("Name"), name},
                           {QStringLiteral("Height"), number(h * mm)},
                           {QStringLiteral("Top"), number(top * mm)},
                           {QStringLiteral("Width"), number(width)}};
        return node;
    };
    const QList<LayoutAttribute> framed = {{QStringLiteral("Frame.Typ"), QStringLiteral("15")}};
    const QList<LayoutAttribute> centred = {{QStringLiteral("HAlign"), QStringLiteral("haCenter")},
                                            {QStringLiteral("Frame.Typ"), QStringLiteral("15")}};
    // Money always with its two decimals and thousands separators, as the receipt desk shows it.
    const QList<LayoutAttribute> money =
        centred + QList<LayoutAttribute>{{QStringLiteral("DisplayFormat.FormatStr"), QStringLiteral("%2.2n")},
                                         {QStringLiteral("DisplayFormat.Kind"), QStringLiteral("fkNumeric")}};

    LayoutNode header = band(QStringLiteral("TfrxPageHeader"), QStringLiteral("PageHeader1"), 0, 30);
    // The title spans 45..145 mm, which is centred on the 190 mm width.
    memo(header, 45, 0, 100, 10, QStringLiteral("[Setting.\"ReceiptTitle\"]"),
         {{QStringLiteral("HAlign"), QStringLiteral("haCenter")},
          {QStringLiteral("Font.Charset"), QStringLiteral("134")},
          {QStringLiteral("Font.Color"), QStringLiteral("0")},
          {QStringLiteral("Font.Height"), QStringLiteral("-27")},
          {QStringLiteral("Font.Name"), QStringLiteral("黑体")},
          {QStringLiteral("Font.Style"), QStringLiteral("1")},
          {QStringLiteral("ParentFont"), QStringLiteral("False")}});
    memo(header, 140, 12, 50, 6, QStringLiteral("NO.[Main.\"ReceiptNO\"]"));
    memo(header, 0, 12, 90, 6, QStringLiteral("开单日期：[Main.\"ReceiptDate\"]"));
    memo(header, 0, 19, 60, 6, QStringLiteral("学生编号：[Main.\"StudentNO\"]"));
    memo(header, 65, 19, 60, 6, QStringLiteral("学生姓名：[Main.\"StudentName\"]"));
    memo(header, 130, 19, 60, 6, QStringLiteral("专业课程：[Main.\"Major\"]"));
    memo(header, 0, 25, 15, 5, QStringLiteral("序号"), centred);
    memo(header, 15, 25, 70, 5, QStringLiteral("课程项目"), centred);
    memo(header, 85, 25, 20, 5, QStringLiteral("单位"), centred);
    memo(header, 105, 25, 20, 5, QStringLiteral("数量"), centred);
    memo(header, 125, 25, 30, 5, QStringLiteral("单价"), centred);
    memo(header, 155, 25, 35, 5, QStringLiteral("金额"), centred);

    LayoutNode lines = band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 32, 6);
    // `DataSetName` matches the `Detail` fields used by the memos in this band.
    lines.attributes += {{QStringLiteral("DataSetName"), QStringLiteral("Detail")},
                         {QStringLiteral("RowCount"), QStringLiteral("0")}};
    memo(lines, 0, 0, 15, 6, QStringLiteral("[Detail.\"index\"]"), centred);
    memo(lines, 15, 0, 70, 6, QStringLiteral("[Detail.\"Product\"]"), framed);
    memo(lines, 85, 0, 20, 6, QStringLiteral("[Detail.\"ProUnit\"]"), centred);
    memo(lines, 105, 0, 20, 6, QStringLiteral("[Detail.\"Num\"]"), centred);
    memo(lines, 125, 0, 30, 6, QStringLiteral("[Detail.\"Price\"]"), money);
    memo(lines, 155, 0, 35, 6, QStringLiteral("[Detail.\"SubTotal\"]"), money);

    // 12 is the two 6 mm margins set above and 20 is the footer height, so the footer ends at the
    // bottom margin. For HalfSheet: 148.5 − 32 = 116.5 mm.
    const double footerTop = heightMm - 12 - 20;
    LayoutNode footer = band(QStringLiteral("TfrxPageFooter"), QStringLiteral("PageFooter1"), footerTop, 20);
    memo(footer, 0, 0, 40, 7, QStringLiteral("合计人民币（大写）："), framed);
    memo(footer, 40, 0, 115, 7, QStringLiteral("[Main.\"TotalMoneyBig\"]"), framed);
    memo(footer, 155, 0, 35, 7, QStringLiteral("￥[Main.\"TotalMoney\"]"), money);
    memo(footer, 0, 9, 60, 6, QStringLiteral("会计：[Main.\"Accountant\"]"));
    memo(footer, 65, 9, 60, 6, QStringLiteral("复核：[Main.\"Recheck\"]"));
    memo(footer, 130, 9, 60, 6, QStringLiteral("出纳：[Main.\"Cashier\"]"));
    page.children.push_back(std::move(header));
    page.children.push_back(std::move(lines));
    page.children.push_back(std::move(footer));
    return doc;
}

} // namespace report
