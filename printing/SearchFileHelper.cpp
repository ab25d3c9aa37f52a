#include "SearchFileHelper.h"

#include "AppPaths.h"
#include "ListCollation.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QTableWidget>

#include <algorithm>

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
        const QString last4 = name.right(4);
        if (!extension.isEmpty() && last4 != extension)
            continue;
        names.append(cutExtension ? name.left(name.size() - last4.size()) : name);
    }
    return names;
}

void SearchFileToComboBox(const QString& folder, QComboBox* box, bool cutExtension, const QString& extension)
{
    if (!box)
        return;
    box->clear();
    const QStringList names = SearchFileNames(folder, cutExtension, extension);
    for (const QString& name : names) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        box->addItem(name);
    }
}

void SearchFileToGrid(const QString& folder, QTableWidget* grid, bool cutExtension, const QString& extension)
{
    if (!grid)
        return;
    grid->setRowCount(0);
    // By name, as a person looks for one. (The drop-down keeps the folder's order: the layout chosen there is
    // remembered by its place in it.)
    QStringList names = SearchFileNames(folder, cutExtension, extension);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return CompareListTexts(a, b) < 0; });
    for (const QString& name : names) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const int row = grid->rowCount();
        grid->insertRow(row);
        auto* number = new QTableWidgetItem(QString::number(row + 1));
        number->setTextAlignment(Qt::AlignCenter);
        auto* title = new QTableWidgetItem(name);
        title->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        grid->setItem(row, 0, number);
        grid->setItem(row, 1, title);
    }
}

QStringList TemplateNames()
{
    return SearchFileNames(AppPaths::templateFolder(), true, kTemplateExtension);
}

void BindTemplateComboBox(QComboBox* box)
{
    SearchFileToComboBox(AppPaths::templateFolder(), box, true, kTemplateExtension);
    if (box && box->count() > 0)
        box->setCurrentIndex(0);
}

void BindTemplateGrid(QTableWidget* grid)
{
    SearchFileToGrid(AppPaths::templateFolder(), grid, true, kTemplateExtension);
}

QString TemplateFilePath(const QString& name)
{
    return AppPaths::templateFolder() + u'/' + name + kTemplateExtension;
}
