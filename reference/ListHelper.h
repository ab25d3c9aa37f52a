#pragma once

#include "XlsxExport.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class QGroupBox;
class QTableView;
class RowTableModel;

// What the reference windows share about their lists and their typed input.

// A typed text without the blanks and control characters around it (letters such as the ideographic space are
// part of a name and stay).
QString TrimInput(const QString& text);

// The key of a list row, from the text of its hidden ID column; nothing when no row was taken.
std::optional<qlonglong> RowKey(const QString& idText);

// Shows `model` in `view` as a list: whole-row selection, rows 30 high, columns resizable, sorting by a
// heading click. `widths` gives each column's width; -1 hides the column (the key column).
void InitListView(QTableView* view, RowTableModel* model, const QList<int>& widths);

// Reads every row of `sql` into the model: the running row number first, then `columns` as text (`cellText`
// may format a column). Returns the number of rows; nothing when the query could not be opened, in which case
// the error is reported under `operation` and the model keeps what it showed.
using CellText = std::function<QString(const QString& column, const QVariant& value)>;
std::optional<int> LoadGridRows(RowTableModel* model, const QString& operation, const QString& sql,
                                const QStringList& columns, const CellText& cellText = {});

// "记录总数: N". The frame keeps the words it was given at creation (translated), only the count changes.
void SetRecordCountCaption(QGroupBox* frame, int count);

// The list as the user sees it (visible columns in their order, rows in their sorted order), for export.
SheetTable SheetFromView(const QTableView* view, const QString& sheetName);
