// The ten name-list windows against a real database: each window's table, refresh of the main window's
// drop-down, button rule after a change, and empty-name rule.
#include "ComboBoxHelper.h"
#include "ListRefresh.h"
#include "NameListHelper.h"
#include "ReferenceTestSupport.h"
#include "RowTableModel.h"
#include "TestSupport.h"
#include "ufrmNameList.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>

#include <memory>

class TestNameLists : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void eachWindowMaintainsItsTable_data();
    void eachWindowMaintainsItsTable();
    void blankNameFollowsTheWindowRule_data();
    void blankNameFollowsTheWindowRule();
    void duplicateTestFoldsOnlyAToZ_data();
    void duplicateTestFoldsOnlyAToZ();
    void apostropheIsStoredIntact();
    void listShowsEveryEntryWhileDropDownsOfferTheNewestHundred();
    void clickOnEmptyListChangesNothing();
    void headingClickSortsAndTheClickedEntryIsTheOneShown();
    void otherTablesAreRefused();

private:
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<RecordingPrompts> m_prompts;
    QStringList m_refreshed;
};

namespace {

std::unique_ptr<TfrmNameList> CreateWindow(const QString& className)
{
    if (className == u"TfrmSchool")
        return std::make_unique<TfrmSchool>();
    if (className == u"TfrmMajor")
        return std::make_unique<TfrmMajor>();
    if (className == u"TfrmTeacher")
        return std::make_unique<TfrmTeacher>();
    if (className == u"TfrmProductUnit")
        return std::make_unique<TfrmProductUnit>();
    if (className == u"TfrmStudyTime")
        return std::make_unique<TfrmStudyTime>();
    if (className == u"TfrmPayType")
        return std::make_unique<TfrmPayType>();
    if (className == u"TfrmAccountant")
        return std::make_unique<TfrmAccountant>();
    if (className == u"TfrmReCheck")
        return std::make_unique<TfrmReCheck>();
    if (className == u"TfrmCashier")
        return std::make_unique<TfrmCashier>();
    if (className == u"TfrmRemark")
        return std::make_unique<TfrmRemark>();
    qFatal("unknown window %s", qPrintable(className));
}

QStringList NamesIn(const QString& table)
{
    return Column(QStringLiteral("select Name from %1 order by ID").arg(table));
}

QString CountCaption(QWidget* window)
{
    return Control<QGroupBox>(window, "gbList")->title();
}

void AddWindowsTable()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("refreshesMain");
    QTest::addColumn<bool>("buttonsStayEnabled");
    QTest::addColumn<bool>("acceptsEmptyName");

    QTest::newRow("schools") << "TfrmSchool"
                             << "学校信息"
                             << "tb_School" << false << false << false;
    QTest::newRow("majors") << "TfrmMajor"
                            << "专业课程"
                            << "tb_Major" << false << false << false;
    QTest::newRow("teachers") << "TfrmTeacher"
                              << "专业教师"
                              << "tb_Teacher" << false << true << false;
    QTest::newRow("units") << "TfrmProductUnit"
                           << "课程单位"
                           << "tb_ProductUnit" << false << false << false;
    QTest::newRow("study times") << "TfrmStudyTime"
                                 << "学习时间"
                                 << "tb_StudyTime" << true << true << false;
    QTest::newRow("payment methods") << "TfrmPayType"
                                     << "付款方式"
                                     << "tb_PayType" << true << true << false;
    QTest::newRow("accountants") << "TfrmAccountant"
                                 << "会计"
                                 << "tb_Accountant" << true << true << false;
    QTest::newRow("reviewers") << "TfrmReCheck"
                               << "复核"
                               << "tb_ReCheck" << true << false << false;
    QTest::newRow("cashiers") << "TfrmCashier"
                              << "出纳"
                              << "tb_Cashier" << true << false << false;
    QTest::newRow("remarks") << "TfrmRemark"
                             << "备注"
                             << "tb_Remark" << false << false << true;
}

} // namespace

void TestNameLists::init()
{
    m_folder = std::make_unique<TempProgramFolder>();
    m_prompts = std::make_unique<RecordingPrompts>();
    m_refreshed.clear();
    SetMainNameListRefresher([this](const QString& table) { m_refreshed << table; });
}

void TestNameLists::cleanup()
{
    SetMainNameListRefresher({});
    m_prompts.reset();
    m_folder.reset();
}

void TestNameLists::eachWindowMaintainsItsTable_data()
{
    AddWindowsTable();
}

void TestNameLists::eachWindowMaintainsItsTable()
{
    QFETCH(QString, className);
    QFETCH(QString, caption);
    QFETCH(QString, table);
    QFETCH(bool, refreshesMain);
    QFETCH(bool, buttonsStayEnabled);

    const QStringList delivered = NamesIn(table);
    const QStringList refreshOnce = refreshesMain ? QStringList{table} : QStringList{};
    auto window = CreateWindow(className);
    QCOMPARE(window->metaObject()->className(), className.toLatin1());
    QCOMPARE(window->windowTitle(), caption);
    QCOMPARE(window->gridModel()->headerData(2, Qt::Horizontal).toString(), caption);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(window->gridModel()->rowCount(), delivered.size());

    // Add: stored trimmed, listed first (newest first), the main window told where it must be.
    Type(window.get(), "edtName", QStringLiteral("  Beijing No.1  "));
    Click(window.get(), "btnAdd");
    QCOMPARE(window->message(), QStringLiteral("提示: 增加成功！"));
    QCOMPARE(NamesIn(table), delivered + QStringList{QStringLiteral("Beijing No.1")});
    QCOMPARE(window->gridModel()->cell(0, 2), QStringLiteral("Beijing No.1"));
    QCOMPARE(CountCaption(window.get()), QStringLiteral("记录总数: %1").arg(delivered.size() + 1));
    QCOMPARE(Control<QLineEdit>(window.get(), "edtName")->text(), QString());
    QCOMPARE(m_refreshed, refreshOnce);

    // The same name in other letter case is refused.
    Type(window.get(), "edtName", QStringLiteral("BEIJING NO.1"));
    Click(window.get(), "btnAdd");
    QCOMPARE(window->message(), QStringLiteral("提示: 名称已存在: BEIJING NO.1"));
    QCOMPARE(NamesIn(table).size(), delivered.size() + 1);

    // Update the clicked entry.
    ClickRow(window.get(), 0);
    QCOMPARE(Control<QLineEdit>(window.get(), "edtName")->text(), QStringLiteral("Beijing No.1"));
    QVERIFY(Control<QAbstractButton>(window.get(), "btnUpdate")->isEnabled());
    Type(window.get(), "edtName", QStringLiteral("Shanghai"));
    Click(window.get(), "btnUpdate");
    QCOMPARE(window->message(), QStringLiteral("提示: 修改成功！"));
    QCOMPARE(NamesIn(table), delivered + QStringList{QStringLiteral("Shanghai")});
    QCOMPARE(Control<QAbstractButton>(window.get(), "btnUpdate")->isEnabled(), buttonsStayEnabled);
    QCOMPARE(Control<QAbstractButton>(window.get(), "btnDelete")->isEnabled(), buttonsStayEnabled);
    QCOMPARE(m_refreshed, refreshOnce + refreshOnce);

    // Delete it.
    ClickRow(window.get(), 0);
    Click(window.get(), "btnDelete");
    QCOMPARE(window->message(), QStringLiteral("提示: 删除成功！"));
    QCOMPARE(NamesIn(table), delivered);
    QCOMPARE(window->gridModel()->rowCount(), delivered.size());
    QCOMPARE(Control<QAbstractButton>(window.get(), "btnDelete")->isEnabled(), buttonsStayEnabled);
    QCOMPARE(m_refreshed, refreshOnce + refreshOnce + refreshOnce);

    // Where the buttons stay enabled, deleting the same entry again fails and refreshes nothing.
    if (buttonsStayEnabled) {
        Click(window.get(), "btnDelete");
        QCOMPARE(window->message(), QStringLiteral("提示: 删除失败！"));
        QCOMPARE(NamesIn(table), delivered);
        QCOMPARE(m_refreshed.size(), refreshOnce.size() * 3);
    }
    QVERIFY(m_prompts->boxes.isEmpty());
}

void TestNameLists::blankNameFollowsTheWindowRule_data()
{
    AddWindowsTable();
}

void TestNameLists::blankNameFollowsTheWindowRule()
{
    QFETCH(QString, className);
    QFETCH(QString, table);
    QFETCH(bool, acceptsEmptyName);

    const QStringList delivered = NamesIn(table);
    auto window = CreateWindow(className);
    window->show();
    Type(window.get(), "edtName", QStringLiteral("   \t "));
    Click(window.get(), "btnAdd");
    if (!acceptsEmptyName) {
        QCOMPARE(window->message(), QStringLiteral("提示: 请填写名称！"));
        QCOMPARE(NamesIn(table), delivered);
        return;
    }
    QCOMPARE(window->message(), QStringLiteral("提示: 增加成功！"));
    QCOMPARE(NamesIn(table), delivered + QStringList{QString()});
    // A second empty remark counts as existing.
    Click(window.get(), "btnAdd");
    QCOMPARE(window->message(), QStringLiteral("提示: 名称已存在: "));
    QCOMPARE(NamesIn(table).size(), delivered.size() + 1);
}

void TestNameLists::duplicateTestFoldsOnlyAToZ_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("exists");
    QTest::newRow("ascii letters") << "BEIJING NO.1"
                                   << "Beijing No.1" << true;
    QTest::newRow("same text") << "一中"
                               << "一中" << true;
    QTest::newRow("accented letters differ") << "Ärzteschule"
                                             << "ärzteschule" << false;
    QTest::newRow("full-width letters differ") << "ＡＢＣ"
                                               << "ａｂｃ" << false;
}

void TestNameLists::duplicateTestFoldsOnlyAToZ()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, exists);
    ExecFixtureSql(QStringLiteral("insert into tb_School(Name) values(?)"), {stored});
    QCOMPARE(NameExists(QStringLiteral("tb_School"), typed), exists);
}

void TestNameLists::apostropheIsStoredIntact()
{
    TfrmTeacher window;
    window.show();
    Type(&window, "edtName", QStringLiteral("O'Neil"));
    Click(&window, "btnAdd");
    QCOMPARE(NamesIn(QStringLiteral("tb_Teacher")), QStringList{QStringLiteral("O'Neil")});
    Type(&window, "edtName", QStringLiteral("o'neil"));
    Click(&window, "btnAdd");
    QCOMPARE(window.message(), QStringLiteral("提示: 名称已存在: o'neil"));
    ClickRow(&window, 0);
    Type(&window, "edtName", QStringLiteral("D'Arcy's"));
    Click(&window, "btnUpdate");
    QCOMPARE(NamesIn(QStringLiteral("tb_Teacher")), QStringList{QStringLiteral("D'Arcy's")});
}

void TestNameLists::listShowsEveryEntryWhileDropDownsOfferTheNewestHundred()
{
    ExecFixtureSql(
        QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 150) "
                       "insert into tb_School(Name) select 'School ' || i from n"));
    TfrmSchool window;
    window.show();
    QCOMPARE(window.gridModel()->rowCount(), 150);
    QCOMPARE(window.gridModel()->cell(0, 2), QStringLiteral("School 150"));
    QCOMPARE(window.gridModel()->cell(149, 2), QStringLiteral("School 1"));
    QCOMPARE(CountCaption(&window), QStringLiteral("记录总数: 150"));

    QComboBox box;
    BindNameComboBox(QStringLiteral("tb_School"), &box);
    QCOMPARE(box.count(), 100);
    QCOMPARE(box.currentText(), QStringLiteral("School 150"));
}

void TestNameLists::clickOnEmptyListChangesNothing()
{
    TfrmSchool window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.gridModel()->rowCount(), 0);
    auto* view = Control<QTableView>(&window, "sgList");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QCOMPARE(Control<QLineEdit>(&window, "edtName")->text(), QString());
    QVERIFY(!Control<QAbstractButton>(&window, "btnUpdate")->isEnabled());
    QVERIFY(!Control<QAbstractButton>(&window, "btnDelete")->isEnabled());
}

void TestNameLists::headingClickSortsAndTheClickedEntryIsTheOneShown()
{
    for (const char* name : {"banana", "apple", "cherry"})
        ExecFixtureSql(QStringLiteral("insert into tb_Major(Name) values(?)"), {QString::fromLatin1(name)});
    TfrmMajor window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.gridModel()->cell(0, 2), QStringLiteral("cherry"));

    auto* header = Control<QTableView>(&window, "sgList")->horizontalHeader();
    const QPoint nameHeading(header->sectionViewportPosition(2) + 20, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameHeading);
    const QString firstShown = window.gridModel()->cell(0, 2);
    QVERIFY(firstShown == u"apple" || firstShown == u"cherry");
    if (firstShown == u"cherry") // the first click sorted descending; the second turns it round
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameHeading);
    QCOMPARE(window.gridModel()->cell(0, 2), QStringLiteral("apple"));

    ClickRow(&window, 0);
    Type(&window, "edtName", QStringLiteral("apricot"));
    Click(&window, "btnUpdate");
    QCOMPARE(NamesIn(QStringLiteral("tb_Major")),
             (QStringList{QStringLiteral("banana"), QStringLiteral("apricot"), QStringLiteral("cherry")}));
}

void TestNameLists::otherTablesAreRefused()
{
    QVERIFY(IsNameListTable(QStringLiteral("tb_Recheck")));
    QVERIFY(!InsertName(QStringLiteral("tb_User"), QStringLiteral("x")));
    QVERIFY(!DeleteName(QStringLiteral("tb_User"), QStringLiteral("1")));
    QCOMPARE(Column(QStringLiteral("select count(*) from tb_User")), QStringList{QStringLiteral("1")});
}

QTEST_MAIN(TestNameLists)
#include "TestNameLists.moc"
