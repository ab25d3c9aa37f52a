#include "ServerCopy.h"

#include "ADOHelper.h"
#include "DatabaseFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include "SqliteHandle.h"

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// The columns of a table as the delivered schema has them; the reserved word is quoted in the standard way,
// which both SQLite and PostgreSQL read (other names stay unquoted so the server folds them as it created
// them).
// Column names ready for SQL text: "index" is a reserved word on PostgreSQL.
QStringList quotedColumns(const QStringList& names)
{
    QStringList columns;
    for (const QString& name : names)
        columns << (name.compare(QLatin1String("index"), Qt::CaseInsensitive) == 0
                        ? QStringLiteral("\"index\"")
                        : name);
    return columns;
}

QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(u',');
}

bool requirePostgres(const DbConnection& server, QString* error)
{
    if (!server.isOpen()) {
        setError(error, server.errorText());
        return false;
    }
    if (server.kind() != DatabaseKind::PostgreSql) {
        setError(error, QStringLiteral("此数据库类型不支持备份与还原，请使用数据库服务器自带的工具。"));
        return false;
    }
    return true;
}

} // namespace

bool CopyServerToSqliteFile(const QString& target, QString* error)
{
    if (QFileInfo::exists(target)) {
        setError(error, QStringLiteral("文件已存在：%1").arg(target));
        return false;
    }
    DbConnection server;
    if (!requirePostgres(server, error))
        return false;
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    if (!CreateDatabaseFromSchema(partial, error))
        return false;

    bool ok = true;
    {
        SqliteHandle file(partial, SQLITE_OPEN_READWRITE);
        DbTransaction snapshot(server);
        QSqlQuery isolation(server.database());
        // One snapshot for every table, so the copy never pairs a receipt with lines from a later moment.
        ok = file.ok() && snapshot.isActive() &&
             isolation.exec(QStringLiteral("set transaction isolation level repeatable read")) &&
             file.exec("BEGIN");
        for (const QString& table : ProgramTables()) {
            if (!ok)
                break;
            // The backup taken before a server is upgraded finds the tables of later versions still missing;
            // the file keeps them empty, as the upgrade would create them.
            QSqlQuery present(server.database());
            present.prepare(QStringLiteral("select to_regclass(?) is not null"));
            present.addBindValue(table.toLower());
            ok = present.exec() && present.next();
            if (!ok) {
                setError(error, present.lastError().text());
                break;
            }
            if (!present.value(0).toBool())
                continue;
            const QStringList columns = quotedColumns(file.tableColumns(table));
            ok = file.exec(QStringLiteral("delete from %1").arg(table).toUtf8());
            QSqlQuery rows(server.database());
            rows.setForwardOnly(true);
            rows.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
            ok = ok && rows.exec(QStringLiteral("select %1 from %2").arg(columns.join(u','), table));
            if (!ok) {
                setError(error, rows.lastError().text());
                break;
            }
            SqliteStatement insert =
                file.prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                                 .arg(table, columns.join(u','), placeholders(columns.size()))
                                 .toUtf8());
            ok = insert.ok();
            while (ok && rows.next()) {
                for (int c = 0; c < columns.size(); ++c)
                    insert.bind(c + 1, rows.value(c));
                ok = insert.run();
            }
            if (!ok)
                setError(error, file.message());
        }
        ok = ok && file.exec("COMMIT");
    }
    if (ok && !QFile::rename(partial, target)) {
        setError(error, QStringLiteral("无法写入：%1").arg(target));
        ok = false;
    }
    if (!ok)
        QFile::remove(partial);
    return ok;
}

bool ReplaceServerFromSqliteFile(const QString& source, QString* error)
{
    SqliteHandle file(source, SQLITE_OPEN_READONLY);
    if (!file.ok()) {
        setError(error, file.message());
        return false;
    }
    DbConnection server;
    if (!requirePostgres(server, error))
        return false;
    DbTransaction transaction(server);
    if (!transaction.isActive()) {
        setError(error, server.database().lastError().text());
        return false;
    }
    auto serverExec = [&](const QString& sql) {
        QSqlQuery query(server.database());
        if (query.exec(sql))
            return true;
        setError(error, query.lastError().text());
        return false;
    };
    for (const QString& table : ProgramTables()) {
        if (!serverExec(QStringLiteral("delete from %1").arg(table)))
            return false;
    }
    for (const QString& table : ProgramTables()) {
        // The columns of the delivered schema, which a backup is checked to hold; a backup may hold more (a
        // later version's), for which the server has no place.
        const QStringList columns = quotedColumns(ProgramColumns(table));
        SqliteStatement rows =
            file.prepare(QStringLiteral("select %1 from %2").arg(columns.join(u','), table).toUtf8());
        if (!rows.ok()) {
            setError(error, file.message());
            return false;
        }
        QSqlQuery insert(server.database());
        bool ok = insert.prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                                     .arg(table, columns.join(u','), placeholders(columns.size())));
        while (ok && rows.nextRow()) {
            for (int c = 0; c < columns.size(); ++c)
                insert.bindValue(c, rows.value(c));
            ok = insert.exec();
        }
        if (!ok) {
            setError(error, insert.lastError().text());
            // Before the prepared insert is released, which a failed transaction would refuse noisily.
            transaction.rollback();
            return false;
        }
        // Rows came with their own IDs; the counter must continue above them.
        if (table != u"tb_PrintSetting" &&
            !serverExec(QStringLiteral("select setval(pg_get_serial_sequence('%1', 'id'), "
                                       "coalesce((select max(id) from %1), 0) + 1, false)")
                            .arg(table)))
            return false;
    }
    if (!transaction.commit()) {
        setError(error, transaction.errorText());
        return false;
    }
    return true;
}
