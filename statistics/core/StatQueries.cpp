#include "StatQueries.h"

#include "ADOHelper.h"
#include "LanguageHelper.h"
#include "Money.h"
#include "RowTableModel.h"
#include "VoidMarks.h"

#include <QDateTime>
#include <QHash>

#include <charconv>
#include <string>
#include <string_view>
#include <unordered_set>

namespace {

const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// The where clause over tb_ReceiptMain (aliased m), one line per condition, then `also` when it is not empty.
QString receiptFilter(const StatConditions& c, QVariantList* params, const QString& also = QString())
{
    QStringList clauses;
    if (c.useDate) {
        // Both end days count whole: stored dates are 'yyyy-MM-dd hh:mm:ss' texts, so text order is time
        // order and the date index serves the range.
        clauses << QStringLiteral("m.ReceiptDate between ? and ?");
        *params << QDateTime(c.begin, QTime(0, 0, 0)).toString(kDateTimeFormat)
                << QDateTime(c.end, QTime(23, 59, 59)).toString(kDateTimeFormat);
    }
    const QString number = c.receiptNO.trimmed();
    if (c.useReceiptNO && !number.isEmpty()) {
        // SQLite's like ignores the letter case of A to Z, a server's does not; lower() on both sides asks
        // for the same on every database.
        clauses << QStringLiteral("lower(m.ReceiptNO) like lower(?) escape '\\'");
        *params << LikeContaining(number);
    }
    // A name stored as NULL counts as the empty name, so an empty choice finds the receipts without one.
    const std::tuple<bool, const char*, QString> names[] = {
        {c.usePayType, "PayType", c.payType},
        {c.useAccountant, "Accountant", c.accountant},
        {c.useRecheck, "Recheck", c.recheck},
        {c.useCashier, "Cashier", c.cashier},
    };
    for (const auto& [used, column, value] : names) {
        if (!used)
            continue;
        // Names compare without regard to letter case, as the old database compared them: "cash" is "Cash".
        clauses << QStringLiteral("lower(coalesce(m.%1, '')) = lower(?)").arg(QLatin1String(column));
        *params << value;
    }
    if (!also.isEmpty())
        clauses << also;
    if (clauses.isEmpty())
        return QString();
    return QStringLiteral(" where ") + clauses.join(QStringLiteral("\r\n   and ")) + QStringLiteral("\r\n");
}

// The day of a stored date's first ten characters. A day in the stored form is read digit by digit: a long
// range has tens of thousands of days, and the general parser costs more than the rest of a day's rows.
QDate dayOfStamp(QByteArrayView day)
{
    static constexpr int kDigits[] = {0, 1, 2, 3, 5, 6, 8, 9};
    bool plain = day.size() == 10 && day[4] == '-' && day[7] == '-';
    for (int i = 0; plain && i < 8; ++i)
        plain = day[kDigits[i]] >= '0' && day[kDigits[i]] <= '9';
    if (plain) {
        const auto number = [&](int from, int count) {
            int value = 0;
            for (int i = from; i < from + count; ++i)
                value = value * 10 + (day[i] - '0');
            return value;
        };
        const QDate date(number(0, 4), number(5, 2), number(8, 2));
        if (date.isValid())
            return date;
    }
    return QDate::fromString(QString::fromLatin1(day), QStringLiteral("yyyy-MM-dd"));
}

QString text(const Query& query, int column)
{
    return query.value(column).toString();
}

// Hashes the stored numbers and the bytes read for a receipt alike, so that a read number is looked up
// without being copied.
struct TextHash
{
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The row under the total that counts the void receipts apart; none when there are none. `cells` is the
// grid's width, `countColumn` and `amountColumn` where the count and the amount stand.
std::optional<QStringList> voidedRow(const VoidedTotal& voided, int cells, int countColumn, int amountColumn)
{
    if (voided.receipts == 0)
        return std::nullopt;
    QStringList row(cells);
    row[0] = TranslateText(kVoidWord);
    row[countColumn] = TranslatePattern(QStringLiteral("%1 张"), voided.receipts);
    row[amountColumn] = FormatCents(voided.cents);
    return row;
}

} // namespace

QString ReceiptStatisticsSql(const StatConditions& conditions, QVariantList* params)
{
    return QStringLiteral(
               " select m.ReceiptNO, m.ReceiptDate, m.PayType, m.Accountant, m.Recheck, m.Cashier,\r\n"
               "        m.TotalMoney, m.Remark\r\n"
               " from tb_ReceiptMain m\r\n") +
           receiptFilter(conditions, params) + QStringLiteral(" order by m.ReceiptDate asc, m.ID asc\r\n");
}

QString SaleStatisticsSql(const StatConditions& conditions, QVariantList* params)
{
    // One statement does the whole aggregation: the receipts come by the date index, their lines by the
    // detail index on ReceiptNO, and each stored two-decimal value is turned into whole hundredths before
    // it is added, so no floating-point error can reach a total. The hundredths are 64-bit: a line of
    // 21,474,836.48 already passes a 32-bit integer, which is what "integer" means on a server. PostgreSQL
    // sums 64-bit integers as numeric, so the sum is cast back to come out as a whole number.
    //
    // "Piano" and "piano" are one product, as they were in the old database: lines group by the lower-case
    // name and unit, and the group is shown as its first stored line spells it.
    return QStringLiteral(" select f.Product, f.ProUnit, g.Quantity, g.Amount, g.ProductKey, g.FirstID\r\n"
                          " from (select min(d.ID) as FirstID, lower(d.Product) as ProductKey,\r\n"
                          "        cast(sum(cast(round(d.Num * 100) as bigint)) as bigint) as Quantity,\r\n"
                          "        cast(sum(cast(round(d.SubTotal * 100) as bigint)) as bigint) as Amount\r\n"
                          " from tb_ReceiptMain m\r\n"
                          " join tb_ReceiptDetail d on d.ReceiptNO = m.ReceiptNO\r\n") +
           receiptFilter(conditions, params, NotVoidedSql(QStringLiteral("m"))) +
           QStringLiteral(" group by lower(d.Product), lower(d.ProUnit)) g\r\n"
                          " join tb_ReceiptDetail f on f.ID = g.FirstID\r\n"
                          " order by g.Amount desc, lower(f.Product) asc, lower(f.ProUnit) asc\r\n");
}

Fetched<ReceiptStatistics> QueryReceiptStatistics(const StatConditions& conditions)
{
    // The void receipts are few; their numbers are read first and each admitted receipt is looked up among
    // them here, which costs a million receipts far less than asking the database about each of them. A
    // receipt voided between the two reads counts as it stood a moment before.
    std::unordered_set<std::string, TextHash, std::equal_to<>> voidedNumbers;
    if (VoidMarksKept()) {
        RowReader marks(QStringLiteral(" select ReceiptNO from tb_ReceiptVoid "));
        while (marks.next()) {
            const QByteArrayView number = marks.text(0);
            voidedNumbers.emplace(number.data(), size_t(number.size()));
        }
        if (!marks.result())
            return marks.result();
    }
    QVariantList params;
    const QString sql = ReceiptStatisticsSql(conditions, &params);
    RowReader reader(sql, params);
    if (!reader.isOpen())
        return reader.result();
    ReceiptStatistics result;
    QByteArray currentDay;
    bool dayIsValid = false;
    // Cells go from the database's bytes straight into the packed rows: a statistics over a million receipts
    // must not hold each value three times on its way to the grid.
    PackedRows& rows = result.gridRows;
    while (reader.next()) {
        const qint64 cents = MoneyToCents(reader.number(6));
        if (!voidedNumbers.empty() &&
            voidedNumbers.contains(std::string_view(reader.text(0).data(), size_t(reader.text(0).size())))) {
            ++result.voided.receipts;
            result.voided.cents += cents;
            continue;
        }
        char number[24];
        char money[32];
        const QByteArrayView stamp = reader.text(1);
        rows.appendRow(
            {QByteArrayView(number, std::to_chars(number, number + sizeof number, ++result.receipts).ptr),
             reader.text(0), stamp, reader.text(2), reader.text(3), reader.text(4), reader.text(5),
             CentsText(cents, money), reader.text(7)});
        result.totalCents += cents;

        // Rows come in date order, so a day's receipts follow each other: the date is read once a day.
        const QByteArrayView day = stamp.first(std::min<qsizetype>(10, stamp.size()));
        if (result.receipts == 1 || day != QByteArrayView(currentDay)) {
            currentDay = day.toByteArray();
            const QDate date = dayOfStamp(currentDay);
            dayIsValid = date.isValid();
            if (dayIsValid && (result.dayTotals.empty() || result.dayTotals.back().first != date))
                result.dayTotals.emplace_back(date, 0);
        }
        if (dayIsValid)
            result.dayTotals.back().second += cents;
    }
    // Half a statistics must not pass for the whole.
    if (!reader.result())
        return reader.result();
    // The receipt-number column stays empty: picking the total row must not look up a receipt.
    // The total row is the program's own words, in the interface's language; the rows above are stored data.
    result.gridRows.append(RowTableModel::packRow(
        {TranslateText(kTotalRowLabel), QString(), TranslatePattern(QStringLiteral("%1 张"), result.receipts),
         QString(), QString(), QString(), QString(), FormatCents(result.totalCents), QString()}));
    // Its receipt-number column stays empty as the total row's does.
    if (const std::optional<QStringList> voided = voidedRow(result.voided, 9, 2, 7))
        result.gridRows.append(RowTableModel::packRow(*voided));
    return result;
}

Fetched<std::vector<SaleStatRow>> QuerySaleStatistics(const StatConditions& conditions)
{
    QVariantList params;
    const QString sql = SaleStatisticsSql(conditions, &params);
    Query query;
    if (const SqlResult opened = OpenQuery(query, sql, params); !opened)
        return opened;
    std::vector<SaleStatRow> rows;
    // Per product, the spelling of its first stored line across all its units.
    QHash<QString, std::pair<qint64, QString>> spelling;
    while (query.next()) {
        const QString key = text(query, 4);
        const qint64 firstID = query.value(5).toLongLong();
        rows.push_back(
            {text(query, 0), key, text(query, 1), query.value(2).toLongLong(), query.value(3).toLongLong()});
        auto found = spelling.find(key);
        if (found == spelling.end() || firstID < found->first)
            spelling.insert(key, {firstID, rows.back().product});
    }
    for (SaleStatRow& row : rows)
        row.product = spelling.value(row.productKey).second;
    return rows;
}

Fetched<VoidedTotal> QueryVoidedTotal(const StatConditions& conditions)
{
    // An outside server keeps no marks, nor the table that holds them.
    if (!VoidMarksKept())
        return VoidedTotal();
    // Few receipts are void: the query starts from their marks and finds each receipt by its number.
    QVariantList params;
    const QString sql =
        QStringLiteral(" select count(*), cast(sum(cast(round(m.TotalMoney * 100) as bigint)) as bigint)\r\n"
                       " from tb_ReceiptVoid v\r\n"
                       " join tb_ReceiptMain m on m.ReceiptNO = v.ReceiptNO\r\n") +
        receiptFilter(conditions, &params);
    Query query;
    if (const SqlResult opened = OpenQuery(query, sql, params); !opened)
        return opened;
    VoidedTotal voided;
    if (query.next()) {
        voided.receipts = query.value(0).toInt();
        voided.cents = query.value(1).toLongLong();
    }
    return voided;
}

Fetched<std::vector<StatDetailLine>> QueryReceiptLines(const QString& receiptNO)
{
    Query query;
    const SqlResult opened =
        OpenQuery(query, QStringLiteral(" select * \r\n from tb_ReceiptDetail \r\n where ReceiptNO = ?\r\n"),
                  {receiptNO});
    if (!opened)
        return opened;
    std::vector<StatDetailLine> lines;
    const auto field = [&](const char* name) { return query.value(QLatin1String(name)); };
    while (query.next()) {
        lines.push_back({field("ReceiptNO").toString(), field("Product").toString(),
                         field("ProUnit").toString(), field("Num").toString(),
                         FormatMoney(field("Price").toDouble()), FormatMoney(field("SubTotal").toDouble()),
                         field("Remark").toString()});
    }
    return lines;
}

std::vector<QStringList> SaleStatGridRows(const std::vector<SaleStatRow>& rows, const VoidedTotal& voided)
{
    std::vector<QStringList> grid;
    grid.reserve(rows.size() + 2);
    qint64 total = 0;
    int number = 0;
    for (const SaleStatRow& r : rows) {
        total += r.amountCents;
        grid.push_back({QString::number(++number), r.product, r.unit, FormatQuantity(r.quantityHundredths),
                        FormatUnitPrice(r.amountCents, r.quantityHundredths), FormatCents(r.amountCents)});
    }
    // Quantities of different units do not add up, so the total row carries the amount only.
    grid.push_back({TranslateText(kTotalRowLabel), TranslatePattern(QStringLiteral("%1 项"), rows.size()),
                    QString(), QString(), QString(), FormatCents(total)});
    if (const std::optional<QStringList> row = voidedRow(voided, 6, 1, 5))
        grid.push_back(*row);
    return grid;
}

QString FormatQuantity(qint64 hundredths)
{
    QString text = FormatCents(hundredths);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

QString FormatUnitPrice(qint64 amountCents, qint64 quantityHundredths)
{
    if (quantityHundredths == 0)
        return QString();
    // price in cents = amountCents * 100 / quantityHundredths, rounded half away from zero in integers.
    const qint64 numerator = amountCents * 100;
    const qint64 denominator = quantityHundredths;
    const bool negative = (numerator < 0) != (denominator < 0);
    const qint64 n = numerator < 0 ? -numerator : numerator;
    const qint64 d = denominator < 0 ? -denominator : denominator;
    const qint64 magnitude = qint64((n * 2 + d) / (d * 2));
    return FormatCents(negative ? -magnitude : magnitude);
}
