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
    RowReader reader(sql, params);
    QByteArray row;
    int number = 0;
    // Rows are packed straight from the database's bytes: the list of all receipts is the program's biggest.
    while (reader.next()) {
        row.clear();
        RowTableModel::appendCell(row, QByteArray::number(++number), true);
        RowTableModel::appendCell(row, reader.text(0));
        QByteArrayView when = reader.text(1);
        // A receipt written at midnight shows its date alone.
        if (when.endsWith(" 00:00:00"))
            when.chop(9);
        RowTableModel::appendCell(row, when);
        RowTableModel::appendCell(row, FormatMoney(reader.number(2)).toLatin1());
        for (int c = 3; c < 18; ++c)
            RowTableModel::appendCell(row, reader.text(c));
        rows.push_back(row);
    }
    return rows;
}
