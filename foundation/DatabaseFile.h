#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Work on the database as a whole file: making it from the schema, telling whether a file is one of ours,
// and copying it so that the copy is a consistent database even while another running copy writes.

// The tables of this program, in an order in which they can be copied.
const QStringList& ProgramTables();

// The schema delivered with the program (foundation/schema.sql, built in as a resource).
QString DeliveredSchemaSql();

// Creates a new database file from the schema. Refuses to touch an existing file. The file appears only
// when complete: it is built under a temporary name and renamed.
bool CreateDatabaseFromSchema(const QString& path, QString* error);

// The columns of one of the program's tables as the delivered schema creates them.
QStringList ProgramColumns(const QString& table);

// True when `path` is an SQLite database that passes a quick integrity check and holds this program's tables,
// each with at least the columns of the delivered schema. A table that a later schema version brought is
// asked for only when the file is of that version: an older backup is still ours, and its upgrade creates it.
bool IsProgramDatabase(const QString& path, QString* error);

// Copies the database to `target` (which must not exist) with SQLite's online backup: a consistent database
// of everything committed, even while another desk writes and even when the source keeps a write-ahead log.
// The copy has a rollback journal, is written under a temporary name and renamed, and is the user's alone
// when the data folder is.
bool CopyDatabaseConsistently(const QString& source, const QString& target, QString* error);

// True when `path` is an ordinary file that starts as an SQLite database does; checked before a chosen file
// is copied anywhere, so that a large file of another kind (or a pipe) is refused at once.
bool HasSqliteHeader(const QString& path, QString* error);

// What tells one committed state of a database file from another without reading it: the change counter of
// its header (raised by every transaction that changes the file), its size and its time of last change, read
// together under a read lock so that no commit falls between them. Only a file with a rollback journal keeps
// its counter up to date; one in write-ahead-log mode has no such mark (nothing then).
struct DatabaseFileMark
{
    quint32 changeCounter = 0;
    qint64 size = 0;
    qint64 modifiedMs = 0;

    QString text() const;
    bool operator==(const DatabaseFileMark&) const = default;
};
std::optional<DatabaseFileMark> ReadDatabaseFileMark(const QString& path);

// Writes `source` over `target` so that `target` is either the old file or a complete copy of the new one.
bool ReplaceFileAtomically(const QString& source, const QString& target, QString* error);
