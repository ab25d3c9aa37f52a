#include "SchemaVersion.h"

#include "ADOHelper.h"
#include "AppPaths.h"
#include "SqliteHandle.h"

#include <QFileInfo>

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Current or Newer when `version` leaves nothing to run; nullopt when steps are due.
std::optional<SchemaUpgrade> settledBy(int version, int known, QString* error)
{
    if (version > known) {
        setError(error, NewerSchemaText(version, known));
        return SchemaUpgrade::Newer;
    }
    if (version == known)
        return SchemaUpgrade::Current;
    return std::nullopt;
}

// Two desks starting at once on one server must not both run the steps; the second waits for the first
// and then finds nothing left to do.
constexpr qint64 kUpgradeLockKey = 0x50415401;

std::optional<int> readUserVersion(SqliteHandle& db, QString* error)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.get(), "PRAGMA user_version", -1, &statement, nullptr) != SQLITE_OK) {
        setError(error, db.message());
        return std::nullopt;
    }
    std::optional<int> version;
    if (sqlite3_step(statement) == SQLITE_ROW)
        version = sqlite3_column_int(statement, 0);
    else
        setError(error, db.message());
    sqlite3_finalize(statement);
    return version;
}

std::optional<int> readServerVersion(DbConnection& connection, QString* error)
{
    QSqlQuery query(connection.database());
    if (!query.exec(QStringLiteral("select to_regclass('tb_schemaversion') is not null")) || !query.next()) {
        setError(error, query.lastError().text());
        return std::nullopt;
    }
    if (!query.value(0).toBool())
        return 0;
    if (!query.exec(QStringLiteral("select max(Version) from tb_SchemaVersion")) || !query.next()) {
        setError(error, query.lastError().text());
        return std::nullopt;
    }
    return query.value(0).toInt();
}

} // namespace

const std::vector<SchemaStep>& SchemaSteps()
{
    static const std::vector<SchemaStep> steps = {
        // The schema as first delivered. Databases made before versions were kept hold exactly it, so the
        // step only writes the number; a server made before the list's collation existed gets it here.
        {1, {}, {QStringLiteral("CREATE COLLATION IF NOT EXISTS listorder (provider = icu, locale = 'zh-u-kn-true')")}},
        // The receipt list's search text, kept by triggers, and filled once for the receipts already stored.
        {2,
         {QStringLiteral(R"sql(CREATE TABLE tb_ReceiptSearch (
    ReceiptID INTEGER PRIMARY KEY,
    Words     TEXT NOT NULL
))sql"),
          QStringLiteral(R"sql(CREATE VIEW v_ReceiptSearchWords AS
SELECT m.ID AS ReceiptID,
       lower(m.ReceiptNO || char(31) || coalesce(m.StudentNO, '') || char(31) || coalesce(m.StudentName, '') || char(31) ||
             coalesce(m.Phone, '') || char(31) ||
             coalesce((SELECT group_concat(d.Product, char(31)) FROM tb_ReceiptDetail d WHERE d.ReceiptNO = m.ReceiptNO), '')) AS Words
FROM tb_ReceiptMain m)sql"),
          QStringLiteral(R"sql(CREATE TRIGGER tr_ReceiptMain_Search_Insert AFTER INSERT ON tb_ReceiptMain BEGIN
    INSERT OR REPLACE INTO tb_ReceiptSearch (ReceiptID, Words) SELECT ReceiptID, Words FROM v_ReceiptSearchWords WHERE ReceiptID = new.ID;
END)sql"),
          QStringLiteral(R"sql(CREATE TRIGGER tr_ReceiptMain_Search_Update AFTER UPDATE ON tb_ReceiptMain BEGIN
    DELETE FROM tb_ReceiptSearch WHERE ReceiptID = old.ID;
    INSERT OR REPLACE INTO tb_ReceiptSearch (ReceiptID, Words) SELECT ReceiptID, Words FROM v_ReceiptSearchWords WHERE ReceiptID = new.ID;
END)sql"),
          QStringLiteral(R"sql(CREATE TRIGGER tr_ReceiptMain_Search_Delete AFTER DELETE ON tb_ReceiptMain BEGIN
    DELETE FROM tb_ReceiptSearch WHERE ReceiptID = old.ID;
END)sql"),
          QStringLiteral(R"sql(CREATE TRIGGER tr_ReceiptDetail_Search_Insert AFTER INSERT ON tb_ReceiptDetail BEGIN
    INSERT OR REPLACE INTO tb_ReceiptSearch (ReceiptID, Words) SELECT ReceiptID, Words FROM v_ReceiptSearchWords WHERE ReceiptID IN (SELECT ID FROM tb_ReceiptMain WHERE ReceiptNO = new.ReceiptNO);
END)sql"),
          QStringLiteral(R"sql(CREATE TRIGGER tr_ReceiptDetail_Search_Update AFTER UPDATE ON tb_ReceiptDetail BEGIN
    INSERT OR REPLACE INTO tb_ReceiptSearch (ReceiptID, Words) SELECT ReceiptID, Words FROM v_ReceiptSearchWords WHERE ReceiptID IN (SELECT ID FROM tb_ReceiptMain WHERE ReceiptNO IN (old.ReceiptNO, new.ReceiptNO));
END)sql"),
          QStringLiteral(R"sql(CREATE TRIGGER tr_ReceiptDetail_Search_Delete AFTER DELETE ON tb_ReceiptDetail BEGIN
    INSERT OR REPLACE INTO tb_ReceiptSearch (ReceiptID, Words) SELECT ReceiptID, Words FROM v_ReceiptSearchWords WHERE ReceiptID IN (SELECT ID FROM tb_ReceiptMain WHERE ReceiptNO = old.ReceiptNO);
END)sql"),
          QStringLiteral(R"sql(INSERT INTO tb_ReceiptSearch (ReceiptID, Words) SELECT ReceiptID, Words FROM v_ReceiptSearchWords)sql")},
         {QStringLiteral(R"sql(CREATE TABLE tb_ReceiptSearch (
    ReceiptID INTEGER PRIMARY KEY,
    Words     TEXT NOT NULL
))sql"),
          QStringLiteral(R"sql(CREATE VIEW v_ReceiptSearchWords AS
SELECT m.ID AS ReceiptID,
       lower(m.ReceiptNO || chr(31) || coalesce(m.StudentNO, '') || chr(31) || coalesce(m.StudentName, '') || chr(31) ||
             coalesce(m.Phone, '') || chr(31) ||
             coalesce((SELECT string_agg(d.Product, chr(31)) FROM tb_ReceiptDetail d WHERE d.ReceiptNO = m.ReceiptNO), '')) AS Words
FROM tb_ReceiptMain m)sql"),
          QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION fn_ReceiptMain_Search() RETURNS trigger AS $$
BEGIN
    IF TG_OP <> 'INSERT' THEN
        DELETE FROM tb_ReceiptSearch WHERE ReceiptID = OLD.ID;
    END IF;
    IF TG_OP <> 'DELETE' THEN
        INSERT INTO tb_ReceiptSearch (ReceiptID, Words) SELECT ReceiptID, Words FROM v_ReceiptSearchWords WHERE ReceiptID = NEW.ID
        ON CONFLICT (ReceiptID) DO UPDATE SET Words = excluded.Words;
    END IF;
    RETURN NULL;
END
$$ LANGUAGE plpgsql)sql"),
          QStringLiteral(R"sql(CREATE TRIGGER tr_ReceiptMain_Search AFTER INSERT OR UPDATE OR DELETE ON tb_ReceiptMain
FOR EACH ROW EXECUTE FUNCTION fn_ReceiptMain_Search())sql"),
          QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION fn_ReceiptDetail_Search() RETURNS trigger AS $$
BEGIN
    IF TG_OP <> 'INSERT' THEN
        INSERT INTO tb_ReceiptSearch (ReceiptID, Words) SELECT ReceiptID, Words FROM v_ReceiptSearchWords WHERE ReceiptID IN (SELECT ID FROM tb_ReceiptMain WHERE ReceiptNO = OLD.ReceiptNO)
        ON CONFLICT (ReceiptID) DO UPDATE SET Words = excluded.Words;
    END IF;
    IF TG_OP <> 'DELETE' THEN
        INSERT INTO tb_ReceiptSearch (ReceiptID, Words) SELECT ReceiptID, Words FROM v_ReceiptSearchWords WHERE ReceiptID IN (SELECT ID FROM tb_ReceiptMain WHERE ReceiptNO = NEW.ReceiptNO)
        ON CONFLICT (ReceiptID) DO UPDATE SET Words = excluded.Words;
    END IF;
    RETURN NULL;
END
$$ LANGUAGE plpgsql)sql"),
          QStringLiteral(R"sql(CREATE TRIGGER tr_ReceiptDetail_Search AFTER INSERT OR UPDATE OR DELETE ON tb_ReceiptDetail
FOR EACH ROW EXECUTE FUNCTION fn_ReceiptDetail_Search())sql"),
          QStringLiteral(R"sql(INSERT INTO tb_ReceiptSearch (ReceiptID, Words) SELECT ReceiptID, Words FROM v_ReceiptSearchWords)sql")}},
    };
    return steps;
}

int KnownSchemaVersion(const std::vector<SchemaStep>& steps)
{
    return steps.empty() ? 0 : steps.back().version;
}

QString NewerSchemaText(int found, int known)
{
    return QStringLiteral("数据库的版本（%1）比本程序所知的版本（%2）新，是更新版本的票安通写入的。\r\r"
                          "本程序不会改动这个数据库，请安装新版本的票安通后再使用。")
        .arg(found)
        .arg(known);
}

std::optional<int> SqliteSchemaVersion(const QString& path, QString* error)
{
    if (!QFileInfo(path).isFile()) {
        setError(error, QStringLiteral("数据库文件不存在：%1").arg(path));
        return std::nullopt;
    }
    SqliteHandle db(path, SQLITE_OPEN_READONLY);
    if (!db.ok()) {
        setError(error, db.message());
        return std::nullopt;
    }
    return readUserVersion(db, error);
}

SchemaUpgrade UpgradeSqliteFile(const QString& path, QString* error, const std::vector<SchemaStep>& steps)
{
    const int known = KnownSchemaVersion(steps);
    // Read first without opening for writing: a newer file must not get so much as a journal from us.
    const std::optional<int> seen = SqliteSchemaVersion(path, error);
    if (!seen)
        return SchemaUpgrade::Failed;
    if (const std::optional<SchemaUpgrade> settled = settledBy(*seen, known, error))
        return *settled;

    SqliteHandle db(path, SQLITE_OPEN_READWRITE);
    if (!db.ok()) {
        setError(error, db.message());
        return SchemaUpgrade::Failed;
    }
    // Another desk on a shared file may be upgrading too; the write lock orders the two, and the version is
    // read again under it.
    sqlite3_busy_timeout(db.get(), 60000);
    if (!db.exec("BEGIN IMMEDIATE", error))
        return SchemaUpgrade::Failed;
    const std::optional<int> version = readUserVersion(db, error);
    if (!version) {
        db.exec("ROLLBACK");
        return SchemaUpgrade::Failed;
    }
    if (const std::optional<SchemaUpgrade> settled = settledBy(*version, known, error)) {
        db.exec("ROLLBACK");
        return *settled;
    }
    for (const SchemaStep& step : steps) {
        if (step.version <= *version)
            continue;
        for (const QString& statement : step.sqlite) {
            if (!db.exec(statement.toUtf8(), error)) {
                db.exec("ROLLBACK");
                return SchemaUpgrade::Failed;
            }
        }
    }
    // The number is a code constant; a pragma takes no bound value.
    if (!db.exec(QByteArray("PRAGMA user_version = ") + QByteArray::number(known), error) ||
        !db.exec("COMMIT", error)) {
        db.exec("ROLLBACK");
        return SchemaUpgrade::Failed;
    }
    return SchemaUpgrade::Upgraded;
}

std::optional<int> ConfiguredSchemaVersion(QString* error)
{
    switch (ConfiguredDatabaseKind()) {
    case DatabaseKind::Embedded:
        return SqliteSchemaVersion(AppPaths::databaseFile(), error);
    case DatabaseKind::Odbc:
        return KnownSchemaVersion();
    case DatabaseKind::PostgreSql:
        break;
    }
    DbConnection connection;
    if (!connection.isOpen()) {
        setError(error, connection.errorText());
        return std::nullopt;
    }
    return readServerVersion(connection, error);
}

SchemaUpgrade UpgradeConfiguredDatabase(QString* error, const std::vector<SchemaStep>& steps)
{
    switch (ConfiguredDatabaseKind()) {
    case DatabaseKind::Embedded:
        return UpgradeSqliteFile(AppPaths::databaseFile(), error, steps);
    case DatabaseKind::Odbc:
        return SchemaUpgrade::Current;
    case DatabaseKind::PostgreSql:
        break;
    }
    const int known = KnownSchemaVersion(steps);
    DbConnection connection;
    if (!connection.isOpen()) {
        setError(error, connection.errorText());
        return SchemaUpgrade::Failed;
    }
    std::optional<int> version = readServerVersion(connection, error);
    if (!version)
        return SchemaUpgrade::Failed;
    if (const std::optional<SchemaUpgrade> settled = settledBy(*version, known, error))
        return *settled;

    // Tables, columns and the version row change together: PostgreSQL's DDL is transactional.
    DbTransaction transaction(connection);
    if (!transaction.isActive()) {
        setError(error, transaction.errorText());
        return SchemaUpgrade::Failed;
    }
    QSqlQuery query(connection.database());
    // After a failed statement PostgreSQL refuses everything, even releasing the statement; rolling back
    // first lets it go quietly.
    const auto failed = [&](const QString& reason) {
        setError(error, reason);
        transaction.rollback();
        return SchemaUpgrade::Failed;
    };
    query.prepare(QStringLiteral("select pg_advisory_xact_lock(?)"));
    query.addBindValue(kUpgradeLockKey);
    if (!query.exec())
        return failed(query.lastError().text());
    QString reason;
    version = readServerVersion(connection, &reason);
    if (!version)
        return failed(reason);
    if (const std::optional<SchemaUpgrade> settled = settledBy(*version, known, error))
        return *settled;
    QStringList statements;
    for (const SchemaStep& step : steps) {
        if (step.version > *version)
            statements += step.postgresql;
    }
    statements << QStringLiteral("create table if not exists tb_SchemaVersion (Version integer not null)")
               << QStringLiteral("delete from tb_SchemaVersion");
    for (const QString& statement : statements) {
        if (!query.exec(statement))
            return failed(query.lastError().text());
    }
    query.prepare(QStringLiteral("insert into tb_SchemaVersion (Version) values (?)"));
    query.addBindValue(known);
    if (!query.exec())
        return failed(query.lastError().text());
    if (!transaction.commit()) {
        setError(error, transaction.errorText());
        return SchemaUpgrade::Failed;
    }
    return SchemaUpgrade::Upgraded;
}
