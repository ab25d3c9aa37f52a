#pragma once

#include "ScriptExpression.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QStringList>

#include <memory>
#include <vector>

class QPainter;

// Chart objects (TfrxChartView): what the element says about its series, the values a prepare collects for
// them, and the drawing, done here with QPainter alone so that printing needs no chart library.
//
// The element carries its series as `SeriesData` children (one `item` each: where the values come from and
// which expressions give a point's label and value); what kind each series is (bar, line, pie) is only in
// the `Chart` attribute, the saved chart component in Delphi's binary streaming form (hex). That stream is
// not decoded as a whole: the series classes are found by their length-prefixed class names, in the order
// they were saved, which is the order of the `SeriesData` items.
namespace report {

struct LayoutNode;

enum class ChartSeriesKind { Bar, Line, Pie };
enum ChartDataType { dtDBData = 0, dtBandData = 1, dtFixedData = 2 };
enum ChartSortOrder { soNone = 0, soAscending = 1, soDescending = 2 };

struct ChartSeriesDef
{
    ChartSeriesKind kind = ChartSeriesKind::Bar;
    QString name; // the series component's name, for the legend
    int dataType = dtDBData;
    QString dataSet; // lower case
    QString band;    // lower case
    QString labelSource;
    QString valueSource;
    ExprPtr label; // data series: evaluated for every record
    ExprPtr value;
    QStringList fixedLabels; // fixed series
    std::vector<double> fixedValues;
    int sortOrder = soNone;
    int topN = 0;
    QString topNCaption; // the rest beyond TopN, summed, under this label; empty: left out
};

struct ChartDef
{
    enum Problem { Printable, UnreadableChart, UnknownSeriesKind };
    std::vector<ChartSeriesDef> series;
    Problem problem = Printable;
    QString problemDetail; // the series class not drawn
};

// Why a chart does not print, in the interface's language; empty when it prints.
QString ChartProblemText(const ChartDef& chart);

struct ChartPoint
{
    QString label;
    double value = 0;
};

// The points of every series, as one prepare collected them.
struct ChartValues
{
    std::vector<std::vector<ChartPoint>> series;
};

std::shared_ptr<const ChartDef> ReadChart(const LayoutNode& node);

// A fixed series' points, or a data series' points once collected, sorted and cut to TopN as it says.
std::vector<ChartPoint> FixedChartPoints(const ChartSeriesDef& series);
std::vector<ChartPoint> ArrangeChartPoints(const ChartSeriesDef& series, std::vector<ChartPoint> points);

// Draws inside `box`: axes, bars and lines, or a pie with its legend. Without values (the designer) fixed
// series show their values and data series a few sample points. A chart that cannot print shows a marked
// frame saying why.
void DrawChart(QPainter& painter, const QRectF& box, const ChartDef& chart, const QFont& font,
               const QColor& textColor, const ChartValues* values);

} // namespace report
