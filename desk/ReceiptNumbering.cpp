#include "ReceiptNumbering.h"

#include "IniHelper.h"
#include "Prompts.h"

#include <limits>

QString PreDateConversionError(const QString& value)
{
    return QStringLiteral("设置项 ReceiptNOPreDate 的值“%1”不是有效的布尔值，无法生成收据编号。\r"
                          "请在“基础资料 › 收据编号”中重新保存编号设置。")
        .arg(value);
}

std::optional<QString> ComposeReceiptNO(const QDate& today)
{
    const QString prefix = ReadIniString(kMainSection, kKeyPreCustom, QString());
    const QString preDate = ReadIniString(kMainSection, kKeyPreDate, QString());
    const std::optional<bool> withDate = IniTextToBool(preDate);
    if (!withDate) {
        ShowPlainBox(PreDateConversionError(preDate));
        return std::nullopt;
    }
    const QString datePart = *withDate ? today.toString(QStringLiteral("yyMMdd")) : QString();
    return prefix + datePart + GetReceiptNOBeginNum();
}

QString GetNextReceiptNO()
{
    return ComposeReceiptNO(QDate::currentDate()).value_or(QString());
}

QString GetReceiptNOBeginNum()
{
    return ReadIniString(kMainSection, kKeyBeginNum, QString());
}

bool IncReceiptNOBeginNum()
{
    const QString counter = GetReceiptNOBeginNum();
    bool ok = false;
    const int value = counter.toInt(&ok, 10);
    if (!ok) {
        ShowPlainBox(QStringLiteral("收据编号的起始数“%1”不是有效的整数，编号未能递增。").arg(counter));
        return false;
    }
    if (value == std::numeric_limits<int>::max()) {
        ShowPlainBox(
            QStringLiteral("收据编号已到最大值 %1，不能再递增。\r请在“基础资料 › 收据编号”中重新设置编号。")
                .arg(value));
        return false;
    }
    const QString next = QStringLiteral("%1").arg(value + 1, int(counter.size()), 10, QLatin1Char('0'));
    return WriteIniString(kMainSection, kKeyBeginNum, next);
}
