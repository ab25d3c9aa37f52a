#include "FormTranslation.h"

#include "LanguageHelper.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QWidget>

namespace {

bool excluded(const QObject* object)
{
    return object->property(kNoTranslateProperty).toBool();
}

// Grids only: a header view or a drop-down's popup list shares or fakes a model and has no heading row of its
// own.
void translateHeaders(QAbstractItemView* view, const Translator& tr)
{
    QAbstractItemModel* model = view->model();
    if (!model)
        return;
    auto* table = qobject_cast<QTableView*>(view);
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString text = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        const QString translated = tr.translate(text);
        model->setHeaderData(column, Qt::Horizontal, translated, Qt::DisplayRole);
        // A heading longer than its column's designed width (a translation usually is) widens the column
        // rather than showing cut; the skins' headings are bold, hence the bold measure.
        if (table && !table->isColumnHidden(column)) {
            QFont bold = table->horizontalHeader()->font();
            bold.setBold(true);
            const int needed = QFontMetrics(bold).horizontalAdvance(translated) + 28;
            if (table->columnWidth(column) < needed)
                table->setColumnWidth(column, needed);
        }
    }
}

} // namespace

void TranslateForm(QWidget* window)
{
    const Translator tr = BeginWindowTranslation();

    window->setWindowTitle(tr.translate(window->windowTitle()));
    const QList<QObject*> objects = window->findChildren<QObject*>();
    for (QObject* object : objects) {
        if (excluded(object))
            continue;
        if (auto* widget = qobject_cast<QWidget*>(object); widget && !widget->toolTip().isEmpty())
            widget->setToolTip(tr.translate(widget->toolTip()));
        if (auto* edit = qobject_cast<QLineEdit*>(object); edit && !edit->placeholderText().isEmpty())
            edit->setPlaceholderText(tr.translate(edit->placeholderText()));
        if (auto* menu = qobject_cast<QMenu*>(object)) {
            menu->setTitle(tr.translate(menu->title()));
        } else if (auto* action = qobject_cast<QAction*>(object)) {
            if (!action->isSeparator() && !action->menu())
                action->setText(tr.translate(action->text()));
        } else if (auto* label = qobject_cast<QLabel*>(object)) {
            label->setText(tr.translate(label->text()));
        } else if (auto* button = qobject_cast<QAbstractButton*>(object)) {
            button->setText(tr.translate(button->text()));
        } else if (qobject_cast<QTableView*>(object) || qobject_cast<QTreeView*>(object)) {
            translateHeaders(static_cast<QAbstractItemView*>(object), tr);
        } else if (auto* tabs = qobject_cast<QTabWidget*>(object)) {
            for (int i = 0; i < tabs->count(); ++i)
                tabs->setTabText(i, tr.translate(tabs->tabText(i)));
        } else if (auto* group = qobject_cast<QGroupBox*>(object)) {
            group->setTitle(tr.translate(group->title()));
        } else if (auto* box = qobject_cast<QComboBox*>(object); box && !box->isEditable()) {
            // The fixed entries of a list-only box; the text as designed stays behind each entry as its
            // value.
            for (int i = 0; i < box->count(); ++i) {
                if (!box->itemData(i).isValid())
                    box->setItemData(i, box->itemText(i));
                box->setItemText(i, tr.translate(box->itemText(i)));
            }
        }
    }
}
