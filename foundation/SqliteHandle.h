#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <sqlite3.h>

// One prepared statement of an SQLite file, finalized on every path out. Values are bound from the first
// placeholder on; texts are copied, so the caller's bytes need not outlive the call.
class SqliteStatement
{
public:
    SqliteStatement(sqlite3* db, const QByteArray& sql)
    {
        if (db)
            sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_statement, nullptr);
    }
    ~SqliteStatement() { sqlite3_finalize(m_statement); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool ok() const { return m_statement != nullptr; }
    sqlite3_stmt* get() const { return m_statement; }

    // Integers and reals keep their type; a null stays null; everything else goes in as UTF-8 text.
    void bind(int position, const QVariant& value)
    {
        if (value.isNull()) {
            sqlite3_bind_null(m_statement, position);
            return;
        }
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            sqlite3_bind_int64(m_statement, position, value.toLongLong());
            return;
        case QMetaType::Double:
            sqlite3_bind_double(m_statement, position, value.toDouble());
            return;
        default:
            bindText(position, value.toString().toUtf8());
        }
    }
    void bindText(int position, const QByteArray& utf8)
    {
        sqlite3_bind_text(m_statement, position, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bindAll(const QVariantList& values)
    {
        for (int i = 0; i < values.size(); ++i)
            bind(i + 1, values.at(i));
    }

    // SQLITE_ROW, SQLITE_DONE or the error's code; a statement that failed to prepare steps to an error.
    int step() { return m_statement ? sqlite3_step(m_statement) : SQLITE_MISUSE; }
    bool nextRow() { return step() == SQLITE_ROW; }
    // Runs a statement that returns no rows, then makes it ready for the next values.
    bool run()
    {
        const bool done = step() == SQLITE_DONE;
        sqlite3_reset(m_statement);
        return done;
    }
    void reset() { sqlite3_reset(m_statement); }

    int integer(int column) const { return sqlite3_column_int(m_statement, column); }
    QByteArrayView bytes(int column) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return text ? QByteArrayView(text, sqlite3_column_bytes(m_statement, column)) : QByteArrayView();
    }
    QString text(int column) const { return QString::fromUtf8(bytes(column)); }
    QVariant value(int column) const
    {
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_NULL:
            return QVariant();
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(m_statement, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(m_statement, column));
        default:
            return QVariant(text(column));
        }
    }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// An SQLite file opened with the C API for whole-file work (schema, integrity, copies); closed on every path
// out.
class SqliteHandle
{
public:
    SqliteHandle(const QString& path, int flags)
    {
        m_rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
        if (m_rc == SQLITE_OK)
            sqlite3_busy_timeout(m_db, 5000);
    }
    ~SqliteHandle() { sqlite3_close(m_db); }
    SqliteHandle(const SqliteHandle&) = delete;
    SqliteHandle& operator=(const SqliteHandle&) = delete;

    bool ok() const { return m_rc == SQLITE_OK; }
    sqlite3* get() const { return m_db; }
    QString message() const
    {
        return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
    }

    bool exec(const QByteArray& sql, QString* error = nullptr)
    {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &message) == SQLITE_OK)
            return true;
        if (error)
            *error = message ? QString::fromUtf8(message) : this->message();
        sqlite3_free(message);
        return false;
    }

    SqliteStatement prepare(const QByteArray& sql) const { return SqliteStatement(m_db, sql); }

    // The column names of a table as the file declares them; empty when the table is missing.
    QStringList tableColumns(const QString& table) const
    {
        QStringList columns;
        SqliteStatement statement(m_db, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table).toUtf8());
        while (statement.nextRow())
            columns << statement.text(1);
        return columns;
    }

private:
    sqlite3* m_db = nullptr;
    int m_rc = SQLITE_ERROR;
};
