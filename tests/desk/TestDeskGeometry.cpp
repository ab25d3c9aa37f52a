#include "AppWindows.h"
#include "CurrentUser.h"
#include "IniHelper.h"
#include "ReceiptEditor.h"
#include "ReceiptList.h"
#include "TestSupport.h"
#include "ufrmMain.h"

#include <QHeaderView>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

// Runs once per screen size (the test is registered with an offscreen screen of 1366×768 and of 1920×1080):
// what a clerk sees of the lines and the list on a first start.
class TestDeskGeometry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstStartShowsTheWork();
    void splitterPositionIsRemembered();

private:
    static int wholeRowsShown(const QTableView* view);

    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<RecordingPrompts> m_prompts;
};

void TestDeskGeometry::init()
{
    m_folder = std::make_unique<TempProgramFolder>();
    m_prompts = std::make_unique<RecordingPrompts>();
    WriteIniString(kMainSection, "DatabaseBackupPath", m_folder->path() + "/备份");
    CurrentUser = {"admin", "系统管理员", kPowerAdmin};
    for (int i = 1; i <= 20; ++i)
        ExecFixtureSql("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, TotalMoney) values (?, "
                       "'2026-12-13 10:30:00', 1)",
                       {QString::number(i)});
}

void TestDeskGeometry::cleanup()
{
    DestroyAppWindows();
    m_prompts.reset();
    m_folder.reset();
}

int TestDeskGeometry::wholeRowsShown(const QTableView* view)
{
    int rows = 0;
    const QRect visible = view->viewport()->rect();
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        const QRect cell = view->visualRect(view->model()->index(r, 0));
        if (visible.contains(cell.topLeft()) && visible.contains(cell.bottomLeft()))
            ++rows;
    }
    return rows;
}

void TestDeskGeometry::firstStartShowsTheWork()
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    CreateAppWindows();
    frmMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(frmMain));
    QTest::qWait(50);

    // The window lies within the screen.
    QVERIFY2(available.contains(frmMain->frameGeometry()),
             qPrintable(QStringLiteral("%1x%2").arg(frmMain->width()).arg(frmMain->height())));

    const int lineRows = wholeRowsShown(frmMain->editor()->lineGrid());
    const int listRows = wholeRowsShown(frmMain->findChild<QTableView*>("sgList"));
    // With rows 30 high, a 768-pixel screen cannot hold eight of each under the header, totals and menus:
    // the lines come first, and the list keeps its newest rows (where the receipt just saved appears).
    const bool low = available.height() < 1000;
    QVERIFY2(lineRows >= (low ? 6 : 8), qPrintable(QString::number(lineRows)));
    QVERIFY2(listRows >= (low ? 2 : 8), qPrintable(QString::number(listRows)));

    // Nothing in the editor overlaps: the totals row lies below the grid, the buttons within the window.
    QWidget* grid = frmMain->editor()->lineGrid();
    QWidget* totals = frmMain->findChild<QWidget*>("edtTotalMoney");
    QVERIFY(totals->mapTo(frmMain, QPoint(0, 0)).y() >= grid->mapTo(frmMain, QPoint(0, grid->height())).y());
    QWidget* add = frmMain->findChild<QWidget*>("btnAdd");
    QVERIFY(frmMain->rect().contains(QRect(add->mapTo(frmMain, QPoint(0, 0)), add->size())));

    // The date column shows a date with its time whole.
    auto* list = frmMain->findChild<QTableView*>("sgList");
    const QString date = list->model()->index(0, 2).data().toString();
    QVERIFY(list->columnWidth(2) >= list->fontMetrics().horizontalAdvance(date) + 8);
}

void TestDeskGeometry::splitterPositionIsRemembered()
{
    CreateAppWindows();
    frmMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(frmMain));
    auto* splitter = frmMain->findChild<QSplitter*>("splMain");
    const QList<int> sizes = splitter->sizes();
    const int moved = sizes[0] - 60;
    // As the handle does when dragged.
    QMetaObject::invokeMethod(splitter, [&] {
        splitter->setSizes({moved, sizes[1] + 60});
        emit splitter->splitterMoved(moved, 1);
    });
    QCOMPARE(ReadIniInteger(kMainSection, "SplitterPosition", 0), moved);
    DestroyAppWindows();

    CreateAppWindows();
    frmMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(frmMain));
    QCOMPARE(frmMain->findChild<QSplitter*>("splMain")->sizes().value(0), moved);
}

QTEST_MAIN(TestDeskGeometry)
#include "TestDeskGeometry.moc"
