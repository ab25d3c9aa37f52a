#pragma once

#include <QDate>
#include <QString>

// The six conditions that both statistics windows put on stored receipts. A condition whose box is unchecked
// admits every receipt.
struct StatConditions
{
    bool useDate = false;
    QDate begin;
    QDate end;
    bool useReceiptNO = false;
    QString receiptNO; // a receipt is admitted when its number contains this text; empty admits all
    bool usePayType = false;
    QString payType;
    bool useAccountant = false;
    QString accountant;
    bool useRecheck = false;
    QString recheck;
    bool useCashier = false;
    QString cashier;
};

// The configuration keys that the two windows share, so a box checked in one shows checked in the other.
inline const QString kStatReceiptDateKey = QStringLiteral("StatReceiptDate");
inline const QString kStatReceiptNOKey = QStringLiteral("StatReceiptNO");
inline const QString kStatPayTypeKey = QStringLiteral("StatPayType");
inline const QString kStatAccountKey = QStringLiteral("StatAccount");
inline const QString kStatRecheckKey = QStringLiteral("StatRecheck");
inline const QString kStatCashierKey = QStringLiteral("StatCashier");
inline const QString kStatShowStyleKey = QStringLiteral("StatShowStyle");

// The display styles in the order of the style list; every style but the first shows a chart.
enum class ShowStyle { Numbers = 0, Bar, Pie, Line, Area, Scatter };
inline constexpr int kShowStyleCount = 6;

// One line naming the conditions that were in force, for the caption of an exported table.
QString DescribeConditions(const StatConditions& conditions);
