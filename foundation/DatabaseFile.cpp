#include "DatabaseFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include "SqliteHandle.h"

namespace {

const QStringList kProgramTables = {
    QStringLiteral("tb_ReceiptMain"), QStringLiteral("tb_ReceiptDetail"), QStringLiteral("tb_Student"),
    QStringLiteral("tb_Product"),     QStringLiteral("tb_User"),          QStringLiteral("tb_PrintSetting"),
    QStringLiteral("tb_School"),      QStringLiteral("tb_Major"),         QStringLiteral("tb_Teacher"),
    QStringLiteral("tb_StudyTime"),   QStringLiteral("tb_PayType"),       QStringLiteral("tb_Accountant"),
    QStringLiteral("tb_Recheck"),     QStringLiteral("tb_Cashier"),       QStringLiteral("tb_Remark"),
    QStringLiteral("tb_ProductUnit"),
};

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Copies bytes into a fresh file under a temporary name and renames it into place; never overwrites.
bool copyToNewFile(const QString& source, const QString& target, QString* error)
{
    if (QFileInfo::exists(target)) {
        setError(error, QStringLiteral("文件已存在：%1").arg(target));
        return false;
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        setError(error, in.errorString());
        return false;
    }
    const QString partial = target + QStringLiteral(".part");
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        setError(error, out.errorString());
        return false;
    }
    bool ok = true;
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        ok = !chunk.isEmpty() || in.atEnd();
        ok = ok && out.write(chunk) == chunk.size();
    }
    ok = ok && out.flush();
    if (ok && in.error() != QFileDevice::NoError)
        ok = false;
    if (!ok)
        setError(error, out.error() != QFileDevice::NoError ? out.errorString() : in.errorString());
    out.close();
    // rename() refuses an existing target, so a file that appeared meanwhile is not overwritten either.
    if (ok && !QFile::rename(partial, target)) {
        setError(error, QStringLiteral("无法写入：%1").arg(target));
        ok = false;
    }
    if (!ok)
        QFile::remove(partial);
    return ok;
}

} // namespace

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
    bool complete = true;
    for (const QString& table : kProgramTables) {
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
    return complete;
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
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        setError(error, in.errorString());
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        setError(error, out.errorString());
        return false;
    }
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if ((chunk.isEmpty() && !in.atEnd()) || out.write(chunk) != chunk.size()) {
            setError(error, out.errorString());
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit()) {
        setError(error, out.errorString());
        return false;
    }
    return true;
}
