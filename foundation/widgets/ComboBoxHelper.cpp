#include "ComboBoxHelper.h"

#include "LanguageHelper.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFont>

int BindComboBox1(QComboBox* box, const QString& sql, const QString& column, const QVariantList& params,
                  const QString& provider)
{
    Query query;
    const SqlResult opened = OpenQuery(query, sql, params, provider);
    // Old items must not pass for the current list when the new one cannot be read.
    const QSignalBlocker blocker(box);
    // Stored names are data: the interface language must not rewrite them.
    box->setProperty(kNoTranslateProperty, true);
    box->clear();
    if (!opened) {
        // A failed statement is reported as GetQuery's; a database that never opened as the filler's own.
        if (opened.noDatabase())
            ShowErrorReport(QStringLiteral("BindComboBox1"), QStringLiteral("EDatabaseError"),
                            opened.message());
        else
            ReportSqlError(QStringLiteral("GetQuery"), opened);
        return 0;
    }
    int rows = 0;
    while (query.next()) {
        // Keeps the window painting during a long list, without letting a click start other work midway.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        box->addItem(query.value(column).toString());
        ++rows;
    }
    box->setCurrentIndex(box->count() > 0 ? 0 : -1);
    return rows;
}

QString ComboBoxValue(const QComboBox* box)
{
    const QVariant value = box->currentData(Qt::UserRole);
    return value.isValid() ? value.toString() : box->currentText();
}

// Selecting an item from code is not the user's choice: change handlers stay quiet, as they do for every
// list filled here.
void SetComboBoxItemIndex(QComboBox* box, const QString& text)
{
    const QSignalBlocker blocker(box);
    // A translated fixed entry is found by the value behind it, a stored name by its text.
    int found = box->findData(text, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found < 0)
        found = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0)
        box->setCurrentIndex(found);
    else if (text.isEmpty() || box->count() == 0)
        box->setCurrentIndex(-1);
    else
        box->setCurrentIndex(0);
}

namespace {
constexpr int kStoredEntryRole = Qt::UserRole + 7;
}

void ShowStoredText(QComboBox* box, const QString& text)
{
    const QSignalBlocker blocker(box);
    DropStoredText(box);
    const int found = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0 || text.isEmpty()) {
        box->setCurrentIndex(found);
        if (box->isEditable() && found < 0)
            box->setEditText(QString());
        return;
    }
    if (box->isEditable()) {
        box->setCurrentIndex(-1);
        box->setEditText(text);
        return;
    }
    box->addItem(text);
    const int added = box->count() - 1;
    box->setItemData(added, true, kStoredEntryRole);
    QFont italic = box->font();
    italic.setItalic(true);
    box->setItemData(added, italic, Qt::FontRole);
    box->setItemData(added, TranslateText(QStringLiteral("收据中保存的名称，已不在列表中")), Qt::ToolTipRole);
    box->setCurrentIndex(added);
}

void DropStoredText(QComboBox* box)
{
    const QSignalBlocker blocker(box);
    bool wasCurrent = false;
    for (int i = box->count() - 1; i >= 0; --i) {
        if (box->itemData(i, kStoredEntryRole).toBool()) {
            wasCurrent = wasCurrent || i == box->currentIndex();
            box->removeItem(i);
        }
    }
    // Back to the list's own choice, the newest entry, as after a refill.
    if (wasCurrent)
        box->setCurrentIndex(box->count() > 0 ? 0 : -1);
}

void BindTableComboBox(const QString& table, const QString& column, QComboBox* box)
{
    const QString sql =
        QStringLiteral(" select * \r\n from %1\r\n order by id desc \r\n limit 100\r\n").arg(table);
    BindComboBox1(box, sql, column);
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(box->count() > 0 ? 0 : -1);
}

void BindNameComboBox(const QString& table, QComboBox* box)
{
    BindTableComboBox(table, QStringLiteral("Name"), box);
}

void BindUserNameComboBox(QComboBox* box)
{
    const QSignalBlocker blocker(box);
    box->setProperty(kNoTranslateProperty, true);
    box->clear();
    Query query;
    GetQuery(query, QStringLiteral(" select UserName \r\n from tb_User \r\n where Status = ?"),
             {QStringLiteral("有效")});
    while (query.next())
        box->addItem(query.value(QStringLiteral("UserName")).toString());
    if (box->count() > 0)
        box->setCurrentIndex(0);
}
