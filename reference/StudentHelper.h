#pragma once

#include <QDate>
#include <QString>

class QGroupBox;
class QTableView;
class RowTableModel;

// The students (table tb_Student): the particulars a receipt carries about its payer. School, major, teacher
// and study time are kept as texts, so a later change to those lists leaves stored students as they are.
struct TStudent
{
    QString School;
    QString Major;
    QString Teacher;
    QString StudyTime;
    QString StudentNO;
    QString StudentName;
    QString Phone;
    QString QQ;
    QString IDCard;
    QString Address;
};

// StudentNOExists and InsertStudent, which the add-receipt command shares, are in ReceiptStore.h.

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
