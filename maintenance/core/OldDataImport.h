#pragma once

#include "JetSource.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class DbConnection;

// Moving an office's records from the old program's Access file into the current database: every listed
// table that the file holds is copied row by row in one transaction, after a backup of the current database.

// How a value of the old file becomes the value stored here.
enum class ImportRule {
    Text,     // as stored; an empty field becomes the empty text
    Integer,  // a whole number, or null
    Money,    // a two-decimal amount, rounded half away from zero from the stored decimal
    DateTime, // the text 'yyyy-MM-dd hh:mm:ss'
    Password, // a plain password, stored as its hash
};

struct ImportColumn
{
    QString name; // the same in the old file (any letter case) and here
    ImportRule rule = ImportRule::Text;
    bool required = false; // the import is refused when the old table lacks it
};

struct ImportTable
{
    QString name;     // the same in the old file (any letter case) and here
    QString idColumn; // the counter; kept when free here, otherwise the row gets the next free one
    QList<ImportColumn> columns;
    // A row whose value here (any letter case, when not empty) is already in the table is skipped.
    QString uniqueColumn;
    // The table here refuses a second row with that value, so rows of the file itself are held to it too.
    bool uniqueAmongImported = false;
    // The skipped values are named in the summary.
    bool listSkipped = false;
    // Rows that belong to a skipped row of another table (this column = that table's uniqueColumn) are
    // skipped with it, so that no line joins a receipt that was already here.
    QString followsTable;
    QString followsColumn;
    // The table holds one settings row: the file's row with the same id replaces its values.
    bool singleRow = false;
    QString label; // what the summary calls the rows ("学生")
    QString unit;  // and how it counts them ("条")
};

// The old program's tables, receipts first so that their lines can follow them.
QList<ImportTable> OldProgramTables();
// Tables the old file must hold to be worth importing.
QStringList OldProgramRequiredTables();

enum class ImportOutcome {
    Imported,
    NotAllowed,     // the logged-in user is no administrator
    NotJetDatabase, // not an Access file, or unreadable
    MissingTables,  // an Access file without the receipt tables
    MissingColumn,  // a table lacks a required column
    BadValue,       // a value that cannot become what the column here holds
    BackupFailed,   // the current database could not be backed up first
    Cancelled,      // stopped by the user; nothing was changed
    DatabaseFailed, // a statement or the commit failed; nothing was changed
};

struct ImportCount
{
    QString table;
    QString label;
    QString unit;
    qint64 imported = 0;
    qint64 skipped = 0;
    QStringList skippedValues; // when the table lists them
    qint64 renumbered = 0;     // rows whose ID was taken here and that got a new one
};

struct ImportResult
{
    ImportOutcome outcome = ImportOutcome::DatabaseFailed;
    QString error;
    QString backupFile;
    QList<ImportCount> counts; // per table copied, in the order copied
};

struct ImportOptions
{
    QString backupFolder;
    QDateTime when;
    // Tables the source must hold; the import is refused otherwise.
    QStringList requiredTables;
    // Called after every batch of rows and at each table's end with the counts so far and the table being
    // copied; returning false cancels the import (everything is rolled back).
    std::function<bool(const QList<ImportCount>& counts, const QString& table)> progress;
    // Called every so often while the Access file's reader is at work and the import waits for it, from the
    // opening of the file on; returning false cancels the import.
    std::function<bool()> waiting;
    // Called inside the import's transaction just before the commit, with the counts as they will be
    // committed, so that a record of the import is written together with it; returning false rolls everything
    // back with `error` as the reason.
    std::function<bool(DbConnection& connection, const ImportResult& done, QString* error)> beforeCommit;
};

// Copies `tables` from `source` into the current database. Only an administrator may.
ImportResult ImportTables(JetSource& source, const QList<ImportTable>& tables, const ImportOptions& options);

// How the old program's file is opened: the Access reader in a process of its own (JetReaderProcess.h),
// unless a test hands in sources of its own (nullptr puts the reader back).
using OldDatabaseOpener = std::function<std::unique_ptr<JetSource>(const QString& path, QString* error)>;
void SetOldDatabaseOpener(OldDatabaseOpener opener);

// The old program's file at `path`, with its tables. The operation log gets one row for it, in the same
// transaction: the file and the summary.
ImportResult ImportOldDatabase(const QString& path, const ImportOptions& options);

// One table's count: "收据 48,201 张（跳过 3 张重复）".
QString ImportCountText(const ImportCount& count);
// "导入完成：学生 5,012 条，收据 48,201 张（跳过 3 张重复）…。" and the skipped values on lines of their own.
QString ImportSummary(const ImportResult& result);
