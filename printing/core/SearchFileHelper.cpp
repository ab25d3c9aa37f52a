/*
 * Lists the files of one folder whose names end in a given four-character suffix, and maps layout
 * names to files of the template folder; TemplateNames strips kTemplateExtension and
 * TemplateFilePath adds it back, so each listed name leads to its own file.
 */
#include "SearchFileHelper.h"

#include "AppPaths.h"

#include <QDirIterator>
#include <QFileInfo>

QStringList SearchFileNames(const QString& folder, bool cutExtension, const QString& extension)
{
    QStringList names;
    if (folder.isEmpty())
        return names;
    // Hidden and system entries are listed too; only folders are skipped.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir())
            continue;
        const QString name = info.fileName();
        // A name of four characters or fewer is compared whole, so a file named just ".fr3" passes
        // and, with cutExtension, gives an empty name.
        const QString last4 = name.right(4);
        if (!extension.isEmpty() && last4 != extension)
            continue;
        names.append(cutExtension ? name.left(name.size() - last4.size()) : name);
    }
    return names;
}

QStringList TemplateNames()
{
    return SearchFileNames(AppPaths::templateFolder(), true, kTemplateExtension);
}

QString TemplateFilePath(const QString& name)
{
    return AppPaths::templateFolder() + u'/' + name + kTemplateExtension;
}
