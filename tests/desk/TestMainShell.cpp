/*
 * Tests the main window built by AppWindows: its caption, user item and menus, remembered window
 * state, skin and language choices, help links, the backup made at close, and the rights a clerk
 * lacks on a shared server. init gives every test a fresh program folder with two language files,
 * a backup path and an admin user, and createWindows is called later, so a test can change
 * settings or CurrentUser before the windows read them. cleanup destroys the windows first, then
 * the prompt recorder and the folder. RecordingPrompts stands in for message boxes, opened
 * addresses, started programs and folder pickers, and tests read its lists.
 */
#include "AppPaths.h"
#include "AppWindows.h"

#include "CurrentUser.h"
#include "DatabaseBackup.h"
#include "IniHelper.h"
#include "ReceiptNumbering.h"
#include "Startup.h"
#include "TestSupport.h"
#include "ufrmDatabaseBackup.h"
#include "ufrmDatabaseRestore.h"
#include "ufrmHelp.h"
#include "ufrmMain.h"
#include "ufrmReceiptNO.h"
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>
#include <QTranslator>

class TestMainShell : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppWindows> m_app; // the windows of the start being played

private slots:
    void init();
    void cleanup();
    void captionUserItemAndMenus();
    void ordinaryUserItem();
    void windowStateIsRemembered();
    void skinMenu();
    void unknownSkinChecksNothing();
    void languageMenu();
    void helpMenuAndCalculator();
    void backupFolderItem();
    void whatNothingOpensIsNamed_data();
    void whatNothingOpensIsNamed();
    void closingBacksUpSilently();
    void closingSaysAFailedBackup();
    void closingOnAServerBacksUpForAdministratorsOnly();
    void numberingOnAServerIsChangedByAdministrators();
    void startUpFollowsTheLanguage_data();
    void startUpFollowsTheLanguage();

private:
    // Finds a main-window action by object name; yields null when no such action exists.
    QAction* item(const char* name) const { return m_app->frmMain->findChild<QAction*>(name); }
    // Returns the checked actions of the named menu in menu order.
    QList<QAction*> checkedItems(const char* menuName) const;
    void createWindows();

    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<RecordingPrompts> m_prompts;
};

void TestMainShell::init()
{
    // A folder per test, so settings written by one test never reach the next.
    m_folder = std::make_unique<TempProgramFolder>();
    m_prompts = std::make_unique<RecordingPrompts>();
    m_folder->writeFile("Data/Language/简体中文.ini", "[Translations]\r\n");
    // English maps only the first menu's title; languageMenu relies on that title still being
    // Chinese until the next start.
    m_folder->writeFile("Data/Language/English.ini", "[Translations]\r\n系统功能=System\r\n");
    // Backup path inside the temporary folder, so backups made at close stay there.
    WriteIniString(kMainSection, "DatabaseBackupPath", m_folder->path() + "/备份");
    // Admin by default; tests that need a clerk replace the user before createWindows.
    CurrentUser = {"admin", "系统管理员", kPowerAdmin};
}

void TestMainShell::cleanup()
{
    // Reverse order of creation, so the windows never outlive the recorder or the folder they use.
    m_app.reset();
    m_prompts.reset();
    m_folder.reset();
}

void TestMainShell::createWindows()
{
    m_app = std::make_unique<AppWindows>();
    m_app->frmMain->show();
    // Waiting for exposure makes window-state changes and shows take effect before the test goes
    // on.
    QVERIFY(QTest::qWaitForWindowExposed(m_app->frmMain));
}

QList<QAction*> TestMainShell::checkedItems(const char* menuName) const
{
    QList<QAction*> checked;
    for (QAction* action : m_app->frmMain->findChild<QMenu*>(menuName)->actions()) {
        if (action->isChecked())
            checked.append(action);
    }
    return checked;
}

void TestMainShell::captionUserItemAndMenus()
{
    createWindows();
    QCOMPARE(m_app->frmMain->windowTitle(), QString("票安通 V20160623"));
    QCOMPARE(m_app->frmMain->currentUserItem()->text(), QString("当前用户：系统管理员 [ 管理员 ]"));
    // The global BackupFolderPath is taken from DatabaseBackupPath in Config.ini once the windows
    // exist.
    QCOMPARE(BackupFolderPath, m_folder->path() + "/备份");

    QStringList titles;
    for (QAction* top : m_app->frmMain->menuBar()->actions()) {
        // Hidden top-level menus are skipped, so only the offered menus are compared.
        if (top->isVisible())
            titles << top->text();
    }
    // Only the menus whose windows exist are offered.
    QCOMPARE(titles, (QStringList{"系统功能", "基础资料", "打印设置", "打印模板", "销售统计", "界面样式",
                                  "切换语言", "帮助"}));
    QVERIFY(item("mniBackup")->isVisible());
    QVERIFY(item("mniRestore")->isVisible());
    QVERIFY(item("mniHelp")->isVisible());

    // Each item shows the window its tag names.
    const QStringList captions = {"收据编号", "学生信息", "学校信息", "专业课程", "专业教师",
                                  "课程项目", "课程单位", "学习时间", "付款方式", "会计",
                                  "复核",     "出纳",     "备注"};
    for (QAction* action : m_app->frmMain->findChild<QMenu*>("mniBaseData")->actions()) {
        // Tags start at 1; a tag outside the list makes captions.value return an empty string and
        // the compare fail.
        const int tag = action->property("tag").toInt();
        action->trigger();
        QWidget* shown = nullptr;
        // Takes the visible dialog; each one is closed at the end of its pass, so only the window
        // just opened is visible.
        for (QDialog* window : m_app->frmMain->findChildren<QDialog*>()) {
            if (window->isVisible())
                shown = window;
        }
        QVERIFY2(shown, qPrintable(action->text()));
        QCOMPARE(shown->windowTitle(), captions.value(tag - 1));
        shown->close();
    }
    item("mniPrintSetting")->trigger();
    QCOMPARE(m_app->frmMain->findChild<QDialog*>("TfrmPrintSetting")->isVisible(), true);
    item("mniTemplate")->trigger();
    QCOMPARE(m_app->frmMain->findChild<QDialog*>("TfrmTemplate")->isVisible(), true);
    item("mniStatReceipt")->trigger();
    QCOMPARE(m_app->frmMain->findChild<QDialog*>("TfrmStatReceipt")->isVisible(), true);
    item("mniStatSale")->trigger();
    QCOMPARE(m_app->frmMain->findChild<QDialog*>("TfrmStatSale")->isVisible(), true);
    item("mniUser")->trigger();
    QVERIFY(m_app->frmMain->findChild<QDialog*>("TfrmUser")->isVisible());
    item("mniBackup")->trigger();
    QVERIFY(m_app->frmDatabaseBackup->isVisible());
    item("mniHelp")->trigger();
    QVERIFY(m_app->frmHelp->isVisible());
    QVERIFY(
        m_app->frmHelp->text().startsWith("1、普通用户\n     只能添加收据，不能修改和删除\n\n2、管理员用户"));
    // Clicking the message label closes the help window.
    QTest::mouseClick(m_app->frmHelp->findChild<QLabel*>("lblMsg"), Qt::LeftButton);
    QVERIFY(!m_app->frmHelp->isVisible());
    // The whole walk through the menus showed no message box.
    QVERIFY(m_prompts->boxes.isEmpty());
}

void TestMainShell::ordinaryUserItem()
{
    CurrentUser = {"clerk", "王小明", kPowerOrdinary};
    createWindows();
    QCOMPARE(m_app->frmMain->currentUserItem()->text(), QString("当前用户：王小明 [ 普通用户 ]"));
}

void TestMainShell::windowStateIsRemembered()
{
    // A stored value of 5 opens the window maximised here.
    WriteIniInteger(kMainSection, "WindowState", 5);
    createWindows();
    QVERIFY(m_app->frmMain->isMaximized());

    // Written again, because creating and maximising the window may already have stored a new
    // state.
    WriteIniInteger(kMainSection, "WindowState", 5);
    m_app->frmMain->showMinimized();
    QTest::qWait(20);
    m_app->frmMain->resize(800, 600);
    QCOMPARE(ReadIniInteger(kMainSection, "WindowState", -9), 5); // nothing written while minimised

    m_app->frmMain->showNormal();
    m_app->frmMain->resize(900, 640);
    // QTRY waits for the write that follows the window's state events: 0 for a normal window, 1
    // for a maximised one.
    QTRY_COMPARE(ReadIniInteger(kMainSection, "WindowState", -9), 0);
    m_app->frmMain->showMaximized();
    QTRY_COMPARE(ReadIniInteger(kMainSection, "WindowState", -9), 1);
}

void TestMainShell::skinMenu()
{
    createWindows();
    QCOMPARE(checkedItems("mniSkin"),
             (QList<QAction*>{item("mniActiveSkin"), checkedItems("mniSkin").value(1)}));
    QCOMPARE(checkedItems("mniSkin").value(1)->text(), QString("Notes Sport"));
    QVERIFY(!qApp->styleSheet().isEmpty());

    QAction* wood = nullptr;
    for (QAction* a : m_app->frmMain->findChild<QMenu*>("mniSkin")->actions()) {
        if (a->text() == "Wood")
            wood = a;
    }
    QVERIFY(wood);
    wood->trigger();
    // Choosing a skin stores its name and checks it instead of the previous skin.
    QCOMPARE(ReadIniString(kMainSection, "Skin", ""), QString("Wood"));
    QCOMPARE(checkedItems("mniSkin"), (QList<QAction*>{item("mniActiveSkin"), wood}));
    const QString woodSheet = qApp->styleSheet();

    // Turning the toggle off clears the style sheet but keeps the chosen skin, so turning it on
    // restores the same sheet.
    item("mniActiveSkin")->trigger(); // off: the plain look
    QCOMPARE(ReadIniBool(kMainSection, "ActiveSkin", true), false);
    QVERIFY(qApp->styleSheet().isEmpty());
    item("mniActiveSkin")->trigger();
    QCOMPARE(ReadIniBool(kMainSection, "ActiveSkin", false), true);
    QCOMPARE(qApp->styleSheet(), woodSheet);

    // The separator and the menu's own item change nothing.
    const QByteArray before = m_folder->readFile("Data/Config.ini");
    for (QAction* a : m_app->frmMain->findChild<QMenu*>("mniSkin")->actions()) {
        if (a->isSeparator())
            m_app->frmMain->mniSkinClick(a);
    }
    // The menu's own action, passed directly to the click handler.
    m_app->frmMain->mniSkinClick(m_app->frmMain->findChild<QMenu*>("mniSkin")->menuAction());
    QCOMPARE(m_folder->readFile("Data/Config.ini"), before);
    QCOMPARE(qApp->styleSheet(), woodSheet);
}

void TestMainShell::unknownSkinChecksNothing()
{
    // A stored skin that matches no item leaves only the toggle checked.
    WriteIniString(kMainSection, "Skin", "Aqua");
    createWindows();
    QCOMPARE(checkedItems("mniSkin"), QList<QAction*>{item("mniActiveSkin")});
}

void TestMainShell::languageMenu()
{
    createWindows();
    const QList<QAction*> items = m_app->frmMain->findChild<QMenu*>("mnLanguage")->actions();
    // One item per .ini file in Data/Language.
    QCOMPARE(items.size(), 2);
    QCOMPARE(checkedItems("mnLanguage").size(), 1);
    QCOMPARE(checkedItems("mnLanguage").first()->text(), QString("简体中文"));

    // The order of the items is not assumed.
    QAction* english = items[0]->text() == "English" ? items[0] : items[1];
    english->trigger();
    QCOMPARE(checkedItems("mnLanguage"), QList<QAction*>{english});
    QCOMPARE(ReadIniString(kMainSection, "CurrentLanguage", ""), QString("English"));
    QCOMPARE(m_prompts->lastText(), QString("设置成功，重启软件后生效！"));
    // Takes effect at the next start only.
    QCOMPARE(m_app->frmMain->findChild<QMenu*>("mniSystem")->title(), QString("系统功能"));
}

void TestMainShell::helpMenuAndCalculator()
{
    createWindows();
    item("mniHomePage")->trigger();
    // Written after the windows exist and still used, so the address is read when the item is
    // triggered.
    WriteIniString(kMainSection, "QQServiceUrl", "https://school.example.org/qq");
    item("mniQQService")->trigger();
    item("mniWangWangService")->trigger();
    // The three opens are recorded in order, the configured address second.
    QCOMPARE(m_prompts->opened.size(), 3);
    QCOMPARE(m_prompts->opened[1], QUrl("https://school.example.org/qq"));
    QVERIFY(m_prompts->opened[0].isValid() && m_prompts->opened[2].isValid());

    const QByteArray path = qgetenv("PATH");
    QTemporaryDir bin;
    // PATH points at an empty folder, so no calculator is found and a hint box is shown.
    qputenv("PATH", bin.path().toUtf8());
    m_app->frmMain->CalculatorClick();
    QCOMPARE(m_prompts->boxes.size(), 1);
    QCOMPARE(m_prompts->boxes[0].title, QString("提示"));

    // An executable file under the name the click searches PATH for; the second click starts it by
    // its full path.
    QFile calc(bin.path() + "/galculator");
    QVERIFY(calc.open(QIODevice::WriteOnly));
    calc.write("#!/bin/sh\n");
    calc.close();
    calc.setPermissions(QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    m_app->frmMain->CalculatorClick();
    // PATH is restored before the compare, so a failing compare cannot leave it changed.
    qputenv("PATH", path);
    QCOMPARE(m_prompts->started, QStringList{bin.path() + "/galculator"});
}

void TestMainShell::backupFolderItem()
{
    createWindows();
    item("mniBackupFolder")->trigger();
    // Without the folder the user is told that no backup exists yet, and nothing is opened.
    QCOMPARE(m_prompts->lastText(), QString("尚未备份，目录不存在！"));
    QVERIFY(m_prompts->opened.isEmpty());

    QDir().mkpath(BackupFolderPath);
    item("mniBackupFolder")->trigger();
    QCOMPARE(m_prompts->opened, QList<QUrl>{QUrl::fromLocalFile(BackupFolderPath)});

    // Choosing a backup to restore starts in the backup folder.
    m_app->frmDatabaseRestore->imgSelectClick();
    QCOMPARE(m_prompts->lastFolder, BackupFolderPath);
}

void TestMainShell::whatNothingOpensIsNamed_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("named");
    // Each row names an item and a text the message must contain.
    QTest::newRow("a web address of the help menu") << "mniQQService"
                                                    << "https://school.example.org/qq";
    QTest::newRow("the backup folder") << "mniBackupFolder"
                                       << "备份";
}

// A desktop without xdg-open (or without a browser) opens nothing: the user is told what to open by hand.
void TestMainShell::whatNothingOpensIsNamed()
{
    QFETCH(QString, item);
    QFETCH(QString, named);
    WriteIniString(kMainSection, "QQServiceUrl", "https://school.example.org/qq");
    createWindows();
    QDir().mkpath(BackupFolderPath);
    // Makes the recorder report the open as failed; the attempt is still recorded, as the count of
    // one shows.
    m_prompts->shellOpens = false;
    this->item(qPrintable(item))->trigger();
    QCOMPARE(m_prompts->opened.size(), 1);
    QCOMPARE(m_prompts->boxes.size(), 1);
    QCOMPARE(m_prompts->boxes[0].title, QString("提示"));
    const QString said = m_prompts->boxes[0].text;
    QVERIFY2(said.contains(named) && said.contains("手动打开") && said.contains("xdg-utils"),
             qPrintable(said));
    if (item == "mniBackupFolder")
        QVERIFY(said.contains(QDir::toNativeSeparators(BackupFolderPath)));

    // Where the desktop opens it, nothing is said.
    m_prompts->shellOpens = true;
    this->item(qPrintable(item))->trigger();
    QCOMPARE(m_prompts->opened.size(), 2);
    QCOMPARE(m_prompts->boxes.size(), 1);
}

void TestMainShell::closingBacksUpSilently()
{
    createWindows();
    QVERIFY(!QDir(BackupFolderPath).exists());
    m_app->frmMain->close();
    // Lists the folder again on every call, so each count is current.
    const auto files = [] { return QDir(BackupFolderPath).entryList({"Data_*.bak"}, QDir::Files); };
    QCOMPARE(files().size(), 1);
    // The close backup's name ends with a fixed suffix.
    QVERIFY(files().first().endsWith("_关闭时.bak"));
    QVERIFY(m_app->frmDatabaseBackup->message().startsWith("提示：备份数据成功 "));

    // Closing again with nothing changed writes no second copy; after a change it does.
    m_app->frmMain->show();
    m_app->frmMain->close();
    QCOMPARE(files().size(), 1);
    QVERIFY2(m_app->frmDatabaseBackup->message().startsWith("提示：数据自上次备份以来没有变化，无需再备份 "),
             qPrintable(m_app->frmDatabaseBackup->message()));
    // A change in the data, so the next close must make a second copy.
    ExecFixtureSql("insert into tb_School (Name) values (?)", {"第一中学"});
    // Made a day earlier, so that the next close's name (to the second) is free.
    QVERIFY(QFile::rename(BackupFolderPath + u'/' + files().first(),
                          CloseBackupFileName(BackupFolderPath, QDateTime::currentDateTime().addDays(-1))));
    m_app->frmMain->show();
    m_app->frmMain->close();
    QCOMPARE(files().size(), 2);
    // All three closes were silent.
    QVERIFY(m_prompts->boxes.isEmpty());
}

// A backup that cannot be made at close (here its folder's parent is missing) is said, and the program
// closes.
void TestMainShell::closingSaysAFailedBackup()
{
    createWindows();
    // Set after the windows exist, so the close uses a folder whose parent is missing.
    BackupFolderPath = m_folder->path() + "/missing/备份";
    m_app->frmMain->close();
    // The window closes even though its backup failed.
    QVERIFY(!m_app->frmMain->isVisible());
    QCOMPARE(m_prompts->boxes.size(), 1);
    QVERIFY2(m_prompts->lastText().startsWith("关闭前的自动备份未能完成："),
             qPrintable(m_prompts->lastText()));
    QVERIFY2(m_prompts->lastText().contains(m_folder->path() + "/missing"),
             qPrintable(m_prompts->lastText()));
}

// On a server the copy made at close holds the whole office's data: only an administrator's desk makes it.
void TestMainShell::closingOnAServerBacksUpForAdministratorsOnly()
{
    // Runs only when a test server is named in the environment.
    if (TestServer().isEmpty())
        QSKIP("no test server named in PIAOANTONG_TEST_PG");
    UseTestServer(TestServer());
    QString error;
    // A fresh schema, so earlier runs leave no data or settings behind.
    QVERIFY2(ResetTestServerSchema(&error), qPrintable(error));
    auto backups = [] { return QDir(BackupFolderPath).entryList({"Data_*.bak"}, QDir::Files).size(); };
    CurrentUser = {"clerk", "王小明", kPowerOrdinary};
    createWindows();
    m_app->frmMain->close();
    // A clerk's close on the server writes no backup.
    QCOMPARE(backups(), 0);
    // New windows are built for the administrator below.
    m_app.reset();

    CurrentUser = {"admin", "系统管理员", kPowerAdmin};
    createWindows();
    m_app->frmMain->close();
    QCOMPARE(backups(), 1);
    QVERIFY(m_prompts->boxes.isEmpty());
}

// The numbering the whole office shares is not a clerk's to change.
void TestMainShell::numberingOnAServerIsChangedByAdministrators()
{
    if (TestServer().isEmpty())
        QSKIP("no test server named in PIAOANTONG_TEST_PG");
    UseTestServer(TestServer());
    QString error;
    QVERIFY2(ResetTestServerSchema(&error), qPrintable(error));
    // The desk's own counter starts at 0005, which is what the window shows.
    WriteIniString(kMainSection, kKeyBeginNum, "0005");
    CurrentUser = {"clerk", "王小明", kPowerOrdinary};
    createWindows();
    m_app->frmReceiptNO->show();
    auto* counter = m_app->frmReceiptNO->findChild<QLineEdit*>("edtBeginNum");
    QCOMPARE(counter->text(), QString("0005"));
    counter->setText("0100");
    m_app->frmReceiptNO->btnSaveClick();
    // The clerk is refused in the window's message and the counter stays as it was.
    QCOMPARE(m_app->frmReceiptNO->message(), QString("提示: 只有管理员才能修改全办公室共用的收据编号设置！"));
    QCOMPARE(GetReceiptNOBeginNum(), QString("0005"));
    m_app.reset();

    CurrentUser = {"admin", "系统管理员", kPowerAdmin};
    createWindows();
    m_app->frmReceiptNO->show();
    m_app->frmReceiptNO->findChild<QLineEdit*>("edtBeginNum")->setText("0100");
    m_app->frmReceiptNO->btnSaveClick();
    QCOMPARE(m_app->frmReceiptNO->message(), QString("提示: 保存成功！"));
    // The administrator's value lands in the server's tb_Setting row.
    QCOMPARE(GetStringList("select Value from tb_Setting where Name = 'ReceiptNOBeginNum'").value(),
             QStringList{"0100"});
    QCOMPARE(ReadIniString(kMainSection, kKeyBeginNum, ""), QString("0005")); // the desk's own file untouched
}

void TestMainShell::startUpFollowsTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("cancel");
    // Each row pairs a language with the translation of Qt's Cancel expected after set-up.
    QTest::newRow("Chinese") << "简体中文"
                             << "取消";
    QTest::newRow("English") << "English"
                             << "Cancel";
}

void TestMainShell::startUpFollowsTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, cancel);
    WriteIniString(kMainSection, "CurrentLanguage", language);
    // SetUpApplication reads CurrentLanguage and installs the matching translators.
    SetUpApplication(*qApp);
    // Qt's own buttons and dialogs speak the interface's language.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
    // A display name would be appended by the desktop to every caption.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    // Translators are removed so the next row, and later tests, start with none installed.
    for (QTranslator* translator : qApp->findChildren<QTranslator*>())
        QCoreApplication::removeTranslator(translator);
}

QTEST_MAIN(TestMainShell)
#include "TestMainShell.moc"
