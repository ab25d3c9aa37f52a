/*
 * Proposes and asks for the file an export goes to, then runs the caller's writer and reports the
 * outcome in a message box. ExportToChosenPath chains ChooseExportPath and the write function.
 */
#include "ExportPath.h"

#include "LanguageHelper.h"
#include "Prompts.h"

#include <QDir>
#include <QFileInfo>

QString ProposedExportPath(QStandardPaths::StandardLocation folder, const QString& name)
{
    QString path = QStandardPaths::writableLocation(folder);
    // A desktop that names no such folder, or names one that does not exist, falls back to the
    // home folder.
    if (path.isEmpty() || !QDir(path).exists())
        path = QDir::homePath();
    return QDir(path).filePath(name);
}

QString ChooseExportPath(const QString& title, const QString& proposedPath, const QString& filter,
                         const QStringList& suffixes)
{
    QString path =
        Prompts::handler().chooseSaveFile(TranslateText(title), proposedPath, TranslateText(filter));
    // A cancelled dialog or a blank name gives the empty path that callers read as cancelled.
    if (path.trimmed().isEmpty())
        return QString();
    // A name typed without its ending still becomes a file that its reader opens.
    if (!suffixes.isEmpty() && !suffixes.contains(QFileInfo(path).suffix().toLower())) {
        // E.g. "report" with suffixes {csv, txt} becomes "report.csv", while "report.TXT" stays as
        // it is because the suffix is compared lower-cased.
        path += u'.' + suffixes.first();
        if (QFileInfo::exists(path) &&
            !AskYesNoDefaultNo(TranslatePattern(QStringLiteral("文件已存在：%1，要替换它吗？"),
                                                QDir::toNativeSeparators(path))))
            return QString();
    }
    return path;
}

bool ExportToChosenPath(const QString& title, const QString& proposedPath, const QString& filter,
                        const QStringList& suffixes,
                        const std::function<bool(const QString& path, QString* error)>& write)
{
    const QString path = ChooseExportPath(title, proposedPath, filter, suffixes);
    if (path.isEmpty())
        return false;
    QString error;
    if (!write(path, &error)) {
        // The writer's error text is translated like any other run-time text before it is shown.
        ShowErrorBox(TranslatePattern(QStringLiteral("导出失败：%1"), TranslateText(error)));
        return false;
    }
    ShowDoneBox(QStringLiteral("导出成功！"));
    return true;
}
