#pragma once

#include <QString>

// Where the data folder lives and how it is laid out. A program folder the user can write to carries its data
// beside it (the portable layout: the whole folder can be copied to a USB stick); an installed program cannot
// write its own folder, so each user gets a data folder of their own, made from the files delivered with it.

enum class DataLayout { Portable, PerUser };

// Portable when `programFolder` holds a writable Data/ or a file named "portable"; per-user otherwise.
DataLayout ChooseDataLayout(const QString& programFolder);

// The user's own data folder: <application data location>/Data (~/.local/share/piaoantong/Data).
QString PerUserDataFolder();

// Copies every delivered file (settings, languages, layouts) that `target` lacks; nothing there is ever
// overwritten, so a newer program adds its new layouts and language files and leaves the user's alone.
bool CopyMissingDeliveredFiles(const QString& delivered, const QString& target, QString* error);

// Lays out `folder` from the files in `delivered`. A folder that does not exist yet is built whole under a
// temporary name, its database made from the schema, and only then given its name, so an interrupted first
// start leaves nothing half made. An existing folder gets the delivered files it lacks, and a database made
// from the schema when it has none; `madeDatabase` then says so, for the start to tell the user (never a
// silent empty database). Without a delivered folder nothing is done.
bool PrepareDataFolder(const QString& folder, const QString& delivered, QString* error,
                       bool* madeDatabase = nullptr);

// The delivered files: the folder installed beside the program (<program>/../share/piaoantong/Data), or, when
// there is none (a copy of the program alone), the copies built into the program.
QString DeliveredFilesFolder();

// What the start tells the user about the data folder it set up.
struct DataFolderStart
{
    bool madeDatabase = false; // the folder had no database; an empty one was made
    // A Data/ beside the program that holds a database but cannot be written (a write-protected stick): the
    // per-user folder is used instead, and the user must hear why their receipts are not there.
    QString readOnlyBeside;
};

// What a start does before anything reads a setting: chooses the layout for the program folder, lays out the
// folder and makes it the data folder of the process.
bool SetUpDataFolder(QString* error, DataFolderStart* start = nullptr);
