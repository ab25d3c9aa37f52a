#pragma once

#include "SearchFileHelper.h"

class QComboBox;
class QTableWidget;

// The files of SearchFileNames shown in a drop-down (in the folder's order) or a grid (by name).
void SearchFileToComboBox(const QString& folder, QComboBox* box, bool cutExtension, const QString& extension);
// The grid keeps its heading and gets one row per file: the row number from 1, then the name.
void SearchFileToGrid(const QString& folder, QTableWidget* grid, bool cutExtension, const QString& extension);

// The receipt layouts of Data/Template in a drop-down (the first chosen) or a grid.
void BindTemplateComboBox(QComboBox* box);
void BindTemplateGrid(QTableWidget* grid);
