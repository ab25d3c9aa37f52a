#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QTableWidget;

// Listing one folder's files (sub-folders are not entered) in the order the file system returns them.
// `cutExtension` drops the last four characters of each name; `extension` (four characters such as ".fr3", or
// empty for every file) is compared with the last four characters exactly, letter case included.
QStringList SearchFileNames(const QString& folder, bool cutExtension, const QString& extension);
void SearchFileToComboBox(const QString& folder, QComboBox* box, bool cutExtension, const QString& extension);
// The grid keeps its heading and gets one row per file: the row number from 1, then the name.
void SearchFileToGrid(const QString& folder, QTableWidget* grid, bool cutExtension, const QString& extension);

// The receipt layouts of Data/Template, by name (file name without ".fr3").
inline const QString kTemplateExtension = QStringLiteral(".fr3");
QStringList TemplateNames();
void BindTemplateComboBox(QComboBox* box);
void BindTemplateGrid(QTableWidget* grid);
// The file of a layout name: Data/Template/<name>.fr3.
QString TemplateFilePath(const QString& name);
