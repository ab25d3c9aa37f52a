#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

// Database access. Every operation opens its own connection and releases it before it returns, so no
// connection outlives the work it was opened for (the database file may be replaced by a restore).
// SQL text comes from code constants only; every value travels as a bound parameter.

inline const QString kProviderAccess = QStringLiteral("access");

// Which database "access" means for this desk: the embedded file (the default), or a server that several
// desks share, named by `DatabaseProvider` in [Main]: postgresql, or mssql / sybase_oledb / sybase_odbc
// through ODBC.
enum class DatabaseKind { Embedded, PostgreSql, Odbc };
QString ConfiguredDatabaseProvider();
DatabaseKind ConfiguredDatabaseKind();
// The few differences between the dialects, in one place: every statement passes through here.
QString AdaptSql(const QString& sql, DatabaseKind kind);

// How long a desk waits for its database server to answer a connection (`DatabaseConnectTimeout` in [Main],
// seconds, 1 to 60; 3 when unset), so a server that is down or does not answer costs a bounded wait.
int DatabaseConnectTimeout();

// Whether a statement failed because a unique key is already taken, told by the error's code (the server's
// message may be translated): SQLSTATE 23505 on PostgreSQL, the constraint codes on SQLite.
bool IsUniqueKeyClash(const QSqlError& error, DatabaseKind kind);

// The pattern of `like ? escape '\'` that finds `text` anywhere: what a user types is matched as typed, so %
// and _ are no wildcards, and neither is [ (a character class on the ODBC servers).
QString LikeContaining(const QString& text);

// One open connection; closed and unregistered when destroyed. Used directly where several statements must
// share a transaction (saving a receipt).
class DbConnection
{
public:
    // `timeoutSeconds` below 0: the configured connect timeout.
    explicit DbConnection(const QString& provider = kProviderAccess, int timeoutSeconds = -1);
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    bool isOpen() const { return m_open; }
    QSqlDatabase database() const;
    QString errorText() const { return m_errorText; }
    DatabaseKind kind() const { return m_kind; }
    // Prepares `sql` in this connection's dialect.
    bool prepare(QSqlQuery& query, const QString& sql) const;

private:
    void openEmbedded(int timeoutSeconds);
    void openServer(const QString& provider, int timeoutSeconds);

    QString m_name;
    DatabaseKind m_kind = DatabaseKind::Embedded;
    bool m_open = false;
    QString m_errorText;
};

// Commits when told to; rolls back when it goes out of scope uncommitted, so an early return or a failed
// statement can never leave half a change behind. On the embedded file the transaction takes the write lock
// at its start (BEGIN IMMEDIATE): a transaction that first reads and then writes could otherwise meet a
// second writer and be refused at once, as SQLite does not wait for a lock it could never get.
class DbTransaction
{
public:
    // `writeLockWaitMs` below 0: the usual wait for the embedded file's write lock (a minute); a shorter one
    // for work that had better be left undone than keep the desk waiting.
    explicit DbTransaction(DbConnection& connection, int writeLockWaitMs = -1);
    ~DbTransaction();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;

    bool isActive() const { return m_active; }
    bool commit();
    // Ends the transaction now. After a failed statement on PostgreSQL every further statement fails, also
    // the release of the prepared statements still alive; rolling back first lets them go quietly.
    void rollback();
    // Why the transaction could not start or commit: the commit's own reason ("database or disk is full"),
    // kept before the rollback that follows it could overwrite the connection's last error with its own.
    QString errorText() const { return m_errorText; }

private:
    DbConnection& m_connection;
    bool m_active = false;
    QString m_errorText;
};

// How long a change waits for another desk before it gives up (a minute); tests shorten it.
void SetWriteLockWaitMs(int milliseconds);
// A database error in the words a clerk reads where the database's own would not tell them what happened (a
// full disk, a file that is no database, a lock not granted in time, a stalled change ended by the server);
// the database's own text follows in brackets.
QString ExplainedSqlError(const QSqlError& error, DatabaseKind kind);

// What a statement came to: done, a database that could not be opened, or a failed statement. Data routines
// hand it up and open no box; the window that asked decides what to show (`ReportSqlError`).
class SqlResult
{
public:
    SqlResult() = default;
    static SqlResult noDatabase(const QString& why);
    static SqlResult failed(const QSqlError& error);
    static SqlResult failed(const QString& kind, const QString& message);

    bool ok() const { return m_state == State::Done; }
    explicit operator bool() const { return ok(); }
    bool noDatabase() const { return m_state == State::NoDatabase; }
    int rowsAffected() const { return m_rowsAffected; }
    void setRowsAffected(int rows) { m_rowsAffected = rows; }
    // The database's own words, or why it could not be opened.
    QString message() const { return m_message; }
    // The error report's text under `operation`; empty when nothing failed.
    QString reportText(const QString& operation) const;

private:
    enum class State { Done, NoDatabase, Failed };
    State m_state = State::Done;
    QString m_kind;
    QString m_message;
    int m_rowsAffected = 0;
};

// Shows the error report of a failed statement under `operation`. A database that could not be opened shows
// nothing here: the desk says that where it connects, and the database routines have always passed over it.
void ReportSqlError(const QString& operation, const SqlResult& result);

// A value read from the database, or what kept it from being read; used like an optional.
template <class T> class Fetched
{
public:
    template <class U>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, SqlResult>)
        Fetched(U&& value)
        : m_value(std::forward<U>(value))
    {
    }
    Fetched(SqlResult failure) : m_result(std::move(failure)) {}

    bool has_value() const { return m_value.has_value(); }
    explicit operator bool() const { return has_value(); }
    T& operator*() { return *m_value; }
    const T& operator*() const { return *m_value; }
    T* operator->() { return &*m_value; }
    const T* operator->() const { return &*m_value; }
    T& value() { return m_value.value(); }
    const T& value() const { return m_value.value(); }
    const SqlResult& result() const { return m_result; }

private:
    std::optional<T> m_value;
    SqlResult m_result;
};

// Runs one statement on an open connection.
SqlResult RunSql(DbConnection& connection, const QString& sql, const QVariantList& params = {});

// The query object a caller creates, hands to GetQuery and reads; it holds its own connection.
class Query
{
public:
    Query() = default;
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    bool isOpen() const { return m_query.has_value() && m_query->isActive(); }
    bool next() { return isOpen() && m_query->next(); }
    QVariant value(const QString& column) const;
    QVariant value(int column) const;
    QSqlRecord record() const;
    void close();
    // How opening it went.
    const SqlResult& result() const { return m_result; }

private:
    friend SqlResult OpenQuery(Query&, const QString&, const QVariantList&, const QString&);
    std::unique_ptr<DbConnection> m_connection;
    std::optional<QSqlQuery> m_query;
    SqlResult m_result;
};

// Opens `query` on a connection of its own; reports nothing.
SqlResult OpenQuery(Query& query, const QString& sql, const QVariantList& params = {},
                    const QString& provider = kProviderAccess);

class SqliteStatement;

// A forward-only reader that hands out cells as UTF-8 bytes and numbers straight from the database, for lists
// of many thousand rows where turning every cell into a QVariant would cost more than reading it. Reports
// nothing: `result` says why it could not open or stopped early.
class RowReader
{
public:
    RowReader(const QString& sql, const QVariantList& params = {});
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    bool isOpen() const { return m_statement != nullptr || m_query.has_value(); }
    bool next();
    QByteArrayView text(int column) const; // valid until the next call of next()
    double number(int column) const;
    const SqlResult& result() const { return m_result; }
    // What to tell, for callers that read while a window paints and show the reason later: why the database
    // could not be opened, or the error report of the failed statement; empty when nothing failed.
    QString errorReport() const
    {
        return m_result.noDatabase() ? m_result.message() : m_result.reportText(QStringLiteral("GetQuery"));
    }

private:
    std::unique_ptr<DbConnection> m_connection;
    std::unique_ptr<SqliteStatement> m_statement;
    // Servers have no byte-level reader; their rows come through Qt and are kept as UTF-8 for the views.
    std::optional<QSqlQuery> m_query;
    std::vector<QByteArray> m_cells;
    SqlResult m_result;
};

// The connection text of each provider, kept byte for byte as the external tools that read it expect.
bool GetConnString(const QString& provider, QString& connString);
bool TestConnection(int timeoutSeconds, const QString& provider = kProviderAccess);
void GetQuery(Query& query, const QString& sql, const QVariantList& params = {},
              const QString& provider = kProviderAccess);
bool Exists(const QString& table, const QString& column, const QString& value, bool ignoreCase = true);
std::optional<QStringList> GetStringList(const QString& sql, const QVariantList& params = {},
                                         const QString& provider = kProviderAccess);
bool ExecSql(const QString& sql, const QVariantList& params = {}, const QString& provider = kProviderAccess);
inline bool InsertSql(const QString& sql, const QVariantList& params = {},
                      const QString& provider = kProviderAccess)
{
    return ExecSql(sql, params, provider);
}
inline bool UpdateSql(const QString& sql, const QVariantList& params = {},
                      const QString& provider = kProviderAccess)
{
    return ExecSql(sql, params, provider);
}
inline bool DeleteSql(const QString& sql, const QVariantList& params = {},
                      const QString& provider = kProviderAccess)
{
    return ExecSql(sql, params, provider);
}

// Texts are stored as text, never as NULL: an empty box is an empty text, which compares equal to another.
QVariant BindableValue(const QVariant& value);

// Runs one statement on an open connection; shows the error report under `operation` on failure (the thin
// name over RunSql for windows).
bool ExecOn(DbConnection& connection, const QString& operation, const QString& sql,
            const QVariantList& params, int* rowsAffected = nullptr);

// Turns the scrambled password of a provider section into the plain text. On failure the error report is
// shown and `plain` is left as the caller gave it.
bool DecryptString(const QString& scrambled, const QString& key, QString& plain);
// The inverse, for the administrator's tool and the tests; `firstOffset` is the scrambler's free choice.
// Works on the UTF-8 bytes of `plain`, so every character but NUL can be scrambled.
QString EncryptString(const QString& plain, const QString& key, int firstOffset);

// The scrambling key and the legacy database password are settings; these are their values when unset.
QString DecryptKey();
QString DatabasePassword();

// "函数名：…\r异常类名：…\r异常信息：…" in a plain box.
QString ErrorReportText(const QString& operation, const QString& kind, const QString& message);
void ShowErrorReport(const QString& operation, const QString& kind, const QString& message);
void ShowErrorReport(const QString& operation, const QSqlError& error);
