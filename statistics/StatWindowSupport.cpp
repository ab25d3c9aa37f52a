#include "StatWindowSupport.h"

#include "RowTableModel.h"

#include "AppWindows.h"
#include "ExportPath.h"
#include "LanguageHelper.h"
#include "Prompts.h"
#include "SafeFile.h"
#include "StatConditionPanel.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardPaths>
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

StatChartPanel CreateStatChartView(QTableView* grid, bool overDays)
{
    StatChartPanel made;
    made.panel = new QWidget(grid->parentWidget());
    made.panel->setObjectName(QStringLiteral("pnlChart"));
    auto* column = new QVBoxLayout(made.panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* bar = new QHBoxLayout;
    if (overDays) {
        auto* label = new QLabel(QStringLiteral("合计周期"), made.panel);
        label->setObjectName(QStringLiteral("lblChartGrain"));
        made.grain = new QComboBox(made.panel);
        made.grain->setObjectName(QStringLiteral("cbChartGrain"));
        made.grain->addItems({QStringLiteral("自动"), QStringLiteral("按日"), QStringLiteral("按周"),
                              QStringLiteral("按月"), QStringLiteral("按年")});
        label->setBuddy(made.grain);
        bar->addWidget(label);
        bar->addWidget(made.grain);
    }
    bar->addStretch(1);
    made.save =
        new QPushButton(QIcon(QStringLiteral(":/icons/export.svg")), QStringLiteral("保存图表"), made.panel);
    made.save->setObjectName(QStringLiteral("btnSaveChart"));
    made.save->setToolTip(QStringLiteral("把图表保存为PNG图片或PDF文件"));
    made.print = new QPushButton(QStringLiteral("打印图表"), made.panel);
    made.print->setObjectName(QStringLiteral("btnPrintChart"));
    for (QPushButton* button : {made.save, made.print}) {
        button->setAutoDefault(false);
        bar->addWidget(button);
    }
    column->addLayout(bar);

    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(4, 4, 4, 4));
    made.view = new QChartView(chart, made.panel);
    made.view->setObjectName(QStringLiteral("dbcht1"));
    made.view->setRenderHint(QPainter::Antialiasing);
    // A change of style redraws every pixel: a partial update left pieces of the previous chart's marks.
    made.view->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    column->addWidget(made.view, 1);
    if (QLayout* layout = grid->parentWidget()->layout())
        layout->addWidget(made.panel);
    made.panel->hide();
    return made;
}

std::optional<ChartGrain> ChosenGrain(const StatChartPanel& panel)
{
    if (!panel.grain || panel.grain->currentIndex() <= 0)
        return std::nullopt;
    return ChartGrain(panel.grain->currentIndex() - 1);
}

void ShowGridOrChart(QTableView* grid, const StatChartPanel& chart, ShowStyle style)
{
    const bool shown = style != ShowStyle::Numbers;
    grid->setVisible(!shown);
    chart.panel->setVisible(shown);
}

namespace {

// The chart as the screen shows it, `scale` times as many pixels. A chart rendered straight onto a PDF or a
// printer's page sets its texts at the screen's pixel sizes and comes out garbled; a picture keeps it as
// seen.
QImage chartPicture(QChartView* view, qreal scale)
{
    const QSizeF shown = view->chart()->size();
    QImage image((shown * scale).toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    view->scene()->render(&painter, QRectF(QPointF(0, 0), shown * scale), view->chart()->sceneBoundingRect());
    painter.end();
    return image;
}

// The chart on a page: the caption and the conditions over it, the chart as large as the rest allows. `page`
// is in the device's pixels; fonts are in points, which the device sizes for its resolution.
void paintChartPage(QPainter& painter, const QRectF& page, QChartView* view, const QString& caption,
                    const QString& conditions)
{
    QFont heading = view->chart()->titleFont();
    heading.setPointSizeF(14);
    heading.setBold(true);
    painter.setFont(heading);
    const QRectF captionBox = painter.boundingRect(page, Qt::AlignHCenter | Qt::AlignTop, caption);
    painter.drawText(page, Qt::AlignHCenter | Qt::AlignTop, caption);
    QFont plain = heading;
    plain.setPointSizeF(10);
    plain.setBold(false);
    painter.setFont(plain);
    const QRectF below = page.adjusted(0, captionBox.height() * 1.3, 0, 0);
    const QRectF conditionsBox =
        painter.boundingRect(below, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, conditions);
    painter.drawText(below, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, conditions);
    const QRectF room = below.adjusted(0, conditionsBox.height() * 1.5, 0, 0);
    const QImage picture = chartPicture(view, 3);
    QSizeF size = picture.size();
    size.scale(room.size(), Qt::KeepAspectRatio);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(room.left() + (room.width() - size.width()) / 2, room.top()), size),
                      picture);
}

} // namespace

bool WriteStatChart(QChartView* view, const QString& path, const QString& caption, const QString& conditions,
                    QString* error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (QFileInfo(path).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0) {
        QPdfWriter pdf(&buffer);
        pdf.setTitle(caption);
        pdf.setResolution(300);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
        QPainter painter(&pdf);
        paintChartPage(painter, QRectF(0, 0, pdf.width(), pdf.height()), view, caption, conditions);
        painter.end();
    } else if (!chartPicture(view, 2).save(&buffer, "PNG")) {
        if (error)
            *error = QStringLiteral("图片无法生成");
        return false;
    }
    return WriteFileSafely(path, bytes, error);
}

void SaveStatChart(QChartView* view, const QString& caption, const StatConditions& conditions)
{
    const QString name = TranslatePattern(QStringLiteral("%1图表(%2).png"), caption,
                                          ExportPeriodText(conditions, QDate::currentDate()));
    ExportToChosenPath(QString(), ProposedExportPath(QStandardPaths::PicturesLocation, name),
                       QStringLiteral("PNG图片 (*.png);;PDF文件 (*.pdf)"),
                       {QStringLiteral("png"), QStringLiteral("pdf")},
                       [&](const QString& path, QString* error) {
                           return WriteStatChart(view, path, caption, DescribeConditions(conditions), error);
                       });
}

void PrintStatChart(QChartView* view, const QString& caption, const StatConditions& conditions)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(caption);
    QPrintDialog dialog(&printer, view->window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter(&printer);
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    paintChartPage(painter, QRectF(0, 0, page.width(), page.height()), view, caption,
                   DescribeConditions(conditions));
}

void FitColumnToContents(QTableView* view, int column, int designedWidth)
{
    // The rows the view measures are those near the top, as it does for its own fitting: a date column's
    // texts all have one length.
    const int content = static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column);
    view->horizontalHeader()->resizeSection(
        column, std::max({designedWidth, content, view->horizontalHeader()->sectionSizeHint(column)}));
}

StatTable ShownTable(const QWidget* window, const RowTableModel* model, const StatConditions& conditions,
                     const QSet<int>& numericColumns, const std::vector<GridColumn>& columns,
                     const QSet<int>& dateColumns)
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
    table.dateColumns = dateColumns;
    table.period = ExportPeriodText(conditions, QDate::currentDate());
    for (const GridColumn& c : columns)
        table.columnWidths.push_back(c.width);
    // The rows under the data are those without a running number: the total and, when there are void
    // receipts, their row under it.
    table.footRows = 0;
    for (int r = model->rowCount() - 1; r >= 0; --r) {
        bool numbered = false;
        model->cell(r, 0).toInt(&numbered);
        if (numbered)
            break;
        ++table.footRows;
    }
    return table;
}

TStatWindow::TStatWindow(QWidget* parent) : QDialog(parent)
{
    // The chart beside the conditions needs room to be read.
    setProperty(kOpenSizeProperty, QSize(1100, 760));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
}

void TStatWindow::SetUpStatWindow(TStatConditionPanel* panel, QTableView* grid, bool overDays)
{
    m_panel = panel;
    m_chart = CreateStatChartView(grid, overDays);
    // Each asks for a result first, then writes the chart under the window's caption and the conditions that
    // made the result.
    const auto act = [this](void (*write)(QChartView*, const QString&, const StatConditions&)) {
        return [this, write] {
            if (!m_hasResult)
                return ShowNoticeBox(kNoStatResultText);
            write(m_chart.view, windowTitle(), m_statConditions);
        };
    };
    connect(m_chart.save, &QPushButton::clicked, this, act(&SaveStatChart));
    connect(m_chart.print, &QPushButton::clicked, this, act(&PrintStatChart));

    connect(panel, &TStatConditionPanel::statRequested, this, &TStatWindow::btnStatClick);
    connect(panel, &TStatConditionPanel::showStyleShown, this, &TStatWindow::showStyle);
    connect(panel, &TStatConditionPanel::exportRequested, this, &TStatWindow::exportResult);
}

void TStatWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Restoring a minimised window is not a new showing.
    if (!event->spontaneous())
        FormShow();
}

void TStatWindow::FormShow()
{
    // The dates go back to this month: the result of other dates goes with them.
    clearResult();
    m_panel->LoadShowStyle();
    m_panel->LoadConditions();
}

void TStatWindow::clearResult()
{
    m_hasResult = false;
    m_statConditions = StatConditions();
    forgetResult();
    showStyle(m_panel->showStyle());
}

void TStatWindow::btnExportExcelClick()
{
    exportResult(ExportFormat::Xlsx);
}

void TStatWindow::btnExportDocClick()
{
    exportResult(ExportFormat::Docx);
}

void TStatWindow::btnExportHtmlClick()
{
    exportResult(ExportFormat::Html);
}

QChart* TStatWindow::chart() const
{
    return m_chart.view->chart();
}

void TStatWindow::exportResult(ExportFormat format)
{
    if (!m_hasResult) {
        ShowNoticeBox(kNoStatResultText);
        return;
    }
    ExportStatTable(format, shownTable());
}
