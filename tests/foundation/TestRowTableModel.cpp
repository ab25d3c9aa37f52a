// The packed row store under the growing lists: rows read back as they were written however they were
// written, across the store's blocks and past a block's size, and a separator inside a cell cannot split it.
#include "RowTableModel.h"

#include <QAbstractItemModelTester>
#include <QTest>

#include <array>

namespace {

constexpr int kColumns = 5;
using Cells = std::array<QByteArray, kColumns>;

// How a loader hands a row to the store.
enum class Writing { CellByCell, WholeRow, PackedRow };

void write(PackedRows& rows, Writing writing, const Cells& cells)
{
    switch (writing) {
    case Writing::CellByCell:
        rows.beginRow();
        for (const QByteArray& cell : cells)
            rows.addCell(cell);
        rows.endRow();
        break;
    case Writing::WholeRow:
        rows.appendRow({cells[0], cells[1], cells[2], cells[3], cells[4]});
        break;
    case Writing::PackedRow: {
        QStringList texts;
        for (const QByteArray& cell : cells)
            texts << QString::fromUtf8(cell);
        rows.append(RowTableModel::packRow(texts));
        break;
    }
    }
}

QStringList texts(const Cells& cells)
{
    QStringList list;
    for (const QByteArray& cell : cells)
        list << QString::fromUtf8(cell);
    return list;
}

} // namespace

Q_DECLARE_METATYPE(Writing)

class TestRowTableModel : public QObject
{
    Q_OBJECT

private slots:
    void rowsReadBackAcrossBlocks_data();
    void rowsReadBackAcrossBlocks();
    void separatorInACellIsASpace_data();
    void separatorInACellIsASpace();
};

void TestRowTableModel::rowsReadBackAcrossBlocks_data()
{
    QTest::addColumn<Writing>("writing");
    QTest::newRow("cell by cell") << Writing::CellByCell;
    QTest::newRow("whole row") << Writing::WholeRow;
    QTest::newRow("packed row") << Writing::PackedRow;
}

void TestRowTableModel::rowsReadBackAcrossBlocks()
{
    QFETCH(Writing, writing);
    // Rows of every length, some empty cells, and now and then a cell larger than a whole block, so that rows
    // end exactly at, just past and far past the end of a block, and a row being built moves on whole.
    std::vector<Cells> written;
    for (int r = 0; r < 30000; ++r) {
        const QByteArray wide = r % 7000 == 3000 ? QByteArray(3 << 20, char('a' + r % 26))
                                                 : QString(QStringLiteral("课程")).repeated(r % 97).toUtf8();
        written.push_back(
            {QByteArray::number(r + 1), QByteArray("A") + QByteArray::number(r).rightJustified(7, '0'), wide,
             r % 3 == 0 ? QByteArray() : QByteArray("现金"), QByteArray::number(r * 37 % 1000)});
    }
    PackedRows rows;
    for (const Cells& cells : written)
        write(rows, writing, cells);
    RowTableModel model(QStringList(kColumns, QStringLiteral("列")));
    // Every change the model announces is checked against what it then answers.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRows(std::move(rows));
    QCOMPARE(model.rowCount(), int(written.size()));
    for (int r = 0; r < model.rowCount(); ++r) {
        if (model.rowCells(r) != texts(written[size_t(r)]))
            QFAIL(qPrintable(
                QStringLiteral("row %1 reads back as %2").arg(r).arg(model.rowCells(r).join(u'|').left(80))));
    }
    QCOMPARE(model.cell(int(written.size()) - 1, 1), QString("A0029999"));
}

void TestRowTableModel::separatorInACellIsASpace_data()
{
    rowsReadBackAcrossBlocks_data();
}

void TestRowTableModel::separatorInACellIsASpace()
{
    QFETCH(Writing, writing);
    PackedRows rows;
    write(rows, writing,
          {"1",
           "a\x1f"
           "b",
           "\x1f", "x\x1f\x1fy", "课\x1f程"});
    RowTableModel model(QStringList(kColumns, QStringLiteral("列")));
    // Every change the model announces is checked against what it then answers.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRows(std::move(rows));
    QCOMPARE(model.rowCells(0), QStringList({"1", "a b", " ", "x  y", "课 程"}));
}

QTEST_GUILESS_MAIN(TestRowTableModel)
#include "TestRowTableModel.moc"
