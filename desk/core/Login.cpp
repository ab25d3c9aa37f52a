/*
 * Reads the active accounts whose name matches in any letter case, oldest ID first, and admits
 * with the first whose stored hash accepts the trimmed password. The account's own name, real name
 * and power are returned. The open's result is copied to `failure` before any row is read, whether
 * it succeeded or not.
 */
#include "Login.h"

#include "ADOHelper.h"
#include "PasswordHash.h"

std::optional<TCurrentUser> CheckLogin(const QString& userName, const QString& password, SqlResult* failure)
{
    // Only the password is trimmed; the name is compared as given, apart from letter case.
    const QString typed = password.trimmed();
    Query query;
    const SqlResult opened =
        OpenQuery(query,
                  QStringLiteral(" select * \r\n from tb_User \r\n where lower(UserName) = lower(?)\r\n"
                                 " and Status = ?\r\n order by ID asc"),
                  {userName, kStatusActive});
    if (failure)
        *failure = opened;
    // Two accounts may share a name after a rename; the first whose password fits admits the user.
    while (query.next()) {
        if (VerifyPassword(typed, query.value(QStringLiteral("PWD")).toString())) {
            TCurrentUser user;
            user.UserName = query.value(QStringLiteral("UserName")).toString();
            user.RealName = query.value(QStringLiteral("RealName")).toString();
            user.Power = query.value(QStringLiteral("Power")).toString();
            return user;
        }
    }
    return std::nullopt;
}
