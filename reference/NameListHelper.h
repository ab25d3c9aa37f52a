#pragma once

#include <QString>

class QGroupBox;
class RowTableModel;

// The ten name lists (schools, majors, teachers, units, study times, payment methods, accountants, reviewers,
// cashiers, remarks): one table each, with a key `ID` (higher is newer) and a `Name`. Names are not unique in
// the database; only an add checks for an equal one.

// Whether `table` is one of the ten (letter case does not count: the main window writes tb_Recheck). Every
// routine below refuses any other table, so no other text can reach the SQL as a table name.
bool IsNameListTable(const QString& table);

// True when a name equal to `name` is stored, letters A to Z compared in either case (also for tb_Product).
bool NameExists(const QString& table, const QString& name);
// Fills the list with the table's entries, newest first (row number, ID, name), and sets the frame's count.
// False when the list could not be read; the list and the count then keep what they showed.
bool BindNameGrid(const QString& table, RowTableModel* grid, QGroupBox* frame);
// Each true when a row was inserted, changed or deleted.
bool InsertName(const QString& table, const QString& name);
bool UpdateName(const QString& table, const QString& id, const QString& name);
bool DeleteName(const QString& table, const QString& id);
