#include "ReportEngine.h"

#include "ChartDrawing.h"
#include "Expression.h"

#include <QDate>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTime>

#include <map>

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

void DataSet::setMaster(const QString& master, const QStringList& masterFields,
                        const QStringList& detailFields)
{
    m_master = master.toLower();
    m_masterFields.clear();
    m_detailFields.clear();
    for (const QString& f : masterFields)
        m_masterFields << f.toLower();
    for (const QString& f : detailFields)
        m_detailFields << f.toLower();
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
constexpr QChar kFieldMark = QChar(0x0003); // around each value in a rich text's evaluated text
constexpr int kMaxPagesPerRun = 2000;       // a layout whose band can never fit must not loop forever

// One data band with what belongs to it: its header and footer, the groups around it (outermost first) and
// the detail bands nested in it.
struct DataNode
{
    const BandDef* header = nullptr;
    const BandDef* band = nullptr; // null: a header or footer standing alone
    const BandDef* footer = nullptr;
    std::vector<std::pair<const BandDef*, const BandDef*>> groups; // group header, group footer
    std::vector<std::unique_ptr<DataNode>> details;
};

// The bands of one layout page sorted into what prints once, on every page and in the flow.
struct PageFlow
{
    const BandDef* title = nullptr;
    const BandDef* pageHeader = nullptr;
    const BandDef* pageFooter = nullptr;
    const BandDef* overlay = nullptr;
    const BandDef* summary = nullptr;
    QHash<QString, const BandDef*> children;
    std::vector<std::unique_ptr<DataNode>> flow;
};

int dataLevel(BandKind kind)
{
    switch (kind) {
    case BandKind::MasterData:
        return 1;
    case BandKind::DetailData:
        return 2;
    case BandKind::SubdetailData:
        return 3;
    default:
        return 0;
    }
}

std::unique_ptr<PageFlow> buildFlow(const PageDef& page)
{
    auto pf = std::make_unique<PageFlow>();
    std::vector<DataNode*> open; // open[level - 1]: the data band that deeper bands nest in
    const BandDef* pendingHeader = nullptr;
    std::vector<const BandDef*> pendingGroups;
    auto standalone = [&](const BandDef* header, const BandDef* footer) {
        auto node = std::make_unique<DataNode>();
        node->header = header;
        node->footer = footer;
        pf->flow.push_back(std::move(node));
        open.clear();
    };
    for (const BandDef& band : page.bands) {
        switch (band.kind) {
        case BandKind::ReportTitle:
            pf->title = pf->title ? pf->title : &band;
            break;
        case BandKind::PageHeader:
            pf->pageHeader = pf->pageHeader ? pf->pageHeader : &band;
            break;
        case BandKind::PageFooter:
            pf->pageFooter = pf->pageFooter ? pf->pageFooter : &band;
            break;
        case BandKind::Overlay:
            pf->overlay = pf->overlay ? pf->overlay : &band;
            break;
        case BandKind::ReportSummary:
            pf->summary = pf->summary ? pf->summary : &band;
            break;
        case BandKind::Child:
            pf->children.insert(band.name.toLower(), &band);
            break;
        case BandKind::Header:
            if (pendingHeader)
                standalone(pendingHeader, nullptr);
            pendingHeader = &band;
            break;
        case BandKind::GroupHeader:
            pendingGroups.push_back(&band);
            break;
        case BandKind::MasterData:
        case BandKind::DetailData:
        case BandKind::SubdetailData: {
            const int level = dataLevel(band.kind);
            auto node = std::make_unique<DataNode>();
            node->header = pendingHeader;
            node->band = &band;
            for (const BandDef* g : pendingGroups)
                node->groups.push_back({g, nullptr});
            pendingHeader = nullptr;
            pendingGroups.clear();
            DataNode* parent = nullptr;
            for (int l = std::min(level - 1, int(open.size())); l >= 1 && !parent; --l)
                parent = open[l - 1];
            DataNode* raw = node.get();
            if (parent)
                parent->details.push_back(std::move(node));
            else
                pf->flow.push_back(std::move(node));
            open.resize(level, nullptr);
            open[level - 1] = raw;
            break;
        }
        case BandKind::Footer: {
            if (pendingHeader) {
                standalone(pendingHeader, nullptr);
                pendingHeader = nullptr;
            }
            bool attached = false;
            for (int i = int(open.size()) - 1; i >= 0 && !attached; --i) {
                if (open[i] && !open[i]->footer) {
                    open[i]->footer = &band;
                    open.resize(i + 1);
                    attached = true;
                }
            }
            if (!attached)
                standalone(nullptr, &band);
            break;
        }
        case BandKind::GroupFooter: {
            bool attached = false;
            for (int i = int(open.size()) - 1; i >= 0 && !attached; --i) {
                if (!open[i])
                    continue;
                for (auto g = open[i]->groups.rbegin(); g != open[i]->groups.rend() && !attached; ++g) {
                    if (!g->second) {
                        g->second = &band;
                        attached = true;
                    }
                }
            }
            break;
        }
        case BandKind::Other:
            break;
        }
    }
    if (pendingHeader)
        standalone(pendingHeader, nullptr);
    return pf;
}

struct Accumulator
{
    double sum = 0;
    int count = 0;
    QVariant min;
    QVariant max;
};

struct AggregateInfo
{
    const ExprNode* node = nullptr;
    QString band;    // lower case; empty: every data band of `dataSet`
    QString dataSet; // lower case
};

QString firstFieldDataSet(const ExprNode& node)
{
    if (node.kind == ExprNode::Field)
        return node.name;
    for (const ExprPtr& a : node.args) {
        const QString s = firstFieldDataSet(*a);
        if (!s.isEmpty())
            return s;
    }
    return QString();
}

bool lessThan(const QVariant& a, const QVariant& b)
{
    double x = 0;
    double y = 0;
    if (ValueNumber(a, &x) && ValueNumber(b, &y))
        return x < y;
    return ValueText(a) < ValueText(b);
}

class Preparer : public ExprContext
{
public:
    Preparer(std::shared_ptr<const Layout> layout, const QHash<QString, DataSet>& dataSets,
             const QHash<QString, QVariant>& variables, PreparedReport& out)
        : m_layout(std::move(layout)), m_dataSets(dataSets), m_variables(variables), m_out(out)
    {
        collectAggregates();
    }

    void run()
    {
        m_firstPage = m_out.pages.size();
        for (const PageDef& page : m_layout->pages) {
            if (!page.isSubreport)
                runPage(page);
        }
        const int total = int(m_out.pages.size() - m_firstPage);
        for (size_t i = m_firstPage; i < m_out.pages.size(); ++i) {
            for (PreparedItem& item : m_out.pages[i].items) {
                if (item.object->hasPageVariables) {
                    item.text.replace(kPageMark, QString::number(int(i - m_firstPage) + 1));
                    item.text.replace(kTotalPagesMark, QString::number(total));
                    for (QString& t : item.fieldTexts) {
                        t.replace(kPageMark, QString::number(int(i - m_firstPage) + 1));
                        t.replace(kTotalPagesMark, QString::number(total));
                    }
                }
                // Only now is the text final ("page 3 of 12").
                if (item.object->autoWidth)
                    fitWidthToText(item);
            }
        }
    }

    // The alignment says which side stays where the designer put it: the left edge, the right edge or the
    // centre.
    void fitWidthToText(PreparedItem& item)
    {
        const ObjectDef& o = *item.object;
        if (o.kind != ObjectKind::Memo || o.rotation == 90 || o.rotation == 270)
            return;
        double textWidth = 0;
        const QFontMetricsF& metrics = metricsOf(o);
        for (const QString& line : item.text.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n"))))
            textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
        const double width = textWidth > 0 ? std::ceil(textWidth) + 2 * o.gapX : 0;
        QRectF& r = item.rect;
        if (o.hAlign == haRight)
            r.setLeft(r.right() - width);
        else if (o.hAlign == haCenter)
            r = QRectF(r.center().x() - width / 2, r.top(), width, r.height());
        else
            r.setWidth(width);
    }

    QVariant field(const QString& set, const QString& field) const override { return fieldValue(set, field); }

    QVariant variable(const QString& name) const override
    {
        if (name == u"page#" || name == u"page")
            return QString(kPageMark);
        if (name == u"totalpages#" || name == u"totalpages")
            return QString(kTotalPagesMark);
        if (name == u"line#" || name == u"line")
            return !m_emptyRow && m_line > 0 ? QVariant(m_line) : QVariant();
        if (name == u"date")
            return QDate::currentDate().startOfDay();
        if (name == u"time")
            return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
        return m_variables.value(name);
    }

    QVariant aggregate(const ExprNode& call) const override
    {
        const Accumulator a = m_accumulators.value(&call);
        if (call.name == u"count")
            return a.count;
        if (call.name == u"sum")
            return a.sum;
        if (call.name == u"avg")
            return a.count ? QVariant(a.sum / a.count) : QVariant(0.0);
        return call.name == u"min" ? a.min : a.max;
    }

private:
    void collectAggregates()
    {
        auto fromObject = [&](const ObjectDef& o, const BandDef* host) {
            std::vector<const ExprNode*> found;
            for (const TextSegment& s : o.segments)
                CollectAggregates(s.expression, found);
            CollectAggregates(o.barExpression, found);
            for (const ExprNode* n : found) {
                AggregateInfo info;
                info.node = n;
                info.band = n->aggregateBand();
                if (!n->args.empty())
                    info.dataSet = firstFieldDataSet(*n->args.front());
                m_aggregates.push_back(info);
                if (host)
                    m_bandAggregates[host].push_back(n);
            }
        };
        for (const PageDef& page : m_layout->pages) {
            for (const ObjectDef& o : page.objects)
                fromObject(o, nullptr);
            for (const BandDef& band : page.bands) {
                for (const ObjectDef& o : band.objects)
                    fromObject(o, &band);
            }
        }
    }

    // A printed row of a data band adds to every aggregate that runs over it.
    void accumulate(const BandDef& band)
    {
        if (m_aggregates.empty())
            return;
        const QString name = band.name.toLower();
        for (const AggregateInfo& info : m_aggregates) {
            const bool match = info.band.isEmpty() ? !info.dataSet.isEmpty() && info.dataSet == band.dataSet
                                                   : info.band == name;
            if (!match)
                continue;
            Accumulator& a = m_accumulators[info.node];
            if (info.node->name == u"count") {
                ++a.count;
                continue;
            }
            if (info.node->args.empty())
                continue;
            const QVariant v = EvaluateExpression(*info.node->args.front(), *this);
            if (!v.isValid() || v.isNull())
                continue;
            ++a.count;
            double x = 0;
            if (ValueNumber(v, &x))
                a.sum += x;
            if (!a.min.isValid() || lessThan(v, a.min))
                a.min = v;
            if (!a.max.isValid() || lessThan(a.max, v))
                a.max = v;
        }
    }

    // A footer's totals start again after it has printed (a group's, a page's).
    void resetAggregates(const BandDef& band)
    {
        const auto it = m_bandAggregates.constFind(&band);
        if (it == m_bandAggregates.constEnd())
            return;
        for (const ExprNode* n : *it)
            m_accumulators.remove(n);
    }

    PageFlow& flowOf(const PageDef& page)
    {
        auto& slot = m_flows[&page];
        if (!slot)
            slot = buildFlow(page);
        return *slot;
    }

    void runPage(const PageDef& page)
    {
        m_page = &page;
        m_pagesOfDef = 0;
        m_pf = &flowOf(page);
        startPage();
        runFlow(*m_pf);
        if (m_pf->summary)
            printBand(*m_pf->summary);
        finishPage(true);
    }

    void runFlow(const PageFlow& pf)
    {
        for (const auto& node : pf.flow) {
            if (tooManyPages())
                break;
            if (node->band)
                runNode(*node);
            else if (node->header)
                printBand(*node->header);
            else if (node->footer)
                printBand(*node->footer);
        }
    }

    bool tooManyPages() const { return m_out.pages.size() - m_firstPage > kMaxPagesPerRun; }

    // The rows a data band prints: its record set's, those of the current master row when it is a detail;
    // without a record set, RowCount rows. RowCount never caps a record set: a layout copied from one
    // without lines (RowCount 1) and given the lines would print only the first.
    std::vector<int> rowsOf(const BandDef& band, const DataSet** setOut) const
    {
        std::vector<int> rows;
        const DataSet* set = nullptr;
        if (!band.dataSet.isEmpty()) {
            set = dataSet(band.dataSet);
            if (set) {
                const DataSet* master = set->masterName().isEmpty() ? nullptr : dataSet(set->masterName());
                const bool filtered = master && m_current.contains(master);
                std::vector<int> masterIdx, detailIdx;
                if (filtered) {
                    for (int i = 0; i < set->masterFields().size() && i < set->detailFields().size(); ++i) {
                        masterIdx.push_back(master->fieldIndex(set->masterFields().at(i)));
                        detailIdx.push_back(set->fieldIndex(set->detailFields().at(i)));
                    }
                }
                const int masterRow = filtered ? m_current.value(master) : 0;
                for (int r = 0; r < set->rowCount(); ++r) {
                    bool keep = true;
                    for (size_t k = 0; k < masterIdx.size() && keep; ++k)
                        keep = ValueText(set->value(r, detailIdx[k])) ==
                               ValueText(master->value(masterRow, masterIdx[k]));
                    if (keep)
                        rows.push_back(r);
                }
            }
        } else {
            for (int r = 0; r < band.rowCount; ++r)
                rows.push_back(r);
        }
        *setOut = set;
        return rows;
    }

    QVariant groupValue(const BandDef& groupHeader)
    {
        return groupHeader.condition ? EvaluateExpression(*groupHeader.condition, *this) : QVariant();
    }

    void runNode(const DataNode& node)
    {
        const BandDef& band = *node.band;
        const DataSet* set = nullptr;
        const std::vector<int> rows = rowsOf(band, &set);
        const int records = int(rows.size());
        const bool printEmpty = records == 0 && band.printIfDetailEmpty;
        if (records == 0 && !printEmpty)
            return;
        const BandDef* savedReprint = m_reprintHeader;
        if (node.header) {
            printBand(*node.header);
            if (node.header->reprintOnNewPage)
                m_reprintHeader = node.header;
        }
        const bool hadRow = set && m_current.contains(set);
        const int savedRow = hadRow ? m_current.value(set) : 0;
        const int savedLine = m_line;
        const int n = band.fixedRows;
        std::vector<QString> groupValues(node.groups.size());
        for (int k = 1; k <= records; ++k) {
            if (n > 0 && k > 1 && (k - 1) % n == 0) {
                closeColumnRow();
                newPage();
            }
            if (set)
                m_current.insert(set, rows[k - 1]);
            m_line = k;
            m_emptyRow = false;
            if (!node.groups.empty()) {
                size_t changed = node.groups.size();
                std::vector<QString> values(node.groups.size());
                for (size_t g = 0; g < node.groups.size(); ++g) {
                    values[g] = ValueText(groupValue(*node.groups[g].first));
                    if (changed == node.groups.size() && (k == 1 || values[g] != groupValues[g]))
                        changed = g;
                }
                if (changed < node.groups.size()) {
                    closeColumnRow();
                    if (k > 1) {
                        // The closing footers still see the group's last row.
                        if (set)
                            m_current.insert(set, rows[k - 2]);
                        printGroupFooters(node, changed);
                        if (set)
                            m_current.insert(set, rows[k - 1]);
                    }
                    for (size_t g = changed; g < node.groups.size(); ++g) {
                        const BandDef& header = *node.groups[g].first;
                        if (header.keepTogether)
                            keepGroupTogether(node, g, rows, k - 1, set);
                        printBand(header);
                    }
                    groupValues = values;
                }
            }
            if (band.columns > 1) {
                printInColumn(band);
            } else {
                if (band.keepTogether)
                    keepRowTogether(node);
                printBand(band);
            }
            accumulate(band);
            if (!node.details.empty())
                closeColumnRow();
            for (const auto& detail : node.details) {
                const int line = m_line;
                runNode(*detail);
                m_line = line;
            }
            if (tooManyPages())
                break;
        }
        if (!node.groups.empty() && records > 0) {
            closeColumnRow();
            printGroupFooters(node, 0);
        }
        const int printed = printEmpty ? 1 : records;
        int padding = n > 0 ? (n - printed % n) % n : 0;
        if (printEmpty)
            ++padding;
        m_emptyRow = true;
        m_emptySet = set;
        for (int i = 0; i < padding; ++i) {
            if (band.columns > 1)
                printInColumn(band);
            else
                printBand(band);
        }
        closeColumnRow();
        m_emptyRow = false;
        m_emptySet = nullptr;
        if (set) {
            if (hadRow)
                m_current.insert(set, savedRow);
            else
                m_current.remove(set);
        }
        m_line = savedLine;
        m_reprintHeader = savedReprint;
        if (node.footer)
            printBand(*node.footer);
    }

    // A record of a band with columns goes into the next column of the current row; the row ends (and the
    // flow moves below its tallest record) when its last column is filled or something else prints.
    void printInColumn(const BandDef& band)
    {
        std::vector<QString> texts;
        std::vector<double> heights;
        const double h = layoutBand(band, texts, heights);
        if (m_column > 0 && m_y + h > m_bottomLimit + 0.01)
            closeColumnRow();
        if (m_column == 0 && m_y + h > m_bottomLimit + 0.01 && m_y > m_bodyTop + 0.01)
            newPage();
        const double width = band.columnWidth > 0 ? band.columnWidth : band.width / band.columns;
        emitBand(band, m_y, h, texts, heights, m_xOffset + m_column * (width + band.columnGap));
        m_rowHeight = std::max(m_rowHeight, h);
        if (++m_column >= band.columns)
            closeColumnRow();
    }

    void closeColumnRow()
    {
        if (m_column == 0)
            return;
        m_y += m_rowHeight;
        m_column = 0;
        m_rowHeight = 0;
    }

    void printGroupFooters(const DataNode& node, size_t downTo)
    {
        for (size_t g = node.groups.size(); g-- > downTo;) {
            if (node.groups[g].second)
                printBand(*node.groups[g].second);
        }
    }

    double bandHeight(const BandDef& band)
    {
        std::vector<QString> texts;
        std::vector<double> heights;
        return layoutBand(band, texts, heights);
    }

    // A group whose header keeps it together starts on a new page when the rest of this one cannot hold it.
    void keepGroupTogether(const DataNode& node, size_t level, const std::vector<int>& rows, int first,
                           const DataSet* set)
    {
        double h = 0;
        for (size_t g = level; g < node.groups.size(); ++g)
            h += bandHeight(*node.groups[g].first);
        const QString value = ValueText(groupValue(*node.groups[level].first));
        const int savedRow = set ? m_current.value(set) : 0;
        for (size_t r = size_t(first); r < rows.size(); ++r) {
            if (set)
                m_current.insert(set, rows[r]);
            if (ValueText(groupValue(*node.groups[level].first)) != value)
                break;
            h += bandHeight(*node.band);
        }
        if (set)
            m_current.insert(set, savedRow);
        for (size_t g = level; g < node.groups.size(); ++g) {
            if (node.groups[g].second)
                h += bandHeight(*node.groups[g].second);
        }
        if (m_y + h > m_bottomLimit + 0.01 && m_y > m_bodyTop + 0.01 && h <= m_bottomLimit - m_bodyTop)
            newPage();
    }

    // A data band that keeps together moves to a new page with its details' bands when they do not fit here.
    void keepRowTogether(const DataNode& node)
    {
        double h = bandHeight(*node.band) + childChainHeight(*node.band);
        for (const auto& detail : node.details) {
            const DataSet* set = nullptr;
            const std::vector<int> rows = rowsOf(*detail->band, &set);
            if (detail->header && !rows.empty())
                h += bandHeight(*detail->header);
            for (int r : rows) {
                if (set)
                    m_current.insert(set, r);
                h += bandHeight(*detail->band);
            }
            if (set)
                m_current.remove(set);
            if (detail->footer && !rows.empty())
                h += bandHeight(*detail->footer);
        }
        if (m_y + h > m_bottomLimit + 0.01 && m_y > m_bodyTop + 0.01 && h <= m_bottomLimit - m_bodyTop)
            newPage();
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
        if (m_emptyRow && ds == m_emptySet)
            return QVariant();
        return ds->value(m_current.value(ds, 0), ds->fieldIndex(field));
    }

    QString evaluate(const ObjectDef& o, const BandDef* band) const
    {
        if (!o.dataField.isEmpty()) {
            const QString set = o.dataSet.isEmpty() && band ? band->dataSet : o.dataSet;
            return FormatValue(fieldValue(set, o.dataField), o.formatKind, o.formatString, o.hideZeros);
        }
        if (o.kind == ObjectKind::Barcode && o.barExpression)
            return ValueText(EvaluateExpression(*o.barExpression, *this));
        if (o.segments.size() == 1 && o.segments.front().kind == TextSegment::Literal)
            return o.segments.front().text;
        QString out;
        for (const TextSegment& s : o.segments) {
            if (o.kind == ObjectKind::RichText && s.kind != TextSegment::Literal)
                out += kFieldMark + segmentText(o, s) + kFieldMark;
            else
                out += segmentText(o, s);
        }
        return out;
    }

    QString segmentText(const ObjectDef& o, const TextSegment& s) const
    {
        const int kind = s.formatKind >= 0 ? s.formatKind : o.formatKind;
        const QString& format = s.formatKind >= 0 ? s.formatString : o.formatString;
        switch (s.kind) {
        case TextSegment::Literal:
            return s.text;
        case TextSegment::Field:
            return FormatValue(fieldValue(s.dataSet, s.field), kind, format, o.hideZeros);
        case TextSegment::Expression:
            return FormatValue(EvaluateExpression(*s.expression, *this), kind, format, o.hideZeros);
        case TextSegment::LineNumber:
            return !m_emptyRow && m_line > 0 ? QString::number(m_line) : QString();
        case TextSegment::PageNumber:
            return kPageMark;
        case TextSegment::TotalPages:
            return kTotalPagesMark;
        case TextSegment::Date:
            return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        case TextSegment::Time:
            return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
        case TextSegment::Unknown:
            break;
        }
        return QString();
    }

    const QFontMetricsF& metricsOf(const ObjectDef& o)
    {
        auto it = m_metrics.find(&o);
        if (it == m_metrics.end())
            it = m_metrics.insert(&o, QFontMetricsF(o.font));
        return *it;
    }

    double textHeight(const ObjectDef& o, const QString& text)
    {
        // A text whose width follows it never wraps.
        const double width = o.autoWidth ? 1e6 : std::max(1.0, o.rect.width() - 2 * o.gapX);
        const QRectF r = metricsOf(o).boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text);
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
            if ((o.kind == ObjectKind::Memo || o.kind == ObjectKind::Barcode ||
                 o.kind == ObjectKind::RichText) &&
                o.visible)
                texts[i] = evaluate(o, &band);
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

    // A data series runs over every record of its data set (a detail's: those of the current master record),
    // or over those of the band it names.
    std::shared_ptr<const ChartValues> chartValues(const ChartDef& chart)
    {
        auto values = std::make_shared<ChartValues>();
        for (const ChartSeriesDef& s : chart.series) {
            if (s.dataType == dtFixedData) {
                values->series.push_back(FixedChartPoints(s));
                continue;
            }
            BandDef source;
            source.dataSet = s.dataSet;
            for (const BandDef& band : m_page->bands) {
                if (s.dataType == dtBandData && band.name.compare(s.band, Qt::CaseInsensitive) == 0)
                    source.dataSet = band.dataSet;
            }
            const DataSet* set = nullptr;
            const std::vector<int> rows =
                source.dataSet.isEmpty() ? std::vector<int>() : rowsOf(source, &set);
            const bool hadRow = set && m_current.contains(set);
            const int savedRow = hadRow ? m_current.value(set) : 0;
            std::vector<ChartPoint> points;
            for (const int row : rows) {
                m_current.insert(set, row);
                ChartPoint point;
                point.label = s.label ? ValueText(EvaluateExpression(*s.label, *this)) : QString();
                if (s.value)
                    ValueNumber(EvaluateExpression(*s.value, *this), &point.value);
                points.push_back(point);
            }
            if (set && hadRow)
                m_current.insert(set, savedRow);
            else if (set)
                m_current.remove(set);
            values->series.push_back(ArrangeChartPoints(s, std::move(points)));
        }
        return values;
    }

    void emitObject(const ObjectDef& o, double x0, double y0, double height, const QString& text)
    {
        if (!o.visible || o.kind == ObjectKind::Other || o.kind == ObjectKind::Subreport)
            return;
        PreparedItem item;
        item.object = &o;
        item.rect = QRectF(x0 + o.rect.x(), y0 + o.rect.y(), o.rect.width(), height);
        if (o.kind == ObjectKind::Memo || o.kind == ObjectKind::Barcode)
            item.text = text;
        else if (o.kind == ObjectKind::RichText)
            fillRichText(text, item);
        else if (o.kind == ObjectKind::Picture)
            item.image = o.picture;
        else if (o.kind == ObjectKind::Chart && o.chart)
            item.chart = chartValues(*o.chart);
        m_out.pages.back().items.push_back(std::move(item));
    }

    // A rich text's evaluated text carries each expression's value between two marks, so that the value can
    // take the place and the format of its expression in the paragraphs.
    static void fillRichText(const QString& text, PreparedItem& item)
    {
        const QStringList parts = text.split(kFieldMark);
        for (qsizetype i = 1; i < parts.size(); i += 2)
            item.fieldTexts << parts.at(i);
        item.text = text;
        item.text.remove(kFieldMark);
    }

    void emitBand(const BandDef& band, double y, double height, const std::vector<QString>& texts,
                  const std::vector<double>& heights, double xOffset = 0)
    {
        const double x0 = m_page->leftMargin * kPixelsPerMm + band.left + xOffset;
        const double y0 = m_page->topMargin * kPixelsPerMm + y;
        if (band.hasBackground) {
            PreparedItem item;
            item.object = &band.background;
            item.rect = QRectF(x0, y0, band.width, height);
            m_out.pages.back().items.push_back(std::move(item));
        }
        for (size_t i = 0; i < band.objects.size(); ++i)
            emitObject(band.objects[i], x0, y0, heights[i], texts[i]);
    }

    void placeFixed(const BandDef& band, double y)
    {
        std::vector<QString> texts;
        std::vector<double> heights;
        const double h = layoutBand(band, texts, heights);
        emitBand(band, y, h, texts, heights);
        resetAggregates(band);
    }

    double placeFlowing(const BandDef& band)
    {
        std::vector<QString> texts;
        std::vector<double> heights;
        const double h = layoutBand(band, texts, heights);
        const double top = m_y;
        emitBand(band, top, h, texts, heights);
        m_y += h;
        for (const ObjectDef& o : band.objects) {
            if (o.kind == ObjectKind::Subreport && o.visible)
                printSubreport(o, band, top, h);
        }
        return h;
    }

    const BandDef* childOf(const BandDef& band) const
    {
        return band.child.isEmpty() ? nullptr : m_pf->children.value(band.child.toLower());
    }

    double childChainHeight(const BandDef& band)
    {
        double h = 0;
        const BandDef* child = childOf(band);
        for (int depth = 0; child && depth < 16; ++depth, child = childOf(*child))
            h += bandHeight(*child);
        return h;
    }

    void printBand(const BandDef& band, int depth = 0)
    {
        std::vector<QString> texts;
        std::vector<double> heights;
        const double h = layoutBand(band, texts, heights);
        if (band.startNewPage && m_y > m_bodyTop + 0.01)
            newPage();
        // A band and its child bands print on one page when they can.
        const double together = depth == 0 ? h + childChainHeight(band) : h;
        if (m_y + together > m_bottomLimit + 0.01 && m_y > m_bodyTop + 0.01 &&
            together <= m_bottomLimit - m_bodyTop)
            newPage();
        else if (m_y + h > m_bottomLimit + 0.01 && m_y > m_bodyTop + 0.01)
            newPage();
        const double top = m_y;
        emitBand(band, top, h, texts, heights, m_xOffset);
        m_y += h;
        if (band.kind != BandKind::MasterData && band.kind != BandKind::DetailData &&
            band.kind != BandKind::SubdetailData)
            resetAggregates(band);
        for (const ObjectDef& o : band.objects) {
            if (o.kind == ObjectKind::Subreport && o.visible)
                printSubreport(o, band, top, h);
        }
        if (const BandDef* child = childOf(band); child && depth < 16)
            printBand(*child, depth + 1);
    }

    // The subreport's page flows from where its object stands; the band ends below whatever came lower.
    void printSubreport(const ObjectDef& o, const BandDef& band, double bandTop, double bandHeight)
    {
        const PageDef* target = nullptr;
        for (const PageDef& page : m_layout->pages) {
            if (page.isSubreport && page.name.compare(o.subreportPage, Qt::CaseInsensitive) == 0)
                target = &page;
        }
        if (!target || m_subreportDepth >= 4)
            return;
        const size_t pageBefore = m_out.pages.size();
        PageFlow* savedFlow = m_pf;
        const double savedX = m_xOffset;
        ++m_subreportDepth;
        m_xOffset += band.left + o.rect.x();
        m_y = bandTop + o.rect.y();
        PageFlow& pf = flowOf(*target);
        m_pf = &pf;
        if (pf.title)
            printBand(*pf.title);
        runFlow(pf);
        if (pf.summary)
            printBand(*pf.summary);
        m_pf = savedFlow;
        m_xOffset = savedX;
        --m_subreportDepth;
        if (m_out.pages.size() == pageBefore)
            m_y = std::max(m_y, bandTop + bandHeight);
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
        // The page's own bands stand where the page puts them, not where a subreport flows.
        const double savedX = m_xOffset;
        PageFlow* savedFlow = m_pf;
        m_xOffset = 0;
        m_pf = &flowOf(*m_page);
        const PageFlow& pf = *m_pf;
        if (pf.overlay)
            placeFixed(*pf.overlay, 0);
        for (const ObjectDef& o : m_page->objects) {
            const QString text =
                o.kind == ObjectKind::Memo || o.kind == ObjectKind::Barcode || o.kind == ObjectKind::RichText
                    ? evaluate(o, nullptr)
                    : QString();
            emitObject(o, m_page->leftMargin * kPixelsPerMm, m_page->topMargin * kPixelsPerMm,
                       o.rect.height(), text);
        }
        const bool first = m_pagesOfDef == 1;
        const bool footerHere = pf.pageFooter && (!first || pf.pageFooter->printOnFirstPage);
        m_bottomLimit = printableHeight() - (footerHere ? pf.pageFooter->height : 0);
        m_bodyTop = 0;
        if (first && pf.title)
            printTop(*pf.title);
        if (pf.pageHeader && (!first || pf.pageHeader->printOnFirstPage))
            printTop(*pf.pageHeader);
        m_bodyTop = m_y;
        m_pf = savedFlow;
        if (!first && m_reprintHeader)
            placeFlowing(*m_reprintHeader);
        m_bodyTop = m_y;
        m_xOffset = savedX;
    }

    void printTop(const BandDef& band)
    {
        placeFlowing(band);
        if (const BandDef* child = childOf(band))
            placeFlowing(*child);
    }

    void finishPage(bool last)
    {
        const PageFlow& pf = flowOf(*m_page);
        if (!pf.pageFooter)
            return;
        const bool first = m_pagesOfDef == 1;
        if (first && !pf.pageFooter->printOnFirstPage)
            return;
        if (last && !pf.pageFooter->printOnLastPage)
            return;
        const double savedX = m_xOffset;
        m_xOffset = 0;
        placeFixed(*pf.pageFooter, printableHeight() - pf.pageFooter->height);
        m_xOffset = savedX;
    }

    void newPage()
    {
        finishPage(false);
        startPage();
    }

    std::shared_ptr<const Layout> m_layout;
    const QHash<QString, DataSet>& m_dataSets;
    const QHash<QString, QVariant>& m_variables;
    PreparedReport& m_out;
    size_t m_firstPage = 0;

    std::map<const PageDef*, std::unique_ptr<PageFlow>> m_flows;
    const PageDef* m_page = nullptr;
    PageFlow* m_pf = nullptr;
    int m_pagesOfDef = 0;
    const BandDef* m_reprintHeader = nullptr;
    double m_y = 0;
    double m_xOffset = 0;
    int m_subreportDepth = 0;
    int m_column = 0; // the next column of a band with columns; 0 when no row is open
    double m_rowHeight = 0;
    double m_bodyTop = 0;
    double m_bottomLimit = 0;

    QHash<const DataSet*, int> m_current; // the current row of each record set being printed
    const DataSet* m_emptySet = nullptr;  // its fields print empty (filler rows)
    int m_line = 0;
    bool m_emptyRow = false;
    QHash<const ObjectDef*, QFontMetricsF> m_metrics;

    std::vector<AggregateInfo> m_aggregates;
    QHash<const BandDef*, std::vector<const ExprNode*>> m_bandAggregates;
    QHash<const ExprNode*, Accumulator> m_accumulators;
};

} // namespace

ReportEngine::ReportEngine() : m_layout(std::make_shared<Layout>()) {}

void ReportEngine::clear()
{
    m_layout = std::make_shared<Layout>();
    m_dataSets.clear();
    m_variables.clear();
    m_pageStamp.clear();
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
    o->segments = {{TextSegment::Literal, text, {}, {}, {}, -1, {}}};
    o->dataField.clear();
    o->hasPageVariables = false;
    return true;
}

void ReportEngine::setVariable(const QString& name, const QVariant& value)
{
    m_variables.insert(name.trimmed().toLower(), value);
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
    const size_t before = m_prepared.pages.size();
    Preparer(m_layout, m_dataSets, m_variables, m_prepared).run();
    for (size_t i = before; i < m_prepared.pages.size(); ++i)
        m_prepared.pages[i].stamp = m_pageStamp;
}

} // namespace report
