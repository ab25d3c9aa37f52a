#include "AppWindows.h"

#include "CurrentUser.h"
#include "IniHelper.h"
#include "ReceiptEditor.h"
#include "ReceiptList.h"
#include "ReportDesigner.h"
#include "TestSupport.h"
#include "ufrmMain.h"
#include <memory>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

// Runs once per screen (an offscreen screen of 1366×768 and of 1920×1080) and scale factor (1, 1.25, 1.5, 2):
// what a clerk sees on a first start, and that no window reaches past the screen or draws over itself.
class TestDeskGeometry : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppWindows> m_app; // the windows of the start being played

private slots:
    void init();
    void cleanup();
    void firstStartShowsTheWork();
    void nothingOverlaps();
    void everyWindowWithinTheScreen();
    void designerWithinTheScreen();
    void splitterPositionIsRemembered();

private:
    static int wholeRowsShown(const QTableView* view);
    // A maximised window's frame is the window manager's business (the offscreen screen draws a frame past
    // the edge); its client area must lie within the screen, any other window whole.
    static bool within(const QRect& available, const QWidget* window)
    {
        return available.contains(window->isMaximized() ? window->geometry() : window->frameGeometry());
    }
    static bool scaled() { return qEnvironmentVariableIsSet("QT_SCALE_FACTOR"); }
    void showMain();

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
    m_app.reset();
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

void TestDeskGeometry::showMain()
{
    m_app = std::make_unique<AppWindows>();
    m_app->frmMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_app->frmMain));
    QTest::qWait(50);
}

void TestDeskGeometry::firstStartShowsTheWork()
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    showMain();

    // The window lies within the screen.
    QVERIFY2(within(available, m_app->frmMain),
             qPrintable(QStringLiteral("%1x%2").arg(m_app->frmMain->width()).arg(m_app->frmMain->height())));
    // Its content fits across on every screen an office has (a screen of 683 logical pixels, 1366 at twice
    // the scale, is not one): never a sideways scroll to reach a field or a button; the editor's buttons
    // where the clerk sees them at once, the list's across from them (below the editor on a low screen).
    auto* scroll = m_app->frmMain->findChild<QScrollArea*>("scrMain");
    if (available.width() >= 900) {
        // A slow machine may still be settling the layout a moment after the window shows.
        QTRY_COMPARE(scroll->horizontalScrollBar()->maximum(), 0);
        const QRect seen = scroll->viewport()->rect();
        for (const char* name : {"btnAdd", "btnEdit", "btnClean", "btnPreviewReceipt", "btnPrintReceipt"}) {
            auto* button = m_app->frmMain->findChild<QWidget*>(name);
            const QRect place(button->mapTo(scroll->viewport(), QPoint(0, 0)), button->size());
            const bool listButton = QByteArray(name).endsWith("Receipt");
            QVERIFY2(listButton ? seen.left() <= place.left() && place.right() <= seen.right()
                                : seen.contains(place),
                     name);
        }
    }

    if (scaled())
        return; // the rows that fit are a matter of the screen's size in logical pixels, tried unscaled
    const int lineRows = wholeRowsShown(m_app->frmMain->editor()->lineGrid());
    const int listRows = wholeRowsShown(m_app->frmMain->findChild<QTableView*>("sgList"));
    // With rows 30 high, a 768-pixel screen cannot hold eight of each under the header, totals and menus: the
    // list keeps five of its newest rows (where the receipt just saved appears), the lines take the rest.
    const bool low = available.height() < 1000;
    QVERIFY2(lineRows >= (low ? 4 : 8), qPrintable(QString::number(lineRows)));
    QVERIFY2(listRows >= (low ? 5 : 8), qPrintable(QString::number(listRows)));

    // Nothing in the editor overlaps: the totals row lies below the grid, the buttons within the window.
    QWidget* grid = m_app->frmMain->editor()->lineGrid();
    QWidget* totals = m_app->frmMain->findChild<QWidget*>("edtTotalMoney");
    QVERIFY(totals->mapTo(m_app->frmMain, QPoint(0, 0)).y() >=
            grid->mapTo(m_app->frmMain, QPoint(0, grid->height())).y());
    QWidget* add = m_app->frmMain->findChild<QWidget*>("btnAdd");
    QVERIFY(m_app->frmMain->rect().contains(QRect(add->mapTo(m_app->frmMain, QPoint(0, 0)), add->size())));

    // The date column shows a date with its time whole.
    auto* list = m_app->frmMain->findChild<QTableView*>("sgList");
    const QString date = list->model()->index(0, 2).data().toString();
    QVERIFY(list->columnWidth(2) >= list->fontMetrics().horizontalAdvance(date) + 8);
}

// Controls of the main window never lie over one another, however small the screen: below the size the
// content needs, it scrolls.
void TestDeskGeometry::nothingOverlaps()
{
    // The list's chosen days show two date pickers more in its tool row: the widest it gets.
    WriteIniInteger(kMainSection, "ReceiptListFilter", 4);
    showMain();
    QVERIFY(m_app->frmMain->findChild<QWidget*>("dtpListTo")->isVisibleTo(m_app->frmMain));
    // The note after a save never widens the window nor pushes its buttons out, however long.
    const int across =
        m_app->frmMain->findChild<QScrollArea*>("scrMain")->widget()->minimumSizeHint().width();
    m_app->frmMain->findChild<TReceiptList*>()->showSaveMessage(
        QStringLiteral("收据 A2612130001 已保存（A2612130000 已被其他收据使用）").repeated(3));
    QCoreApplication::processEvents();
    QCOMPARE(m_app->frmMain->findChild<QScrollArea*>("scrMain")->widget()->minimumSizeHint().width(), across);
    QVERIFY2(within(QGuiApplication::primaryScreen()->availableGeometry(), m_app->frmMain),
             qPrintable(QStringLiteral("%1x%2").arg(m_app->frmMain->width()).arg(m_app->frmMain->height())));
    QList<QWidget*> controls;
    for (QWidget* widget : m_app->frmMain->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(m_app->frmMain) || widget->isWindow())
            continue;
        const bool control =
            qobject_cast<QLabel*>(widget) || qobject_cast<QComboBox*>(widget) ||
            qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
            (qobject_cast<QAbstractButton*>(widget) && widget->parent()->inherits("QWidget") &&
             !widget->parent()->inherits("QAbstractItemView") &&
             !widget->parent()->inherits("QHeaderView")) ||
            (qobject_cast<QLineEdit*>(widget) && !widget->parent()->inherits("QComboBox") &&
             !widget->parent()->inherits("QAbstractSpinBox"));
        // The cells of a table are not controls of the window.
        bool insideView = false;
        for (QObject* up = widget->parent(); up && up != m_app->frmMain; up = up->parent())
            insideView = insideView || up->inherits("QAbstractItemView");
        if (control && !insideView && widget->width() > 0 && widget->height() > 0)
            controls << widget;
    }
    QVERIFY(controls.size() > 40);
    auto placed = [this](QWidget* w) { return QRect(w->mapTo(m_app->frmMain, QPoint(0, 0)), w->size()); };
    for (int i = 0; i < controls.size(); ++i) {
        for (int j = i + 1; j < controls.size(); ++j) {
            QWidget* a = controls[i];
            QWidget* b = controls[j];
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            const QRect overlap = placed(a).intersected(placed(b));
            QVERIFY2(overlap.isEmpty(), qPrintable(a->objectName() + " / " + b->objectName()));
        }
    }
}

// Every window a menu item opens lies within the screen's available area.
void TestDeskGeometry::everyWindowWithinTheScreen()
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    showMain();
    QVERIFY2(within(available, m_app->frmMain), "TfrmMain");
    for (QAction* top : m_app->frmMain->menuBar()->actions()) {
        const QList<QAction*> items = top->menu() ? top->menu()->actions() : QList<QAction*>{top};
        for (QAction* item : items) {
            const QString name = item->objectName();
            // Items that open no window of the program (skins, languages, web pages, a folder).
            if (item->isSeparator() || !name.startsWith(QLatin1String("mni")) || name == u"mniBackupFolder" ||
                name == u"mniActiveSkin" || name == u"mniHomePage" || name.endsWith(QLatin1String("Service")))
                continue;
            item->trigger();
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window == m_app->frmMain || !window->isVisible() || window->inherits("QMenu"))
                    continue;
                // A period of chosen days shows two date pickers more in the filter row: the widest it gets.
                if (auto* period = window->findChild<QComboBox*>(QStringLiteral("cbbPeriod"))) {
                    period->setCurrentIndex(period->count() - 1);
                    QCoreApplication::processEvents();
                }
                QVERIFY2(within(available, window),
                         qPrintable(window->objectName() +
                                    QStringLiteral(" %1x%2").arg(window->width()).arg(window->height())));
                window->hide();
            }
        }
    }
}

// The layout designer, a large window of its own, opens within the screen too.
void TestDeskGeometry::designerWithinTheScreen()
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QString layout = QStringLiteral(PIAOANTONG_SOURCE_DIR "/Data/Template/二等分（固定行数）.fr3");
    ReportDesigner designer(layout);
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    QVERIFY2(within(available, &designer),
             qPrintable(QStringLiteral("%1x%2").arg(designer.width()).arg(designer.height())));
    // Every tool is on the bar, 关闭 last among them: none hides behind the bar's overflow arrow.
    QCoreApplication::processEvents();
    for (auto* bar : designer.findChildren<QToolBar*>()) {
        for (QAction* action : bar->actions()) {
            QWidget* tool = bar->widgetForAction(action);
            if (action->isSeparator() || !action->isVisible() || !tool)
                continue;
            QVERIFY2(tool->isVisible() && bar->rect().contains(tool->geometry()), qPrintable(action->text()));
        }
    }
}

void TestDeskGeometry::splitterPositionIsRemembered()
{
    if (scaled())
        QSKIP("the position is in logical pixels; tried unscaled");
    m_app = std::make_unique<AppWindows>();
    m_app->frmMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_app->frmMain));
    auto* splitter = m_app->frmMain->findChild<QSplitter*>("splMain");
    const QList<int> sizes = splitter->sizes();
    const int moved = sizes[0] + 40;
    // As the handle does when dragged.
    QMetaObject::invokeMethod(splitter, [&] {
        splitter->setSizes({moved, sizes[1] - 40});
        emit splitter->splitterMoved(moved, 1);
    });
    QCOMPARE(ReadIniInteger(kMainSection, "SplitterPosition", 0), moved);
    m_app.reset();

    m_app = std::make_unique<AppWindows>();
    m_app->frmMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_app->frmMain));
    QCOMPARE(m_app->frmMain->findChild<QSplitter*>("splMain")->sizes().value(0), moved);
}

QTEST_MAIN(TestDeskGeometry)
#include "TestDeskGeometry.moc"
