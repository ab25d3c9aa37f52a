#pragma once

#include "StatChart.h"
#include "StatConditions.h"
#include "StatExport.h"

#include <QSet>
#include <vector>

class QChartView;
class QTableView;
class QWidget;
class RowTableModel;

// What the two statistics windows do alike around their grids and charts.

struct GridColumn
{
    const char* heading;
    int width;
    Qt::Alignment alignment;
};

// A read-only grid over a new model: the headings, widths and alignments given, rows 30 pixels high,
// whole-row selection, columns resizable.
RowTableModel* SetUpStatGrid(QTableView* view, const std::vector<GridColumn>& columns);

// The chart view `dbcht1` with its chart, put in place of the grid and hidden.
QChartView* CreateStatChartView(QTableView* grid);

// The grid for the numbers style, the chart for every other.
void ShowGridOrChart(QTableView* grid, QChartView* chartView, ShowStyle style);

// The result as shown, for an export: the window's caption, the conditions that produced it, the headings as
// shown (translated), every row.
StatTable ShownTable(const QWidget* window, const RowTableModel* model, const StatConditions& conditions,
                     const QSet<int>& numericColumns, const std::vector<GridColumn>& columns);
