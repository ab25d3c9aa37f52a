#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString& overriddenFolder()
{
    static QString folder;
    return folder;
}
} // namespace

namespace AppPaths {

QString programFolder()
{
    if (!overriddenFolder().isEmpty())
        return overriddenFolder();
    return QCoreApplication::applicationDirPath();
}

void setProgramFolder(const QString& folder)
{
    overriddenFolder() = QDir::cleanPath(folder);
}

QString dataFolder()
{
    return programFolder() + QStringLiteral("/Data");
}
QString configFile()
{
    return dataFolder() + QStringLiteral("/Config.ini");
}
QString databaseFile()
{
    return dataFolder() + QStringLiteral("/Data.db");
}
QString templateFolder()
{
    return dataFolder() + QStringLiteral("/Template");
}
QString languageFolder()
{
    return dataFolder() + QStringLiteral("/Language");
}

} // namespace AppPaths
