#include "ReceiptListModel.h"

#include "ADOHelper.h"
#include "LanguageHelper.h"
#include "ListCollation.h"
#include "Money.h"
#include "Prompts.h"
#include "VoidMarks.h"

#include <QColor>
#include <QFont>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kHeldPages = 12;

// The receipt columns of the list, in list order from column 1.
const char* const kColumns[] = {"ReceiptNO", "ReceiptDate", "TotalMoney", "StudentNO", "StudentName",
                                "School",    "Major",       "Teacher",    "StudyTime", "Phone",
                                "QQ",        "IDCard",      "Address",    "PayType",   "Accountant",
                                "Recheck",   "Cashier",     "Remark"};
constexpr int kReceiptColumns = int(std::size(kColumns));
constexpr int kDateColumn = 2;
constexpr int kMoneyColumn = 3;

QString selectColumns()
{
    QStringList names;
    for (const char* name : kColumns)
        names << QLatin1String("m.") + QLatin1String(name);
    return names.join(QStringLiteral(", "));
}

// The collation a text heading sorts by on this database. A server without the list collation (one that could
// not create it) sorts by the server's Chinese collation, which differs only in how digit runs compare.
QString textCollation()
{
    switch (ConfiguredDatabaseKind()) {
    case DatabaseKind::Embedded:
        return kListCollation;
    case DatabaseKind::PostgreSql: {
        static QString known;
        for (const QString& name : {kListCollation, QStringLiteral("zh-x-icu"), QStringLiteral("C")}) {
            if (!known.isEmpty())
                break;
            const auto found = GetStringList(
                QStringLiteral(" select collname from pg_collation where collname = ?"), {name});
            if (name == QLatin1String("C") || (found && !found->isEmpty()))
                known = name;
        }
        return QLatin1Char('"') + known + QLatin1Char('"');
    }
    case DatabaseKind::Odbc:
        break;
    }
    return QString();
}

// The list's cells of one receipt, its columns starting at `first` in the reader's row.
ReceiptListModel::Row readRow(const RowReader& reader, int first)
{
    ReceiptListModel::Row listed;
    QStringList& row = listed.cells;
    row.reserve(kReceiptColumns);
    for (int c = 0; c < kReceiptColumns; ++c) {
        if (c + 1 == kMoneyColumn) {
            row << FormatMoney(reader.number(first + c));
            continue;
        }
        QByteArrayView text = reader.text(first + c);
        // A receipt written at midnight shows its date alone.
        if (c + 1 == kDateColumn && text.endsWith(" 00:00:00"))
            text.chop(9);
        row << QString::fromUtf8(text);
    }
    return listed;
}

// Marks the void receipts among one page's rows. Asked apart, by the page's numbers, rather than as a column
// of the page's query: a page in a name order is sorted out of every receipt of the period, and the question
// would then be asked of each of them.
bool markVoided(std::vector<ReceiptListModel::Row>& rows, QString* error)
{
    if (rows.empty() || !VoidMarksKept())
        return true;
    QStringList marks;
    QVariantList numbers;
    for (const ReceiptListModel::Row& row : rows) {
        marks << QStringLiteral("?");
        numbers << row.cells.value(0);
    }
    RowReader reader(QStringLiteral(" select ReceiptNO from tb_ReceiptVoid where ReceiptNO in (") +
                         marks.join(u',') + QLatin1Char(')'),
                     numbers);
    QSet<QString> voided;
    while (reader.next())
        voided.insert(QString::fromUtf8(reader.text(0)));
    *error = reader.errorReport();
    if (!error->isEmpty())
        return false;
    for (ReceiptListModel::Row& row : rows)
        row.voided = voided.contains(row.cells.value(0));
    return true;
}

} // namespace

ReceiptListModel::ReceiptListModel(const QStringList& headings, QObject* parent)
    : TextTableModel(headings, parent)
{
}

QString ReceiptListModel::periodClause(QVariantList* params) const
{
    QStringList conditions;
    if (m_period) {
        *params << m_period->first << m_period->second;
        conditions << QStringLiteral(" m.ReceiptDate between ? and ? ");
    }
    if (m_withoutVoided) {
        if (const QString valid = NotVoidedSql(QStringLiteral("m")); !valid.isEmpty())
            conditions << QLatin1Char(' ') + valid + QLatin1Char(' ');
    }
    return conditions.join(QStringLiteral("and"));
}

ReceiptListModel::Order ReceiptListModel::currentOrder() const
{
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    // The running number counts down the receipt numbers, newest first, as the list first shows them.
    if (m_sortColumn <= 0 || m_sortColumn > kReceiptColumns)
        return {QStringLiteral("ReceiptNO"), !descending};
    const QString column = QLatin1String(kColumns[m_sortColumn - 1]);
    // Receipt numbers and date texts keep the text order the list opens with, which their indexes serve.
    if (m_sortColumn == 1)
        return {column, descending};
    if (m_sortColumn == kDateColumn)
        return {column, descending, true};
    if (m_sortColumn == kMoneyColumn)
        return {QStringLiteral("coalesce(TotalMoney, 0)"), descending, false, true};
    QString key = QStringLiteral("coalesce(%1, '')").arg(column);
    const QString collation = textCollation();
    if (!collation.isEmpty())
        key += QStringLiteral(" collate ") + collation;
    return {key, descending};
}

QString ReceiptListModel::orderBy(const Order& order, bool reversed) const
{
    // NULLs first going up and last going down, as SQLite puts them anyway: the date index still serves, and
    // the same order read from its other end is the exact reverse.
    QString clause = QStringLiteral(" order by ") + order.key +
                     (order.descending ? QStringLiteral(" desc") : QStringLiteral(" asc"));
    if (order.nullable)
        clause += order.descending ? QStringLiteral(" nulls last") : QStringLiteral(" nulls first");
    // Every order ends on the unique receipt number, so a page boundary can never split or repeat a tie.
    if (order.key != QLatin1String("ReceiptNO"))
        clause += reversed ? QStringLiteral(", ReceiptNO asc") : QStringLiteral(", ReceiptNO desc");
    return clause;
}

bool ReceiptListModel::load(const Period& period, const QString& search, bool withoutVoided)
{
    m_period = period;
    m_search = search;
    m_withoutVoided = withoutVoided;
    // A new period opens in the list's own order; a heading click sorts what is listed.
    m_sortColumn = 0;
    m_sortOrder = Qt::AscendingOrder;
    return refresh();
}

std::optional<int> ReceiptListModel::countInPeriod() const
{
    QVariantList params;
    QString sql = QStringLiteral(" select count(*) from tb_ReceiptMain m ");
    const QString where = periodClause(&params);
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where;
    Query query;
    GetQuery(query, sql, params);
    if (!query.next())
        return std::nullopt;
    return query.value(0).toInt();
}

bool ReceiptListModel::onlyOwnChangeSince() const
{
    if (!m_search.isEmpty())
        return false;
    // Every change of the receipts writes one row of the operation log in its own transaction: when the one
    // change since the list was read is this desk's own, the list applied it in place and agrees. Asking the
    // log costs what the changes since cost, not what counting a million receipts does.
    if (m_changeMark) {
        Query query;
        GetQuery(query, QStringLiteral(" select count(*) from tb_OperationLog where ID > ? "),
                 {*m_changeMark});
        return query.next() && query.value(0).toLongLong() == 1;
    }
    return countInPeriod() == m_count;
}

std::optional<qint64> ReceiptListModel::changeMark() const
{
    if (ConfiguredDatabaseKind() == DatabaseKind::Odbc)
        return std::nullopt;
    Query query;
    GetQuery(query, QStringLiteral(" select coalesce(max(ID), 0) from tb_OperationLog "));
    if (!query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

bool ReceiptListModel::settleOwnChange()
{
    if (!onlyOwnChangeSince())
        return refresh();
    m_changeMark = changeMark();
    m_changeTold = false;
    return false;
}

bool ReceiptListModel::refresh()
{
    beginResetModel();
    m_changeMark = changeMark();
    m_changeTold = false;
    m_matches.clear();
    m_pages.clear();
    m_recent.clear();
    m_failed = false;
    m_count = 0;
    bool ok = false;
    if (!m_search.isEmpty()) {
        std::optional<std::vector<qint64>> matches = collectMatches();
        ok = matches.has_value();
        if (ok) {
            m_matches = std::move(*matches);
            m_count = int(m_matches.size());
        }
    } else if (const std::optional<int> count = countInPeriod()) {
        ok = true;
        m_count = *count;
    }
    endResetModel();
    return ok;
}

QString ReceiptListModel::searchClause(QVariantList* params) const
{
    if (m_search.isEmpty())
        return QString();
    if (ConfiguredDatabaseKind() == DatabaseKind::Odbc) {
        // An outside server's schema is not ours to extend: the receipts and their lines are searched as they
        // stand, the wildcards of the typed text escaped.
        const QString pattern = LikeContaining(m_search);
        QStringList tests;
        for (const char* column : {"m.ReceiptNO", "m.StudentNO", "m.StudentName", "m.Phone", "d.Product"}) {
            tests << QStringLiteral("lower(%1) like lower(?) escape '\\'").arg(QLatin1String(column));
            *params << pattern;
        }
        const QString product = tests.takeLast();
        return QStringLiteral(" (") + tests.join(QStringLiteral(" or ")) +
               QStringLiteral(
                   " or exists (select 1 from tb_ReceiptDetail d where d.ReceiptNO = m.ReceiptNO and ") +
               product + QStringLiteral(")) ");
    }
    // A plain substring test, not a pattern: "%" and "_" are found as typed. Both sides go through the same
    // lower() of the database, so letter case never decides.
    *params << m_search;
    const QString contains = ConfiguredDatabaseKind() == DatabaseKind::PostgreSql
                                 ? QStringLiteral("strpos(Words, lower(?)) > 0")
                                 : QStringLiteral("instr(Words, lower(?)) > 0");
    return QStringLiteral(" m.ID in (select ReceiptID from tb_ReceiptSearch where ") + contains +
           QStringLiteral(") ");
}

std::optional<std::vector<qint64>> ReceiptListModel::collectMatches() const
{
    QVariantList params;
    QString sql = QStringLiteral(" select m.ID from tb_ReceiptMain m where ") + searchClause(&params);
    const QString period = periodClause(&params);
    if (!period.isEmpty())
        sql += QStringLiteral(" and ") + period;
    sql += orderBy(currentOrder());
    QString error;
    std::vector<qint64> ids;
    {
        RowReader reader(sql, params);
        while (reader.next())
            ids.push_back(qint64(reader.number(0)));
        error = reader.errorReport();
    }
    if (!error.isEmpty()) {
        ShowPlainBox(error);
        return std::nullopt;
    }
    return ids;
}

Fetched<QStringList> ReceiptListModel::listedReceiptNumbers() const
{
    QVariantList params;
    QStringList conditions;
    if (const QString search = searchClause(&params); !search.isEmpty())
        conditions << search;
    if (const QString period = periodClause(&params); !period.isEmpty())
        conditions << period;
    QString sql = QStringLiteral(" select m.ReceiptNO from tb_ReceiptMain m ");
    if (!conditions.isEmpty())
        sql += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    sql += orderBy(currentOrder());
    QStringList numbers;
    RowReader reader(sql, params);
    while (reader.next())
        numbers << QString::fromUtf8(reader.text(0));
    if (!reader.result())
        return reader.result();
    return numbers;
}

void ReceiptListModel::clear()
{
    beginResetModel();
    m_count = 0;
    m_matches.clear();
    m_pages.clear();
    m_recent.clear();
    endResetModel();
}

void ReceiptListModel::reportLater(const QString& error) const
{
    // Pages are read while the view paints; a message box opened there would paint over a half-drawn view.
    QTimer::singleShot(0, [error] { ShowPlainBox(error); });
}

bool ReceiptListModel::fetchSearchedPage(int page, std::vector<Row>* rows, QString* error) const
{
    const size_t first = size_t(page) * kPageRows;
    const size_t last = std::min(first + kPageRows, m_matches.size());
    if (first >= last)
        return true;
    QStringList marks;
    QVariantList params;
    for (size_t i = first; i < last; ++i) {
        marks << QStringLiteral("?");
        params << m_matches[i];
    }
    const QString sql = QStringLiteral(" select m.ID, ") + selectColumns() +
                        QStringLiteral(" from tb_ReceiptMain m where m.ID in (") + marks.join(u',') +
                        QLatin1Char(')');
    std::map<qint64, Row> byId;
    {
        RowReader reader(sql, params);
        while (reader.next())
            byId.emplace(qint64(reader.number(0)), readRow(reader, 1));
        *error = reader.errorReport();
    }
    if (!error->isEmpty())
        return false;
    // A receipt another desk deleted since the search ends the page there, as a short page does unsearched.
    for (size_t i = first; i < last; ++i) {
        auto found = byId.find(m_matches[i]);
        if (found == byId.end())
            break;
        rows->push_back(std::move(found->second));
    }
    return markVoided(*rows, error);
}

bool ReceiptListModel::fetchPage(int page) const
{
    // Pages are read by position: another desk's receipt stored since the list was read would shift this page
    // against those already shown. The view is told, once, and lists anew.
    if (m_changeMark && !m_changeTold) {
        const std::optional<qint64> mark = changeMark();
        if (mark && *mark != *m_changeMark) {
            m_changeTold = true;
            emit changedElsewhere();
        }
    }
    if (!m_search.isEmpty()) {
        QString error;
        std::vector<Row> rows;
        if (!fetchSearchedPage(page, &rows, &error)) {
            m_failed = true;
            reportLater(error);
            return false;
        }
        keepPage(page, std::move(rows));
        return true;
    }
    QVariantList params;
    QString sql = QStringLiteral(" select ") + selectColumns() + QStringLiteral(" from tb_ReceiptMain m ");
    const QString where = periodClause(&params);
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where;
    // A page in the back half is read from the other end: the database then sorts only the rows up to it,
    // so the end of a million receipts in a name order costs what the start does.
    Order order = currentOrder();
    const qint64 first = qint64(page) * kPageRows;
    const bool fromTheEnd = first > m_count / 2;
    qint64 offset = first;
    qint64 limit = kPageRows;
    if (fromTheEnd) {
        order.descending = !order.descending;
        const qint64 last = std::min<qint64>(first + kPageRows, m_count); // one past the page's last row
        offset = m_count - last;
        limit = last - first;
    }
    sql += orderBy(order, fromTheEnd) + QStringLiteral(" limit ? offset ?");
    params << limit << offset;

    std::vector<Row> rows;
    rows.reserve(kPageRows);
    QString error;
    {
        RowReader reader(sql, params);
        while (reader.next())
            rows.push_back(readRow(reader, 0));
        error = reader.errorReport();
    }
    if (error.isEmpty())
        markVoided(rows, &error);
    if (!error.isEmpty()) {
        m_failed = true;
        reportLater(error);
        return false;
    }
    if (fromTheEnd)
        std::reverse(rows.begin(), rows.end());
    keepPage(page, std::move(rows));
    return true;
}

void ReceiptListModel::keepPage(int page, std::vector<Row>&& rows) const
{
    m_pages[page] = std::move(rows);
    m_recent.push_front(page);
    while (m_recent.size() > size_t(kHeldPages)) {
        m_pages.erase(m_recent.back());
        m_recent.pop_back();
    }
}

const ReceiptListModel::Row* ReceiptListModel::rowAt(int row) const
{
    if (row < 0 || row >= m_count)
        return nullptr;
    const int page = row / kPageRows;
    auto found = m_pages.find(page);
    if (found == m_pages.end()) {
        if (m_failed || !fetchPage(page))
            return nullptr;
        found = m_pages.find(page);
    } else if (m_recent.front() != page) {
        m_recent.remove(page);
        m_recent.push_front(page);
    }
    const size_t index = size_t(row % kPageRows);
    // Another desk may have removed receipts since the count: the page then ends early.
    return index < found->second.size() ? &found->second[index] : nullptr;
}

void ReceiptListModel::forgetPagesFrom(int row)
{
    const int first = row / kPageRows;
    for (auto it = m_pages.lower_bound(first); it != m_pages.end();) {
        m_recent.remove(it->first);
        it = m_pages.erase(it);
    }
}

int ReceiptListModel::numberOf(int row) const
{
    if (m_keptNumbersFrom >= 0 && row >= m_keptNumbersFrom)
        return row + 1 - m_keptNumbersShift;
    return row + 1;
}

void ReceiptListModel::renumberFrom(int first)
{
    m_keptNumbersFrom = -1;
    m_keptNumbersShift = 0;
    if (first < m_count)
        emit dataChanged(index(first, 0), index(m_count - 1, 0), {Qt::DisplayRole, Qt::ToolTipRole});
}

QString ReceiptListModel::cell(int row, int column) const
{
    if (column == 0)
        return row >= 0 && row < m_count ? QString::number(numberOf(row)) : QString();
    const Row* cells = rowAt(row);
    return cells ? cells->cells.value(column - 1) : QString();
}

QStringList ReceiptListModel::rowCells(int row) const
{
    const Row* cells = rowAt(row);
    if (!cells)
        return {};
    return QStringList{QString::number(numberOf(row))} + cells->cells;
}

bool ReceiptListModel::isVoided(int row) const
{
    const Row* cells = rowAt(row);
    return cells && cells->voided;
}

QVariant ReceiptListModel::data(const QModelIndex& index, int role) const
{
    // A void receipt stays in its place, struck through and greyed, so that the gap in the numbers is
    // explained where the clerk looks for it.
    if (index.isValid() && (role == Qt::FontRole || role == Qt::ForegroundRole || role == Qt::ToolTipRole) &&
        isVoided(index.row())) {
        switch (role) {
        case Qt::FontRole: {
            QFont font;
            font.setStrikeOut(true);
            return font;
        }
        case Qt::ForegroundRole:
            return QColor(Qt::gray);
        default: {
            const QString word = TranslateText(QStringLiteral("已作废"));
            const QString shown = TextTableModel::data(index, role).toString();
            return shown.isEmpty() ? word : word + QStringLiteral("\n") + shown;
        }
        }
    }
    return TextTableModel::data(index, role);
}

void ReceiptListModel::refreshRow(int row)
{
    if (row < 0 || row >= m_count)
        return;
    if (m_withoutVoided && VoidMarksKept()) {
        removeListedRow(row);
        return;
    }
    const int page = row / kPageRows;
    m_pages.erase(page);
    m_recent.remove(page);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

std::optional<ReceiptListModel::Place> ReceiptListModel::placeOf(const QString& receiptNO) const
{
    if (receiptNO.isEmpty())
        return std::nullopt;
    const Order order = currentOrder();
    QVariantList params{receiptNO};
    QString sql = QStringLiteral(" select m.ID, ") + order.key +
                  QStringLiteral(" from tb_ReceiptMain m where m.ReceiptNO = ? ");
    const QString where = periodClause(&params);
    if (!where.isEmpty())
        sql += QStringLiteral(" and ") + where;
    const QString search = searchClause(&params);
    if (!search.isEmpty())
        sql += QStringLiteral(" and ") + search;
    Query found;
    GetQuery(found, sql, params);
    if (!found.next())
        return std::nullopt;
    Place place;
    place.id = found.value(0).toLongLong();
    const QVariant key = found.value(1);
    found.close();

    // The rows before it in the current order: a count over an index range where the order has one.
    if (order.key == QLatin1String("ReceiptNO")) {
        place.before = order.descending ? QStringLiteral("ReceiptNO > ?") : QStringLiteral("ReceiptNO < ?");
        place.params << receiptNO;
    } else if (key.isNull()) {
        place.before = order.descending ? QStringLiteral("(%1 is not null or ReceiptNO > ?)")
                                        : QStringLiteral("(%1 is null and ReceiptNO > ?)");
        place.before = place.before.arg(order.key);
        place.params << receiptNO;
    } else {
        const QString comparison = order.descending ? QStringLiteral(">") : QStringLiteral("<");
        place.before = QStringLiteral("(%1 %2 ? or (%1 = ? and ReceiptNO > ?))").arg(order.key, comparison);
        if (order.nullable && !order.descending)
            place.before = QStringLiteral("(%1 is null or %2)").arg(order.key, place.before);
        const QVariant value = order.keyIsNumber ? QVariant(key.toDouble()) : QVariant(key.toString());
        place.params << value << value << receiptNO;
    }
    return place;
}

int ReceiptListModel::rowOfReceipt(const QString& receiptNO) const
{
    const std::optional<Place> place = placeOf(receiptNO);
    if (!place)
        return -1;
    if (!m_search.isEmpty()) {
        const auto listed = std::find(m_matches.begin(), m_matches.end(), place->id);
        if (listed != m_matches.end())
            return int(listed - m_matches.begin());
        // Not listed yet (just stored): where the order puts it among the listed ones, found by asking the
        // database to compare, so that its collation decides as it did for the search's order.
        const QString sql =
            QStringLiteral(" select count(*) from tb_ReceiptMain m where m.ID = ? and ") + place->before;
        size_t low = 0;
        size_t high = m_matches.size();
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            Query compared;
            GetQuery(compared, sql, QVariantList{m_matches[middle]} + place->params);
            if (!compared.next())
                return -1;
            if (compared.value(0).toInt() > 0)
                low = middle + 1;
            else
                high = middle;
        }
        return int(low);
    }
    QVariantList params = place->params;
    QString sql = QStringLiteral(" select count(*) from tb_ReceiptMain m where ") + place->before;
    const QString period = periodClause(&params);
    if (!period.isEmpty())
        sql += QStringLiteral(" and ") + period;
    Query count;
    GetQuery(count, sql, params);
    return count.next() ? count.value(0).toInt() : -1;
}

int ReceiptListModel::insertStoredReceipt(const QString& receiptNO)
{
    if (!m_search.isEmpty()) {
        // A stored receipt the search does not find is not listed, as if the search had just been run.
        const std::optional<Place> place = placeOf(receiptNO);
        if (!place)
            return -1;
        if (std::find(m_matches.begin(), m_matches.end(), place->id) != m_matches.end())
            return rowOfReceipt(receiptNO);
    }
    const int row = rowOfReceipt(receiptNO);
    if (row < 0)
        return -1;
    const int at = std::min(row, m_count);
    beginInsertRows(QModelIndex(), at, at);
    if (!m_search.isEmpty()) {
        const std::optional<Place> place = placeOf(receiptNO);
        m_matches.insert(m_matches.begin() + at, place ? place->id : 0);
    }
    ++m_count;
    forgetPagesFrom(at);
    m_keptNumbersFrom = at + 1;
    m_keptNumbersShift = 1;
    endInsertRows();
    renumberFrom(at + 1);
    return at;
}

void ReceiptListModel::removeListedRow(int row)
{
    if (row < 0 || row >= m_count)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    if (size_t(row) < m_matches.size())
        m_matches.erase(m_matches.begin() + row);
    --m_count;
    forgetPagesFrom(row);
    m_keptNumbersFrom = row;
    m_keptNumbersShift = -1;
    endRemoveRows();
    renumberFrom(row);
}

int ReceiptListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_count;
}

void ReceiptListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    if (column == m_sortColumn && order == m_sortOrder)
        return;
    const int oldColumn = m_sortColumn;
    const Qt::SortOrder oldOrder = m_sortOrder;
    m_sortColumn = column;
    m_sortOrder = order;
    // A search is run again in the new order. Should another desk have changed what it finds meanwhile, the
    // list starts afresh in that order instead of moving rows that are no longer there.
    std::optional<std::vector<qint64>> matches;
    if (!m_search.isEmpty()) {
        matches = collectMatches();
        if (!matches) {
            m_sortColumn = oldColumn;
            m_sortOrder = oldOrder;
            return;
        }
        if (int(matches->size()) != m_count) {
            beginResetModel();
            m_matches = std::move(*matches);
            m_count = int(m_matches.size());
            m_pages.clear();
            m_recent.clear();
            m_failed = false;
            endResetModel();
            return;
        }
    }
    // The selected receipt stays selected: it moves with its receipt, not with its position. Its number is
    // read in the order it was selected in.
    m_sortColumn = oldColumn;
    m_sortOrder = oldOrder;
    const QModelIndexList before = persistentIndexList();
    std::map<int, QString> numberOfRow;
    for (const QModelIndex& index : before)
        numberOfRow.emplace(index.row(), cell(index.row(), 1));

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    m_sortColumn = column;
    m_sortOrder = order;
    m_pages.clear();
    m_recent.clear();
    m_failed = false;
    if (matches)
        m_matches = std::move(*matches);
    std::map<int, int> newRowOf;
    for (const auto& [row, number] : numberOfRow)
        newRowOf[row] = rowOfReceipt(number);
    QModelIndexList after;
    for (const QModelIndex& index : before) {
        const int moved = newRowOf[index.row()];
        after << (moved >= 0 ? createIndex(moved, index.column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ReceiptListModel::heldRowCount() const
{
    int rows = 0;
    for (const auto& [page, pageRows] : m_pages)
        rows += int(pageRows.size());
    return rows;
}
