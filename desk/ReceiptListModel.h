#pragma once

#include "ADOHelper.h"
#include "TextTableModel.h"

#include <QStringList>

#include <list>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// The receipts of one period as the main window lists them, read from the database a page at a time as the
// view scrolls: the count comes from one count(*), only the pages near what is shown are held, and a click
// on a heading becomes the database's order. So a list of a million receipts costs what a list of a
// thousand does.
//
// A search narrows the period to the receipts whose number, student number, student name, phone or any line's
// product contains the searched text. The database is searched once per load or heading click: the matching
// receipts' IDs are kept in list order, and a page is then read by its IDs.
//
// Column 0 is the running number of the row in the current order; columns 1 to 18 are the receipt's.
class ReceiptListModel : public TextTableModel
{
    Q_OBJECT

public:
    // Both ends of the stored date texts, included; nullopt = every receipt.
    using Period = std::optional<std::pair<QString, QString>>;

    explicit ReceiptListModel(const QStringList& headings, QObject* parent = nullptr);

    // Counts the period's receipts (those containing `search`, in any letter case, when it is not empty) and
    // forgets every page read so far (one reset for the view). False when the database could not be asked
    // (the error report has been shown); the list is then empty.
    // `withoutVoided` leaves void receipts out.
    bool load(const Period& period, const QString& search = QString(), bool withoutVoided = false);
    // Counts anew and forgets every page read, keeping the period, search and order: what the database holds
    // now, after another desk's work.
    bool refresh();
    // After one change of this desk's own, applied in place (insertStoredReceipt, removeListedRow): when
    // nobody else changed receipts since the list was read, later page reads compare against this moment;
    // otherwise (or with a search, whose matches are not counted apart) the list is read anew. True when it
    // was.
    bool settleOwnChange();
    void clear();

    QString cell(int row, int column) const override;
    QStringList rowCells(int row) const;
    // Whether the receipt at `row` is void (struck through in the view).
    bool isVoided(int row) const;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The receipt at `row` changed in place (voided): read again, or gone when the list leaves void receipts
    // out.
    void refreshRow(int row);

    // The numbers of every receipt the list holds in its period, search and order, as the database has them
    // now (not only the pages read so far): what a print of the whole list prints.
    Fetched<QStringList> listedReceiptNumbers() const;

    // Where the stored receipt stands in the current order; -1 when the period leaves it out or it is not
    // stored.
    int rowOfReceipt(const QString& receiptNO) const;
    // The program itself has just stored `receiptNO`: its row appears where the order puts it, when the
    // period (and the search) admits it. Returns that row, or -1.
    int insertStoredReceipt(const QString& receiptNO);
    // The receipt at `row` is gone (deleted, or changed and about to be inserted again where it now belongs).
    void removeListedRow(int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // Asks the database for the new order; the rows selected before stay selected where they now stand.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The rows held in memory now (for the benchmark and tests: it must not grow with the list).
    int heldRowCount() const;

    static constexpr int kPageRows = 100;

    // One receipt as the list holds it: columns 1 to 18, and whether it is void.
    struct Row
    {
        QStringList cells;
        bool voided = false;
    };

signals:
    // Receipts were stored, changed or deleted (by another desk) since the list was read: pages read from now
    // on would stand shifted against those already shown, so the list must be read anew.
    void changedElsewhere() const;

private:
    // The database order of the list: the key column, its direction, then the receipt number.
    struct Order
    {
        QString key; // an SQL expression over tb_ReceiptMain
        bool descending = false;
        bool nullable = false; // only a bare, indexed column can hold NULL here
        bool keyIsNumber = false;
    };
    Order currentOrder() const;
    // Whether the one change since the list was read is this desk's own.
    bool onlyOwnChangeSince() const;
    // The receipts of the period in the database now; nullopt when it could not be asked (reported).
    std::optional<int> countInPeriod() const;
    // The period and the leaving out of void receipts, as a condition on tb_ReceiptMain (aliased m); empty
    // when every receipt is admitted.
    QString periodClause(QVariantList* params) const;
    // `reversed`: the order read from its other end (`order` already turned round).
    QString orderBy(const Order& order, bool reversed = false) const;
    const Row* rowAt(int row) const;
    bool fetchPage(int page) const;
    bool fetchSearchedPage(int page, std::vector<Row>* rows, QString* error) const;
    void keepPage(int page, std::vector<Row>&& rows) const;
    // The search as a condition on tb_ReceiptMain (aliased m); empty without a search.
    QString searchClause(QVariantList* params) const;
    // The IDs of the searched receipts in the current order; nullopt on a database error (reported).
    std::optional<std::vector<qint64>> collectMatches() const;
    // The receipt's ID and the condition "stands before it in the current order" with its values; nullopt
    // when the period or the search leaves it out or it is not stored.
    struct Place
    {
        qint64 id = 0;
        QString before;
        QVariantList params;
    };
    std::optional<Place> placeOf(const QString& receiptNO) const;
    void forgetPagesFrom(int row);
    // The running number shown in column 0.
    int numberOf(int row) const;
    // The rows from `first` on were renumbered by an insertion or a removal above them: a change of their
    // column 0 only, told after the rows moved.
    void renumberFrom(int first);
    // A mark that moves with every change of the receipts: the newest row of the operation log, written in
    // the transaction of each change. Nothing where it cannot be read (an outside server).
    std::optional<qint64> changeMark() const;
    void reportLater(const QString& error) const;

    Period m_period;
    QString m_search;
    bool m_withoutVoided = false;
    // With a search: the IDs of the listed receipts, in list order.
    std::vector<qint64> m_matches;
    int m_count = 0;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    // Pages read so far, the most recently used first in m_recent; a page that failed is not asked again
    // until the next load.
    mutable std::map<int, std::vector<Row>> m_pages;
    mutable std::list<int> m_recent;
    mutable bool m_failed = false;
    std::optional<qint64> m_changeMark;
    // While rows are inserted or removed, the rows from m_keptNumbersFrom on still show the numbers they had
    // (their row less m_keptNumbersShift): a row that moves keeps its content, and the renumbering follows.
    int m_keptNumbersFrom = -1;
    int m_keptNumbersShift = 0;
    mutable bool m_changeTold = false;
};
