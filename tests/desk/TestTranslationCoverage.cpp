// The delivered English file must cover every text that translation touches in every window that exists.
#include "AppWindows.h"

#include "CurrentUser.h"
#include "FormTranslation.h"
#include "IniHelper.h"
#include "LanguageHelper.h"
#include "PrinterPaper.h"
#include "ReportDesigner.h"
#include "RowTableModel.h"
#include "StatQueries.h"
#include "TestSupport.h"
#include "ufrmLogin.h"
#include "ufrmMain.h"
#include <memory>

#include <QAbstractButton>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

class TestTranslationCoverage : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppWindows> m_app; // the windows of the start being played

private slots:
    void everyWindowIsInEnglish();
    void everythingShownIsInEnglish();
    void everyMessageHasItsEnglish();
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

bool hasChinese(const QString& text)
{
    static const QRegularExpression chinese(
        QStringLiteral("[\\x{3000}-\\x{303f}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return text.contains(chinese);
}

// Every text of the program that a person sees in `window` once it is shown: captions, menus, labels,
// buttons and their hints, headings, fixed list entries, chart titles. Field contents are data and are left
// out; so are the names of the languages, each written in its own language.
QStringList chineseOnScreen(QWidget* window)
{
    QStringList found;
    auto check = [&](const QObject* owner, const QString& text) {
        if (hasChinese(text))
            found << owner->objectName() + u'@' + window->objectName() + QStringLiteral(": ") + text;
    };
    check(window, window->windowTitle());
    for (QObject* object : window->findChildren<QObject*>()) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (widget && !widget->isVisibleTo(window))
            continue;
        if (auto* menu = qobject_cast<QMenu*>(object)) {
            check(menu, menu->title());
            for (QAction* action : menu->actions()) {
                if (menu->objectName() != u"mnLanguage" && action->isVisible())
                    check(menu, action->text() + action->toolTip());
            }
        } else if (auto* label = qobject_cast<QLabel*>(object)) {
            check(label, label->text() + label->toolTip());
        } else if (auto* button = qobject_cast<QAbstractButton*>(object)) {
            check(button, button->text() + button->toolTip());
        } else if (auto* group = qobject_cast<QGroupBox*>(object)) {
            check(group, group->title());
        } else if (auto* box = qobject_cast<QComboBox*>(object)) {
            // Only the fixed entries of a list-only box; an editable box offers stored names.
            if (!box->isEditable()) {
                for (int i = 0; i < box->count(); ++i)
                    check(box, box->itemText(i));
            }
        } else if (auto* view = qobject_cast<QTableView*>(object); view && view->model()) {
            // The headings, and the cells: the data here is in English, so a Chinese cell is a stored word
            // of the program (a power, a log's action) shown as stored.
            const QAbstractItemModel* model = view->model();
            for (int c = 0; c < model->columnCount(); ++c) {
                check(view, model->headerData(c, Qt::Horizontal).toString());
                for (int r = 0; r < std::min(model->rowCount(), 20); ++r) {
                    if (!view->isColumnHidden(c))
                        check(view, model->index(r, c).data().toString());
                }
            }
        } else if (auto* pane = qobject_cast<QPlainTextEdit*>(object); pane && pane->isReadOnly()) {
            check(pane, pane->toPlainText());
        } else if (auto* chartView = qobject_cast<QChartView*>(object); chartView && chartView->chart()) {
            check(chartView, chartView->chart()->title());
            for (QAbstractAxis* axis : chartView->chart()->axes())
                check(chartView, axis->titleText());
        }
    }
    return found;
}

// The delivered English file, chosen as the interface language.
bool switchToEnglish(const TempProgramFolder& folder)
{
    return QFile::copy(PIAOANTONG_SOURCE_DIR "/Data/Language/English.ini",
                       folder.dataPath() + "/Language/English.ini") &&
           WriteIniString(kMainSection, "CurrentLanguage", "English");
}

} // namespace

// Switched to English, a clerk sees no Chinese left in any window of the program, shown as it is used.
void TestTranslationCoverage::everythingShownIsInEnglish()
{
    TempProgramFolder folder;
    RecordingPrompts prompts;
    QVERIFY(switchToEnglish(folder));
    // The delivered sample names are data, in whatever language the office wrote them; here they are in
    // English, so that every Chinese text left on screen is the program's own.
    for (const char* table : {"tb_School", "tb_Major", "tb_Teacher", "tb_StudyTime", "tb_PayType",
                              "tb_Accountant", "tb_Recheck", "tb_Cashier", "tb_Remark", "tb_ProductUnit"})
        ExecFixtureSql(QStringLiteral("delete from %1").arg(QLatin1String(table)));
    ExecFixtureSql("insert into tb_PayType (Name) values ('Cash')");
    ExecFixtureSql("update tb_User set RealName = 'Administrator'");
    ExecFixtureSql("insert into tb_User (UserName, RealName, PWD, Power, Status) "
                   "values ('clerk', 'Clerk', '', '普通用户', '失效')");
    // A log row as a change of that account writes it, labels and stored words in the program's language.
    ExecFixtureSql("insert into tb_OperationLog (LogTime, UserName, Action, ReceiptNO, Detail) values "
                   "('2026-12-13 10:30:00', 'admin', '修改用户', '', ?)",
                   {QStringLiteral("用户名：clerk\n用户权限：管理员 → 普通用户\n状态：有效 → 失效")});
    CurrentUser = {"admin", "Administrator", kPowerAdmin};

    TfrmLogin login;
    login.show();
    QStringList found = chineseOnScreen(&login);
    login.close();

    m_app = std::make_unique<AppWindows>();
    m_app->frmMain->resize(995, 657);
    m_app->frmMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_app->frmMain));
    found << chineseOnScreen(m_app->frmMain);

    // At the designed width every menu stays reachable: none lies under the corner items or past the bar.
    QMenuBar* bar = m_app->frmMain->menuBar();
    const QRect corner = bar->cornerWidget(Qt::TopRightCorner)->geometry();
    for (QAction* top : bar->actions()) {
        if (!top->isVisible())
            continue;
        const QRect place = bar->actionGeometry(top);
        QVERIFY2(!place.isEmpty() && bar->rect().contains(place) && !place.intersects(corner),
                 qPrintable(top->text()));
    }

    for (QWidget* window : m_app->frmMain->findChildren<QWidget*>()) {
        if (!window->isWindow() || window->inherits("QMenu") || window->objectName() == u"TfrmBaseForm")
            continue;
        window->show();
        QTest::qWait(20);
        found << chineseOnScreen(window);
        // A statistics window drawn as a chart: its title and axes.
        if (auto* style = window->findChild<QComboBox*>("cbShowStyle")) {
            style->setCurrentIndex(1);
            found << chineseOnScreen(window);
            style->setCurrentIndex(0);
        }
        // The caption a window shows after its status countdown has run out.
        for (QTimer* timer : window->findChildren<QTimer*>()) {
            for (int i = 0; i < 6; ++i)
                QMetaObject::invokeMethod(timer, "timeout");
        }
        found << chineseOnScreen(window);
        window->hide();
    }
    m_app.reset();

    // The layout designer, opened from the template window (on a layout whose name, data, is in English).
    const QString layout = folder.dataPath() + "/Template/A4 fixed rows.fr3";
    QVERIFY(QFile::copy(PIAOANTONG_SOURCE_DIR "/Data/Template/A4纸张（固定行数）.fr3", layout));
    ReportDesigner designer(layout);
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    found << chineseOnScreen(&designer);
    // Its own dialogs: page setup, the text of a text object, the font.
    auto* tools = designer.findChild<QToolBar*>("designerToolBar");
    QVERIFY(tools);
    QVERIFY(designer.selectObject(QStringLiteral("Memo1")) || designer.selectObject(QStringLiteral("Memo2")));
    for (const char* item : {"页面设置...", "字体..."}) {
        QAction* action = nullptr;
        for (QAction* candidate : tools->actions()) {
            if (candidate->text() == TranslateText(QString::fromUtf8(item)))
                action = candidate;
        }
        QVERIFY2(action, item);
        QTimer::singleShot(100, [&] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                // The font dialog's caption names the layout's own family, which is data.
                dialog->setWindowTitle(dialog->windowTitle().remove(QStringLiteral("宋体")));
                found << chineseOnScreen(dialog);
                dialog->close();
            }
        });
        action->trigger();
    }
    QTimer::singleShot(100, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            found << chineseOnScreen(dialog);
            dialog->close();
        }
    });
    designer.editSelectedText();
    designer.hide();

    // The question before a receipt is printed on a paper too small for it.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait, QMarginsF()));
    prompts.questions.clear();
    SettleSmallPaper(printer, QSizeF(210, 148.5));
    static const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    for (const QString& text : prompts.questions + prompts.choiceLists.value(0)) {
        if (text.contains(chinese))
            found << text;
    }

    // The total rows of the statistics are the program's words too.
    auto receipts = QueryReceiptStatistics(StatConditions());
    QVERIFY(receipts);
    RowTableModel totals(QStringList(9, QStringLiteral("-")));
    totals.setRows(std::move(receipts->gridRows));
    QVERIFY(totals.rowCount() > 0);
    for (const QString& cell : totals.rowCells(totals.rowCount() - 1)) {
        if (cell.contains(chinese))
            found << cell;
    }
    const std::vector<QStringList> sales = SaleStatGridRows({});
    for (const QString& cell : sales.back()) {
        if (cell.contains(chinese))
            found << cell;
    }

    found.removeDuplicates();
    for (const QString& text : found)
        qWarning("left in Chinese: %s", qPrintable(text));
    QVERIFY(found.isEmpty());
}

// Every fixed message the program composes for a box, a status line or a caption has its English line: the
// texts handed to the message routines and to translation, read from the sources themselves.
void TestTranslationCoverage::everyMessageHasItsEnglish()
{
    TempProgramFolder folder;
    QVERIFY(switchToEnglish(folder));
    TranslateForm(new QWidget); // reads the chosen language
    static const QRegularExpression handed(QStringLiteral(
        "\\b(?:ShowErrorBox|ShowDoneBox|ShowNoticeBox|ShowPlainBox|AskYesNo|AskYesNoDefaultNo|AskChoice|"
        "TranslateText|TranslatePattern|StatusText|ShowStatus)\\(\\s*QStringLiteral\\(\"((?:[^\"\\\\]|\\\\.)*"
        ")\"\\)"));
    static const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    QStringList missing;
    int seen = 0;
    for (const char* part : {"desk", "foundation", "maintenance", "printing", "reference", "statistics"}) {
        QDirIterator files(QStringLiteral(PIAOANTONG_SOURCE_DIR "/") + QLatin1String(part),
                           {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString source = QString::fromUtf8(file.readAll());
            for (const QRegularExpressionMatch& match : handed.globalMatch(source)) {
                // The literal as the program holds it, its escapes undone.
                const QString literal = match.captured(1);
                QString text;
                for (qsizetype i = 0; i < literal.size(); ++i) {
                    if (literal[i] != u'\\' || i + 1 == literal.size()) {
                        text += literal[i];
                        continue;
                    }
                    const QChar escaped = literal[++i];
                    // A line break, "\r\n" as one.
                    if (escaped == u'r' && literal.mid(i + 1, 2) == QStringLiteral("\\n"))
                        i += 2;
                    text += escaped == u'n' || escaped == u'r' ? QChar(u'\n')
                            : escaped == u't'                  ? QChar(u'\t')
                                                               : escaped;
                }
                if (!text.contains(chinese))
                    continue;
                ++seen;
                if (TranslateText(text) == text)
                    missing << QFileInfo(file).fileName() + QStringLiteral(": ") + text;
            }
        }
    }
    QVERIFY(seen > 100);
    missing.removeDuplicates();
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
}

void TestTranslationCoverage::everyWindowIsInEnglish()
{
    TempProgramFolder folder;
    RecordingPrompts prompts;
    QVERIFY(switchToEnglish(folder));
    CurrentUser = {"admin", "系统管理员", kPowerAdmin};

    TfrmLogin login;
    QVERIFY2(chineseTexts(&login).isEmpty(), qPrintable(chineseTexts(&login).join(u'\n')));

    m_app = std::make_unique<AppWindows>();
    QStringList found = chineseTexts(m_app->frmMain);
    for (QWidget* window : m_app->frmMain->findChildren<QWidget*>()) {
        if (window->isWindow())
            found << chineseTexts(window);
    }
    m_app.reset();
    found.removeDuplicates();
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

QTEST_MAIN(TestTranslationCoverage)
#include "TestTranslationCoverage.moc"
