#pragma once

#include "SchemaVersion.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The folder that backups go to, held for the process: read when the main window is shown, changed by the
// backup window's folder choice.
extern QString BackupFolderPath;

// The folder used when the setting is absent. A portable copy (its data beside the program) keeps them in its
// own folder, <program folder>/票安通（备份目录）. Otherwise Windows offices keep backups on drive D;
// elsewhere there is no drive D, so the folder lives in the user's home instead of somewhere relative to the
// working directory.
QString DefaultBackupFolder();

// <folder>/Data_yyyy_MM_dd_HH：mm：ss.bak, with full-width colons (a plain colon is not allowed in Windows
// names).
QString BackupFileName(const QString& folder, const QDateTime& when);

// The backups the program makes by itself at every close are told from all others by their name,
// <folder>/Data_yyyy_MM_dd_HH：mm：ss_关闭时.bak: only those are ever deleted, and only the oldest of them.
// Those made with "备份" keep the plain name; those made before an upgrade end in "_升级前", before a restore
// in
// "_还原前".
QString CloseBackupFileName(const QString& folder, const QDateTime& when);
QString UpgradeBackupFileName(const QString& folder, const QDateTime& when);

// How many close-time backups are kept: key KeepCloseBackups of section Main, default 60; 0 (or less) keeps
// every one.
inline constexpr int kDefaultKeepCloseBackups = 60;
int KeepCloseBackups();

// Deletes all but the newest `keep` close-time backups in `folder` (none when `keep` is 0 or less); every
// other file stays. Returns the names deleted.
QStringList PruneCloseBackups(const QString& folder, int keep);

// Copies the database into the folder (its last level is created when missing) under the time-stamped name;
// fails when that name is taken. `file` receives the name written. A backup made writes its row into the
// operation log of the live database (the file holds the log as it was before); when the row cannot be
// written the backup still counts, and `error` says that its row is missing.
bool BackupDatabase(const QString& folder, const QDateTime& when, QString* file, QString* error);
// The backup made at every close. It is skipped when the data have not changed since the newest backup this
// data folder made into `folder` and that file is still there (Unchanged; `file` receives its name); after a
// backup made or skipped, the close-time backups beyond the newest `keep` are deleted. On the embedded file
// "not changed" is read from the file's header (see ReadDatabaseFileMark), so the test costs the same at any
// size; a server is copied at every close, as each running desk writes to it every minute.
enum class CloseBackup { Made, Unchanged, Failed };
CloseBackup BackupDatabaseAtClose(const QString& folder, const QDateTime& when, int keep, QString* file,
                                  QString* error);

// The same copy, taken as the first step of a larger change (an import) whose own log row names the file; it
// writes no row of its own, so that a change that is then cancelled leaves the log as it was.
bool BackupDatabaseWithoutLog(const QString& folder, const QDateTime& when, QString* file, QString* error);

enum class RestoreOutcome {
    Restored,
    NotAllowed,         // the logged-in user is no administrator
    NotProgramDatabase, // not an SQLite file holding this program's tables with their columns
    NewerDatabase,      // written by a newer program than this one
    SameAsDatabase,     // the chosen file is the database itself
    KeepCurrentFailed,  // the current database could not be kept as a backup first, and the user stopped
    ReplaceFailed,
    CheckFailed, // the restored database did not pass its check; the kept copy was put back
};

// Replaces the database by the chosen backup; only an administrator may. A backup from an older version is
// brought up to this version on a copy (the chosen file stays as it was), by the same steps as at start; one
// from a newer version is refused. The current database is first kept
// in the backup folder ("…_还原前.bak"): a consistent copy, or a raw byte copy when the current file is
// damaged; when no copy can be kept the user is asked (Enter means No) whether to restore without one. The
// new file is written beside the database and renamed over it, so a failed copy leaves the old one. The
// restored database must then pass an integrity check and hold an active administrator who can log in;
// otherwise the kept copy is put back. The restore's row of the operation log is written into the restored
// data before it is put in place (an older backup gets the log, empty, from its upgrade).
RestoreOutcome RestoreDatabase(const QString& backupFile, const QString& backupFolder, const QDateTime& when,
                               QString* keptFile, QString* error);

// The question asked when the current database cannot be kept before a restore; %1 is the reason.
inline const QString kRestoreWithoutCopyQuestion = QStringLiteral(
    "当前数据未能先行备份（%1）。\r\r仍然还原，当前数据将不能恢复！\r\r选【是】仍然还原，选【否】取消操作");

// What a start does before the login: a database older than this program is first backed up into `folder`
// (under UpgradeBackupFileName; `file` receives the name) and then upgraded step by step in one transaction,
// which also writes the upgrade's row of the operation log. A newer one is refused (Newer, `error` says why)
// and left untouched. Empty when the database cannot even be read: the login then says so in its own words.
std::optional<SchemaUpgrade> BringDatabaseUpToDate(const QString& folder, const QDateTime& when,
                                                   QString* file, QString* error);

// Opens the backup folder in the desktop's file browser, or says that nothing was backed up yet.
void OpenBackupFolder();
