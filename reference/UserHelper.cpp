#include "UserHelper.h"

#include "ADOHelper.h"
#include "CurrentUser.h"
#include "ListHelper.h"
#include "PasswordHash.h"

namespace {

// Only A to Z fold, as the database's lower() does; "ＡＤＭＩＮ" is another account.
QString AsciiLower(const QString& text)
{
    QString folded = text;
    for (QChar& c : folded) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return folded;
}

// The SQL side of the same rule, for the conditions that protect the account admin.
const QString kIsAdminRow = QStringLiteral("lower(coalesce(UserName, '')) = 'admin'");

} // namespace

bool IsAdminAccount(const QString& userName)
{
    return AsciiLower(userName) == u"admin";
}

bool CanAddUsers(const QString& loggedInPower)
{
    return loggedInPower == kPowerAdmin;
}

AccountRights SelectedAccountRights(const QString& loggedInPower, const QString& loggedInName,
                                    const QString& selectedName)
{
    AccountRights rights;
    if (loggedInPower == kPowerAdmin) {
        if (IsAdminAccount(selectedName)) {
            // Only admin itself may touch admin, and then only its full name and password.
            rights.update = IsAdminAccount(loggedInName);
        } else {
            rights = {true, true, true};
        }
    } else if (loggedInPower == kPowerOrdinary) {
        rights.update = loggedInName == selectedName;
    }
    return rights;
}

bool LoadUsers(RowTableModel* grid)
{
    return LoadGridRows(grid, QStringLiteral("LoadUsers"),
                        QStringLiteral(" select ID, UserName, RealName, Power, Status \r\n from tb_User \r\n"
                                       " order by id asc \r\n"),
                        {QStringLiteral("ID"), QStringLiteral("UserName"), QStringLiteral("RealName"),
                         QStringLiteral("Power"), QStringLiteral("Status")})
        .has_value();
}

bool UserNameExists(const QString& userName)
{
    return Exists(QStringLiteral("tb_User"), QStringLiteral("UserName"), userName, true);
}

bool RealNameExists(const QString& realName)
{
    return Exists(QStringLiteral("tb_User"), QStringLiteral("RealName"), realName, true);
}

bool InsertUser(const QString& userName, const QString& realName, const QString& password,
                const QString& power, const QString& status)
{
    if (!CanAddUsers(CurrentUser.Power))
        return false;
    const QString hash = HashPassword(password);
    if (hash.isEmpty())
        return false;
    return InsertSql(QStringLiteral(" insert into tb_User(UserName,RealName,PWD,Power,Status) \r\n"
                                    " values(?,?,\r\n?,?,?)\r\n"),
                     {userName, realName, hash, power, status});
}

bool UpdateUser(const QString& id, const QString& realName, const std::optional<QString>& newPassword,
                const QString& power, const QString& status)
{
    const std::optional<qlonglong> key = RowKey(id);
    if (!key)
        return false;
    QString sql = QStringLiteral(" update tb_User set \r\n RealName =?\r\n");
    QVariantList params{realName};
    if (newPassword) {
        const QString hash = HashPassword(*newPassword);
        if (hash.isEmpty())
            return false;
        sql += QStringLiteral(" ,PWD =?\r\n");
        params << hash;
    }
    // The rights of the logged-in account are the window's rules again, in SQL, since only the row knows
    // whose account it is: an administrator maintains every account but admin (admin only itself); an
    // ordinary user only its own, and never its power or status.
    const bool administrator = CurrentUser.Power == kPowerAdmin;
    const bool ordinary = CurrentUser.Power == kPowerOrdinary;
    sql += QStringLiteral(" ,Power =?\r\n ,Status =?\r\n where ID =?\r\n"
                          " and not (%1 and (Power is not ? or Status is not ?))\r\n"
                          " and ((? and (not %1 or ?))\r\n"
                          "  or (? and UserName = ? and Power is ? and Status is ?))\r\n")
               .arg(kIsAdminRow);
    params << power << status << *key << power << status << int(administrator)
           << int(IsAdminAccount(CurrentUser.UserName)) << int(ordinary) << CurrentUser.UserName << power
           << status;
    return UpdateSql(sql, params);
}

bool DeleteUser(const QString& id)
{
    if (CurrentUser.Power != kPowerAdmin)
        return false;
    const std::optional<qlonglong> key = RowKey(id);
    if (!key)
        return false;
    return DeleteSql(
        QStringLiteral(" delete from tb_User \r\n where ID =?\r\n and not %1\r\n").arg(kIsAdminRow), {*key});
}
