#include "SearchFileBoxes.h"

#include "AppPaths.h"
#include "ListCollation.h"
#include "SearchFileHelper.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QTableWidget>

#include <algorithm>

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
