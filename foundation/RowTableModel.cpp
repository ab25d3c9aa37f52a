#include "RowTableModel.h"

#include "ListCollation.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {
constexpr char kSeparator = '\x1f'; // the ASCII unit separator; never part of a typed text

constexpr qsizetype kBlockBytes = 1 << 20;

QByteArrayView fieldAt(QByteArrayView row, int column)
{
    qsizetype start = 0;
    for (int i = 0; i < column; ++i) {
        start = row.indexOf(kSeparator, start);
        if (start < 0)
            return QByteArrayView();
        ++start;
    }
    qsizetype end = row.indexOf(kSeparator, start);
    if (end < 0)
        end = row.size();
    return row.sliced(start, end - start);
}

std::optional<double> asNumber(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}
} // namespace

char* PackedRows::makeRoom(qsizetype bytes)
{
    // A block is never grown past the room it was made with, so the rows already in it never move; a row
    // being built that does not fit moves on to a new block whole.
    if (!m_blocks.empty()) {
        Block& last = m_blocks.back();
        if (last.capacity - last.used >= bytes)
            return last.bytes.get() + last.used;
    }
    const qsizetype partial = m_rowStart >= 0 ? m_blocks.back().used - m_rowStart : 0;
    Block block;
    block.capacity = std::max(kBlockBytes, 2 * (partial + bytes));
    // Not zeroed: every byte is written before it is read.
    block.bytes.reset(new char[size_t(block.capacity)]);
    if (m_rowStart >= 0) {
        Block& last = m_blocks.back();
        std::memcpy(block.bytes.get(), last.bytes.get() + m_rowStart, size_t(partial));
        last.used = m_rowStart;
        block.used = partial;
        m_rowStart = 0;
    }
    m_blocks.push_back(std::move(block));
    return m_blocks.back().bytes.get() + m_blocks.back().used;
}

char* PackedRows::copyCell(char* out, QByteArrayView cell)
{
    // Cells are short: one pass that copies and replaces costs less than a library copy and a search each.
    const char* in = cell.data();
    const qsizetype size = cell.size();
    for (qsizetype i = 0; i < size; ++i)
        out[i] = in[i] == kSeparator ? ' ' : in[i];
    return out + size;
}

void PackedRows::append(QByteArrayView row)
{
    char* out = makeRoom(row.size());
    Block& block = m_blocks.back();
    m_refs.push_back({quint32(m_blocks.size() - 1), quint32(block.used), quint32(row.size())});
    if (!row.isEmpty())
        std::memcpy(out, row.data(), size_t(row.size()));
    block.used += row.size();
}

void PackedRows::appendRow(std::initializer_list<QByteArrayView> cells)
{
    qsizetype length = cells.size() > 0 ? qsizetype(cells.size()) - 1 : 0;
    for (QByteArrayView cell : cells)
        length += cell.size();
    char* out = makeRoom(length);
    for (const QByteArrayView* cell = cells.begin(); cell != cells.end(); ++cell) {
        if (cell != cells.begin())
            *out++ = kSeparator;
        out = copyCell(out, *cell);
    }
    Block& block = m_blocks.back();
    m_refs.push_back({quint32(m_blocks.size() - 1), quint32(block.used), quint32(length)});
    block.used += length;
}

void PackedRows::beginRow()
{
    makeRoom(256);
    m_rowStart = m_blocks.back().used;
}

void PackedRows::addCell(QByteArrayView cell)
{
    const bool first = m_blocks.back().used == m_rowStart;
    char* out = makeRoom(cell.size() + 1);
    if (!first)
        *out++ = kSeparator;
    out = copyCell(out, cell);
    Block& block = m_blocks.back();
    block.used = out - block.bytes.get();
}

void PackedRows::endRow()
{
    const Block& block = m_blocks.back();
    m_refs.push_back({quint32(m_blocks.size() - 1), quint32(m_rowStart), quint32(block.used - m_rowStart)});
    m_rowStart = -1;
}

QByteArrayView PackedRows::at(size_t index) const
{
    const Ref& ref = m_refs[index];
    return QByteArrayView(m_blocks[ref.block].bytes.get() + ref.offset, ref.length);
}

RowTableModel::RowTableModel(const QStringList& headings, QObject* parent) : TextTableModel(headings, parent)
{
}

void RowTableModel::setRows(std::vector<QByteArray> packedRows)
{
    PackedRows rows;
    for (const QByteArray& row : packedRows)
        rows.append(row);
    setRows(std::move(rows));
}

void RowTableModel::setRows(PackedRows packedRows)
{
    beginResetModel();
    m_rows = std::move(packedRows);
    endResetModel();
}

void RowTableModel::clear()
{
    setRows(PackedRows());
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

QString RowTableModel::cell(int row, int column) const
{
    if (row < 0 || size_t(row) >= m_rows.size())
        return QString();
    return QString::fromUtf8(fieldAt(m_rows.at(size_t(row)), column));
}

QStringList RowTableModel::rowCells(int row) const
{
    if (row < 0 || size_t(row) >= m_rows.size())
        return {};
    QStringList cells;
    for (const QByteArray& field : m_rows.at(size_t(row)).toByteArray().split(kSeparator))
        cells << QString::fromUtf8(field);
    while (cells.size() < columnCount())
        cells << QString();
    return cells;
}

int RowTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

void RowTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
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
        Keyed k{QString::fromUtf8(fieldAt(m_rows.at(i), column)), std::nullopt, i};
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
    std::vector<PackedRows::Ref> sorted;
    sorted.reserve(m_rows.size());
    std::vector<int> newRowOf(m_rows.size());
    for (size_t i = 0; i < keyed.size(); ++i) {
        sorted.push_back(m_rows.m_refs[keyed[i].row]);
        newRowOf[keyed[i].row] = int(i);
    }
    m_rows.m_refs = std::move(sorted);
    // The selected row stays selected: it moves with its receipt, not with its position.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex& index : before)
        after << createIndex(newRowOf[size_t(index.row())], index.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
