#include "ADOHelper.h"

#include "AppPaths.h"
#include "IniHelper.h"
#include "ListCollation.h"
#include "Prompts.h"
#include "SqliteHandle.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QStringDecoder>
#include <QUrl>

#include <atomic>

#include <sqlite3.h>

namespace {

QString sqlErrorKind(const QSqlError& error)
{
    switch (error.type()) {
    case QSqlError::ConnectionError:
        return QStringLiteral("QSqlError::ConnectionError");
    case QSqlError::StatementError:
        return QStringLiteral("QSqlError::StatementError");
    case QSqlError::TransactionError:
        return QStringLiteral("QSqlError::TransactionError");
    default:
        return QStringLiteral("QSqlError");
    }
}

QString sqlErrorMessage(const QSqlError& error)
{
    const QString text = error.text();
    return text.isEmpty() ? QStringLiteral("未知错误") : text;
}

SqlResult prepareAndExec(const DbConnection& connection, QSqlQuery& query, const QString& sql,
                         const QVariantList& params)
{
    bool ok = connection.prepare(query, sql);
    for (int i = 0; ok && i < params.size(); ++i)
        query.addBindValue(BindableValue(params.at(i)));
    ok = ok && query.exec();
    return ok ? SqlResult() : SqlResult::failed(query.lastError());
}

// The SQLite handle under Qt's connection, or null for any other driver.
sqlite3* sqliteHandleOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// How long a change waits for another desk: the embedded file's write lock, a server's row and table locks.
// Other desks hold them only for the moments their own changes take, so a long wait means a queue, not a
// fault; giving up sooner would refuse a save that was about to go through.
int g_writeLockWaitMs = 60000;
// A desk that stalls in the middle of a change on a server (not dead: its connection stays) would hold its
// locks for ever; the server ends such a transaction after this long.
constexpr int kStalledChangeMs = 5 * 60 * 1000;
// After this long a waiting change says so, with a way to give up.
constexpr int kSayWaitingAfterMs = 1000;

// The busy handler of a change waiting for the embedded file's write lock: it waits in short steps, and after
// a moment lets the user see the wait and give it up.
struct LockWait
{
    QElapsedTimer clock;
    bool shown = false;
    bool gaveUp = false;
};

int waitForWriteLock(void* context, int)
{
    auto* wait = static_cast<LockWait*>(context);
    if (!wait->clock.isValid())
        wait->clock.start();
    const qint64 waited = wait->clock.elapsed();
    if (waited >= g_writeLockWaitMs)
        return 0;
    // A wait inside a wait (a timer's change while the box is up) waits quietly.
    static bool inside = false;
    if (waited >= kSayWaitingAfterMs && !inside) {
        inside = true;
        wait->shown = true;
        const bool keep = Prompts::handler().keepWaiting(int(waited));
        inside = false;
        if (!keep) {
            wait->gaveUp = true;
            return 0;
        }
    }
    sqlite3_sleep(20);
    return 1;
}

} // namespace

QVariant BindableValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        return QVariant(QStringLiteral(""));
    return value;
}

// ---- connection -------------------------------------------------------------------------------------------

DbConnection::DbConnection(const QString& provider, int timeoutSeconds)
{
    static std::atomic<int> counter{0};
    m_name = QStringLiteral("piaoantong-%1").arg(++counter);

    if (provider != kProviderAccess) {
        m_errorText = QStringLiteral("不支持的数据库类型：%1").arg(provider);
        return;
    }
    m_kind = ConfiguredDatabaseKind();
    if (timeoutSeconds < 0)
        timeoutSeconds = DatabaseConnectTimeout();
    if (m_kind == DatabaseKind::Embedded)
        openEmbedded(timeoutSeconds);
    else
        openServer(ConfiguredDatabaseProvider(), timeoutSeconds);
}

void DbConnection::openEmbedded(int timeoutSeconds)
{
    const QString path = AppPaths::databaseFile();
    if (!QFileInfo(path).isFile()) {
        m_errorText = QStringLiteral("数据库文件不存在：%1").arg(path);
        return;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    // Opened read-write without create: a missing file must fail, never come back as an empty database.
    db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw"));
    db.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(qMax(1, timeoutSeconds) * 1000));
    if (!db.open()) {
        m_errorText = ExplainedSqlError(db.lastError(), DatabaseKind::Embedded);
        return;
    }
    // Extended result codes tell a unique-key clash (2067) from the other constraint failures (19).
    if (sqlite3* handle = sqliteHandleOf(db)) {
        sqlite3_extended_result_codes(handle, 1);
        RegisterListCollation(handle);
    }
    // A file that is not a database opens without complaint; the first read of the schema tells.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("select count(*) from sqlite_master"))) {
        m_errorText = ExplainedSqlError(probe.lastError(), DatabaseKind::Embedded);
        return;
    }
    m_open = true;
}

void DbConnection::openServer(const QString& provider, int timeoutSeconds)
{
    const QString dataSource = ReadIniString(provider, QStringLiteral("DataSource"), QString());
    const QString database = ReadIniString(provider, QStringLiteral("Database"), QString());
    const QString userId = ReadIniString(provider, QStringLiteral("UserID"), QString());
    const QString scrambled = ReadIniString(provider, QStringLiteral("Password"), QString());
    QString password;
    if (!scrambled.trimmed().isEmpty())
        DecryptString(scrambled, DecryptKey(), password);

    QSqlDatabase db;
    if (m_kind == DatabaseKind::PostgreSql) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        const qsizetype colon = dataSource.lastIndexOf(u':');
        db.setHostName(colon > 0 ? dataSource.left(colon) : dataSource);
        if (colon > 0)
            db.setPort(dataSource.mid(colon + 1).toInt());
        db.setDatabaseName(database);
        // libpq takes the timeout per address tried; one address is named here, so it bounds the whole wait.
        db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(qMax(2, timeoutSeconds)));
    } else {
        // SQL Server and Sybase through FreeTDS, from the same values as the provider's connection text.
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
        const QString odbc = provider == u"sybase_odbc"
                                 ? QStringLiteral("DSN=%1;").arg(dataSource)
                                 : QStringLiteral("DRIVER={FreeTDS};SERVER=%1;DATABASE=%2;TDS_Version=auto;")
                                       .arg(dataSource, database);
        db.setDatabaseName(odbc);
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(qMax(2, timeoutSeconds)));
    }
    db.setUserName(userId);
    db.setPassword(password);
    // The driver's words (a refused password, a missing database, no answer) are English and carry no code to
    // tell them apart by; they follow words a clerk reads, with the server they came from.
    if (!db.open()) {
        m_errorText =
            QStringLiteral("数据库服务器 %1 未能连接（%2）").arg(dataSource, db.lastError().text().trimmed());
        return;
    }
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("select 1"))) {
        m_errorText = probe.lastError().text();
        return;
    }
    // A change waits for another desk's locks as long as on the embedded file, and no longer; a desk stalled
    // in the middle of its own change lets go after a while.
    if (m_kind == DatabaseKind::PostgreSql &&
        !probe.exec(QStringLiteral("set lock_timeout = %1; set idle_in_transaction_session_timeout = %2")
                        .arg(g_writeLockWaitMs)
                        .arg(kStalledChangeMs))) {
        m_errorText = probe.lastError().text();
        return;
    }
    m_open = true;
}

void SetWriteLockWaitMs(int milliseconds)
{
    g_writeLockWaitMs = milliseconds;
}

QString ExplainedSqlError(const QSqlError& error, DatabaseKind kind)
{
    const QString code = error.nativeErrorCode();
    if (kind == DatabaseKind::Embedded) {
        // SQLite's words are English whatever the interface's language; ours come first, its own after them.
        static const QHash<int, QString> meanings = {
            {SQLITE_FULL, QStringLiteral("磁盘空间不足，数据未能写入")},
            {SQLITE_NOTADB, QStringLiteral("文件不是数据库，或已损坏")},
            {SQLITE_CORRUPT, QStringLiteral("数据库文件已损坏")},
            {SQLITE_READONLY, QStringLiteral("数据库文件是只读的，不能写入")},
            {SQLITE_IOERR, QStringLiteral("读写数据库文件时出错（磁盘或网络故障）")},
            {SQLITE_CANTOPEN, QStringLiteral("无法打开数据库文件")},
        };
        bool isNumber = false;
        // Extended result codes carry the primary one in their low byte.
        const QString meaning = meanings.value(code.toInt(&isNumber) & 0xff);
        if (!isNumber || meaning.isEmpty())
            return error.text();
        return QStringLiteral("%1（%2）").arg(meaning, error.text());
    }
    // The server's words are kept after ours: they name the table or the session.
    if (code == u"55P03")
        return QStringLiteral("另一台电脑占用要修改的数据超过 %1 秒，未能等到（%2）")
            .arg(g_writeLockWaitMs / 1000)
            .arg(error.text());
    if (code == u"25P03")
        return QStringLiteral("这台电脑的修改中途停顿太久，服务器已将其取消（%1）").arg(error.text());
    return error.text();
}

bool DbConnection::prepare(QSqlQuery& query, const QString& sql) const
{
    return query.prepare(AdaptSql(sql, m_kind));
}

QString ConfiguredDatabaseProvider()
{
    return ReadIniString(kMainSection, QStringLiteral("DatabaseProvider"), kProviderAccess)
        .trimmed()
        .toLower();
}

DatabaseKind ConfiguredDatabaseKind()
{
    const QString provider = ConfiguredDatabaseProvider();
    if (provider == u"postgresql")
        return DatabaseKind::PostgreSql;
    if (provider == u"mssql" || provider == u"sybase_oledb" || provider == u"sybase_odbc")
        return DatabaseKind::Odbc;
    return DatabaseKind::Embedded;
}

int DatabaseConnectTimeout()
{
    const int seconds = ReadIniInteger(kMainSection, QStringLiteral("DatabaseConnectTimeout"), 3);
    return qBound(1, seconds, 60);
}

QString LikeContaining(const QString& text)
{
    QString pattern = QStringLiteral("%");
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_' || c == u'[')
            pattern += u'\\';
        pattern += c;
    }
    return pattern + u'%';
}

bool IsUniqueKeyClash(const QSqlError& error, DatabaseKind kind)
{
    const QString code = error.nativeErrorCode();
    switch (kind) {
    case DatabaseKind::PostgreSql:
        return code == u"23505";
    case DatabaseKind::Embedded:
        // SQLITE_CONSTRAINT_UNIQUE and SQLITE_CONSTRAINT_PRIMARYKEY.
        return code == u"2067" || code == u"1555";
    case DatabaseKind::Odbc:
        // ODBC names only the class, integrity constraint violation; the save's retry stops when a retry
        // makes no progress, so another constraint in that class cannot keep it going.
        return code.split(u';').contains(QStringLiteral("23000"));
    }
    return false;
}

QString AdaptSql(const QString& sql, DatabaseKind kind)
{
    if (kind != DatabaseKind::PostgreSql)
        return sql;
    // The line number's column is a reserved word everywhere; PostgreSQL quotes it the standard way.
    QString adapted = sql;
    adapted.replace(QLatin1String("[index]"), QLatin1String("\"index\""));
    return adapted;
}

DbConnection::~DbConnection()
{
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
}

QSqlDatabase DbConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

DbTransaction::DbTransaction(DbConnection& connection, int writeLockWaitMs) : m_connection(connection)
{
    if (!connection.isOpen()) {
        m_errorText = connection.errorText();
        return;
    }
    QSqlDatabase db = connection.database();
    if (connection.kind() != DatabaseKind::Embedded) {
        m_active = db.transaction();
        if (!m_active)
            m_errorText = db.lastError().text();
        return;
    }
    // Qt's transaction() issues a plain (deferred) BEGIN; the write lock must be taken here instead.
    sqlite3* handle = sqliteHandleOf(db);
    LockWait wait;
    if (handle && writeLockWaitMs < 0)
        sqlite3_busy_handler(handle, &waitForWriteLock, &wait);
    else if (handle)
        sqlite3_busy_timeout(handle, writeLockWaitMs);
    QSqlQuery begin(db);
    m_active = begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (!m_active)
        m_errorText = ExplainedSqlError(begin.lastError(), m_connection.kind());
    if (wait.gaveUp)
        m_errorText = QStringLiteral("已放弃等待另一台电脑完成保存");
    else if (!m_active && wait.clock.isValid() && wait.clock.elapsed() >= g_writeLockWaitMs)
        m_errorText = QStringLiteral("另一台电脑占用数据库超过 %1 秒（%2）")
                          .arg(g_writeLockWaitMs / 1000)
                          .arg(m_errorText);
    if (wait.shown)
        Prompts::handler().waitEnded();
    // The commit's short wait for readers to finish stays quiet.
    if (handle)
        sqlite3_busy_timeout(handle, writeLockWaitMs < 0 ? g_writeLockWaitMs : writeLockWaitMs);
}

DbTransaction::~DbTransaction()
{
    rollback();
}

void DbTransaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    m_connection.database().rollback();
}

bool DbTransaction::commit()
{
    if (!m_active)
        return false;
    m_active = false;
    QSqlDatabase db = m_connection.database();
    if (db.commit())
        return true;
    m_errorText = ExplainedSqlError(db.lastError(), m_connection.kind());
    db.rollback();
    return false;
}

// ---- query object -----------------------------------------------------------------------------------------

// ---- results ----------------------------------------------------------------------------------------------

SqlResult SqlResult::noDatabase(const QString& why)
{
    SqlResult result;
    result.m_state = State::NoDatabase;
    result.m_message = why;
    return result;
}

SqlResult SqlResult::failed(const QSqlError& error)
{
    return failed(sqlErrorKind(error), sqlErrorMessage(error));
}

SqlResult SqlResult::failed(const QString& kind, const QString& message)
{
    SqlResult result;
    result.m_state = State::Failed;
    result.m_kind = kind;
    result.m_message = message;
    return result;
}

QString SqlResult::reportText(const QString& operation) const
{
    if (ok())
        return QString();
    return ErrorReportText(operation, noDatabase() ? QStringLiteral("QSqlError::ConnectionError") : m_kind,
                           m_message);
}

void ReportSqlError(const QString& operation, const SqlResult& result)
{
    if (result.ok() || result.noDatabase())
        return;
    ShowPlainBox(result.reportText(operation));
}

SqlResult RunSql(DbConnection& connection, const QString& sql, const QVariantList& params)
{
    if (!connection.isOpen())
        return SqlResult::noDatabase(connection.errorText());
    QSqlQuery q(connection.database());
    SqlResult result = prepareAndExec(connection, q, sql, params);
    if (result)
        result.setRowsAffected(q.numRowsAffected());
    return result;
}

Query::~Query()
{
    close();
}

void Query::close()
{
    m_query.reset();
    m_result = SqlResult();
    m_connection.reset();
}

QVariant Query::value(const QString& column) const
{
    return isOpen() ? m_query->value(column) : QVariant();
}

QVariant Query::value(int column) const
{
    return isOpen() ? m_query->value(column) : QVariant();
}

QSqlRecord Query::record() const
{
    return isOpen() ? m_query->record() : QSqlRecord();
}

// ---- row reader -------------------------------------------------------------------------------------------

RowReader::RowReader(const QString& sql, const QVariantList& params)
{
    auto connection = std::make_unique<DbConnection>();
    if (!connection->isOpen()) {
        m_result = SqlResult::noDatabase(connection->errorText());
        return;
    }
    if (connection->kind() != DatabaseKind::Embedded) {
        QSqlQuery query(connection->database());
        query.setForwardOnly(true);
        query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        m_result = prepareAndExec(*connection, query, sql, params);
        if (!m_result)
            return;
        m_query.emplace(std::move(query));
        m_connection = std::move(connection);
        return;
    }
    // The handle of Qt's own connection, so the reader shares its open mode and busy timeout.
    sqlite3* db = sqliteHandleOf(connection->database());
    if (!db)
        return;
    auto statement = std::make_unique<SqliteStatement>(db, sql.toUtf8());
    if (!statement->ok()) {
        m_result = SqlResult::failed(QStringLiteral("QSqlError::StatementError"),
                                     QString::fromUtf8(sqlite3_errmsg(db)));
        return;
    }
    for (int i = 0; i < params.size(); ++i)
        statement->bind(i + 1, BindableValue(params.at(i)));
    m_statement = std::move(statement);
    m_connection = std::move(connection);
}

RowReader::~RowReader() = default;

bool RowReader::next()
{
    if (m_query) {
        if (!m_query->next())
            return false;
        const int columns = m_query->record().count();
        m_cells.resize(size_t(columns));
        for (int c = 0; c < columns; ++c)
            m_cells[size_t(c)] = m_query->value(c).toString().toUtf8();
        return true;
    }
    if (!m_statement)
        return false;
    const int rc = m_statement->step();
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        m_result =
            SqlResult::failed(QStringLiteral("QSqlError::StatementError"),
                              QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_statement->get()))));
    return false;
}

QByteArrayView RowReader::text(int column) const
{
    if (m_query)
        return size_t(column) < m_cells.size() ? QByteArrayView(m_cells[size_t(column)]) : QByteArrayView();
    return m_statement->bytes(column);
}

double RowReader::number(int column) const
{
    if (m_query)
        return m_query->value(column).toDouble();
    return sqlite3_column_double(m_statement->get(), column);
}

// ---- operations -------------------------------------------------------------------------------------------

QString DecryptKey()
{
    return ReadIniString(kMainSection, QStringLiteral("DecryptKey"), QStringLiteral("PiaoAnTong@13"));
}

QString DatabasePassword()
{
    return ReadIniString(kMainSection, QStringLiteral("DatabasePassword"), QStringLiteral("PAT@2016"));
}

bool GetConnString(const QString& provider, QString& connString)
{
    if (provider == kProviderAccess) {
        const QString path = QDir::toNativeSeparators(AppPaths::databaseFile());
        connString = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path +
                     QStringLiteral(";Persist Security Info=False;Jet OLEDB:Database Password=") + u'"' +
                     DatabasePassword() + u'"' + u';';
        return true;
    }

    // Only A to Z are folded, as the section names are plain ASCII.
    QString section;
    for (QChar c : provider)
        section += (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + 32) : c;

    const QString dataSource = ReadIniString(section, QStringLiteral("DataSource"), QString());
    const QString database = ReadIniString(section, QStringLiteral("Database"), QString());
    const QString userId = ReadIniString(section, QStringLiteral("UserID"), QString());
    const QString scrambled = ReadIniString(section, QStringLiteral("Password"), QString());
    QString password;
    if (!scrambled.trimmed().isEmpty())
        DecryptString(scrambled, DecryptKey(), password);

    if (section == u"mssql") {
        connString = QStringLiteral("Provider= SQLOLEDB.1; PassWord = ") + password +
                     QStringLiteral(";Persist Security Info = True; User ID = ") + userId +
                     QStringLiteral("; Initial Catalog = ") + database + QStringLiteral("; Data Source = ") +
                     dataSource + u';';
    } else if (section == u"sybase_oledb") {
        connString = QStringLiteral("Provider=Sybase.ASEOLEDBProvider;Data Source=") + dataSource +
                     QStringLiteral(";Password=") + password + QStringLiteral(";User ID=") + userId +
                     QStringLiteral(";Connect Timeout=60;");
    } else if (section == u"sybase_odbc") {
        connString = QStringLiteral("prodiver={Sybase ASE ODBC Driver};dsn=") + dataSource +
                     QStringLiteral(";uid=") + userId + QStringLiteral(";pwd=") + password;
    } else {
        connString.clear();
    }
    return true;
}

bool TestConnection(int timeoutSeconds, const QString& provider)
{
    DbConnection connection(provider, timeoutSeconds);
    return connection.isOpen();
}

SqlResult OpenQuery(Query& query, const QString& sql, const QVariantList& params, const QString& provider)
{
    query.close();
    auto connection = std::make_unique<DbConnection>(provider);
    if (!connection->isOpen())
        return query.m_result = SqlResult::noDatabase(connection->errorText());
    QSqlQuery q(connection->database());
    q.setForwardOnly(true);
    query.m_result = prepareAndExec(*connection, q, sql, params);
    if (query.m_result) {
        query.m_connection = std::move(connection);
        query.m_query.emplace(std::move(q));
    }
    return query.m_result;
}

void GetQuery(Query& query, const QString& sql, const QVariantList& params, const QString& provider)
{
    ReportSqlError(QStringLiteral("GetQuery"), OpenQuery(query, sql, params, provider));
}

bool Exists(const QString& table, const QString& column, const QString& value, bool ignoreCase)
{
    const QString condition = ignoreCase ? QStringLiteral(" where lower(%1) = lower(?)").arg(column)
                                         : QStringLiteral(" where %1 = ?").arg(column);
    const QString sql = QStringLiteral(" select %1\r\n from %2\r\n").arg(column, table) + condition;
    Query query;
    GetQuery(query, sql, {value});
    return query.next();
}

std::optional<QStringList> GetStringList(const QString& sql, const QVariantList& params,
                                         const QString& provider)
{
    Query query;
    GetQuery(query, sql, params, provider);
    if (!query.isOpen())
        return std::nullopt;
    QStringList list;
    while (query.next())
        list.append(query.value(0).toString());
    return list;
}

bool ExecOn(DbConnection& connection, const QString& operation, const QString& sql,
            const QVariantList& params, int* rowsAffected)
{
    const SqlResult result = RunSql(connection, sql, params);
    ReportSqlError(operation, result);
    if (rowsAffected)
        *rowsAffected = result.rowsAffected();
    return result.ok();
}

bool ExecSql(const QString& sql, const QVariantList& params, const QString& provider)
{
    DbConnection connection(provider);
    int affected = 0;
    return ExecOn(connection, QStringLiteral("ExecSql"), sql, params, &affected) && affected > 0;
}

// ---- password scrambling ----------------------------------------------------------------------------------

bool DecryptString(const QString& scrambled, const QString& key, QString& plain)
{
    auto fail = [](const QString& message) {
        ShowErrorReport(QStringLiteral("DecryptString"), QStringLiteral("EConvertError"), message);
        return false;
    };
    if (scrambled.size() < 3)
        return fail(QStringLiteral("'%1' is not a valid scrambled text").arg(scrambled));
    if (key.isEmpty())
        return fail(QStringLiteral("empty key"));

    auto hexAt = [&](qsizetype pos1, bool* ok) { return scrambled.mid(pos1 - 1, 2).toInt(ok, 16); };
    bool ok = false;
    int offset = hexAt(1, &ok);
    if (!ok)
        return fail(QStringLiteral("'%1' is not a valid integer value").arg(scrambled.mid(0, 2)));

    QByteArray result;
    qsizetype keyPos = 0;
    qsizetype p = 3;
    do {
        const int v = hexAt(p, &ok);
        if (!ok)
            return fail(QStringLiteral("'%1' is not a valid integer value").arg(scrambled.mid(p - 1, 2)));
        keyPos = keyPos < key.size() ? keyPos + 1 : 1;
        int t = v ^ key.at(keyPos - 1).unicode();
        t = (t <= offset) ? 255 + t - offset : t - offset;
        result += char(t);
        offset = v;
        p += 2;
    } while (p < scrambled.size());
    // The scrambler works on the password's UTF-8 bytes, so any password a server accepts can be written.
    // Texts scrambled one character per byte (Latin-1) before that still read back: their bytes above 127
    // are almost never valid UTF-8, and ASCII reads the same either way.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(result);
    plain = utf8.hasError() ? QString::fromLatin1(result) : decoded;
    return true;
}

QString EncryptString(const QString& plain, const QString& key, int firstOffset)
{
    int offset = firstOffset & 0xFF;
    QString result = QStringLiteral("%1").arg(offset, 2, 16, QLatin1Char('0')).toUpper();
    qsizetype keyPos = 0;
    for (const char byte : plain.toUtf8()) {
        const int t = static_cast<unsigned char>(byte);
        keyPos = keyPos < key.size() ? keyPos + 1 : 1;
        // The descrambler maps x to x - offset above the offset and to 255 + x - offset at or below it.
        int shifted = t + offset;
        if (shifted > 255)
            shifted -= 255;
        const int v = shifted ^ key.at(keyPos - 1).unicode();
        result += QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
        offset = v & 0xFF;
    }
    return result;
}

// ---- error report -----------------------------------------------------------------------------------------

QString ErrorReportText(const QString& operation, const QString& kind, const QString& message)
{
    return QStringLiteral("函数名：") + operation + u'\r' + QStringLiteral("异常类名：") + kind + u'\r' +
           QStringLiteral("异常信息：") + message;
}

void ShowErrorReport(const QString& operation, const QString& kind, const QString& message)
{
    ShowPlainBox(ErrorReportText(operation, kind, message));
}

void ShowErrorReport(const QString& operation, const QSqlError& error)
{
    ShowErrorReport(operation, sqlErrorKind(error), sqlErrorMessage(error));
}
