#include "DatabaseFile.h"

#include "AppPaths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <cerrno>
#include <cstring>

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
    QStringLiteral("tb_Setting"),     QStringLiteral("tb_ReceiptVoid"),
};

// Tables that a later schema version brought, with that version. A database from before it is still one of
// ours (a backup written by an older program); its upgrade creates them.
int versionBringing(const QString& table)
{
    if (table == u"tb_OperationLog")
        return 2;
    if (table == u"tb_IssuedNumber" || table == u"tb_Setting")
        return 4;
    if (table == u"tb_ReceiptVoid")
        return 6;
    return 0;
}

int userVersion(SqliteHandle& db)
{
    SqliteStatement statement = db.prepare("PRAGMA user_version");
    return statement.nextRow() ? statement.integer(0) : 0;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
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
    // Students' identity card numbers and the users' password hashes are the user's alone.
    if (ok && AppPaths::dataIsPrivate())
        QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner);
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
    {
        SqliteStatement check = db.prepare("PRAGMA quick_check");
        if (!check.ok()) {
            setError(error, db.message());
            return false;
        }
        if (!check.nextRow() || check.bytes(0) != "ok") {
            setError(error, QStringLiteral("数据库文件已损坏"));
            return false;
        }
    }
    SqliteStatement statement =
        db.prepare("select 1 from sqlite_master where type = 'table' and lower(name) = lower(?)");
    if (!statement.ok()) {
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
        statement.reset();
        statement.bindText(1, table.toUtf8());
        if (!statement.nextRow()) {
            setError(error, QStringLiteral("缺少数据表 %1").arg(table));
            complete = false;
            break;
        }
    }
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
    if (QFileInfo::exists(target)) {
        setError(error, QStringLiteral("文件已存在：%1").arg(target));
        return false;
    }
    // SQLite's online backup reads the database under one read transaction, as any reader would: the copy
    // holds everything committed, whether it sits in the main file or still in a write-ahead log, and nothing
    // of a change in progress, while other desks go on writing. A byte copy of the main file would miss the
    // log.
    const auto backUp = [&source](const QString& temporary, QString* reason) {
        SqliteHandle from(source, SQLITE_OPEN_READONLY);
        SqliteHandle to(temporary, SQLITE_OPEN_READWRITE);
        if (!from.ok() || !to.ok()) {
            *reason = from.ok() ? to.message() : from.message();
            return false;
        }
        sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
        if (!backup) {
            *reason = to.message();
            return false;
        }
        int step = SQLITE_OK;
        // A writer holding the file a moment too long is waited for by the source's busy handler; a copy
        // restarted by a write in between simply goes on.
        for (int attempts = 0; attempts < 20; ++attempts) {
            step = sqlite3_backup_step(backup, -1);
            if (step != SQLITE_BUSY && step != SQLITE_LOCKED)
                break;
            sqlite3_sleep(250);
        }
        sqlite3_backup_finish(backup);
        // The copy is a file of the program's own kind, with a rollback journal, whatever the source used.
        if (step == SQLITE_DONE && to.exec("PRAGMA journal_mode = DELETE", reason))
            return true;
        if (step == SQLITE_BUSY || step == SQLITE_LOCKED)
            *reason = QStringLiteral("数据库正被其他电脑长时间占用");
        else if (step == SQLITE_FULL || sqlite3_errcode(to.get()) == SQLITE_FULL)
            *reason = QStringLiteral("磁盘空间不足（%1）").arg(QString::fromLocal8Bit(std::strerror(ENOSPC)));
        else if (step != SQLITE_DONE)
            *reason = to.message();
        return false;
    };
    return MakeFileSafely(target, backUp, error, ExistingFile::Refuse,
                          AppPaths::dataIsPrivate() ? NewFile::OwnerOnly : NewFile::AsUmaskAllows);
}

bool HasSqliteHeader(const QString& path, QString* error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        setError(error, QStringLiteral("文件不存在"));
        return false;
    }
    // A pipe or a device would block or stream without end; only an ordinary file is read at all.
    if (!info.isFile()) {
        setError(error, QStringLiteral("不是普通文件"));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, file.errorString());
        return false;
    }
    static const QByteArray header("SQLite format 3\0", 16);
    if (file.read(header.size()) != header) {
        setError(error, QStringLiteral("不是数据库文件"));
        return false;
    }
    return true;
}

bool ReplaceFileAtomically(const QString& source, const QString& target, QString* error)
{
    return CopyFileSafely(source, target, error);
}

QString DatabaseFileMark::text() const
{
    return QStringLiteral("%1 %2 %3").arg(changeCounter).arg(size).arg(modifiedMs);
}

std::optional<DatabaseFileMark> ReadDatabaseFileMark(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    SqliteHandle db(path, SQLITE_OPEN_READONLY);
    // A read transaction holds the shared lock, so no other desk commits while the header and the file's size
    // and time are read; they then describe one committed state.
    if (!db.ok() || !db.exec("BEGIN; SELECT count(*) FROM sqlite_master;"))
        return std::nullopt;
    // The header is read through SQLite's own handle of the file: opening and closing the file a second time
    // in this process would release the locks SQLite holds on it.
    sqlite3_file* file = nullptr;
    unsigned char header[100] = {};
    const bool read = sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK &&
                      file && file->pMethods &&
                      file->pMethods->xRead(file, header, int(sizeof header), 0) == SQLITE_OK;
    const QFileInfo info(path);
    DatabaseFileMark mark;
    mark.size = info.size();
    mark.modifiedMs = info.lastModified().toMSecsSinceEpoch();
    db.exec("COMMIT");
    // Bytes 18 and 19 are 2 in write-ahead-log mode, where a commit goes to the log and leaves the counter as
    // it was.
    if (!read || header[18] != 1 || header[19] != 1)
        return std::nullopt;
    mark.changeCounter = (quint32(header[24]) << 24) | (quint32(header[25]) << 16) |
                         (quint32(header[26]) << 8) | quint32(header[27]);
    return mark;
}
