#include "LayoutDocument.h"

#include <QSaveFile>

namespace report {

namespace {

QString escape(const QString& value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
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
        out += escape(node.text);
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
    // Written to a temporary file and renamed, so a failed save leaves the old layout whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(WriteLayout(document)) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("不能保存版式文件 %1：%2").arg(path, file.errorString());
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
