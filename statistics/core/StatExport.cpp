#include "StatExport.h"

#include "ExportPath.h"
#include "SafeFile.h"
#include "StatConditions.h"
#include "XlsxExport.h"

#include <QDate>
#include <QStandardPaths>
#include <QXmlStreamWriter>

#include <algorithm>
#include <numeric>

#include <zip.h>

#include <memory>

namespace {

const QString kWordNamespace = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

// XML 1.0 has no place for most control characters; a remark pasted from elsewhere may carry them.
QString xmlSafe(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 || c == u'\n' || c == u'\t')
            safe += c;
        else if (c == u'\r')
            continue;
        else
            safe += u' ';
    }
    return safe;
}

QString htmlEscaped(const QString& text)
{
    QString escaped = xmlSafe(text).toHtmlEscaped();
    escaped.replace(u'\'', QStringLiteral("&#39;"));
    escaped.replace(u'\n', QStringLiteral("<br/>"));
    return escaped;
}

// The rows above the total: the rest are printed bold.
size_t dataRowsOf(const StatTable& table)
{
    return table.rows.size() - std::min(table.rows.size(), size_t(std::max(0, table.footRows)));
}

// ---- WordprocessingML ----

void writeRun(QXmlStreamWriter& w, const QString& text, bool bold, int halfPoints = 0)
{
    w.writeStartElement(kWordNamespace, QStringLiteral("r"));
    if (bold || halfPoints > 0) {
        w.writeStartElement(kWordNamespace, QStringLiteral("rPr"));
        if (bold)
            w.writeEmptyElement(kWordNamespace, QStringLiteral("b"));
        if (halfPoints > 0) {
            w.writeEmptyElement(kWordNamespace, QStringLiteral("sz"));
            w.writeAttribute(kWordNamespace, QStringLiteral("val"), QString::number(halfPoints));
        }
        w.writeEndElement();
    }
    // A line break inside a cell is a break element, not a character.
    const QStringList lines = xmlSafe(text).split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            w.writeEmptyElement(kWordNamespace, QStringLiteral("br"));
        w.writeStartElement(kWordNamespace, QStringLiteral("t"));
        w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        w.writeCharacters(lines.at(i));
        w.writeEndElement();
    }
    w.writeEndElement();
}

void writeParagraph(QXmlStreamWriter& w, const QString& text, const QString& justification, bool bold,
                    int halfPoints = 0)
{
    w.writeStartElement(kWordNamespace, QStringLiteral("p"));
    w.writeStartElement(kWordNamespace, QStringLiteral("pPr"));
    w.writeEmptyElement(kWordNamespace, QStringLiteral("jc"));
    w.writeAttribute(kWordNamespace, QStringLiteral("val"), justification);
    w.writeEndElement();
    writeRun(w, text, bold, halfPoints);
    w.writeEndElement();
}

void writeBorders(QXmlStreamWriter& w)
{
    w.writeStartElement(kWordNamespace, QStringLiteral("tblBorders"));
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        w.writeEmptyElement(kWordNamespace, QLatin1String(side));
        w.writeAttribute(kWordNamespace, QStringLiteral("val"), QStringLiteral("single"));
        w.writeAttribute(kWordNamespace, QStringLiteral("sz"), QStringLiteral("4"));
        w.writeAttribute(kWordNamespace, QStringLiteral("space"), QStringLiteral("0"));
        w.writeAttribute(kWordNamespace, QStringLiteral("color"), QStringLiteral("000000"));
    }
    w.writeEndElement();
}

// A4 landscape with half-inch margins: the width a table may fill.
constexpr int kPageWidthTwips = 16838;
constexpr int kPageHeightTwips = 11906;
constexpr int kMarginTwips = 720;
constexpr int kTextWidthTwips = kPageWidthTwips - 2 * kMarginTwips;

// Each column as wide as its longest text (heading or cell; bold text a little wider), the whole table as
// wide as the page's text: numbers and dates then never break inside, and no part of the page goes unused.
std::vector<int> columnTwips(const StatTable& table)
{
    std::vector<double> widths(size_t(table.headings.size()), 0);
    for (int c = 0; c < table.headings.size(); ++c) {
        double longest = PrintWidth(table.headings.at(c)) * 1.1;
        for (const QStringList& row : table.rows)
            longest = std::max<double>(longest, PrintWidth(row.value(c)) * 1.1);
        widths[size_t(c)] = longest + 2; // the cell's own padding
    }
    const double total = std::accumulate(widths.begin(), widths.end(), 0.0);
    std::vector<int> twips;
    for (const double width : widths)
        twips.push_back(int(kTextWidthTwips * width / (total > 0 ? total : 1)));
    return twips;
}

void writeTableRow(QXmlStreamWriter& w, const StatTable& table, const std::vector<int>& widths,
                   const QStringList& cells, bool heading, bool bold)
{
    w.writeStartElement(kWordNamespace, QStringLiteral("tr"));
    if (heading) {
        // The heading row repeats on every page of a long table.
        w.writeStartElement(kWordNamespace, QStringLiteral("trPr"));
        w.writeEmptyElement(kWordNamespace, QStringLiteral("tblHeader"));
        w.writeEndElement();
    }
    for (int c = 0; c < table.headings.size(); ++c) {
        w.writeStartElement(kWordNamespace, QStringLiteral("tc"));
        w.writeStartElement(kWordNamespace, QStringLiteral("tcPr"));
        w.writeEmptyElement(kWordNamespace, QStringLiteral("tcW"));
        w.writeAttribute(kWordNamespace, QStringLiteral("w"), QString::number(widths[size_t(c)]));
        w.writeAttribute(kWordNamespace, QStringLiteral("type"), QStringLiteral("dxa"));
        // A number or a date broken over two lines reads as two numbers.
        if (table.numericColumns.contains(c) || heading)
            w.writeEmptyElement(kWordNamespace, QStringLiteral("noWrap"));
        w.writeEndElement();
        const QString justification = heading                            ? QStringLiteral("center")
                                      : table.numericColumns.contains(c) ? QStringLiteral("right")
                                                                         : QStringLiteral("left");
        writeParagraph(w, c < cells.size() ? cells.at(c) : QString(), justification, bold);
        w.writeEndElement();
    }
    w.writeEndElement();
}

QByteArray documentXml(const StatTable& table)
{
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeNamespace(kWordNamespace, QStringLiteral("w"));
    w.writeStartElement(kWordNamespace, QStringLiteral("document"));
    w.writeStartElement(kWordNamespace, QStringLiteral("body"));

    writeParagraph(w, table.title, QStringLiteral("center"), true, 32);
    writeParagraph(w, table.conditions, QStringLiteral("left"), false);

    const std::vector<int> widths = columnTwips(table);
    w.writeStartElement(kWordNamespace, QStringLiteral("tbl"));
    w.writeStartElement(kWordNamespace, QStringLiteral("tblPr"));
    w.writeEmptyElement(kWordNamespace, QStringLiteral("tblW"));
    w.writeAttribute(kWordNamespace, QStringLiteral("w"), QString::number(kTextWidthTwips));
    w.writeAttribute(kWordNamespace, QStringLiteral("type"), QStringLiteral("dxa"));
    w.writeEmptyElement(kWordNamespace, QStringLiteral("tblLayout"));
    w.writeAttribute(kWordNamespace, QStringLiteral("type"), QStringLiteral("fixed"));
    writeBorders(w);
    w.writeEndElement();
    w.writeStartElement(kWordNamespace, QStringLiteral("tblGrid"));
    for (const int width : widths) {
        w.writeEmptyElement(kWordNamespace, QStringLiteral("gridCol"));
        w.writeAttribute(kWordNamespace, QStringLiteral("w"), QString::number(width));
    }
    w.writeEndElement();
    writeTableRow(w, table, widths, table.headings, true, true);
    const size_t dataRows = dataRowsOf(table);
    for (size_t r = 0; r < table.rows.size(); ++r)
        writeTableRow(w, table, widths, table.rows[r], false, r >= dataRows);
    w.writeEndElement(); // tbl

    // An empty paragraph after the table (Word wants the body to end in one), then the A4 landscape page with
    // narrow margins that the table's width was measured for.
    writeParagraph(w, QString(), QStringLiteral("left"), false);
    w.writeStartElement(kWordNamespace, QStringLiteral("sectPr"));
    w.writeEmptyElement(kWordNamespace, QStringLiteral("pgSz"));
    w.writeAttribute(kWordNamespace, QStringLiteral("w"), QString::number(kPageWidthTwips));
    w.writeAttribute(kWordNamespace, QStringLiteral("h"), QString::number(kPageHeightTwips));
    w.writeAttribute(kWordNamespace, QStringLiteral("orient"), QStringLiteral("landscape"));
    w.writeEmptyElement(kWordNamespace, QStringLiteral("pgMar"));
    for (const char* side : {"top", "right", "bottom", "left"})
        w.writeAttribute(kWordNamespace, QLatin1String(side), QString::number(kMarginTwips));
    for (const char* other : {"header", "footer", "gutter"})
        w.writeAttribute(kWordNamespace, QLatin1String(other), QStringLiteral("0"));
    w.writeEndElement(); // sectPr

    w.writeEndElement(); // body
    w.writeEndElement(); // document
    w.writeEndDocument();
    return xml;
}

const char kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>";

const char kPackageRelationships[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>"
    "</Relationships>";

struct SourceDeleter
{
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

QString zipErrorText(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

// The package is built in memory, so the file itself is written in one atomic step like the other formats.
bool zipEntries(const std::vector<std::pair<const char*, QByteArray>>& entries, QByteArray* bytes,
                QString* error)
{
    zip_error_t zipError;
    zip_error_init(&zipError);
    std::unique_ptr<zip_source_t, SourceDeleter> buffer(zip_source_buffer_create(nullptr, 0, 0, &zipError));
    if (!buffer) {
        *error = zipErrorText(&zipError);
        zip_error_fini(&zipError);
        return false;
    }
    zip_source_keep(buffer.get()); // the archive releases its reference on close; ours reads the result
    zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &zipError);
    if (!archive) {
        zip_source_free(buffer.get()); // the reference the archive would have taken over
        *error = zipErrorText(&zipError);
        zip_error_fini(&zipError);
        return false;
    }
    zip_error_fini(&zipError);
    for (const auto& [name, content] : entries) {
        // libzip copies nothing here: the content must live until zip_close, which it does (owned by
        // `entries`).
        zip_source_t* data = zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
        if (!data || zip_file_add(archive, name, data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (data)
                zip_source_free(data);
            *error = QString::fromUtf8(zip_strerror(archive));
            zip_discard(archive);
            return false;
        }
    }
    if (zip_close(archive) < 0) {
        *error = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return false;
    }
    zip_stat_t stat;
    if (zip_source_open(buffer.get()) < 0 || zip_source_stat(buffer.get(), &stat) < 0 ||
        !(stat.valid & ZIP_STAT_SIZE)) {
        *error = QString::fromUtf8(zip_error_strerror(zip_source_error(buffer.get())));
        return false;
    }
    bytes->resize(qsizetype(stat.size));
    const zip_int64_t read = zip_source_read(buffer.get(), bytes->data(), stat.size);
    zip_source_close(buffer.get());
    if (read != zip_int64_t(stat.size)) {
        *error = QStringLiteral("压缩包读取不完整");
        return false;
    }
    return true;
}

// A sheet name may not hold []:*?/\ and is at most 31 characters long.
QString sheetNameOf(const QString& title)
{
    QString name = title;
    for (const QChar c : QStringLiteral("[]:*?/\\"))
        name.replace(c, u' ');
    name = name.trimmed().left(31);
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

QString extensionOf(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Xlsx:
        return QStringLiteral("xlsx");
    case ExportFormat::Docx:
        return QStringLiteral("docx");
    case ExportFormat::Html:
        return QStringLiteral("html");
    }
    return QString();
}

QString filterOf(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Xlsx:
        return QStringLiteral("Excel文件 (*.xlsx)");
    case ExportFormat::Docx:
        return QStringLiteral("Word文件 (*.docx)");
    case ExportFormat::Html:
        return QStringLiteral("Html文件 (*.html *.htm)");
    }
    return QString();
}

} // namespace

QByteArray BuildDocx(const StatTable& table, QString* error)
{
    const std::vector<std::pair<const char*, QByteArray>> entries = {
        {"[Content_Types].xml", QByteArray(kContentTypes)},
        {"_rels/.rels", QByteArray(kPackageRelationships)},
        {"word/document.xml", documentXml(table)},
    };
    QByteArray bytes;
    QString zipError;
    if (!zipEntries(entries, &bytes, &zipError)) {
        if (error)
            *error = zipError;
        return QByteArray();
    }
    return bytes;
}

QByteArray BuildHtml(const StatTable& table)
{
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n");
    html += QStringLiteral("<title>%1</title>\n").arg(htmlEscaped(table.title));
    html +=
        QStringLiteral("<style>\n"
                       "body { font-family: \"Microsoft YaHei\", \"WenQuanYi Micro Hei\", \"Noto Sans "
                       "CJK SC\", sans-serif; }\n"
                       "table { border-collapse: collapse; }\n"
                       "caption { font-weight: bold; padding: 6px; }\n"
                       "th, td { border: 1px solid #888; padding: 4px 8px; }\n"
                       "th { background: #eee; }\n"
                       "td.number { text-align: right; white-space: nowrap; }\n"
                       "tr.total td { font-weight: bold; }\n"
                       // Printed from a browser: the page across for a wide table, the heading again on
                       // every page, no row cut between two pages, the heading's shade kept.
                       "@page { size: %1; margin: 12mm; }\n"
                       "@media print {\n"
                       "  thead { display: table-header-group; }\n"
                       "  tr, td, th { break-inside: avoid; page-break-inside: avoid; }\n"
                       "  th { -webkit-print-color-adjust: exact; print-color-adjust: exact; }\n"
                       "}\n"
                       "</style>\n</head>\n<body>\n<table>\n")
            .arg(table.headings.size() > 6 ? QStringLiteral("A4 landscape") : QStringLiteral("A4 portrait"));
    html += QStringLiteral("<caption>%1<br/>%2</caption>\n")
                .arg(htmlEscaped(table.title), htmlEscaped(table.conditions));
    html += QStringLiteral("<thead>\n<tr>");
    for (const QString& heading : table.headings)
        html += QStringLiteral("<th>%1</th>").arg(htmlEscaped(heading));
    html += QStringLiteral("</tr>\n</thead>\n");

    const size_t dataRows = dataRowsOf(table);
    auto rowHtml = [&](const QStringList& cells, bool total = false) {
        QString row = total ? QStringLiteral("<tr class=\"total\">") : QStringLiteral("<tr>");
        for (int c = 0; c < table.headings.size(); ++c) {
            const QString text = c < cells.size() ? htmlEscaped(cells.at(c)) : QString();
            row += table.numericColumns.contains(c) ? QStringLiteral("<td class=\"number\">%1</td>").arg(text)
                                                    : QStringLiteral("<td>%1</td>").arg(text);
        }
        return row + QStringLiteral("</tr>\n");
    };
    // The total is among the table's last rows, not in its foot: a browser repeats a foot on every printed
    // page, where the whole table's total would stand under each page's part of it.
    html += QStringLiteral("<tbody>\n");
    for (size_t r = 0; r < table.rows.size(); ++r)
        html += rowHtml(table.rows[r], r >= dataRows);
    html += QStringLiteral("</tbody>\n");
    html += QStringLiteral("</table>\n</body>\n</html>\n");
    return html.toUtf8();
}

bool WriteStatExport(ExportFormat format, const QString& path, const StatTable& table, QString* error)
{
    QString failure;
    bool ok = false;
    switch (format) {
    case ExportFormat::Xlsx: {
        SheetTable sheet;
        sheet.sheetName = sheetNameOf(table.title);
        sheet.titleLines = QStringList{table.title, table.conditions};
        sheet.dateColumns = table.dateColumns;
        sheet.headings = table.headings;
        sheet.rows = table.rows;
        sheet.numericColumns = table.numericColumns;
        sheet.footRows = table.footRows;
        ok = WriteXlsx(path, sheet, &failure);
        break;
    }
    case ExportFormat::Docx: {
        const QByteArray bytes = BuildDocx(table, &failure);
        ok = !bytes.isEmpty() && WriteFileSafely(path, bytes, &failure);
        break;
    }
    case ExportFormat::Html:
        ok = WriteFileSafely(path, BuildHtml(table), &failure);
        break;
    }
    if (!ok && error)
        *error = failure;
    return ok;
}

QString ProposedExportName(const QString& caption, const QString& period, ExportFormat format)
{
    return QStringLiteral("%1(%2).%3").arg(caption, period, extensionOf(format));
}

QString ExportPeriodText(const StatConditions& conditions, const QDate& today)
{
    const QString format = QStringLiteral("yyyy年MM月dd日");
    if (!conditions.useDate)
        return QStringLiteral("全部日期（统计时间%1）").arg(today.toString(format));
    if (conditions.begin == conditions.end)
        return conditions.begin.toString(format);
    return QStringLiteral("%1至%2").arg(conditions.begin.toString(format), conditions.end.toString(format));
}

void ExportStatTable(ExportFormat format, const StatTable& table)
{
    const QString name = ProposedExportName(
        table.title,
        table.period.isEmpty() ? ExportPeriodText(StatConditions(), QDate::currentDate()) : table.period,
        format);
    QStringList suffixes{extensionOf(format)};
    if (format == ExportFormat::Html)
        suffixes << QStringLiteral("htm");
    ExportToChosenPath(
        QString(), ProposedExportPath(QStandardPaths::DocumentsLocation, name), filterOf(format), suffixes,
        [&](const QString& path, QString* error) { return WriteStatExport(format, path, table, error); });
}
