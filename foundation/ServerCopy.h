#pragma once

#include <QString>

// Backups of a server database are ordinary SQLite files with the delivered schema (the same Data_….bak files
// the embedded database gives), so any backup can be restored into either kind of database.

// Writes every row of the configured server database into a new SQLite file `target` (which must not exist),
// from one consistent snapshot. The file appears only when complete.
bool CopyServerToSqliteFile(const QString& target, QString* error);

// Replaces every row of the configured server database by the rows of the SQLite file `source`, in one
// transaction: on any failure the server keeps what it had.
bool ReplaceServerFromSqliteFile(const QString& source, QString* error);
