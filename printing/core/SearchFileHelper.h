#pragma once

#include <QString>
#include <QStringList>

// Listing one folder's files (sub-folders are not entered) in the order the file system returns them.
// `cutExtension` drops the last four characters of each name; `extension` (four characters such as ".fr3", or
// empty for every file) is compared with the last four characters exactly, letter case included.
QStringList SearchFileNames(const QString& folder, bool cutExtension, const QString& extension);

// The receipt layouts of Data/Template, by name (file name without ".fr3").
inline const QString kTemplateExtension = QStringLiteral(".fr3");
QStringList TemplateNames();
// The file of a layout name: Data/Template/<name>.fr3.
QString TemplateFilePath(const QString& name);
