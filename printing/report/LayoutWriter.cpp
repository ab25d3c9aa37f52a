#include "LayoutDocument.h"

#include "SafeFile.h"

namespace report {

namespace {

// Control characters, NUL included, become numeric entities, and so does half a surrogate pair, which has
// no UTF-8 form. `edgeSpaces` also escapes white space at the start and end, where the reader takes raw
// white space for the file's own layout (element text; attribute values keep theirs inside the quotes).
QString escape(const QString& value, bool edgeSpaces = false)
{
    QString out;
    out.reserve(value.size() + 8);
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
        if (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            out += c;
            out += value.at(++i);
            continue;
        }
        if (c.isSurrogate() || (c == u' ' && (i < firstKept || i > lastKept))) {
            out += QStringLiteral("&#%1;").arg(c.unicode());
            continue;
        }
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

int pageOrderIndex(const QString& name)
{
    const QStringList& order = pageOrder();
    for (int i = 0; i < order.size(); ++i) {
        if (order.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QList<LayoutAttribute> orderedAttributes(const LayoutNode& node)
{
    if (node.tag != QStringLiteral("TfrxReportPage"))
        return node.attributes;
    QList<LayoutAttribute> group;
    for (const QString& name : pageOrder()) {
        for (const LayoutAttribute& a : node.attributes) {
            if (a.name.compare(name, Qt::CaseInsensitive) == 0)
                group.append(a);
        }
    }
    QList<LayoutAttribute> out;
    bool placed = false;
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
    if (node.children.empty() && node.text.isEmpty()) {
        out += QStringLiteral("/>\r\n");
        return;
    }
    out += u'>';
    if (!node.text.isEmpty())
        out += escape(node.text, true);
    if (!node.children.empty()) {
        out += QStringLiteral("\r\n");
        for (const LayoutNode& child : node.children)
            writeNode(child, out);
    }
    out += QStringLiteral("</") + node.tag + QStringLiteral(">\r\n");
}

} // namespace

QString FormatLayoutNumber(double value)
{
    QString text = QString::number(value, 'f', 6);
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.')))
        text.chop(1);
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    return text;
}

QByteArray WriteLayout(const LayoutDocument& document)
{
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n");
    writeNode(document.root, out);
    return out.toUtf8();
}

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

} // namespace report
