#pragma once

#include <QString>

// Every file the program uses lives under one data folder: `Data/` beside the executable in the portable
// layout (and in tests, under a temporary program folder), or the user's application data folder when the
// program is installed where it cannot write. Paths are always built from here so that nothing reaches
// outside it by accident.
namespace AppPaths {

QString programFolder();
// Also returns the data folder to <folder>/Data, as a program folder with its own data has it.
void setProgramFolder(const QString& folder);

QString dataFolder(); // <program>/Data, or the folder chosen at start (setDataFolder)
void setDataFolder(const QString& folder);
QString configFile();     // <data>/Config.ini
QString databaseFile();   // <data>/Data.db
QString templateFolder(); // <data>/Template
QString languageFolder(); // <data>/Language

// Whether the data folder is a user's own (the per-user folder of an installed program): then it and every
// database file and backup made there are readable by that user alone. A portable folder keeps what the
// user's umask gives, as the rest of the stick does.
bool dataIsPrivate();
void setDataIsPrivate(bool isPrivate);

// The files delivered read-only with an installed program: <program>/../share/piaoantong/Data.
QString deliveredDataFolder();

} // namespace AppPaths
