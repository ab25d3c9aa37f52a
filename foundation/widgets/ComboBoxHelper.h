#pragma once

#include "ADOHelper.h"

class QComboBox;

// Filling the program's drop-down lists from the database.

// Reads `column` of every row into the list, newest state replacing the old items; selects item 0.
// Returns the number of rows read (0 after an error, which is reported).
int BindComboBox1(QComboBox* box, const QString& sql, const QString& column, const QVariantList& params = {},
                  const QString& provider = kProviderAccess);
// Selects the first item whose text equals `text` exactly. With no match: an empty text selects nothing,
// any other text selects the first item.
// The value behind the current entry: for a fixed entry shown translated, the text as designed (a stored
// power or status such as "管理员"); otherwise the text shown.
QString ComboBoxValue(const QComboBox* box);
void SetComboBoxItemIndex(QComboBox* box, const QString& text);
// Shows a stored text as it is stored. A list-only drop-down whose list does not offer the text (a name that
// left the list, or one older than the newest hundred) gets an entry of its own, in italics with a hint,
// which stays until the list is filled again or DropStoredText; a drop-down with typing shows the text typed.
// So a stored receipt's names survive a change of its other details. An empty text selects nothing.
void ShowStoredText(QComboBox* box, const QString& text);
void DropStoredText(QComboBox* box);
// The 100 newest rows of a table (by ID), newest first, the newest selected.
void BindTableComboBox(const QString& table, const QString& column, QComboBox* box);
void BindNameComboBox(const QString& table, QComboBox* box);
// The active users, for the login window.
void BindUserNameComboBox(QComboBox* box);
