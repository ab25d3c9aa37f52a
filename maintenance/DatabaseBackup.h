#pragma once

#include <QDateTime>
#include <QString>

// The folder that backups go to, held for the process: read when the main window is shown, changed by the
// backup window's folder choice.
extern QString BackupFolderPath;

// The folder used when the setting is absent. Windows offices keep backups on drive D; elsewhere there is no
// drive D, so the folder lives in the user's home instead of somewhere relative to the working directory.
QString DefaultBackupFolder();

// <folder>/Data_yyyy_MM_dd_HH：mm：ss.bak, with full-width colons (a plain colon is not allowed in Windows
// names).
QString BackupFileName(const QString& folder, const QDateTime& when);

// Copies the database into the folder (its last level is created when missing) under the time-stamped name;
// fails when that name is taken. `file` receives the name written.
bool BackupDatabase(const QString& folder, const QDateTime& when, QString* file, QString* error);

enum class RestoreOutcome {
    Restored,
    NotProgramDatabase, // not an SQLite file holding this program's tables
    SameAsDatabase,     // the chosen file is the database itself
    KeepCurrentFailed,  // the current database could not be kept as a backup first
    ReplaceFailed,
};

// Replaces the database by the chosen backup. The current database is first kept in the backup folder
// ("…_还原前.bak"); the new file is written beside it and renamed over it, so any failure leaves the old one.
RestoreOutcome RestoreDatabase(const QString& backupFile, const QString& backupFolder, const QDateTime& when,
                               QString* keptFile, QString* error);

// Opens the backup folder in the desktop's file browser, or says that nothing was backed up yet.
void OpenBackupFolder();
