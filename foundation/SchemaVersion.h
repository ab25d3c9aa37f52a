#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The database carries the version of its schema: `PRAGMA user_version` in the embedded file, the one row of
// tb_SchemaVersion on a server. A database from before versions were kept reads as version 0. An older
// database is brought up to date step by step in one transaction; a newer one is refused and never written,
// since this program would not know what its own changes leave undone there.

// One change of the schema: the statements that take a database from the version before to `version`. A later
// version that adds a table or a column is one more entry in SchemaSteps(), and the delivered schema files
// then create that version directly.
struct SchemaStep
{
    int version;
    QStringList sqlite;
    QStringList postgresql;
};

const std::vector<SchemaStep>& SchemaSteps();

// Records the number of every stored receipt as issued, on either database: once by the schema step that
// keeps issued numbers, and after an import or a restore brings receipts.
inline const QString kRecordStoredNumbers = QStringLiteral(
    "INSERT INTO tb_IssuedNumber (Number) SELECT DISTINCT lower(ReceiptNO) FROM tb_ReceiptMain "
    "WHERE ReceiptNO IS NOT NULL ON CONFLICT (Number) DO NOTHING");

// Held (pg_advisory_xact_lock) by whatever changes a server's schema, so that two desks starting at once do
// not both do it: the second waits for the first and then finds nothing left to do.
inline constexpr qint64 kSchemaChangeLockKey = 0x50415401;

// The version this program writes: that of the last step.
int KnownSchemaVersion(const std::vector<SchemaStep>& steps = SchemaSteps());

enum class SchemaUpgrade {
    Current,  // nothing to do
    Upgraded, // every step applied and committed
    Newer,    // written by a newer program; left untouched
    Failed,   // could not be read or a step failed; nothing was changed
};

// The refusal a newer database gets.
QString NewerSchemaText(int found, int known);

// The version of an SQLite file, read without writing to it.
std::optional<int> SqliteSchemaVersion(const QString& path, QString* error);
// Brings an SQLite file up to the last of `steps`, all steps in one transaction. With `logBackup` (the copy
// taken before) the upgrade's row of the operation log, naming both versions, that copy and this computer, is
// written in the same transaction, so the log holds it exactly when the upgrade happened. A start upgrades
// before anyone has logged in (and whether anyone then does), so the row names no user.
SchemaUpgrade UpgradeSqliteFile(const QString& path, QString* error,
                                const std::vector<SchemaStep>& steps = SchemaSteps(),
                                const QString& logBackup = QString());

// The same for the configured database: the embedded file or the PostgreSQL server. The ODBC servers keep
// no version and always read as current.
std::optional<int> ConfiguredSchemaVersion(QString* error);
SchemaUpgrade UpgradeConfiguredDatabase(QString* error, const std::vector<SchemaStep>& steps = SchemaSteps(),
                                        const QString& logBackup = QString());
