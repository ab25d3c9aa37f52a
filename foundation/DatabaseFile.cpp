#include "DatabaseFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include "SafeFile.h"
#include "SqliteHandle.h"

namespace {

const QStringList kProgramTables = {
    QStringLiteral("tb_ReceiptMain"), QStringLiteral("tb_ReceiptDetail"), QStringLiteral("tb_Student"),
    QStringLiteral("tb_Product"),     QStringLiteral("tb_User"),          QStringLiteral("tb_PrintSetting"),
    QStringLiteral("tb_School"),      QStringLiteral("tb_Major"),         QStringLiteral("tb_Teacher"),
    QStringLiteral("tb_StudyTime"),   QStringLiteral("tb_PayType"),       QStringLiteral("tb_Accountant"),
    QStringLiteral("tb_Recheck"),     QStringLiteral("tb_Cashier"),       QStringLiteral("tb_Remark"),
    QStringLiteral("tb_ProductUnit"), QStringLiteral("tb_OperationLog"),  QStringLiteral("tb_IssuedNumber"),
    QStringLiteral("tb_Setting"),
};

// Tables that a later schema version brought, with that version. A database from before it is still one of
// ours (a backup written by an older program); its upgrade creates them.
int versionBringing(const QString& table)
{
    if (table == u"tb_OperationLog")
        return 2;
    if (table == u"tb_IssuedNumber" || table == u"tb_Setting")
        return 4;
    return 0;
}

int userVersion(SqliteHandle& db)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.get(), "PRAGMA user_version", -1, &statement, nullptr) != SQLITE_OK)
        return 0;
    const int version = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : 0;
    sqlite3_finalize(statement);
    return version;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Copies bytes into a fresh file; never overwrites, not even a file that appears during the copy.
bool copyToNewFile(const QString& source, const QString& target, QString* error)
{
    if (QFileInfo::exists(target)) {
        setError(error, QStringLiteral("文件已存在：%1").arg(target));
        return false;
    }
    return CopyFileSafely(source, target, error, ExistingFile::Refuse);
}

} // namespace

QStringList ProgramColumns(const QString& table)
{
    // Learnt from the delivered schema itself, so the check can never drift from what the program creates.
    static const QHash<QString, QStringList> columns = [] {
        QHash<QString, QStringList> all;
        SqliteHandle db(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!db.ok() || !db.exec(DeliveredSchemaSql().toUtf8()))
            return all;
        for (const QString& name : kProgramTables)
            all.insert(name.toLower(), db.tableColumns(name));
        return all;
    }();
    return columns.value(table.toLower());
}

const QStringList& ProgramTables()
{
    return kProgramTables;
}

QString DeliveredSchemaSql()
{
    QFile file(QStringLiteral(":/foundation/schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

bool CreateDatabaseFromSchema(const QString& path, QString* error)
{
    if (QFileInfo::exists(path)) {
        setError(error, QStringLiteral("文件已存在：%1").arg(path));
        return false;
    }
    const QString schema = DeliveredSchemaSql();
    if (schema.isEmpty()) {
        setError(error, QStringLiteral("数据库结构缺失"));
        return false;
    }
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    bool ok = false;
    {
        SqliteHandle db(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        ok =
            db.ok() && db.exec("BEGIN", error) && db.exec(schema.toUtf8(), error) && db.exec("COMMIT", error);
        if (!db.ok())
            setError(error, db.message());
    }
    if (ok && !QFile::rename(partial, path)) {
        setError(error, QStringLiteral("无法写入：%1").arg(path));
        ok = false;
    }
    if (!ok)
        QFile::remove(partial);
    return ok;
}

bool IsProgramDatabase(const QString& path, QString* error)
{
    if (!QFileInfo(path).isFile()) {
        setError(error, QStringLiteral("文件不存在"));
        return false;
    }
    SqliteHandle db(path, SQLITE_OPEN_READONLY);
    if (!db.ok()) {
        setError(error, db.message());
        return false;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.get(), "PRAGMA quick_check", -1, &statement, nullptr) != SQLITE_OK) {
        setError(error, db.message());
        return false;
    }
    const bool healthy = sqlite3_step(statement) == SQLITE_ROW &&
                         qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "ok") == 0;
    sqlite3_finalize(statement);
    if (!healthy) {
        setError(error, QStringLiteral("数据库文件已损坏"));
        return false;
    }
    if (sqlite3_prepare_v2(db.get(),
                           "select 1 from sqlite_master where type = 'table' and lower(name) = lower(?)", -1,
                           &statement, nullptr) != SQLITE_OK) {
        setError(error, db.message());
        return false;
    }
    const int version = userVersion(db);
    QStringList required;
    for (const QString& table : kProgramTables) {
        if (versionBringing(table) <= version)
            required << table;
    }
    bool complete = true;
    for (const QString& table : required) {
        const QByteArray name = table.toUtf8();
        sqlite3_reset(statement);
        sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(statement) != SQLITE_ROW) {
            setError(error, QStringLiteral("缺少数据表 %1").arg(table));
            complete = false;
            break;
        }
    }
    sqlite3_finalize(statement);
    if (!complete)
        return false;
    // A table without one of the columns the program reads would let the restore succeed and then fail every
    // login and every list; columns the program does not know are harmless.
    for (const QString& table : required) {
        const QStringList present = db.tableColumns(table);
        for (const QString& column : ProgramColumns(table)) {
            if (!present.contains(column, Qt::CaseInsensitive)) {
                setError(error, QStringLiteral("数据表 %1 缺少列 %2").arg(table, column));
                return false;
            }
        }
    }
    return true;
}

bool CopyDatabaseConsistently(const QString& source, const QString& target, QString* error)
{
    if (!QFileInfo(source).isFile()) {
        setError(error, QStringLiteral("数据库文件不存在：%1").arg(source));
        return false;
    }
    SqliteHandle db(source, SQLITE_OPEN_READWRITE);
    if (!db.ok()) {
        setError(error, db.message());
        return false;
    }
    // The shared lock taken by the first read keeps writers from committing until the copy is done; taking it
    // also rolls back a journal left by a crashed writer, so the copy never carries a half-written change.
    if (!db.exec("BEGIN; SELECT count(*) FROM sqlite_master;", error))
        return false;
    const bool copied = copyToNewFile(source, target, error);
    db.exec("COMMIT", nullptr);
    return copied;
}

bool ReplaceFileAtomically(const QString& source, const QString& target, QString* error)
{
    return CopyFileSafely(source, target, error);
}
