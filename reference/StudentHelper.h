#pragma once

#include "ReferenceData.h"

#include <QDate>
#include <QString>

class QGroupBox;
class QTableView;
class RowTableModel;

// StudentNOExists and InsertStudent, which a receipt's save shares, are in ReceiptStore.h.

// Stores the values as given (the caller trims); true when a row was changed.
bool UpdateStudent(const QString& id, const TStudent& student);
// Deletes at once; the window asks first.
bool DeleteStudent(const QString& id);

// Fills the list newest first (row number, ID, then the ten particulars) and sets the frame's count; false
// when the list could not be read.
bool LoadStudents(RowTableModel* grid, QGroupBox* frame);

// The name the save dialog proposes: the window caption, "(统计时间", the day as yyyy年MM月dd日, ")" and
// ".xlsx".
QString StudentExportFileName(const QString& caption, const QDate& day);
// Writes the list as shown (no key column) to an .xlsx workbook; false with the reason when it failed.
bool ExportStudentList(const QTableView* list, const QString& path, QString* error);
