#pragma once

#include "StatChart.h"
#include "StatConditions.h"
#include "StatExport.h"

#include <QSet>
#include <functional>
#include <optional>
#include <vector>

class QChartView;
class QComboBox;
class QPushButton;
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

// The chart view `dbcht1` with its chart, under a bar of the chart's own: the choice of how the days are
// summed
// (`cbChartGrain`, only where the chart is over days), "保存图表" and "打印图表". Put in place of the grid,
// hidden.
struct StatChartPanel
{
    QWidget* panel = nullptr;
    QChartView* view = nullptr;
    QComboBox* grain = nullptr;
    QPushButton* save = nullptr;
    QPushButton* print = nullptr;
};
StatChartPanel CreateStatChartView(QTableView* grid, bool overDays);

// The grain chosen in `cbChartGrain`; nothing for "自动".
std::optional<ChartGrain> ChosenGrain(const StatChartPanel& panel);

// The grid for the numbers style, the chart for every other.
void ShowGridOrChart(QTableView* grid, const StatChartPanel& chart, ShowStyle style);

// The chart as a picture: PNG (at twice the size shown) or, by the name's ending, a PDF page with the
// window's caption and the conditions over it. Written the one safe way.
bool WriteStatChart(QChartView* view, const QString& path, const QString& caption, const QString& conditions,
                    QString* error);
// "保存图表": the save dialog through the prompt seam, the write, the outcome in a box.
void SaveStatChart(QChartView* view, const QString& caption, const StatConditions& conditions);
// "打印图表": the system's print dialog, then the same page as the PDF.
void PrintStatChart(QChartView* view, const QString& caption, const StatConditions& conditions);

// Connects the chart's "保存图表" and "打印图表" for a window: each asks for a result first and then writes
// the chart under the window's caption and the conditions that made the result (read when pressed).
void ConnectChartButtons(const StatChartPanel& chart, QWidget* window, const std::function<bool()>& hasResult,
                         const std::function<const StatConditions&()>& conditions);

// Widens the column to its texts as shown (never narrower than designed): a date with its time is not cut.
void FitColumnToContents(QTableView* view, int column, int designedWidth);

// The result as shown, for an export: the window's caption, the conditions that produced it, the headings as
// shown (translated), every row.
StatTable ShownTable(const QWidget* window, const RowTableModel* model, const StatConditions& conditions,
                     const QSet<int>& numericColumns, const std::vector<GridColumn>& columns,
                     const QSet<int>& dateColumns = {});
