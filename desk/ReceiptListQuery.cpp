#include "ReceiptListQuery.h"

#include "ADOHelper.h"
#include "Money.h"
#include "RowTableModel.h"

namespace {
const QString kDayStart = QStringLiteral(" 00:00:00");
const QString kDayEnd = QStringLiteral(" 23:59:59");

QString day(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}
} // namespace

std::optional<std::pair<QString, QString>> ReceiptListPeriod(int filterIndex, const QDateTime& now)
{
    const QDate today = now.date();
    switch (filterIndex) {
    case 1:
        return std::make_pair(day(today) + kDayStart, day(today) + kDayEnd);
    case 2: {
        const QDate first(today.year(), today.month(), 1);
        return std::make_pair(day(first) + kDayStart, day(first.addDays(today.daysInMonth() - 1)) + kDayEnd);
    }
    case 3:
        return std::make_pair(day(now.addSecs(-360 * 3600).date()) + kDayStart,
                              day(now.addSecs(360 * 3600).date()) + kDayEnd);
    default:
        return std::nullopt;
    }
}

std::vector<QByteArray> LoadReceiptRows(const std::optional<std::pair<QString, QString>>& period)
{
    QString sql = QStringLiteral(" select ReceiptNO, ReceiptDate, TotalMoney, StudentNO, StudentName, "
                                 "School, Major, Teacher, StudyTime,"
                                 " Phone, QQ, IDCard, Address, PayType, Accountant, Recheck, Cashier, Remark "
                                 "\r\n from tb_ReceiptMain\r\n");
    QVariantList params;
    if (period) {
        sql += QStringLiteral(" where ReceiptDate between ? and ?\r\n");
        params << period->first << period->second;
    }
    sql += QStringLiteral("  order by  ReceiptNO desc ");

    std::vector<QByteArray> rows;
    Query query;
    GetQuery(query, sql, params);
    QStringList cells;
    cells.reserve(19);
    int number = 0;
    while (query.next()) {
        cells.clear();
        cells << QString::number(++number) << query.value(0).toString();
        QString when = query.value(1).toString();
        // A receipt written at midnight shows its date alone.
        if (when.endsWith(kDayStart))
            when.chop(kDayStart.size());
        cells << when << FormatMoney(query.value(2).toDouble());
        for (int c = 3; c < 18; ++c)
            cells << query.value(c).toString();
        rows.push_back(RowTableModel::packRow(cells));
    }
    return rows;
}
