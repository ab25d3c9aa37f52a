/*
 * Keeps the program folder, the chosen data folder and the privacy flag in function-local statics,
 * and builds every data path from the data folder. Setting the program folder clears any chosen
 * data folder, so the default <program>/Data comes back; call setDataFolder after it, not before.
 */
#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString& overriddenFolder()
{
    static QString folder;
    return folder;
}
QString& chosenDataFolder()
{
    static QString folder;
    return folder;
}
bool& privateData()
{
    static bool isPrivate = false;
    return isPrivate;
}
} // namespace

namespace AppPaths {

bool dataIsPrivate()
{
    return privateData();
}

void setDataIsPrivate(bool isPrivate)
{
    privateData() = isPrivate;
}

QString programFolder()
{
    if (!overriddenFolder().isEmpty())
        return overriddenFolder();
    // An empty override means QCoreApplication's executable directory is used.
    return QCoreApplication::applicationDirPath();
}

void setProgramFolder(const QString& folder)
{
    overriddenFolder() = QDir::cleanPath(folder);
    chosenDataFolder().clear();
}

QString dataFolder()
{
    if (!chosenDataFolder().isEmpty())
        return chosenDataFolder();
    return programFolder() + QStringLiteral("/Data");
}
void setDataFolder(const QString& folder)
{
    chosenDataFolder() = QDir::cleanPath(folder);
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

QString deliveredDataFolder()
{
    // cleanPath folds the "..": a program folder /opt/x/bin gives /opt/x/share/piaoantong/Data.
    return QDir::cleanPath(programFolder() + QStringLiteral("/../share/piaoantong/Data"));
}

} // namespace AppPaths
