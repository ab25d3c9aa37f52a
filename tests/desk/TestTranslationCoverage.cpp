// The delivered English file must cover every text that translation touches in every window that exists.
#include "AppWindows.h"
#include "CurrentUser.h"
#include "IniHelper.h"
#include "LanguageHelper.h"
#include "TestSupport.h"
#include "ufrmLogin.h"
#include "ufrmMain.h"

#include <QAbstractButton>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

class TestTranslationCoverage : public QObject
{
    Q_OBJECT

private slots:
    void everyWindowIsInEnglish();
};

namespace {

bool untranslated(const QString& text)
{
    static const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    return !text.contains(u'\n') && text.contains(chinese);
}

QStringList chineseTexts(QWidget* window)
{
    QStringList found;
    if (untranslated(window->windowTitle()))
        found << window->windowTitle();
    for (QObject* object : window->findChildren<QObject*>()) {
        if (object->property(kNoTranslateProperty).toBool())
            continue;
        QString text;
        if (auto* menu = qobject_cast<QMenu*>(object))
            text = menu->title();
        else if (auto* action = qobject_cast<QAction*>(object))
            text = action->text();
        else if (auto* label = qobject_cast<QLabel*>(object))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(object))
            text = button->text() + button->toolTip();
        else if (auto* group = qobject_cast<QGroupBox*>(object))
            text = group->title();
        else if (qobject_cast<QTableView*>(object) && static_cast<QTableView*>(object)->model()) {
            const QAbstractItemModel* model = static_cast<QTableView*>(object)->model();
            for (int c = 0; c < model->columnCount(); ++c)
                text += model->headerData(c, Qt::Horizontal).toString() + u' ';
        }
        if (untranslated(text))
            found << object->objectName() + ": " + text;
    }
    return found;
}

} // namespace

void TestTranslationCoverage::everyWindowIsInEnglish()
{
    TempProgramFolder folder;
    RecordingPrompts prompts;
    QVERIFY(QFile::copy(PIAOANTONG_SOURCE_DIR "/Data/Language/English.ini",
                        folder.dataPath() + "/Language/English.ini"));
    QVERIFY(WriteIniString(kMainSection, "CurrentLanguage", "English"));
    CurrentUser = {"admin", "系统管理员", kPowerAdmin};

    TfrmLogin login;
    QVERIFY2(chineseTexts(&login).isEmpty(), qPrintable(chineseTexts(&login).join(u'\n')));

    CreateAppWindows();
    QStringList found = chineseTexts(frmMain);
    for (QWidget* window : frmMain->findChildren<QWidget*>()) {
        if (window->isWindow())
            found << chineseTexts(window);
    }
    DestroyAppWindows();
    found.removeDuplicates();
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

QTEST_MAIN(TestTranslationCoverage)
#include "TestTranslationCoverage.moc"
