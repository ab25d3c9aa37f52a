/*
 * Reads the logged-in user's power from tb_User at call time, matching names case-insensitively.
 */
#include "CurrentUser.h"

#include "ADOHelper.h"

TCurrentUser CurrentUser;

std::optional<QString> PowerNow()
{
    RowReader row(
        QStringLiteral(" select Power, Status from tb_User where lower(UserName) = lower(?) order by ID"),
        {CurrentUser.UserName});
    if (!row.isOpen())
        return std::nullopt;
    // Only the lowest-ID match counts.
    if (!row.next() || QString::fromUtf8(row.text(1)) != kStatusActive)
        return QString();
    return QString::fromUtf8(row.text(0));
}

bool IsAdminNow()
{
    // An unreadable database gives nothing, never the admin power.
    return PowerNow() == kPowerAdmin;
}
