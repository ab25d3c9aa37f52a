#include "DatabaseBackup.h"

#include "ADOHelper.h"
#include "AppPaths.h"
#include "CurrentUser.h"
#include "DatabaseFile.h"
#include "IniHelper.h"
#include "OfficeDesks.h"
#include "OperationLog.h"
#include "PasswordHash.h"
#include "Prompts.h"
#include "SafeFile.h"
#include "ServerCopy.h"
#include "SqliteHandle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <functional>

QString BackupFolderPath;

namespace {

// A restore brings back the receipts of the backup's day, but the numbers issued since (handed out on paper,
// perhaps) stay issued: they are carried into the data put in place, so that no desk issues them again. The
// live data may be beyond reading (a restore over a damaged database); then nothing is carried and the reason
// is returned for the restore's log row.
QString carryIssuedNumbers(const QString& file)
{
    if (ConfiguredDatabaseKind() == DatabaseKind::Odbc)
        return QString();
    QStringList numbers;
    {
        DbConnection live;
        if (!live.isOpen())
            return live.errorText();
        QSqlQuery query(live.database());
        query.setForwardOnly(true);
        if (!query.exec(
                QStringLiteral("select Number from tb_IssuedNumber union "
                               "select lower(ReceiptNO) from tb_ReceiptMain where ReceiptNO is not null")))
            return query.lastError().text();
        while (query.next())
            numbers << query.value(0).toString();
    }
    SqliteHandle db(file, SQLITE_OPEN_READWRITE);
    QString error;
    if (!db.ok() || !db.exec("BEGIN", &error))
        return error.isEmpty() ? db.message() : error;
    bool ok = true;
    {
        SqliteStatement insert =
            db.prepare("insert into tb_IssuedNumber (Number) values (?) on conflict (Number) do nothing");
        ok = insert.ok();
        for (qsizetype i = 0; ok && i < numbers.size(); ++i) {
            insert.bindText(1, numbers.at(i).toUtf8());
            ok = insert.run();
        }
        if (!ok)
            error = db.message();
    }
    if (ok && db.exec("COMMIT", &error))
        return QString();
    db.exec("ROLLBACK");
    return error;
}

const QString kStampFormat = QStringLiteral("yyyy_MM_dd_HH：mm：ss");

bool ensureFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    // Only the last level is made: a missing drive or parent is the user's to fix, not ours to invent.
    if (!QDir().mkdir(folder))
        return false;
    if (AppPaths::dataIsPrivate())
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}
// A backup is always an SQLite file: the embedded database copied byte for byte, or a server's rows written
// into a file with the delivered schema.
bool copyCurrentDatabase(const QString& target, QString* error)
{
    if (ConfiguredDatabaseKind() == DatabaseKind::Embedded)
        return CopyDatabaseConsistently(AppPaths::databaseFile(), target, error);
    return CopyServerToSqliteFile(target, error);
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Keeps the current database as a file before it is replaced. A damaged database cannot be copied through
// SQLite (it may not even open), yet it is exactly the case where a restore is needed and where the user may
// later want the old bytes; it is then copied byte for byte.
bool keepCurrentDatabase(const QString& target, QString* error)
{
    if (copyCurrentDatabase(target, error))
        return true;
    if (ConfiguredDatabaseKind() != DatabaseKind::Embedded)
        return false;
    const QString database = AppPaths::databaseFile();
    QString damage;
    if (IsProgramDatabase(database, &damage))
        return false; // healthy, so the consistent copy failed for a reason a raw copy shares
    return CopyFileSafely(database, target, error, ExistingFile::Refuse);
}

// A backup is someone else's file until proven otherwise: besides its rows it may carry triggers, views and
// indexes of its own (one that deletes every other receipt on the next save, or empties the operation log).
// None of that is kept: the upgrade steps run on a copy stripped of triggers and views, and the data put in
// place is a new database made from the program's own schema, into which the backup's rows are copied table
// by table, by the columns that schema has.
bool stripToTables(const QString& path, QString* error)
{
    SqliteHandle db(path, SQLITE_OPEN_READWRITE);
    if (!db.ok()) {
        setError(error, db.message());
        return false;
    }
    // Whatever journal the file was made with, the copy in the work folder has no log beside it to lose.
    if (!db.exec("PRAGMA journal_mode = DELETE", error))
        return false;
    QStringList drops;
    {
        SqliteStatement statement =
            db.prepare("select type, name from sqlite_master where type in ('trigger', 'view')");
        if (!statement.ok()) {
            setError(error, db.message());
            return false;
        }
        while (statement.nextRow()) {
            QString name = statement.text(1);
            name.replace(u'"', QStringLiteral("\"\""));
            drops << QStringLiteral("DROP %1 IF EXISTS \"%2\";").arg(statement.text(0).toUpper(), name);
        }
    }
    return db.exec(("BEGIN;" + drops.join(QString()) + "COMMIT;").toUtf8(), error);
}

QString quotedColumns(const QStringList& columns)
{
    QStringList quoted;
    for (QString column : columns)
        quoted << u'"' + column.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return quoted.join(QStringLiteral(", "));
}

bool rebuildFromRows(const QString& backup, const QString& target, QString* error)
{
    if (!CreateDatabaseFromSchema(target, error))
        return false;
    SqliteHandle db(target, SQLITE_OPEN_READWRITE);
    if (!db.ok()) {
        setError(error, db.message());
        return false;
    }
    bool ok = false;
    {
        SqliteStatement attach = db.prepare("ATTACH DATABASE ? AS backup");
        attach.bindText(1, QFile::encodeName(backup));
        ok = attach.run();
    }
    if (!ok) {
        setError(error, db.message());
        return false;
    }
    // The lines go in before their receipts: the schema's search triggers then make each receipt's search
    // text once, from its complete lines, instead of once per line.
    QStringList tables = ProgramTables();
    tables.move(tables.indexOf(QStringLiteral("tb_ReceiptDetail")), 0);
    QString reason;
    ok = db.exec("BEGIN", &reason);
    for (const QString& table : tables) {
        if (!ok)
            break;
        const QString columns = quotedColumns(ProgramColumns(table));
        // The schema's own first rows (the administrator, the print settings, the sample names) give way to
        // the backup's.
        ok =
            db.exec(QStringLiteral(
                        "DELETE FROM main.\"%1\"; INSERT INTO main.\"%1\" (%2) SELECT %2 FROM backup.\"%1\";")
                        .arg(table, columns)
                        .toUtf8(),
                    &reason);
        if (!ok)
            reason = QStringLiteral("数据表 %1：%2").arg(table, reason);
    }
    ok = ok && db.exec("COMMIT", &reason);
    if (!ok) {
        db.exec("ROLLBACK");
        setError(error, QStringLiteral("备份中的数据不符合数据库结构（%1）").arg(reason));
    }
    db.exec("DETACH DATABASE backup");
    return ok;
}

// What the next start needs: an intact database of ours in which an active administrator can log in (else
// nobody could reach the restore window again to undo the restore).
bool isUsableDatabase(const QString& path, QString* error)
{
    if (!IsProgramDatabase(path, error))
        return false;
    SqliteHandle db(path, SQLITE_OPEN_READONLY);
    SqliteStatement statement =
        db.prepare("select UserName, PWD, Power from tb_User where Status = ? and Power = ? order by ID asc");
    if (!statement.ok()) {
        setError(error, db.message());
        return false;
    }
    statement.bindAll({kStatusActive, kPowerAdmin});
    // A row alone is not enough: with an empty name or a password text the program cannot verify, nobody
    // could log in after the restore.
    int step = SQLITE_DONE;
    bool canLogIn = false;
    while (!canLogIn && (step = statement.step()) == SQLITE_ROW)
        canLogIn = !statement.text(0).trimmed().isEmpty() && IsUsablePasswordHash(statement.text(1));
    if (canLogIn)
        return true;
    setError(error, step == SQLITE_ROW || step == SQLITE_DONE ? QStringLiteral("没有可以登录的管理员帐号")
                                                              : db.message());
    return false;
}

} // namespace

QString DefaultBackupFolder()
{
    // A portable copy keeps its backups with it: in the user's home they would leave every student's phone
    // and identity card number on each PC the stick was used on.
    const QString programFolder = AppPaths::programFolder();
    if (QDir(AppPaths::dataFolder()) == QDir(QDir(programFolder).filePath(QStringLiteral("Data"))))
        return QDir(programFolder).filePath(QStringLiteral("票安通（备份目录）"));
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

namespace {

const QString kCloseSuffix = QStringLiteral("_关闭时");

QString suffixedBackupFileName(const QString& folder, const QDateTime& when, const QString& suffix)
{
    return QDir(folder).filePath(QStringLiteral("Data_") + when.toString(kStampFormat) + suffix +
                                 QStringLiteral(".bak"));
}

} // namespace

QString CloseBackupFileName(const QString& folder, const QDateTime& when)
{
    return suffixedBackupFileName(folder, when, kCloseSuffix);
}

QString UpgradeBackupFileName(const QString& folder, const QDateTime& when)
{
    return suffixedBackupFileName(folder, when, QStringLiteral("_升级前"));
}

int KeepCloseBackups()
{
    return ReadIniInteger(kMainSection, QStringLiteral("KeepCloseBackups"), kDefaultKeepCloseBackups);
}

QStringList PruneCloseBackups(const QString& folder, int keep)
{
    if (keep <= 0)
        return {};
    // Only a name the program itself gives at a close is pruned; a file merely resembling one is the user's.
    static const QRegularExpression closeName(
        QStringLiteral("^Data_\\d{4}_\\d{2}_\\d{2}_\\d{2}：\\d{2}：\\d{2}%1\\.bak$").arg(kCloseSuffix));
    const QDir dir(folder);
    QStringList names;
    for (const QString& name :
         dir.entryList({QStringLiteral("Data_*") + kCloseSuffix + QStringLiteral(".bak")},
                       QDir::Files | QDir::Hidden)) {
        if (closeName.match(name).hasMatch())
            names << name;
    }
    // The time stamp is written largest unit first with fixed widths, so the names sort as the times do.
    std::sort(names.begin(), names.end(), std::greater<>());
    QStringList deleted;
    for (qsizetype i = keep; i < names.size(); ++i) {
        if (QFile::remove(dir.filePath(names.at(i))))
            deleted << names.at(i);
    }
    return deleted;
}

namespace {

bool copyToBackupFolder(const QString& folder, const QString& target, QString* error)
{
    ensureFolder(folder);
    return copyCurrentDatabase(target, error);
}

// What this data folder last backed up, and the state of the embedded file that backup holds (with the row
// that logs it): the test of whether a close needs a backup at all. It lies in the data folder, beside the
// database it describes.
const QString kLastBackupSection = QStringLiteral("LastBackup");

QString lastBackupRecord()
{
    return QDir(AppPaths::dataFolder()).filePath(QStringLiteral("LastBackup.ini"));
}

void forgetLastBackup()
{
    QFile::remove(lastBackupRecord());
}

void rememberLastBackup(const QString& file, const DatabaseFileMark& mark)
{
    const QFileInfo info(file);
    if (!WriteIniValues(kLastBackupSection,
                        {{QStringLiteral("File"), info.absoluteFilePath()},
                         {QStringLiteral("Size"), QString::number(info.size())},
                         {QStringLiteral("Mark"), mark.text()}},
                        lastBackupRecord()))
        forgetLastBackup();
}

// The backup still in `folder` that holds the data as they are now, or nothing.
QString unchangedSinceLastBackup(const QString& folder)
{
    const std::optional<DatabaseFileMark> now = ReadDatabaseFileMark(AppPaths::databaseFile());
    const QString record = lastBackupRecord();
    if (!now || !QFileInfo::exists(record))
        return QString();
    const QFileInfo file(ReadIniString(kLastBackupSection, QStringLiteral("File"), QString(), record));
    // A backup deleted or moved since, or one in another folder than the one now chosen, does not count.
    if (!file.isFile() || QDir(file.path()) != QDir(folder) ||
        QString::number(file.size()) !=
            ReadIniString(kLastBackupSection, QStringLiteral("Size"), QString(), record) ||
        now->text() != ReadIniString(kLastBackupSection, QStringLiteral("Mark"), QString(), record))
        return QString();
    return file.absoluteFilePath();
}

// The backup's row goes into the live database once the copy is complete: the copy cannot share a
// transaction with it, and a row written before the copy would claim a backup that might still fail. A backup
// changes no data, and a safety copy is worth more than its line in the log: when the row cannot be written
// (another desk holds the database a moment too long), the backup stays and only the row is missing.
bool logBackup(const QString& target, QString* error)
{
    // Every close of the program backs up; it must not wait the minute a change would wait for the file.
    constexpr int kLogWaitMs = 2000;
    DbConnection db;
    DbTransaction transaction(db, kLogWaitMs);
    QString reason = transaction.errorText();
    if (transaction.isActive() &&
        WriteOperationLog(db, kLogBackup, QString(), QStringLiteral("备份文件：") + target, &reason) &&
        transaction.commit())
        return true;
    if (reason.isEmpty())
        reason = transaction.errorText();
    setError(error, QStringLiteral("备份已完成，但操作日志未能写入：%1").arg(reason));
    return false;
}

} // namespace

namespace {

// A backup with its row in the log. On the embedded file it is remembered as holding the data when the only
// commit between the mark read before the copy and the one read after the row is the row itself: each commit
// raises the header's counter by one, so a change another desk made meanwhile (which the copy may or may not
// hold) leaves nothing remembered, and the next close backs up again.
bool backUpAndLog(const QString& folder, const QString& target, QString* error)
{
    const bool embedded = ConfiguredDatabaseKind() == DatabaseKind::Embedded;
    const std::optional<DatabaseFileMark> before =
        embedded ? ReadDatabaseFileMark(AppPaths::databaseFile()) : std::nullopt;
    if (!copyToBackupFolder(folder, target, error))
        return false;
    const bool logged = logBackup(target, error);
    const std::optional<DatabaseFileMark> after =
        before ? ReadDatabaseFileMark(AppPaths::databaseFile()) : std::nullopt;
    if (after && after->changeCounter == before->changeCounter + (logged ? 1U : 0U))
        rememberLastBackup(target, *after);
    else
        forgetLastBackup();
    return true;
}

} // namespace

bool BackupDatabase(const QString& folder, const QDateTime& when, QString* file, QString* error)
{
    const QString target = BackupFileName(folder, when);
    if (file)
        *file = target;
    return backUpAndLog(folder, target, error);
}

CloseBackup BackupDatabaseAtClose(const QString& folder, const QDateTime& when, int keep, QString* file,
                                  QString* error)
{
    if (ConfiguredDatabaseKind() == DatabaseKind::Embedded) {
        if (const QString unchanged = unchangedSinceLastBackup(folder); !unchanged.isEmpty()) {
            if (file)
                *file = unchanged;
            PruneCloseBackups(folder, keep);
            return CloseBackup::Unchanged;
        }
    }
    const QString target = CloseBackupFileName(folder, when);
    if (file)
        *file = target;
    // A backup that failed deletes nothing: the older ones may then be all there is.
    if (!backUpAndLog(folder, target, error))
        return CloseBackup::Failed;
    PruneCloseBackups(folder, keep);
    return CloseBackup::Made;
}

bool BackupDatabaseWithoutLog(const QString& folder, const QDateTime& when, QString* file, QString* error)
{
    const QString target = BackupFileName(folder, when);
    if (file)
        *file = target;
    return copyToBackupFolder(folder, target, error);
}

RestoreOutcome RestoreDatabase(const QString& backupFile, const QString& backupFolder, const QDateTime& when,
                               QString* keptFile, QString* error)
{
    // The window checks too; the routine checks again, with the rights as the database holds them now, so
    // that neither another caller nor an administrator demoted at another desk since the login can restore.
    // Data that cannot be read at all are what a restore mends: then the rights of the login stand.
    const std::optional<QString> power = PowerNow();
    if (power ? *power != kPowerAdmin : !CurrentUser.isAdmin()) {
        setError(error, QStringLiteral("只有管理员才能还原数据"));
        return RestoreOutcome::NotAllowed;
    }
    const bool embedded = ConfiguredDatabaseKind() == DatabaseKind::Embedded;
    const QString database = AppPaths::databaseFile();
    const QFileInfo chosen(backupFile);
    const QFileInfo current(database);
    if (embedded && current.exists() && chosen.canonicalFilePath() == current.canonicalFilePath()) {
        setError(error, QStringLiteral("所选文件就是当前数据库"));
        return RestoreOutcome::SameAsDatabase;
    }
    // The chosen file is never written: an older one is brought up to date on a copy, which is then restored.
    QTemporaryDir work(QDir(AppPaths::dataFolder()).filePath(QStringLiteral("restore-XXXXXX")));
    if (!work.isValid()) {
        setError(error, QStringLiteral("无法创建临时目录：%1").arg(work.errorString()));
        return RestoreOutcome::ReplaceFailed;
    }
    const QString chosenCopy = work.filePath(QStringLiteral("Backup.db"));
    const QString source = work.filePath(QStringLiteral("Data.db"));
    if (!HasSqliteHeader(backupFile, error))
        return RestoreOutcome::NotProgramDatabase;
    if (!CopyFileSafely(backupFile, chosenCopy, error, ExistingFile::Refuse))
        return RestoreOutcome::ReplaceFailed;
    if (!stripToTables(chosenCopy, error))
        return RestoreOutcome::NotProgramDatabase;
    switch (UpgradeSqliteFile(chosenCopy, error)) {
    case SchemaUpgrade::Newer:
        return RestoreOutcome::NewerDatabase;
    case SchemaUpgrade::Failed:
        return RestoreOutcome::NotProgramDatabase;
    case SchemaUpgrade::Current:
    case SchemaUpgrade::Upgraded:
        break;
    }
    if (!IsProgramDatabase(chosenCopy, error) || !rebuildFromRows(chosenCopy, source, error))
        return RestoreOutcome::NotProgramDatabase;
    QFile::remove(chosenCopy);

    QString kept;
    if (!embedded || current.exists()) {
        ensureFolder(backupFolder);
        const QString target = suffixedBackupFileName(backupFolder, when, QStringLiteral("_还原前"));
        QString reason;
        if (keepCurrentDatabase(target, &reason)) {
            kept = target;
            if (keptFile)
                *keptFile = kept;
        } else if (!AskYesNoDefaultNo(kRestoreWithoutCopyQuestion.arg(reason))) {
            setError(error, reason);
            return RestoreOutcome::KeepCurrentFailed;
        }
    }
    // The restore's row is written into the data that is put in place, so it arrives with them, or not at
    // all.
    QStringList detail{QStringLiteral("还原文件：") + QFileInfo(backupFile).absoluteFilePath()};
    detail << (kept.isEmpty() ? QStringLiteral("还原前的数据：未保留")
                              : QStringLiteral("还原前的数据：") + kept);
    if (const QString notCarried = carryIssuedNumbers(source); !notCarried.isEmpty())
        detail << QStringLiteral("还原前已发出的收据编号：未能带入（%1）").arg(notCarried);
    // Other desks notice the restore at their next action by this mark.
    if (const QString notMarked = OfficeDesks::MarkRestore(source); !notMarked.isEmpty())
        detail << QStringLiteral("其他电脑的还原提示：未能写入（%1）").arg(notMarked);
    QString reason;
    if (!WriteOperationLogToFile(source, kLogRestore, QString(), detail.join(u'\n'), &reason)) {
        setError(error, QStringLiteral("操作日志未能写入：%1").arg(reason));
        return RestoreOutcome::ReplaceFailed;
    }
    // Whatever the last backup held, it no longer says anything about the data put in place.
    forgetLastBackup();
    if (!embedded)
        return ReplaceServerFromSqliteFile(source, error) ? RestoreOutcome::Restored
                                                          : RestoreOutcome::ReplaceFailed;

    if (!ReplaceFileAtomically(source, database, error))
        return RestoreOutcome::ReplaceFailed;
    QString problem;
    if (isUsableDatabase(database, &problem))
        return RestoreOutcome::Restored;
    QString putBack;
    if (kept.isEmpty())
        putBack = QStringLiteral("没有保留原来的数据，无法放回");
    else if (!ReplaceFileAtomically(kept, database, &putBack))
        putBack = QStringLiteral("原来的数据未能放回：%1；请用 %2 还原").arg(putBack, kept);
    else
        putBack = QStringLiteral("已放回原来的数据");
    setError(error, QStringLiteral("还原后的数据未通过检查（%1），%2").arg(problem, putBack));
    return RestoreOutcome::CheckFailed;
}

std::optional<SchemaUpgrade> BringDatabaseUpToDate(const QString& folder, const QDateTime& when,
                                                   QString* file, QString* error)
{
    const std::optional<int> version = ConfiguredSchemaVersion(error);
    if (!version)
        return std::nullopt;
    const int known = KnownSchemaVersion();
    if (*version > known) {
        setError(error, NewerSchemaText(*version, known));
        return SchemaUpgrade::Newer;
    }
    if (*version == known)
        return SchemaUpgrade::Current;
    // Before the upgrade the log may not exist yet; the copy's row is the upgrade's own, written with its
    // steps.
    const QString target = UpgradeBackupFileName(folder, when);
    if (file)
        *file = target;
    QString reason;
    if (!copyToBackupFolder(folder, target, &reason)) {
        setError(error, QStringLiteral("升级数据库前未能备份（%1），数据库未升级").arg(reason));
        return SchemaUpgrade::Failed;
    }
    return UpgradeConfiguredDatabase(error, SchemaSteps(), target);
}

void OpenBackupFolder()
{
    if (QFileInfo(BackupFolderPath).isDir())
        OpenWithDesktop(QUrl::fromLocalFile(BackupFolderPath));
    else
        ShowNoticeBox(QStringLiteral("尚未备份，目录不存在！"));
}
