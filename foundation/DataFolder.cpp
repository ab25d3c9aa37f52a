#include "DataFolder.h"

#include "AppPaths.h"
#include "DatabaseFile.h"
#include "SafeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <optional>
#include <utility>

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

namespace {

const QString kManifestName = QStringLiteral("Delivered.sha256");
const QString kSettingsFile = QStringLiteral("Config.ini");

QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Lines "<sha256>  <path>", as sha256sum writes and checks them; '#' starts a comment.
QList<std::pair<QString, QString>> readHashList(const QString& path)
{
    QList<std::pair<QString, QString>> entries;
    const QByteArray text = readFile(path).value_or(QByteArray());
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype gap = line.indexOf(QStringLiteral("  "));
        if (line.isEmpty() || line.startsWith(u'#') || gap != 64)
            continue;
        entries.append({line.mid(gap + 2), line.left(64).toLower()});
    }
    return entries;
}

// Every earlier version of each delivered file, by path: what a folder laid out before the record was kept
// can hold without the user having changed it.
const QMultiHash<QString, QString>& earlierDeliveries()
{
    static const QMultiHash<QString, QString> versions = [] {
        QMultiHash<QString, QString> list;
        for (const auto& [path, hash] : readHashList(QStringLiteral(":/foundation/delivered-history.sha256")))
            list.insert(path, hash);
        return list;
    }();
    return versions;
}

bool writeDelivered(const QString& path, const QByteArray& bytes, QString* error)
{
    if (!WriteFileSafely(path, bytes, error))
        return false;
    // Delivered files are installed read-only; the user's copy is the user's to change.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                                    QFile::ReadGroup | QFile::ReadOther);
    return true;
}

// Where a newer delivery goes when the user changed the file of its name: "<name>（新版）", or a numbered one
// when that name holds something else. An earlier offer the user left as it was is replaced.
QString besideName(const QString& target, const QString& relative, const QByteArray& bytes,
                   const QHash<QString, QString>& manifest, bool* present)
{
    const QFileInfo info(relative);
    const QString folder = info.path() == u'.' ? QString() : info.path() + u'/';
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int n = 1;; ++n) {
        const QString name = folder + info.completeBaseName() +
                             (n == 1 ? QStringLiteral("（新版）") : QStringLiteral("（新版%1）").arg(n)) +
                             suffix;
        const std::optional<QByteArray> existing = readFile(target + u'/' + name);
        *present = existing && *existing == bytes;
        if (!QFileInfo::exists(target + u'/' + name) || *present ||
            (existing && manifest.value(name) == sha256(*existing)))
            return name;
    }
}

} // namespace

bool UpdateDeliveredFiles(const QString& delivered, const QString& target, QString* error,
                          QList<DeliveredOffer>* offered)
{
    const QDir source(delivered);
    if (!QDir().mkpath(target)) {
        setError(error, QStringLiteral("无法创建目录：%1").arg(target));
        return false;
    }
    const QString manifestFile = target + u'/' + kManifestName;
    const bool hadManifest = QFileInfo::exists(manifestFile);
    QHash<QString, QString> manifest;
    for (const auto& [path, hash] : readHashList(manifestFile))
        manifest.insert(path, hash);
    const QHash<QString, QString> recorded = manifest;

    QDirIterator it(source.path(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo item(it.next());
        const QString relative = source.relativeFilePath(item.filePath());
        const QString to = target + u'/' + relative;
        if (item.isDir()) {
            if (!QDir().mkpath(to)) {
                setError(error, QStringLiteral("无法创建目录：%1").arg(to));
                return false;
            }
            continue;
        }
        const bool exists = QFileInfo::exists(to);
        // The settings are the user's from the first start on; keys a newer program adds read as their
        // defaults.
        if (relative == kSettingsFile && exists)
            continue;
        const std::optional<QByteArray> bytes = readFile(item.filePath());
        if (!bytes) {
            setError(error, QStringLiteral("无法读取：%1").arg(item.filePath()));
            return false;
        }
        if (!exists) {
            if (!writeDelivered(to, *bytes, error))
                return false;
            if (relative != kSettingsFile)
                manifest.insert(relative, sha256(*bytes));
            continue;
        }
        const QString hash = sha256(*bytes);
        const std::optional<QByteArray> current = readFile(to);
        // A file that cannot be read is left as it is; so is one whose delivery was dealt with before (the
        // user's own version of it stays, and an offer beside it that the user deleted is not made again).
        if (!current || manifest.value(relative) == hash)
            continue;
        const QString currentHash = sha256(*current);
        const bool unchanged = currentHash == hash ||
                               (recorded.contains(relative)
                                    ? recorded.value(relative) == currentHash
                                    : !hadManifest && earlierDeliveries().contains(relative, currentHash));
        if (unchanged) {
            if (currentHash != hash && !writeDelivered(to, *bytes, error))
                return false;
        } else {
            bool present = false;
            const QString beside = besideName(target, relative, *bytes, manifest, &present);
            if (!present && !writeDelivered(target + u'/' + beside, *bytes, error))
                return false;
            manifest.insert(beside, hash);
            if (offered)
                offered->append({relative, beside});
        }
        manifest.insert(relative, hash);
    }
    if (manifest == recorded && hadManifest)
        return true;
    QStringList names = manifest.keys();
    names.sort();
    QByteArray text;
    for (const QString& name : names)
        text += (manifest.value(name) + QStringLiteral("  ") + name + u'\n').toUtf8();
    return WriteFileSafely(manifestFile, text, error);
}

bool PrepareDataFolder(const QString& folder, const QString& delivered, QString* error, bool* madeDatabase,
                       QList<DeliveredOffer>* offered)
{
    if (madeDatabase)
        *madeDatabase = false;
    if (!QFileInfo(delivered).isDir())
        return true;
    if (QFileInfo::exists(folder)) {
        if (!UpdateDeliveredFiles(delivered, folder, error, offered))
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
    const bool built = UpdateDeliveredFiles(delivered, partial, error) &&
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
    const bool prepared =
        PrepareDataFolder(folder, DeliveredFilesFolder(), error, &found.madeDatabase, &found.offered);
    if (start)
        *start = found;
    return prepared;
}
