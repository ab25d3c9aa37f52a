#pragma once

#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <functional>

// Where an export goes, as the person picks it, and what they are told afterwards: one way for every window
// that writes a file of its result.

// `name` in the user's folder of that kind (their documents, their pictures), or in their home folder where
// the desktop names none.
QString ProposedExportPath(QStandardPaths::StandardLocation folder, const QString& name);

// The save dialog through the prompt seam, its title and filter translated here, opened on `proposedPath`. A
// name typed without one of `suffixes` (lower case, without the dot) gets the first, as a dialog's default
// extension would add it. The dialog asked about replacing only the name as typed, so a file of the completed
// name is replaced only when the person says so. Empty when they cancelled.
QString ChooseExportPath(const QString& title, const QString& proposedPath, const QString& filter,
                         const QStringList& suffixes);

// The whole export: the path chosen as above, `write` run on it, and the outcome in a box ("导出成功！", or
// "导出失败：" with the reason). False when cancelled or not written.
bool ExportToChosenPath(const QString& title, const QString& proposedPath, const QString& filter,
                        const QStringList& suffixes,
                        const std::function<bool(const QString& path, QString* error)>& write);
