#pragma once

#include "TextTableModel.h"

#include <QByteArray>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <vector>

// Packed rows (cells joined by the unit separator) kept in a few large blocks: a result of a million rows
// costs a few hundred allocations instead of a million.
class PackedRows
{
public:
    void append(QByteArrayView row);
    // One row from its cells, written straight into its block with room made once: the loaders of a million
    // rows spend their time reading the database, not growing byte arrays cell by cell.
    void appendRow(std::initializer_list<QByteArrayView> cells);
    // Builds a row cell by cell straight into its block, for loaders that read the database's bytes.
    void beginRow();
    void addCell(QByteArrayView cell);
    void endRow();
    size_t size() const { return m_refs.size(); }
    bool empty() const { return m_refs.empty(); }
    QByteArrayView at(size_t index) const;

private:
    friend class RowTableModel;
    struct Ref
    {
        quint32 block;
        quint32 offset;
        quint32 length;
    };
    // Raw bytes, not a QByteArray: nothing is zeroed or checked for sharing on the way in.
    struct Block
    {
        std::unique_ptr<char[]> bytes;
        qsizetype used = 0;
        qsizetype capacity = 0;
    };
    // Where `bytes` more can be written in the last block; a row being built moves on to a new block whole.
    char* makeRoom(qsizetype bytes);
    // Copies a cell's bytes to `out`; a separator inside a cell would split it, so it becomes a space.
    static char* copyCell(char* out, QByteArrayView cell);

    std::vector<Block> m_blocks;
    std::vector<Ref> m_refs;
    qsizetype m_rowStart = -1; // where the row being built starts in the last block
};

// The model behind every list that grows with the data (receipts, students, products, statistics…): text
// cells, one heading per column, an alignment per column, sorting by a heading click.
// Each row is kept as one packed UTF-8 block and split only when a cell is drawn, so 100,000 receipts of
// 19 columns fit in a few tens of megabytes.
class RowTableModel : public TextTableModel
{
    Q_OBJECT

public:
    explicit RowTableModel(const QStringList& headings, QObject* parent = nullptr);

    // Replaces all rows at once (one reset for the view, however many rows).
    void setRows(std::vector<QByteArray> packedRows);
    void setRows(PackedRows packedRows);
    void clear();
    static QByteArray packRow(const QStringList& cells);

    QString cell(int row, int column) const override;
    QStringList rowCells(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // Sorts the shown rows only; numbers compare as numbers, other texts in the locale's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    PackedRows m_rows;
};
