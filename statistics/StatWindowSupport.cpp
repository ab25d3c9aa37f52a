#include "StatWindowSupport.h"

#include "RowTableModel.h"

#include <QChartView>
#include <QHeaderView>
#include <QLayout>
#include <QTableView>

RowTableModel* SetUpStatGrid(QTableView* view, const std::vector<GridColumn>& columns)
{
    QStringList headings;
    for (const GridColumn& c : columns)
        headings << QString::fromUtf8(c.heading);
    auto* model = new RowTableModel(headings, view);
    for (size_t i = 0; i < columns.size(); ++i)
        model->setColumnAlignment(int(i), columns[i].alignment);
    view->setModel(model);
    view->verticalHeader()->setVisible(false);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(30);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->horizontalHeader()->setHighlightSections(false);
    for (size_t i = 0; i < columns.size(); ++i)
        view->horizontalHeader()->resizeSection(int(i), columns[i].width);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return model;
}

QChartView* CreateStatChartView(QTableView* grid)
{
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    auto* view = new QChartView(chart, grid->parentWidget());
    view->setObjectName(QStringLiteral("dbcht1"));
    view->setRenderHint(QPainter::Antialiasing);
    if (QLayout* layout = grid->parentWidget()->layout())
        layout->addWidget(view);
    view->hide();
    return view;
}

void ShowGridOrChart(QTableView* grid, QChartView* chartView, ShowStyle style)
{
    const bool chart = style != ShowStyle::Numbers;
    grid->setVisible(!chart);
    chartView->setVisible(chart);
}

StatTable ShownTable(const QWidget* window, const RowTableModel* model, const StatConditions& conditions,
                     const QSet<int>& numericColumns, const std::vector<GridColumn>& columns)
{
    StatTable table;
    table.title = window->windowTitle();
    table.conditions = DescribeConditions(conditions);
    for (int c = 0; c < model->columnCount(); ++c)
        table.headings << model->headerData(c, Qt::Horizontal).toString();
    table.rows.reserve(size_t(model->rowCount()));
    for (int r = 0; r < model->rowCount(); ++r)
        table.rows.push_back(model->rowCells(r));
    table.numericColumns = numericColumns;
    for (const GridColumn& c : columns)
        table.columnWidths.push_back(c.width);
    table.lastRowIsTotal = model->rowCount() > 0;
    return table;
}
