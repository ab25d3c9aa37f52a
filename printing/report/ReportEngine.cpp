#include "ReportEngine.h"

#include "Expression.h"

#include <QDate>
#include <QFontMetricsF>
#include <QTime>

namespace report {

DataSet::DataSet(const QString& name, const QStringList& fields) : m_name(name), m_fields(fields)
{
    for (int i = 0; i < fields.size(); ++i) {
        const QString key = fields.at(i).toLower();
        if (!m_index.contains(key))
            m_index.insert(key, i);
    }
}

void DataSet::addRow(QVariantList values)
{
    m_rows.push_back(std::move(values));
}

QVariant DataSet::value(int row, int field) const
{
    if (row < 0 || row >= int(m_rows.size()) || field < 0 || field >= m_rows[row].size())
        return QVariant();
    return m_rows[row].at(field);
}

namespace {

// Page numbers are known only when the run is complete; they travel as these marks until then.
constexpr QChar kPageMark = QChar(0x0001);
constexpr QChar kTotalPagesMark = QChar(0x0002);
constexpr int kMaxPagesPerRun = 2000; // a layout whose band can never fit must not loop forever

class Preparer
{
public:
    Preparer(std::shared_ptr<const Layout> layout, const QHash<QString, DataSet>& dataSets,
             PreparedReport& out)
        : m_layout(std::move(layout)), m_dataSets(dataSets), m_out(out)
    {
    }

    void run()
    {
        m_firstPage = m_out.pages.size();
        for (const PageDef& page : m_layout->pages)
            runPage(page);
        const int total = int(m_out.pages.size() - m_firstPage);
        for (size_t i = m_firstPage; i < m_out.pages.size(); ++i) {
            for (PreparedItem& item : m_out.pages[i].items) {
                if (item.object->hasPageVariables) {
                    item.text.replace(kPageMark, QString::number(int(i - m_firstPage) + 1));
                    item.text.replace(kTotalPagesMark, QString::number(total));
                }
            }
        }
    }

private:
    struct Group
    {
        const BandDef* header = nullptr;
        const BandDef* master = nullptr;
        const BandDef* footer = nullptr;
    };

    void runPage(const PageDef& page)
    {
        m_page = &page;
        m_pagesOfDef = 0;
        m_title = m_pageHeader = m_pageFooter = m_overlay = m_summary = nullptr;
        m_children.clear();
        std::vector<Group> flow;
        const BandDef* pendingHeader = nullptr;
        for (const BandDef& band : page.bands) {
            switch (band.kind) {
            case BandKind::ReportTitle:
                m_title = m_title ? m_title : &band;
                break;
            case BandKind::PageHeader:
                m_pageHeader = m_pageHeader ? m_pageHeader : &band;
                break;
            case BandKind::PageFooter:
                m_pageFooter = m_pageFooter ? m_pageFooter : &band;
                break;
            case BandKind::Overlay:
                m_overlay = m_overlay ? m_overlay : &band;
                break;
            case BandKind::ReportSummary:
                m_summary = m_summary ? m_summary : &band;
                break;
            case BandKind::Child:
                m_children.insert(band.name.toLower(), &band);
                break;
            case BandKind::Header:
                if (pendingHeader)
                    flow.push_back({pendingHeader, nullptr, nullptr});
                pendingHeader = &band;
                break;
            case BandKind::MasterData:
                flow.push_back({pendingHeader, &band, nullptr});
                pendingHeader = nullptr;
                break;
            case BandKind::Footer:
                if (pendingHeader) {
                    flow.push_back({pendingHeader, nullptr, nullptr});
                    pendingHeader = nullptr;
                }
                if (!flow.empty() && flow.back().master && !flow.back().footer)
                    flow.back().footer = &band;
                else
                    flow.push_back({nullptr, nullptr, &band});
                break;
            case BandKind::Other:
                break;
            }
        }
        if (pendingHeader)
            flow.push_back({pendingHeader, nullptr, nullptr});

        startPage();
        for (const Group& g : flow) {
            if (m_out.pages.size() - m_firstPage > kMaxPagesPerRun)
                break;
            if (g.master)
                runGroup(g);
            else if (g.header)
                printBand(*g.header);
            else if (g.footer)
                printBand(*g.footer);
        }
        if (m_summary)
            printBand(*m_summary);
        finishPage(true);
    }

    void runGroup(const Group& g)
    {
        const BandDef& master = *g.master;
        const DataSet* set = nullptr;
        int records = 0;
        if (!master.dataSet.isEmpty()) {
            set = dataSet(master.dataSet);
            records = set ? set->rowCount() : 0;
            if (master.rowCount > 0)
                records = std::min(records, master.rowCount);
        } else {
            records = master.rowCount;
        }
        const bool printEmpty = records == 0 && master.printIfDetailEmpty;
        if (records == 0 && !printEmpty)
            return;
        if (g.header) {
            printBand(*g.header);
            if (g.header->reprintOnNewPage)
                m_reprintHeader = g.header;
        }
        const int n = master.fixedRows;
        m_rowSet = set;
        for (int k = 1; k <= records; ++k) {
            if (n > 0 && k > 1 && (k - 1) % n == 0)
                newPage();
            m_row = k - 1;
            m_line = k;
            m_emptyRow = false;
            printBand(master);
            if (m_out.pages.size() - m_firstPage > kMaxPagesPerRun)
                break;
        }
        const int printed = printEmpty ? 1 : records;
        int padding = n > 0 ? (n - printed % n) % n : 0;
        if (printEmpty)
            ++padding;
        m_emptyRow = true;
        for (int i = 0; i < padding; ++i)
            printBand(master);
        m_emptyRow = false;
        m_rowSet = nullptr;
        m_row = 0;
        m_line = 0;
        m_reprintHeader = nullptr;
        if (g.footer)
            printBand(*g.footer);
    }

    const DataSet* dataSet(const QString& lowerName) const
    {
        const auto it = m_dataSets.constFind(lowerName);
        return it == m_dataSets.constEnd() ? nullptr : &*it;
    }

    QVariant fieldValue(const QString& set, const QString& field) const
    {
        const DataSet* ds = dataSet(set);
        if (!ds)
            return QVariant();
        if (ds == m_rowSet && m_emptyRow)
            return QVariant();
        return ds->value(ds == m_rowSet ? m_row : 0, ds->fieldIndex(field));
    }

    QString evaluate(const ObjectDef& o, const BandDef& band) const
    {
        if (!o.dataField.isEmpty()) {
            const QString set = o.dataSet.isEmpty() ? band.dataSet : o.dataSet;
            return FormatValue(fieldValue(set, o.dataField), o.formatKind, o.formatString, o.hideZeros);
        }
        if (o.segments.size() == 1 && o.segments.front().kind == TextSegment::Literal)
            return o.segments.front().text;
        QString out;
        for (const TextSegment& s : o.segments) {
            switch (s.kind) {
            case TextSegment::Literal:
                out += s.text;
                break;
            case TextSegment::Field:
                out += FormatValue(fieldValue(s.dataSet, s.field), o.formatKind, o.formatString, o.hideZeros);
                break;
            case TextSegment::LineNumber:
                if (!m_emptyRow && m_line > 0)
                    out += QString::number(m_line);
                break;
            case TextSegment::PageNumber:
                out += kPageMark;
                break;
            case TextSegment::TotalPages:
                out += kTotalPagesMark;
                break;
            case TextSegment::Date:
                out += QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
                break;
            case TextSegment::Time:
                out += QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
                break;
            case TextSegment::Unknown:
                break;
            }
        }
        return out;
    }

    double textHeight(const ObjectDef& o, const QString& text)
    {
        auto it = m_metrics.find(&o);
        if (it == m_metrics.end())
            it = m_metrics.insert(&o, QFontMetricsF(o.font));
        const double width = std::max(1.0, o.rect.width() - 2 * o.gapX);
        const QRectF r = it->boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text);
        return r.height() + 2 * o.gapY;
    }

    double printableHeight() const
    {
        return (m_page->paperHeight - m_page->topMargin - m_page->bottomMargin) * kPixelsPerMm;
    }

    // Fills the texts of a band and returns its height (grown by stretching texts).
    double layoutBand(const BandDef& band, std::vector<QString>& texts, std::vector<double>& heights)
    {
        texts.resize(band.objects.size());
        heights.resize(band.objects.size());
        double h = band.height;
        for (size_t i = 0; i < band.objects.size(); ++i) {
            const ObjectDef& o = band.objects[i];
            heights[i] = o.rect.height();
            if (o.kind == ObjectKind::Memo && o.visible)
                texts[i] = evaluate(o, band);
            if (band.stretched && o.kind == ObjectKind::Memo && o.stretchMode == smActualHeight &&
                o.rotation == 0) {
                heights[i] = std::max(o.rect.height(), textHeight(o, texts[i]));
                h = std::max(h, o.rect.y() + heights[i]);
            }
        }
        if (band.stretched) {
            for (size_t i = 0; i < band.objects.size(); ++i) {
                if (band.objects[i].stretchMode == smMaxHeight)
                    heights[i] = std::max(heights[i], h - band.objects[i].rect.y());
            }
        }
        return h;
    }

    void emitBand(const BandDef& band, double y, const std::vector<QString>& texts,
                  const std::vector<double>& heights)
    {
        PreparedPage& page = m_out.pages.back();
        const double x0 = m_page->leftMargin * kPixelsPerMm + band.left;
        const double y0 = m_page->topMargin * kPixelsPerMm + y;
        for (size_t i = 0; i < band.objects.size(); ++i) {
            const ObjectDef& o = band.objects[i];
            if (!o.visible || o.kind == ObjectKind::Other)
                continue;
            PreparedItem item;
            item.object = &o;
            item.rect = QRectF(x0 + o.rect.x(), y0 + o.rect.y(), o.rect.width(), heights[i]);
            if (o.kind == ObjectKind::Memo)
                item.text = texts[i];
            else if (o.kind == ObjectKind::Picture)
                item.image = o.picture;
            page.items.push_back(std::move(item));
        }
    }

    void placeFixed(const BandDef& band, double y)
    {
        std::vector<QString> texts;
        std::vector<double> heights;
        layoutBand(band, texts, heights);
        emitBand(band, y, texts, heights);
    }

    double placeFlowing(const BandDef& band)
    {
        std::vector<QString> texts;
        std::vector<double> heights;
        const double h = layoutBand(band, texts, heights);
        emitBand(band, m_y, texts, heights);
        m_y += h;
        return h;
    }

    void printBand(const BandDef& band, int depth = 0)
    {
        std::vector<QString> texts;
        std::vector<double> heights;
        const double h = layoutBand(band, texts, heights);
        if (band.startNewPage && m_y > m_bodyTop + 0.01)
            newPage();
        if (m_y + h > m_bottomLimit + 0.01 && m_y > m_bodyTop + 0.01)
            newPage();
        emitBand(band, m_y, texts, heights);
        m_y += h;
        if (!band.child.isEmpty() && depth < 16) {
            const BandDef* child = m_children.value(band.child.toLower());
            if (child)
                printBand(*child, depth + 1);
        }
    }

    void startPage()
    {
        PreparedPage page;
        page.paperWidth = m_page->paperWidth;
        page.paperHeight = m_page->paperHeight;
        page.landscape = m_page->landscape;
        page.layout = m_layout;
        m_out.pages.push_back(std::move(page));
        ++m_pagesOfDef;
        m_y = 0;
        if (m_overlay)
            placeFixed(*m_overlay, 0);
        const bool first = m_pagesOfDef == 1;
        if (first && m_title)
            printTop(*m_title);
        if (m_pageHeader && (!first || m_pageHeader->printOnFirstPage))
            printTop(*m_pageHeader);
        const bool footerHere = m_pageFooter && (!first || m_pageFooter->printOnFirstPage);
        m_bottomLimit = printableHeight() - (footerHere ? m_pageFooter->height : 0);
        m_bodyTop = m_y;
        if (!first && m_reprintHeader)
            placeFlowing(*m_reprintHeader);
        m_bodyTop = m_y;
    }

    void printTop(const BandDef& band)
    {
        placeFlowing(band);
        if (!band.child.isEmpty()) {
            if (const BandDef* child = m_children.value(band.child.toLower()))
                placeFlowing(*child);
        }
    }

    void finishPage(bool last)
    {
        if (!m_pageFooter)
            return;
        const bool first = m_pagesOfDef == 1;
        if (first && !m_pageFooter->printOnFirstPage)
            return;
        if (last && !m_pageFooter->printOnLastPage)
            return;
        placeFixed(*m_pageFooter, printableHeight() - m_pageFooter->height);
    }

    void newPage()
    {
        finishPage(false);
        startPage();
    }

    std::shared_ptr<const Layout> m_layout;
    const QHash<QString, DataSet>& m_dataSets;
    PreparedReport& m_out;
    size_t m_firstPage = 0;

    const PageDef* m_page = nullptr;
    int m_pagesOfDef = 0;
    const BandDef* m_title = nullptr;
    const BandDef* m_pageHeader = nullptr;
    const BandDef* m_pageFooter = nullptr;
    const BandDef* m_overlay = nullptr;
    const BandDef* m_summary = nullptr;
    const BandDef* m_reprintHeader = nullptr;
    QHash<QString, const BandDef*> m_children;
    double m_y = 0;
    double m_bodyTop = 0;
    double m_bottomLimit = 0;

    const DataSet* m_rowSet = nullptr;
    int m_row = 0;
    int m_line = 0;
    bool m_emptyRow = false;
    QHash<const ObjectDef*, QFontMetricsF> m_metrics;
};

} // namespace

ReportEngine::ReportEngine() : m_layout(std::make_shared<Layout>()) {}

void ReportEngine::clear()
{
    m_layout = std::make_shared<Layout>();
    m_dataSets.clear();
    m_prepared = PreparedReport();
}

bool ReportEngine::loadFromFile(const QString& path, QString* error)
{
    clear();
    const std::optional<LayoutDocument> doc = ReadLayoutFile(path, error);
    if (!doc)
        return false;
    setDocument(*doc);
    return true;
}

void ReportEngine::setDocument(const LayoutDocument& document)
{
    m_layout = std::make_shared<Layout>(CompileLayout(document));
}

std::shared_ptr<Layout> ReportEngine::mutableLayout()
{
    // Prepared pages point into the layout; a change after a prepare works on a copy so they stay as printed.
    if (m_layout.use_count() > 1)
        m_layout = std::make_shared<Layout>(*m_layout);
    return m_layout;
}

void ReportEngine::setPortrait(bool portrait)
{
    for (PageDef& page : mutableLayout()->pages) {
        if (page.landscape == !portrait)
            continue;
        page.landscape = !portrait;
        std::swap(page.paperWidth, page.paperHeight);
    }
}

void ReportEngine::addDataSet(DataSet dataSet)
{
    const QString key = dataSet.name().toLower();
    m_dataSets.insert(key, std::move(dataSet));
}

bool ReportEngine::hasObject(QStringView name) const
{
    return const_cast<Layout&>(*m_layout).findObject(name) != nullptr;
}

bool ReportEngine::setMemoText(QStringView name, const QString& text)
{
    if (!hasObject(name))
        return false;
    ObjectDef* o = mutableLayout()->findObject(name);
    if (o->kind != ObjectKind::Memo)
        return false;
    o->text = text;
    o->segments = {{TextSegment::Literal, text, {}, {}}};
    o->dataField.clear();
    o->hasPageVariables = false;
    return true;
}

bool ReportEngine::setPicture(QStringView name, const QImage& image)
{
    if (!hasObject(name))
        return false;
    ObjectDef* o = mutableLayout()->findObject(name);
    if (o->kind != ObjectKind::Picture)
        return false;
    o->picture = image;
    return true;
}

void ReportEngine::prepare(bool append)
{
    if (!append)
        m_prepared = PreparedReport();
    Preparer(m_layout, m_dataSets, m_prepared).run();
}

} // namespace report
