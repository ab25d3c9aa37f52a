#include "StatConditions.h"

#include <QStringList>

QString DescribeConditions(const StatConditions& conditions)
{
    const QString dateFormat = QStringLiteral("yyyy-MM-dd");
    QStringList parts;
    if (conditions.useDate)
        parts << QStringLiteral("开单日期 %1 至 %2")
                     .arg(conditions.begin.toString(dateFormat), conditions.end.toString(dateFormat));
    if (conditions.useReceiptNO && !conditions.receiptNO.trimmed().isEmpty())
        parts << QStringLiteral("收据编号含“%1”").arg(conditions.receiptNO.trimmed());
    const std::pair<bool, QString> names[] = {
        {conditions.usePayType, QStringLiteral("付款方式 ") + conditions.payType},
        {conditions.useAccountant, QStringLiteral("会计 ") + conditions.accountant},
        {conditions.useRecheck, QStringLiteral("复核 ") + conditions.recheck},
        {conditions.useCashier, QStringLiteral("出纳 ") + conditions.cashier},
    };
    for (const auto& [used, text] : names) {
        if (used)
            parts << text.trimmed();
    }
    return parts.isEmpty() ? QStringLiteral("全部单据") : parts.join(QStringLiteral("；"));
}
