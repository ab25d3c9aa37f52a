#include "UserHelper.h"

#include "ADOHelper.h"
#include "CurrentUser.h"
#include "ListHelper.h"
#include "OperationLog.h"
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

// An account as the log describes it; never its password.
QList<LogField> accountFields(const QString& userName, const QString& realName, const QString& power,
                              const QString& status)
{
    return {{QStringLiteral("用户名"), userName},
            {QStringLiteral("真实姓名"), realName},
            {QStringLiteral("用户权限"), power},
            {QStringLiteral("状态"), status}};
}

// The account with key `id` as stored: nullopt when it could not be read (reported), an empty list when there
// is no such account.
std::optional<QList<LogField>> storedAccount(DbConnection& db, qlonglong id)
{
    QSqlQuery query(db.database());
    if (!db.prepare(query,
                    QStringLiteral(" select UserName, RealName, Power, Status from tb_User where ID = ?"))) {
        ShowErrorReport(QStringLiteral("ExecSql"), query.lastError());
        return std::nullopt;
    }
    query.addBindValue(id);
    if (!query.exec()) {
        ShowErrorReport(QStringLiteral("ExecSql"), query.lastError());
        return std::nullopt;
    }
    if (!query.next())
        return QList<LogField>();
    return accountFields(query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                         query.value(3).toString());
}

// Runs one statement of a change to the accounts; true when it changed a row. Reported as any statement is.
bool changedRow(DbConnection& db, const QString& sql, const QVariantList& params)
{
    int affected = 0;
    return ExecOn(db, QStringLiteral("ExecSql"), sql, params, &affected) && affected > 0;
}

// The change's log row, then the commit of both; nothing is kept when either fails.
bool logAndCommit(DbConnection& db, DbTransaction& transaction, const QString& action, const QString& detail)
{
    QString reason;
    if (!WriteOperationLog(db, action, QString(), detail, &reason)) {
        transaction.rollback();
        ShowErrorReport(QStringLiteral("ExecSql"), QStringLiteral("QSqlError"), reason);
        return false;
    }
    if (!transaction.commit()) {
        ShowErrorReport(QStringLiteral("ExecSql"), QStringLiteral("QSqlError"), transaction.errorText());
        return false;
    }
    return true;
}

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
    if (!CanAddUsers(PowerNow().value_or(QString())))
        return false;
    const QString hash = HashPassword(password);
    if (hash.isEmpty())
        return false;
    DbConnection db;
    DbTransaction transaction(db);
    if (!transaction.isActive() ||
        !changedRow(db,
                    QStringLiteral(" insert into tb_User(UserName,RealName,PWD,Power,Status) \r\n"
                                   " values(?,?,\r\n?,?,?)\r\n"),
                    {userName, realName, hash, power, status}))
        return false;
    return logAndCommit(db, transaction, kLogAddUser,
                        LogFieldLines(accountFields(userName, realName, power, status)));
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
    // ordinary user only its own, and never its power or status. The comparisons are written so that both
    // SQLite and PostgreSQL read them (PostgreSQL has no "is ?" and takes no number for a truth value).
    // The rights as the database holds them now: an administrator demoted at another desk is one no longer.
    const QString powerNow = PowerNow().value_or(QString());
    const bool administrator = powerNow == kPowerAdmin;
    const bool ordinary = powerNow == kPowerOrdinary;
    sql += QStringLiteral(
               " ,Power =?\r\n ,Status =?\r\n where ID =?\r\n"
               " and not (%1 and (coalesce(Power, '') <> ? or coalesce(Status, '') <> ?))\r\n"
               " and ((? <> 0 and (not %1 or ? <> 0))\r\n"
               "  or (? <> 0 and UserName = ? and coalesce(Power, '') = ? and coalesce(Status, '') = ?))\r\n")
               .arg(kIsAdminRow);
    params << power << status << *key << power << status << int(administrator)
           << int(IsAdminAccount(CurrentUser.UserName)) << int(ordinary) << CurrentUser.UserName << power
           << status;
    DbConnection db;
    DbTransaction transaction(db);
    if (!transaction.isActive())
        return false;
    const std::optional<QList<LogField>> before = storedAccount(db, *key);
    if (!before || before->isEmpty() || !changedRow(db, sql, params))
        return false;
    const QList<LogField> after = accountFields(before->at(0).second, realName, power, status);
    QStringList detail{LogFieldLines({before->at(0)})};
    detail << LogChangedLines(*before, after);
    if (newPassword)
        detail << QStringLiteral("密码：已重新设置");
    if (detail.size() == 1)
        detail << QStringLiteral("（内容未变）");
    return logAndCommit(db, transaction, kLogChangeUser, detail.join(u'\n'));
}

bool DeleteUser(const QString& id)
{
    if (!IsAdminNow())
        return false;
    const std::optional<qlonglong> key = RowKey(id);
    if (!key)
        return false;
    DbConnection db;
    DbTransaction transaction(db);
    if (!transaction.isActive())
        return false;
    const std::optional<QList<LogField>> before = storedAccount(db, *key);
    if (!before || before->isEmpty() ||
        !changedRow(
            db, QStringLiteral(" delete from tb_User \r\n where ID =?\r\n and not %1\r\n").arg(kIsAdminRow),
            {*key}))
        return false;
    return logAndCommit(db, transaction, kLogDeleteUser, LogFieldLines(*before));
}
