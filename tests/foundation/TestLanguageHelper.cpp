/*
 * Checks that language files are found by name and that TranslateForm swaps the texts of a whole
 * window for those of the chosen language. Each test works in a TempProgramFolder: it writes the
 * language files and the CurrentLanguage setting there first, then calls the helpers and compares
 * what they set. The first test lists the files; the second translates every kind of widget text;
 * the third has no file to read, so texts are only trimmed.
 */
#include "FormTranslation.h"
#include "IniHelper.h"
#include "LanguageHelper.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

class TestLanguageHelper : public QObject
{
    Q_OBJECT

private slots:
    void languageListNamesTheFiles();
    void translatesEveryKindOfText();
    void missingFileOnlyTrims();
};

void TestLanguageHelper::languageListNamesTheFiles()
{
    TempProgramFolder folder(false);
    // With no language files yet, the list is empty.
    QCOMPARE(GetLanguageList(), QStringList());
    folder.writeFile("Data/Language/简体中文.ini", "[Translations]\r\n");
    folder.writeFile("Data/Language/English.ini", "[Translations]\r\n");
    // Only .ini files count, and each is listed by its base name, Chinese names included; sorting
    // follows because the listing order is not asserted.
    folder.writeFile("Data/Language/readme.txt", "not a language");
    QStringList names = GetLanguageList();
    names.sort();
    QCOMPARE(names, (QStringList{"English", "简体中文"}));
}

void TestLanguageHelper::translatesEveryKindOfText()
{
    TempProgramFolder folder(false);
    // The file opens with a UTF-8 byte order mark and uses CRLF line ends. "  Window  " reads back
    // as "Window", while 空白's all-space value leaves that text as it was.
    folder.writeFile("Data/Language/English.ini", "\xEF\xBB\xBF[Translations]\r\n"
                                                  "保存=Save\r\n"
                                                  "窗口=  Window  \r\n"
                                                  "空白=   \r\n"
                                                  "序号=No.\r\n"
                                                  "用户名=User name\r\n"
                                                  "系统功能=System\r\n"
                                                  "备份数据=Back up\r\n"
                                                  "选项=Option\r\n"
                                                  "第一页=Page 1\r\n"
                                                  "分组=Group\r\n"
                                                  "提示=Notice\r\n"
                                                  "ABC=lower-case keys match\r\n");
    // CurrentLanguage in the main section picks English.ini from Data/Language.
    QVERIFY(WriteIniString(kMainSection, "CurrentLanguage", "English"));

    QMainWindow window;
    window.setWindowTitle("窗口");
    auto* central = new QWidget(&window);
    window.setCentralWidget(central);
    auto* button = new QPushButton("保存", central);
    button->setToolTip("保存");
    // " 保存 " is trimmed before the lookup, so it matches the key 保存.
    auto* label = new QLabel(" 保存 ", central);
    auto* blank = new QLabel("空白", central);
    auto* check = new QCheckBox("保存", central);
    auto* radio = new QRadioButton("选项", central);
    // The key ABC matches the text abc, so keys match in any letter case.
    auto* caseLabel = new QLabel("abc", central);
    auto* message = new QLabel("提示", central);
    // A widget carrying this property is passed over, so 提示 keeps its text.
    message->setProperty(kNoTranslateProperty, true);
    // A text with a line break is not split into lines; as a whole it matches no key and stays
    // unchanged.
    auto* twoLines = new QLabel("保存\n保存", central);
    auto* group = new QGroupBox("分组", central);
    auto* tabs = new QTabWidget(central);
    tabs->addTab(new QWidget, "第一页");
    auto* grid = new QTableWidget(0, 2, central);
    grid->setHorizontalHeaderLabels({"序号", "用户名"});
    QMenu* menu = window.menuBar()->addMenu("系统功能");
    QAction* item = menu->addAction("备份数据");

    // One call on the main window also reaches the menu bar, its actions, the tab titles and the
    // table header items.
    TranslateForm(&window);

    QCOMPARE(CurrentLanguageName, QString("English"));
    QCOMPARE(window.windowTitle(), QString("Window"));
    QCOMPARE(button->text(), QString("Save"));
    QCOMPARE(button->toolTip(), QString("Save"));
    QCOMPARE(label->text(), QString("Save"));
    QCOMPARE(blank->text(), QString("空白"));
    QCOMPARE(check->text(), QString("Save"));
    QCOMPARE(radio->text(), QString("Option"));
    QCOMPARE(caseLabel->text(), QString("lower-case keys match"));
    QCOMPARE(message->text(), QString("提示"));
    QCOMPARE(twoLines->text(), QString("保存\n保存"));
    QCOMPARE(group->title(), QString("Group"));
    QCOMPARE(tabs->tabText(0), QString("Page 1"));
    QCOMPARE(grid->horizontalHeaderItem(0)->text(), QString("No."));
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), QString("User name"));
    QCOMPARE(menu->title(), QString("System"));
    QCOMPARE(item->text(), QString("Back up"));
}

void TestLanguageHelper::missingFileOnlyTrims()
{
    TempProgramFolder folder(false);
    // No Klingon.ini exists, yet the name is still taken as the current language.
    QVERIFY(WriteIniString(kMainSection, "CurrentLanguage", "Klingon"));
    QWidget window;
    auto* label = new QLabel("  保存  ", &window);
    auto* button = new QPushButton("保存", &window);
    TranslateForm(&window);
    QCOMPARE(CurrentLanguageName, QString("Klingon"));
    // Without a file, the surrounding spaces are removed and nothing else changes.
    QCOMPARE(label->text(), QString("保存"));
    QCOMPARE(button->text(), QString("保存"));
}

QTEST_MAIN(TestLanguageHelper)
#include "TestLanguageHelper.moc"
