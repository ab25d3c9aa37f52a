#include "CurrentUser.h"

#include "ADOHelper.h"

TCurrentUser CurrentUser;

std::optional<QString> PowerNow(QString* error)
{
    QString reason;
    RowReader row(QStringLiteral(" select Power, Status from tb_User where lower(UserName) = lower(?) order by ID"),
                  {CurrentUser.UserName}, &reason);
    if (!row.isOpen()) {
        if (error)
            *error = reason.isEmpty() ? QStringLiteral("数据库无法打开") : reason;
        return std::nullopt;
    }
    if (!row.next() || QString::fromUtf8(row.text(1)) != kStatusActive)
        return QString();
    return QString::fromUtf8(row.text(0));
}

bool IsAdminNow(QString* refusal)
{
    QString error;
    const std::optional<QString> power = PowerNow(&error);
    if (power && *power == kPowerAdmin)
        return true;
    if (refusal)
        *refusal = !power ? QStringLiteral("无法确认当前用户的权限：%1").arg(error)
                          : QStringLiteral("用户 %1 现在已不是有效的管理员帐号").arg(CurrentUser.UserName);
    return false;
}
