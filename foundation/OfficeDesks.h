#pragma once

#include <QList>
#include <QString>

#include <optional>

// Desks that share one database know of each other through rows of tb_Setting: on a server each running desk
// announces itself there now and then, so that a restore can say who else is working; and a restore leaves a
// mark in the data it puts in place, so that every other desk notices it at its next action instead of
// showing receipts the database no longer holds.
namespace OfficeDesks {

struct Desk
{
    QString user;
    QString host;
};

// This desk is running (on a server; nothing on the embedded file). Called at start and every minute.
void Announce();
// This desk stops (at close).
void Leave();
// The other desks announced within the last three minutes.
QList<Desk> OthersActive();

// The mark of the last restore ("" when none): who restored, and when.
struct RestoreMark
{
    QString stamp; // what tells one restore from another
    QString user;
    QString time;
};
// Nothing when it could not be read (the database out of reach): not a new restore.
std::optional<RestoreMark> LastRestore();
// Leaves a new mark in the SQLite file about to be put in place by a restore; the reason when it could not.
QString MarkRestore(const QString& sqliteFile);

} // namespace OfficeDesks
