#include "LanguageHelper.h"

#include "AppPaths.h"
#include "IniHelper.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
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

#include <memory>
#include <optional>

QString CurrentLanguageName = kDefaultLanguage;

namespace {

class Translator
{
public:
    explicit Translator(const QString& language)
    {
        IniDocument::LoadStatus status;
        const IniDocument doc =
            IniDocument::load(AppPaths::languageFolder() + u'/' + language + QStringLiteral(".ini"), &status);
        m_entries = doc.sectionValues(QStringLiteral("Translations"));
    }

    // A text with no entry is only trimmed; a blank entry leaves the text as designed.
    QString translate(const QString& text) const
    {
        const bool multiLine = text.contains(u'\n') || text.contains(u'\r');
        return lookup(text).value_or(multiLine ? text : text.trimmed());
    }

    // The entry for a text, if the file has one. A text of several lines is looked up with each line break
    // written as "\\n", and its translation breaks where "\\n" stands.
    std::optional<QString> lookup(const QString& text) const
    {
        const bool multiLine = text.contains(u'\n') || text.contains(u'\r');
        const QString key = multiLine ? escapedBreaks(text) : text;
        if (!canBeKey(key))
            return std::nullopt;
        const QString result = m_entries.value(key.trimmed().toLower()).trimmed();
        if (result.isEmpty())
            return std::nullopt;
        return multiLine ? QString(result).replace(QStringLiteral("\\n"), QStringLiteral("\n")) : result;
    }

private:
    static QString escapedBreaks(QString text)
    {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
        text.replace(u'\r', QStringLiteral("\\n"));
        text.replace(u'\n', QStringLiteral("\\n"));
        return text;
    }

    static bool canBeKey(const QString& text)
    {
        return !text.trimmed().isEmpty() && !text.contains(u'\n') && !text.contains(u'\r') &&
               !text.contains(u'=') && !text.trimmed().startsWith(u'[') && !text.trimmed().startsWith(u';');
    }

    QHash<QString, QString> m_entries;
};

// The language the windows were translated into; a language chosen in the menu takes effect at the next
// start, and run-time texts must not switch ahead of the windows around them.
QString g_windowLanguage;

// Run-time texts are translated often (every status line, every count); the file is read again only when
// the language or the file itself changes.
const Translator& currentTranslator()
{
    static std::unique_ptr<Translator> cached;
    static QString cachedLanguage;
    static QDateTime cachedStamp;
    const QString language =
        !g_windowLanguage.isEmpty()
            ? g_windowLanguage
            : ReadIniString(kMainSection, QStringLiteral("CurrentLanguage"), kDefaultLanguage);
    const QDateTime stamp =
        QFileInfo(AppPaths::languageFolder() + u'/' + language + QStringLiteral(".ini")).lastModified();
    if (!cached || language != cachedLanguage || stamp != cachedStamp) {
        cached = std::make_unique<Translator>(language);
        cachedLanguage = language;
        cachedStamp = stamp;
    }
    return *cached;
}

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

QStringList GetLanguageList()
{
    QStringList names;
    const QFileInfoList files =
        QDir(AppPaths::languageFolder()).entryInfoList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files)
        names.append(file.completeBaseName());
    return names;
}

QString TranslateText(const QString& text)
{
    return currentTranslator().lookup(text).value_or(text);
}

void TranslateForm(QWidget* window)
{
    CurrentLanguageName = ReadIniString(kMainSection, QStringLiteral("CurrentLanguage"), kDefaultLanguage);
    g_windowLanguage = CurrentLanguageName;
    const Translator tr(CurrentLanguageName);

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
