#include "DataFolder.h"

#include "AppPaths.h"
#include "DatabaseFile.h"
#include "SafeFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

DataLayout ChooseDataLayout(const QString& programFolder)
{
    const QDir program(programFolder);
    if (QFileInfo::exists(program.filePath(QStringLiteral("portable"))))
        return DataLayout::Portable;
    const QFileInfo data(program.filePath(QStringLiteral("Data")));
    return data.isDir() && data.isWritable() ? DataLayout::Portable : DataLayout::PerUser;
}

QString PerUserDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Data");
}

bool CopyMissingDeliveredFiles(const QString& delivered, const QString& target, QString* error)
{
    const QDir source(delivered);
    if (!QDir().mkpath(target)) {
        setError(error, QStringLiteral("无法创建目录：%1").arg(target));
        return false;
    }
    QDirIterator it(source.path(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo item(it.next());
        const QString to = target + u'/' + source.relativeFilePath(item.filePath());
        if (item.isDir()) {
            if (!QDir().mkpath(to)) {
                setError(error, QStringLiteral("无法创建目录：%1").arg(to));
                return false;
            }
            continue;
        }
        if (QFileInfo::exists(to))
            continue;
        if (item.filePath().startsWith(u':')) {
            // A built-in copy is read through Qt; it is small.
            QFile builtIn(item.filePath());
            if (!builtIn.open(QIODevice::ReadOnly) || !WriteFileSafely(to, builtIn.readAll(), error))
                return false;
        } else if (!CopyFileSafely(item.filePath(), to, error, ExistingFile::Refuse)) {
            return false;
        }
        // Delivered files are installed read-only; the user's copy is the user's to change.
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                                      QFile::ReadGroup | QFile::ReadOther);
    }
    return true;
}

bool PrepareDataFolder(const QString& folder, const QString& delivered, QString* error, bool* madeDatabase)
{
    if (madeDatabase)
        *madeDatabase = false;
    if (!QFileInfo(delivered).isDir())
        return true;
    if (QFileInfo::exists(folder)) {
        if (!CopyMissingDeliveredFiles(delivered, folder, error))
            return false;
        // A folder laid out by hand from the delivered files (a copy made portable) has no database yet. One
        // is made, and the caller says so: a database that went missing must not pass for an empty office.
        const QString database = folder + QStringLiteral("/Data.db");
        if (QFileInfo::exists(database))
            return true;
        if (!CreateDatabaseFromSchema(database, error))
            return false;
        if (madeDatabase)
            *madeDatabase = true;
        return true;
    }

    const QString partial = folder + QStringLiteral(".part");
    QDir(partial).removeRecursively();
    // A user's own folder is made closed to others before anything is put in it.
    if (AppPaths::dataIsPrivate() && QDir().mkpath(partial))
        QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const bool built = CopyMissingDeliveredFiles(delivered, partial, error) &&
                       CreateDatabaseFromSchema(partial + QStringLiteral("/Data.db"), error);
    if (built && QDir().rename(partial, folder))
        return true;
    if (built)
        setError(error, QStringLiteral("无法创建目录：%1").arg(folder));
    QDir(partial).removeRecursively();
    return false;
}

QString DeliveredFilesFolder()
{
    const QString beside = AppPaths::deliveredDataFolder();
    return QFileInfo(beside).isDir() ? beside : QStringLiteral(":/delivered");
}

bool SetUpDataFolder(QString* error, DataFolderStart* start)
{
    const QString program = AppPaths::programFolder();
    const bool portable = ChooseDataLayout(program) == DataLayout::Portable;
    const QString folder = portable ? program + QStringLiteral("/Data") : PerUserDataFolder();
    AppPaths::setDataFolder(folder);
    AppPaths::setDataIsPrivate(!portable);
    DataFolderStart found;
    const QString beside = program + QStringLiteral("/Data");
    if (!portable && QFileInfo::exists(beside + QStringLiteral("/Data.db")))
        found.readOnlyBeside = beside;
    const bool prepared = PrepareDataFolder(folder, DeliveredFilesFolder(), error, &found.madeDatabase);
    if (start)
        *start = found;
    return prepared;
}
