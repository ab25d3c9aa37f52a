#pragma once

#include "StatChart.h"
#include "StatConditions.h"
#include "StatExport.h"

#include <QDialog>
#include <QSet>
#include <optional>
#include <vector>

class QChart;
class QChartView;
class QComboBox;
class QPushButton;
class QTableView;
class QWidget;
class RowTableModel;
class TStatConditionPanel;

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

// Widens the column to its texts as shown (never narrower than designed): a date with its time is not cut.
void FitColumnToContents(QTableView* view, int column, int designedWidth);

// The result as shown, for an export: the window's caption, the conditions that produced it, the headings as
// shown (translated), every row.
StatTable ShownTable(const QWidget* window, const RowTableModel* model, const StatConditions& conditions,
                     const QSet<int>& numericColumns, const std::vector<GridColumn>& columns,
                     const QSet<int>& dateColumns = {});

// A statistics window around what it alone says (its query, its grid, its chart): the conditions beside the
// result, the chart in place of the grid, the exports and the chart's buttons, and a result that is shown
// only under the conditions that produced it.
class TStatWindow : public QDialog
{
    Q_OBJECT

public:
    void FormShow();
    virtual void btnStatClick() = 0;
    void btnExportExcelClick();
    void btnExportDocClick();
    void btnExportHtmlClick();

    TStatConditionPanel* conditionPanel() const { return m_panel; }
    QChart* chart() const;

protected:
    explicit TStatWindow(QWidget* parent);

    // Once the form is set up: the chart over `grid` (with its choice of days where `overDays`), its buttons
    // and the panel's requests wired to this window.
    void SetUpStatWindow(TStatConditionPanel* panel, QTableView* grid, bool overDays);
    void showEvent(QShowEvent* event) override;

    virtual void showStyle(ShowStyle style) = 0;
    // The window's own part of a result (its rows, its chart's data), dropped with the result.
    virtual void forgetResult() = 0;
    // The result as an export writes it.
    virtual StatTable shownTable() const = 0;
    // No result: the grids, the chart and what an export would write are emptied together.
    void clearResult();

    StatChartPanel m_chart;
    StatConditions m_statConditions;
    bool m_hasResult = false;

private:
    void exportResult(ExportFormat format);

    TStatConditionPanel* m_panel = nullptr;
};
