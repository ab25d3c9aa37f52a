#include "ReceiptListModel.h"

#include "ADOHelper.h"
#include "ListCollation.h"
#include "Money.h"
#include "Prompts.h"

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
        names << QLatin1String(name);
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

} // namespace

ReceiptListModel::ReceiptListModel(const QStringList& headings, QObject* parent)
    : TextTableModel(headings, parent)
{
}

QString ReceiptListModel::periodClause(QVariantList* params) const
{
    if (!m_period)
        return QString();
    *params << m_period->first << m_period->second;
    return QStringLiteral(" ReceiptDate between ? and ? ");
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

bool ReceiptListModel::load(const Period& period)
{
    beginResetModel();
    m_period = period;
    m_pages.clear();
    m_recent.clear();
    m_failed = false;
    m_count = 0;
    // A new period opens in the list's own order; a heading click sorts what is listed.
    m_sortColumn = 0;
    m_sortOrder = Qt::AscendingOrder;
    QVariantList params;
    QString sql = QStringLiteral(" select count(*) from tb_ReceiptMain ");
    const QString where = periodClause(&params);
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where;
    Query query;
    GetQuery(query, sql, params);
    const bool ok = query.next();
    if (ok)
        m_count = query.value(0).toInt();
    endResetModel();
    return ok;
}

void ReceiptListModel::clear()
{
    beginResetModel();
    m_count = 0;
    m_pages.clear();
    m_recent.clear();
    endResetModel();
}

void ReceiptListModel::reportLater(const QString& error) const
{
    // Pages are read while the view paints; a message box opened there would paint over a half-drawn view.
    QTimer::singleShot(0, [error] { ShowPlainBox(error); });
}

bool ReceiptListModel::fetchPage(int page) const
{
    QVariantList params;
    QString sql = QStringLiteral(" select ") + selectColumns() + QStringLiteral(" from tb_ReceiptMain ");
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

    QString error;
    RowReader reader(sql, params, &error);
    std::vector<Row> rows;
    rows.reserve(kPageRows);
    while (reader.next()) {
        Row row;
        row.reserve(kReceiptColumns);
        for (int c = 0; c < kReceiptColumns; ++c) {
            if (c + 1 == kMoneyColumn) {
                row << FormatMoney(reader.number(c));
                continue;
            }
            QByteArrayView text = reader.text(c);
            // A receipt written at midnight shows its date alone.
            if (c + 1 == kDateColumn && text.endsWith(" 00:00:00"))
                text.chop(9);
            row << QString::fromUtf8(text);
        }
        rows.push_back(std::move(row));
    }
    if (!error.isEmpty()) {
        m_failed = true;
        reportLater(error);
        return false;
    }
    if (fromTheEnd)
        std::reverse(rows.begin(), rows.end());
    m_pages[page] = std::move(rows);
    m_recent.push_front(page);
    while (m_recent.size() > size_t(kHeldPages)) {
        m_pages.erase(m_recent.back());
        m_recent.pop_back();
    }
    return true;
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

QString ReceiptListModel::cell(int row, int column) const
{
    if (column == 0)
        return row >= 0 && row < m_count ? QString::number(row + 1) : QString();
    const Row* cells = rowAt(row);
    return cells ? cells->value(column - 1) : QString();
}

QStringList ReceiptListModel::rowCells(int row) const
{
    const Row* cells = rowAt(row);
    if (!cells)
        return {};
    return QStringList{QString::number(row + 1)} + *cells;
}

int ReceiptListModel::rowOfReceipt(const QString& receiptNO) const
{
    if (receiptNO.isEmpty())
        return -1;
    const Order order = currentOrder();
    QVariantList params{receiptNO};
    QString sql =
        QStringLiteral(" select ") + order.key + QStringLiteral(" from tb_ReceiptMain where ReceiptNO = ? ");
    const QString where = periodClause(&params);
    if (!where.isEmpty())
        sql += QStringLiteral(" and ") + where;
    Query found;
    GetQuery(found, sql, params);
    if (!found.next())
        return -1;
    const QVariant key = found.value(0);
    found.close();

    // The rows before it in the current order: a count over an index range where the order has one.
    params.clear();
    QString before;
    if (order.key == QLatin1String("ReceiptNO")) {
        before = order.descending ? QStringLiteral("ReceiptNO > ?") : QStringLiteral("ReceiptNO < ?");
        params << receiptNO;
    } else if (key.isNull()) {
        before = order.descending ? QStringLiteral("(%1 is not null or ReceiptNO > ?)")
                                  : QStringLiteral("(%1 is null and ReceiptNO > ?)");
        before = before.arg(order.key);
        params << receiptNO;
    } else {
        const QString comparison = order.descending ? QStringLiteral(">") : QStringLiteral("<");
        before = QStringLiteral("(%1 %2 ? or (%1 = ? and ReceiptNO > ?))").arg(order.key, comparison);
        if (order.nullable && !order.descending)
            before = QStringLiteral("(%1 is null or %2)").arg(order.key, before);
        const QVariant value = order.keyIsNumber ? QVariant(key.toDouble()) : QVariant(key.toString());
        params << value << value << receiptNO;
    }
    sql = QStringLiteral(" select count(*) from tb_ReceiptMain where ") + before;
    const QString period = periodClause(&params);
    if (!period.isEmpty())
        sql += QStringLiteral(" and ") + period;
    Query count;
    GetQuery(count, sql, params);
    return count.next() ? count.value(0).toInt() : -1;
}

int ReceiptListModel::insertStoredReceipt(const QString& receiptNO)
{
    const int row = rowOfReceipt(receiptNO);
    if (row < 0)
        return -1;
    const int at = std::min(row, m_count);
    beginInsertRows(QModelIndex(), at, at);
    ++m_count;
    forgetPagesFrom(at);
    endInsertRows();
    return at;
}

void ReceiptListModel::removeListedRow(int row)
{
    if (row < 0 || row >= m_count)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    --m_count;
    forgetPagesFrom(row);
    endRemoveRows();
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
    // The selected receipt stays selected: it moves with its receipt, not with its position.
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
