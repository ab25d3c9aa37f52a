#pragma once

#include <QList>
#include <QString>

// Where the data folder lives and how it is laid out. A program folder the user can write to carries its data
// beside it (the portable layout: the whole folder can be copied to a USB stick); an installed program cannot
// write its own folder, so each user gets a data folder of their own, made from the files delivered with it.

enum class DataLayout { Portable, PerUser };

// Portable when `programFolder` holds a writable Data/ or a file named "portable"; per-user otherwise.
DataLayout ChooseDataLayout(const QString& programFolder);

// The user's own data folder: <application data location>/Data (~/.local/share/piaoantong/Data).
QString PerUserDataFolder();

// A delivered file the user had changed, kept as it is, with the newer delivery written beside it (paths
// relative to the data folder).
struct DeliveredOffer
{
    QString kept;
    QString beside;
    bool operator==(const DeliveredOffer&) const = default;
};

// Brings `target` up to the files delivered in `delivered`. Config.ini holds the user's settings: it is
// copied only when missing. Every other delivered file (language files, layouts) is the program's: a missing
// one is copied, a copy the user never changed is replaced by a newer delivery, and one the user changed
// stays as it is, with the newer delivery written beside it as "<name>（新版）" (listed in `offered`). Files
// the program never delivered (the user's own layouts and languages) are not touched. What was delivered is
// recorded in <target>/Delivered.sha256 (in the format of sha256sum); a folder laid out before that record
// existed is judged by the built-in list of every earlier delivered version.
bool UpdateDeliveredFiles(const QString& delivered, const QString& target, QString* error,
                          QList<DeliveredOffer>* offered = nullptr);

// Lays out `folder` from the files in `delivered`. A folder that does not exist yet is built whole under a
// temporary name, its database made from the schema, and only then given its name, so an interrupted first
// start leaves nothing half made. An existing folder is brought up to the delivered files
// (UpdateDeliveredFiles), and gets a database made from the schema when it has none; `madeDatabase` then says
// so, for the start to tell the user (never a silent empty database). Without a delivered folder nothing is
// done.
bool PrepareDataFolder(const QString& folder, const QString& delivered, QString* error,
                       bool* madeDatabase = nullptr, QList<DeliveredOffer>* offered = nullptr);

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
    // Delivered files the user had changed, kept, with the newer ones beside them.
    QList<DeliveredOffer> offered;
};

// What a start does before anything reads a setting: chooses the layout for the program folder, lays out the
// folder and makes it the data folder of the process.
bool SetUpDataFolder(QString* error, DataFolderStart* start = nullptr);
