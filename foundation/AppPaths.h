#pragma once

#include <QString>

// Every file the program uses lives under one program folder: the executable's folder in normal use, a
// temporary folder in tests. Paths are always built from here so that nothing reaches outside it by accident.
namespace AppPaths {

QString programFolder();
void setProgramFolder(const QString& folder);

QString dataFolder();     // <program>/Data
QString configFile();     // <program>/Data/Config.ini
QString databaseFile();   // <program>/Data/Data.db
QString templateFolder(); // <program>/Data/Template
QString languageFolder(); // <program>/Data/Language

} // namespace AppPaths
