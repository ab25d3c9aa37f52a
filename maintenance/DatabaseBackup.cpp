#include "DatabaseBackup.h"

#include "ADOHelper.h"
#include "AppPaths.h"
#include "DatabaseFile.h"
#include "Prompts.h"
#include "ServerCopy.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString BackupFolderPath;

namespace {
const QString kStampFormat = QStringLiteral("yyyy_MM_dd_HH：mm：ss");

bool ensureFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    // Only the last level is made: a missing drive or parent is the user's to fix, not ours to invent.
    return QDir().mkdir(folder);
}
// A backup is always an SQLite file: the embedded database copied byte for byte, or a server's rows written
// into a file with the delivered schema.
bool copyCurrentDatabase(const QString& target, QString* error)
{
    if (ConfiguredDatabaseKind() == DatabaseKind::Embedded)
        return CopyDatabaseConsistently(AppPaths::databaseFile(), target, error);
    return CopyServerToSqliteFile(target, error);
}

} // namespace

QString DefaultBackupFolder()
{
#ifdef Q_OS_WIN
    return QStringLiteral("D:\\票安通（备份目录）");
#else
    return QDir::homePath() + QStringLiteral("/票安通（备份目录）");
#endif
}

QString BackupFileName(const QString& folder, const QDateTime& when)
{
    return QDir(folder).filePath(QStringLiteral("Data_") + when.toString(kStampFormat) +
                                 QStringLiteral(".bak"));
}

bool BackupDatabase(const QString& folder, const QDateTime& when, QString* file, QString* error)
{
    ensureFolder(folder);
    const QString target = BackupFileName(folder, when);
    if (file)
        *file = target;
    return copyCurrentDatabase(target, error);
}

RestoreOutcome RestoreDatabase(const QString& backupFile, const QString& backupFolder, const QDateTime& when,
                               QString* keptFile, QString* error)
{
    const bool embedded = ConfiguredDatabaseKind() == DatabaseKind::Embedded;
    const QString database = AppPaths::databaseFile();
    const QFileInfo chosen(backupFile);
    const QFileInfo current(database);
    if (embedded && current.exists() && chosen.canonicalFilePath() == current.canonicalFilePath()) {
        if (error)
            *error = QStringLiteral("所选文件就是当前数据库");
        return RestoreOutcome::SameAsDatabase;
    }
    if (!IsProgramDatabase(backupFile, error))
        return RestoreOutcome::NotProgramDatabase;

    if (!embedded || current.exists()) {
        ensureFolder(backupFolder);
        const QString kept = QDir(backupFolder)
                                 .filePath(QStringLiteral("Data_") + when.toString(kStampFormat) +
                                           QStringLiteral("_还原前.bak"));
        if (keptFile)
            *keptFile = kept;
        if (!copyCurrentDatabase(kept, error))
            return RestoreOutcome::KeepCurrentFailed;
    }
    const bool replaced = embedded ? ReplaceFileAtomically(backupFile, database, error)
                                   : ReplaceServerFromSqliteFile(backupFile, error);
    return replaced ? RestoreOutcome::Restored : RestoreOutcome::ReplaceFailed;
}

void OpenBackupFolder()
{
    if (QFileInfo(BackupFolderPath).isDir())
        Prompts::handler().openWithShell(QUrl::fromLocalFile(BackupFolderPath));
    else
        ShowNoticeBox(QStringLiteral("尚未备份，目录不存在！"));
}
