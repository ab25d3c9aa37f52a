#include "OfficeDesks.h"

#include "ADOHelper.h"
#include "CurrentUser.h"
#include "SqliteHandle.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSysInfo>
#include <QUuid>

namespace OfficeDesks {

namespace {

const QString kRestoreName = QStringLiteral("DataRestored");
const QChar kSeparator(0x1f);
constexpr int kActiveSeconds = 180;

// One name per running program, so that two desks of one user on one computer count as two.
QString deskName()
{
    static const QString name = QStringLiteral("Desk:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    return name;
}

bool onServer()
{
    return ConfiguredDatabaseKind() == DatabaseKind::PostgreSql;
}

} // namespace

void Announce()
{
    if (!onServer())
        return;
    DbConnection connection;
    QSqlQuery query(connection.database());
    // The server's clock, so that desks whose clocks differ are judged alike.
    if (!connection.prepare(
            query, QStringLiteral(
                       " insert into tb_Setting (Name, Value) "
                       "values (?, ? || chr(31) || ? || chr(31) || to_char(now(), 'YYYY-MM-DD HH24:MI:SS')) "
                       "on conflict (Name) do update set Value = excluded.Value")))
        return;
    query.addBindValue(deskName());
    query.addBindValue(CurrentUser.UserName);
    query.addBindValue(QSysInfo::machineHostName());
    query.exec();
}

void Leave()
{
    if (!onServer())
        return;
    DbConnection connection;
    QSqlQuery query(connection.database());
    if (connection.prepare(query, QStringLiteral(" delete from tb_Setting where Name = ?"))) {
        query.addBindValue(deskName());
        query.exec();
    }
}

QList<Desk> OthersActive()
{
    QList<Desk> desks;
    if (!onServer())
        return desks;
    DbConnection connection;
    QSqlQuery query(connection.database());
    if (!connection.prepare(query, QStringLiteral(" select Value, to_char(now() - make_interval(secs => ?), "
                                                  "'YYYY-MM-DD HH24:MI:SS') from tb_Setting "
                                                  "where Name like 'Desk:%' and Name <> ?")))
        return desks;
    query.addBindValue(kActiveSeconds);
    query.addBindValue(deskName());
    if (!query.exec())
        return desks;
    while (query.next()) {
        const QStringList parts = query.value(0).toString().split(kSeparator);
        if (parts.size() == 3 && parts.at(2) >= query.value(1).toString())
            desks.append({parts.at(0), parts.at(1)});
    }
    return desks;
}

std::optional<RestoreMark> LastRestore()
{
    DbConnection connection;
    if (connection.kind() == DatabaseKind::Odbc)
        return RestoreMark{};
    QSqlQuery query(connection.database());
    if (!connection.isOpen() ||
        !connection.prepare(query, QStringLiteral(" select Value from tb_Setting where Name = ?")))
        return std::nullopt;
    query.addBindValue(kRestoreName);
    if (!query.exec())
        return std::nullopt;
    if (!query.next())
        return RestoreMark{};
    const QString value = query.value(0).toString();
    const QStringList parts = value.split(kSeparator);
    return RestoreMark{value, parts.value(0), parts.value(1)};
}

QString MarkRestore(const QString& sqliteFile)
{
    const QString value = CurrentUser.UserName + kSeparator +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                          kSeparator + QUuid::createUuid().toString(QUuid::WithoutBraces);
    SqliteHandle db(sqliteFile, SQLITE_OPEN_READWRITE);
    SqliteStatement statement = db.prepare("insert into tb_Setting (Name, Value) values (?, ?) "
                                           "on conflict (Name) do update set Value = excluded.Value");
    statement.bindAll({kRestoreName, value});
    return statement.run() ? QString() : db.message();
}

} // namespace OfficeDesks
