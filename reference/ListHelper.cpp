/*
 * Helpers shared by list forms: trimming input, parsing a row key, setting up a table view,
 * loading query rows into a RowTableModel, captioning a record count, and turning a view into a
 * SheetTable. InitListView attaches the model that LoadGridRows later fills. SheetFromView reads
 * back only the columns the view shows, in their on-screen order.
 */
#include "ListHelper.h"

#include "LanguageHelper.h"

#include "ADOHelper.h"
#include "RowTableModel.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTableView>

namespace {
constexpr char16_t kBlank = u' ';
const char* const kCountPrefixProperty = "recordCountPrefix";
} // namespace

QString TrimInput(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // kBlank is a space, so every code unit up to U+0020, control characters included, is cut from
    // both ends.
    while (begin < end && text.at(begin).unicode() <= kBlank)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= kBlank)
        --end;
    return text.mid(begin, end - begin);
}

std::optional<qlonglong> RowKey(const QString& idText)
{
    bool ok = false;
    // Surrounding whitespace is ignored: " 12 " gives 12, while "" or "12a" gives no key.
    const qlonglong key = idText.trimmed().toLongLong(&ok);
    return ok ? std::optional<qlonglong>(key) : std::nullopt;
}

void InitListView(QTableView* view, RowTableModel* model, const QList<int>& widths)
{
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(true);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(30);
    QHeaderView* header = view->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setHighlightSections(false);
    for (int column = 0; column < widths.size(); ++column) {
        // A negative width hides the column: {-1, 80} hides column 0 and makes column 1 80 pixels
        // wide.
        if (widths.at(column) < 0)
            view->setColumnHidden(column, true);
        else
            view->setColumnWidth(column, widths.at(column));
    }
    // Without this the view would sort by the first column, descending, the moment sorting is switched on.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    view->setSortingEnabled(true);
}

std::optional<int> LoadGridRows(RowTableModel* model, const QString& operation, const QString& sql,
                                const QStringList& columns, const CellText& cellText)
{
    Query query;
    GetQuery(query, sql);
    // When the query is not open, the error is shown and the model is left untouched, so the rows
    // it held before stay on screen.
    if (!query.isOpen()) {
        ShowErrorReport(operation, QStringLiteral("EDatabaseError"),
                        QStringLiteral("数据库无法打开，列表未能读取"));
        return std::nullopt;
    }
    std::vector<QByteArray> rows;
    QStringList cells;
    while (query.next()) {
        cells.clear();
        // Each row starts with a 1-based running number, followed by the named columns in order,
        // passed through cellText when one is given.
        cells << QString::number(rows.size() + 1);
        for (const QString& column : columns) {
            const QVariant value = query.value(column);
            cells << (cellText ? cellText(column, value) : value.toString());
        }
        rows.push_back(RowTableModel::packRow(cells));
        // Keeps the window painting through a long list without letting a click start other work midway.
        if (rows.size() % 1024 == 0)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    const int count = int(rows.size());
    // The model's rows are replaced only after all rows are read; an empty result clears the list
    // and returns 0.
    model->setRows(std::move(rows));
    return count;
}

void SetRecordCountCaption(QGroupBox* frame, int count)
{
    QVariant prefix = frame->property(kCountPrefixProperty);
    // The prefix is worked out once per frame from its first title and cached in a dynamic
    // property, so later calls never strip again. For example, "Records: 12" gives the prefix
    // "Records: ", and a count of 30 then fills %1. A title that is blank or only a number gets
    // the default prefix.
    if (!prefix.isValid()) {
        static const QRegularExpression trailingCount(QStringLiteral("\\d+\\s*$"));
        QString words = frame->title();
        words.remove(trailingCount);
        if (words.trimmed().isEmpty())
            words = QStringLiteral("记录总数: ");
        prefix = words;
        frame->setProperty(kCountPrefixProperty, prefix);
    }
    frame->setTitle(TranslatePattern(prefix.toString() + QStringLiteral("%1"), count));
}

SheetTable SheetFromView(const QTableView* view, const QString& sheetName)
{
    SheetTable sheet;
    sheet.sheetName = sheetName;
    const QAbstractItemModel* model = view->model();
    const QHeaderView* header = view->horizontalHeader();
    QList<int> shown;
    // Columns are walked in visual order, so columns the user has moved keep their on-screen order
    // in the sheet, and hidden ones are left out.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!view->isColumnHidden(column))
            shown << column;
    }
    for (int column : shown)
        sheet.headings << model->headerData(column, Qt::Horizontal).toString();
    sheet.rows.reserve(size_t(model->rowCount()));
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column : shown)
            cells << model->index(row, column).data().toString();
        sheet.rows.push_back(cells);
    }
    return sheet;
}
