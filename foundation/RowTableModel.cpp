#include "RowTableModel.h"

#include "ListCollation.h"

#include <algorithm>
#include <optional>

namespace {
constexpr char kSeparator = '\x1f'; // the ASCII unit separator; never part of a typed text

QByteArray fieldAt(const QByteArray& row, int column)
{
    qsizetype start = 0;
    for (int i = 0; i < column; ++i) {
        start = row.indexOf(kSeparator, start);
        if (start < 0)
            return QByteArray();
        ++start;
    }
    qsizetype end = row.indexOf(kSeparator, start);
    if (end < 0)
        end = row.size();
    return row.mid(start, end - start);
}

std::optional<double> asNumber(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}
} // namespace

RowTableModel::RowTableModel(const QStringList& headings, QObject* parent)
    : QAbstractTableModel(parent), m_headings(headings),
      m_alignments(size_t(headings.size()), Qt::AlignCenter)
{
}

void RowTableModel::setColumnAlignment(int column, Qt::Alignment alignment)
{
    if (column >= 0 && size_t(column) < m_alignments.size())
        m_alignments[size_t(column)] = alignment;
}

void RowTableModel::setRows(std::vector<QByteArray> packedRows)
{
    beginResetModel();
    m_rows = std::move(packedRows);
    endResetModel();
}

void RowTableModel::clear()
{
    setRows({});
}

QByteArray RowTableModel::packRow(const QStringList& cells)
{
    QByteArray packed;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            packed += kSeparator;
        QByteArray field = cells.at(i).toUtf8();
        field.replace(kSeparator, ' ');
        packed += field;
    }
    return packed;
}

void RowTableModel::appendCell(QByteArray& row, QByteArrayView cell, bool first)
{
    if (!first)
        row += kSeparator;
    const qsizetype start = row.size();
    row += cell;
    if (cell.contains(kSeparator))
        row.replace(start, cell.size(), QByteArray(cell.data(), cell.size()).replace(kSeparator, ' '));
}

QString RowTableModel::cell(int row, int column) const
{
    if (row < 0 || size_t(row) >= m_rows.size())
        return QString();
    return QString::fromUtf8(fieldAt(m_rows[size_t(row)], column));
}

QStringList RowTableModel::rowCells(int row) const
{
    if (row < 0 || size_t(row) >= m_rows.size())
        return {};
    QStringList cells;
    for (const QByteArray& field : m_rows[size_t(row)].split(kSeparator))
        cells << QString::fromUtf8(field);
    while (cells.size() < m_headings.size())
        cells << QString();
    return cells;
}

int RowTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RowTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headings.size());
}

QVariant RowTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: // the whole text, for cells too narrow to show it
        return cell(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_alignments[size_t(index.column())] | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant RowTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_headings.size())
        return m_headings.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool RowTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_headings.size() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    m_headings[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

void RowTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_headings.size())
        return;
    // Keys are taken once per row, not once per comparison.
    struct Keyed
    {
        QString text;
        std::optional<double> number;
        size_t row;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(m_rows.size());
    bool allNumbers = true;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Keyed k{QString::fromUtf8(fieldAt(m_rows[i], column)), std::nullopt, i};
        k.number = asNumber(k.text);
        allNumbers = allNumbers && (k.number.has_value() || k.text.isEmpty());
        keyed.push_back(std::move(k));
    }
    auto less = [&](const Keyed& a, const Keyed& b) {
        if (allNumbers)
            return a.number.value_or(0) < b.number.value_or(0);
        return CompareListTexts(a.text, b.text) < 0;
    };
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        return order == Qt::AscendingOrder ? less(a, b) : less(b, a);
    });

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<QByteArray> sorted;
    sorted.reserve(m_rows.size());
    std::vector<int> newRowOf(m_rows.size());
    for (size_t i = 0; i < keyed.size(); ++i) {
        sorted.push_back(std::move(m_rows[keyed[i].row]));
        newRowOf[keyed[i].row] = int(i);
    }
    m_rows = std::move(sorted);
    // The selected row stays selected: it moves with its receipt, not with its position.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex& index : before)
        after << createIndex(newRowOf[size_t(index.row())], index.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
