#include "ADOHelper.h"
#include "AppWindows.h"
#include "CurrentUser.h"
#include "IniHelper.h"
#include "Money.h"
#include "PrintSink.h"
#include "ReceiptEditor.h"
#include "ReceiptList.h"
#include "ReceiptListModel.h"
#include "ReceiptListQuery.h"
#include "ReceiptNumbering.h"
#include "RowTableModel.h"
#include "StatusCountdown.h"
#include "TestSupport.h"
#include "ufrmMain.h"
#include "ufrmReceiptNO.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <memory>

class TestReceiptDesk : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppWindows> m_app; // the windows of the start being played

private slots:
    void init();
    void cleanup();
    void typedLines_data();
    void typedLines();
    void typingNumbers_data();
    void typingNumbers();
    void productPicker();
    void addChangeAndDeleteThroughTheButtons();
    void zeroTotalIsRefused();
    void ordinaryUserCannotChangeOrDelete();
    void listPeriods_data();
    void listPeriods();
    void listFilterIsRemembered();
    void searchBoxNarrowsTheList();
    void chosenDaysBothIncluded();
    void receiptNumberWindow();
    void counterRestartInTheNumberWindow();
    void previewFromTheList();
    void changedReceiptStaysHighlighted_data();
    void changedReceiptStaysHighlighted();
    void storedNamesSurviveAChange();
    void numbersPastTheLargestAmount();
    void halfFilledLineRefusesTheSave_data();
    void halfFilledLineRefusesTheSave();
    void changeOfADeletedReceiptIsRefused();
    void failedDeleteIsSaid();
    void unsavedTypingAndDeletionsAsk();
    void dateBoxChangesOnlyWhenMeant();
    void dateFollowsTheClock();
    void studentClearedWithIdentityCard();
    void staleChangeIsRefused();
    void listAgreesWithTheDatabaseAfterASave();
    void disabledUserIsRefusedAtSave();
    void keyboardAloneStoresAReceipt();
    void listedReceiptsToOnePdfFromTheMenu();
    void longListAsksBeforePrinting();
    void voidFromTheListAndTheEditor();
    void deleteOffersVoidingFirst();

private:
    // Right-clicks the receipt list and picks the entry `text` from its menu; false when there is none.
    bool pickFromListMenu(const QString& text);
    void showMain();
    void type(int row, int column, const QString& text);
    // Three stored receipts of one line each: A0001 王五 200.00, A0002 张三 150.00, A0003 李四 100.00.
    void storeThreeReceipts();
    // Clicks the list row of a receipt as a user does.
    void clickListRow(const QString& receiptNO);
    QStringList highlightedReceipts() const;
    QString cell(int row, int column) const { return editor()->lineCell(row, column); }
    TReceiptEditor* editor() const { return m_app->frmMain->editor(); }
    template <typename T> T* find(const char* name) const { return m_app->frmMain->findChild<T*>(name); }

    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<RecordingPrompts> m_prompts;
};

void TestReceiptDesk::init()
{
    m_folder = std::make_unique<TempProgramFolder>();
    m_prompts = std::make_unique<RecordingPrompts>();
    // Offered to void instead, the person at the desk deletes, unless a test says otherwise.
    m_prompts->choice = 1;
    WriteIniString(kMainSection, kKeyPreCustom, "A");
    WriteIniString(kMainSection, kKeyPreDate, "0");
    WriteIniString(kMainSection, kKeyBeginNum, "0001");
    WriteIniString(kMainSection, "DatabaseBackupPath", m_folder->path() + "/备份");
    CurrentUser = {"admin", "系统管理员", kPowerAdmin};
    ExecFixtureSql("insert into tb_Product (Code, Name, Unit, Price, Remark) values ('GQ', '钢琴课', '课时', "
                   "150, '周末')");
    ExecFixtureSql("insert into tb_Product (Code, Name, Unit, Price, Remark) values ('JC', 'O''Neil 教材', "
                   "'本', 45.5, '')");
    ExecFixtureSql("insert into tb_Student (StudentNO, StudentName, School, IDCard) values ('S1', '李小红', "
                   "'实验小学', '')");
}

void TestReceiptDesk::cleanup()
{
    SetNumberingClockForTests(nullptr);
    m_app.reset();
    m_prompts.reset();
    m_folder.reset();
}

void TestReceiptDesk::showMain()
{
    m_app = std::make_unique<AppWindows>();
    m_app->frmMain->show();
    QVERIFY(QTest::qWaitForWindowActive(m_app->frmMain));
}

// Types into a line cell the way a clerk does: the first key opens the in-place editor, the rest go to it.
void TestReceiptDesk::type(int row, int column, const QString& text)
{
    TypeIntoCell(editor()->lineGrid(), row, column, text);
}

void TestReceiptDesk::typedLines_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("total");
    QTest::newRow("2 x 12.5") << "2"
                              << "12.5"
                              << "25.00"
                              << "25.00";
    QTest::newRow("negative price") << "1"
                                    << "-50"
                                    << "-50.00"
                                    << "-50.00";
    QTest::newRow("price a lone minus") << "3"
                                        << "-"
                                        << ""
                                        << "0.00";
    QTest::newRow("quantity a lone minus") << "-"
                                           << "4"
                                           << ""
                                           << "0.00";
}

void TestReceiptDesk::typedLines()
{
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(QString, amount);
    QFETCH(QString, total);
    showMain();
    type(0, 3, quantity);
    type(0, 4, price);
    QCOMPARE(cell(0, 5), amount);
    QCOMPARE(find<QLineEdit>("edtTotalMoney")->text(), total);
    QVERIFY(m_prompts->boxes.isEmpty());
    if (amount == "25.00")
        QCOMPARE(find<QLineEdit>("edtTotalMoneyBig")->text(), QString("贰拾伍元零角零分"));

    // A price typed while the quantity is empty leaves the amount alone and only re-totals.
    type(1, 4, "9");
    QCOMPARE(cell(1, 5), QString());
    QCOMPARE(find<QLineEdit>("edtTotalMoney")->text(), total);
}

// Keys typed into a filled line (quantity 2, price 3) as a clerk types them, with boxes that run a real modal
// loop: text on its way to a number waits, a key that could never make a number is refused visibly, and the
// window survives every sequence.
void TestReceiptDesk::typingNumbers_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("refused");
    const struct
    {
        const char* keys;
        const char* text;
        const char* quantityAmount; // with price 3
        const char* priceAmount;    // with quantity 2
        bool refused;
    } cases[] = {
        {"-", "-", "6.00", "6.00", false},   {"+", "+", "6.00", "6.00", false},
        {".", ".", "6.00", "6.00", false},   {"-.", "-.", "6.00", "6.00", false},
        {".5", ".5", "1.50", "1.00", false}, {"-2", "-2", "-6.00", "-4.00", false},
        {"+2", "+2", "6.00", "4.00", false}, {"1.2.3", "1.23", "3.69", "2.46", true},
        {"abc", "2", "6.00", "6.00", true},  {"-.5", "-.5", "-1.50", "-1.00", false},
    };
    for (const auto& c : cases) {
        QTest::newRow(qPrintable(QStringLiteral("数量 %1").arg(c.keys)))
            << 3 << c.keys << (QString(c.text) == "2" ? "2" : c.text) << c.quantityAmount << c.refused;
        QTest::newRow(qPrintable(QStringLiteral("单价 %1").arg(c.keys)))
            << 4 << c.keys << (QString(c.text) == "2" ? "3" : c.text) << c.priceAmount << c.refused;
    }
}

void TestReceiptDesk::typingNumbers()
{
    QFETCH(int, column);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(QString, amount);
    QFETCH(bool, refused);
    m_prompts->modalBoxes = true;
    showMain();
    editor()->setLineCell(0, 1, "钢琴课");
    type(0, 3, "2");
    type(0, 4, "3");
    editor()->setLineCell(1, 5, "10.00");
    type(1, 3, "1"); // re-totals: 6.00 + 10.00
    QCOMPARE(find<QLineEdit>("edtTotalMoney")->text(), QString("16.00"));
    QToolTip::hideText();

    type(0, column, keys);
    QTest::qWait(100); // any box the typing queued has been shown and answered by now
    QCOMPARE(cell(0, column), text);
    QCOMPARE(cell(0, 5), amount);
    const qint64 expectedTotal = qRound64(amount.toDouble() * 100) + 1000;
    QCOMPARE(find<QLineEdit>("edtTotalMoney")->text(), FormatCents(expectedTotal));
    QCOMPARE(QToolTip::isVisible(), refused);
    QVERIFY(m_prompts->boxes.isEmpty());

    // Text that can never become a number still gets its conversion message, after the keystroke.
    editor()->setLineCell(1, 5, "abc");
    type(0, column, "4");
    QTest::qWait(100);
    QCOMPARE(m_prompts->boxes.size(), 1);
    QCOMPARE(m_prompts->boxes[0].text, QString("“abc”不是有效的数字"));
    QVERIFY(m_app->frmMain->isVisible());
}

void TestReceiptDesk::productPicker()
{
    showMain();
    QTableWidget* picker = editor()->productPicker();
    type(0, 1, "g");
    QVERIFY(picker->isVisible());
    QCOMPARE(picker->rowCount(), 1);
    QCOMPARE(picker->item(0, 2)->text(), QString("钢琴课"));
    // Enter takes the product but not its remark.
    editor()->setLineCell(0, 6, "原备注");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!picker->isVisible());
    QCOMPARE(cell(0, 1), QString("钢琴课"));
    QCOMPARE(cell(0, 3), QString("1"));
    QCOMPARE(cell(0, 5), QString("150.00"));
    QCOMPARE(cell(0, 6), QString("原备注"));

    // A quote in the search text is an ordinary character; a click takes the remark too.
    type(1, 1, "'");
    QCOMPARE(picker->rowCount(), 1);
    QCOMPARE(picker->item(0, 2)->text(), QString("O'Neil 教材"));
    QTest::mouseClick(picker->viewport(), Qt::LeftButton, {},
                      picker->visualItemRect(picker->item(0, 1)).center());
    QCOMPARE(cell(1, 1), QString("O'Neil 教材"));
    QCOMPARE(cell(1, 4), QString("45.50"));
    QCOMPARE(find<QLineEdit>("edtTotalMoney")->text(), QString("195.50"));

    // Changing the quantity afterwards recomputes the amount.
    type(0, 3, "3");
    QCOMPARE(cell(0, 5), QString("450.00"));

    // Tab out of the product column is leaving it: the picker must not stay over the lines.
    type(3, 1, "g");
    QVERIFY(picker->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(!picker->isVisible());
    QCOMPARE(editor()->lineGrid()->currentColumn(), 2);

    // Nothing found: Enter only hides the picker.
    type(2, 1, "zz");
    QCOMPARE(picker->rowCount(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!picker->isVisible());
    QVERIFY(m_prompts->boxes.isEmpty());
}

void TestReceiptDesk::addChangeAndDeleteThroughTheButtons()
{
    showMain();
    // A save, a change and a delete update the list's rows; none lists the period anew.
    QSignalSpy relisted(m_app->frmMain->receiptList()->model(), &QAbstractItemModel::modelReset);
    QCOMPARE(find<QLineEdit>("edtReceiptNO")->text(), QString("A0001"));
    QCOMPARE(find<QComboBox>("cbbStudentName")->currentText(), QString("李小红"));
    find<QComboBox>("cbbStudentNO")->setEditText("s9");
    find<QComboBox>("cbbStudentName")->setEditText("新同学");
    find<QLineEdit>("edtIDCard")->setText("110101");
    editor()->setLineCell(0, 1, "钢琴课");
    type(0, 3, "2");
    type(0, 4, "150");
    editor()->setLineCell(2, 1, "教材");
    type(2, 3, "1");
    type(2, 4, "45.5");
    QTest::mouseClick(find<QPushButton>("btnAdd"), Qt::LeftButton);

    QCOMPARE(GetStringList("select ReceiptNO || '|' || TotalMoney || '|' || StudentName from tb_ReceiptMain")
                 .value(),
             QStringList{"A0001|345.5|新同学"});
    QCOMPARE(GetStringList("select [index] || Product from tb_ReceiptDetail order by ID").value(),
             (QStringList{"1钢琴课", "2教材"}));
    QCOMPARE(GetStringList("select StudentNO from tb_Student order by ID").value(),
             (QStringList{"S1", "s9"}));
    QCOMPARE(ReadIniString(kMainSection, kKeyBeginNum, ""), QString("0002"));
    QCOMPARE(find<QLineEdit>("edtReceiptNO")->text(), QString("A0002"));
    QCOMPARE(find<QLineEdit>("edtTotalMoney")->text(), QString("0.00"));
    QCOMPARE(find<QLineEdit>("edtIDCard")->text(), QString()); // never carried to the next student
    QCOMPARE(find<QGroupBox>("gbList")->title(), QString(" 收据总数：1"));
    QCOMPARE(find<QLabel>("lblSaveMessage")->text(), QString("收据 A0001 已保存"));

    // Reopen it from the list, change a line, store the change.
    TReceiptList* list = m_app->frmMain->receiptList();
    list->sgListClick(0);
    QVERIFY(find<QPushButton>("btnEdit")->isEnabled());
    QCOMPARE(find<QLineEdit>("edtReceiptNO")->text(), QString("A0001"));
    QCOMPARE(cell(1, 1), QString("教材")); // lines come back packed in stored order
    QCOMPARE(find<QLineEdit>("edtTotalMoney")->text(), QString("345.50"));
    type(1, 3, "2");
    QCOMPARE(find<QLineEdit>("edtTotalMoney")->text(), QString("391.00"));
    QTest::mouseClick(find<QPushButton>("btnEdit"), Qt::LeftButton);
    QCOMPARE(GetStringList("select TotalMoney from tb_ReceiptMain where ReceiptNO = 'A0001'").value(),
             QStringList{"391"});
    QCOMPARE(GetStringList("select Num from tb_ReceiptDetail where Product = '教材'").value(),
             QStringList{"2"});
    QVERIFY(!find<QPushButton>("btnEdit")->isEnabled());
    QCOMPARE(ReadIniString(kMainSection, kKeyBeginNum, ""), QString("0002")); // a change takes no number
    find<QLabel>("lblSaveMessage")->clear();
    m_app->frmMain->btnEditClick(); // nothing loaded: the zero total is refused and nothing claims a save
    QCOMPARE(find<QLabel>("lblSaveMessage")->text(), QString());
    m_prompts->boxes.clear();

    // Reopen and add as a copy: a new number, the original untouched.
    list->sgListClick(0);
    QTest::mouseClick(find<QPushButton>("btnAdd"), Qt::LeftButton);
    QCOMPARE(GetStringList("select ReceiptNO from tb_ReceiptMain order by ReceiptNO").value(),
             (QStringList{"A0001", "A0002"}));

    // Delete one, then all, each after its question.
    list->model()->sort(1, Qt::DescendingOrder);
    QTableView* view = m_app->frmMain->findChild<QTableView*>("sgList");
    view->setCurrentIndex(list->model()->index(0, 1));
    list->mnNDeleteReceiptClick();
    QCOMPARE(GetStringList("select ReceiptNO from tb_ReceiptMain").value(), QStringList{"A0001"});
    QCOMPARE(relisted.count(), 0);
    QCOMPARE(list->model()->rowCount(), 1);
    QCOMPARE(list->model()->cell(0, 1), QString("A0001"));
    QCOMPARE(find<QGroupBox>("gbList")->title(), QString(" 收据总数：1"));
    m_prompts->answer = false;
    list->mnDeleteAllReceiptClick();
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptMain").value(), QStringList{"1"});
    m_prompts->answer = true;
    list->mnDeleteAllReceiptClick();
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptDetail").value(), QStringList{"0"});
    QCOMPARE(find<QGroupBox>("gbList")->title(), QString(" 收据总数：0"));
    QCOMPARE(m_prompts->questions.size(), 4); // voiding offered first, then the three questions
    QCOMPARE(m_prompts->boxes.size(), 4);     // the questions among them
}

void TestReceiptDesk::zeroTotalIsRefused()
{
    showMain();
    QTest::mouseClick(find<QPushButton>("btnAdd"), Qt::LeftButton);
    QCOMPARE(m_prompts->boxes.size(), 1);
    QCOMPARE(m_prompts->boxes[0].title, QString("错误"));
    QCOMPARE(m_prompts->boxes[0].text, QString("总金额不能为: 0.00\r\r无收据内容可保存！"));
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptMain").value(), QStringList{"0"});
    QCOMPARE(ReadIniString(kMainSection, kKeyBeginNum, ""), QString("0001"));
}

void TestReceiptDesk::ordinaryUserCannotChangeOrDelete()
{
    ExecFixtureSql("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, TotalMoney) values ('X1', "
                   "'2016-06-23 00:00:00', 5)");
    CurrentUser = {"clerk", "王小明", kPowerOrdinary};
    showMain();
    TReceiptList* list = m_app->frmMain->receiptList();
    QCOMPARE(list->model()->cell(0, 2), QString("2016-06-23")); // midnight shows the date alone
    list->sgListClick(0);
    list->mnNDeleteReceiptClick();
    list->mnDeleteAllReceiptClick();
    list->mnVoidReceiptClick();
    QCOMPARE(m_prompts->boxes.size(), 4);
    QCOMPARE(m_prompts->boxes[0].text, QString("只有管理员才能修改收据！"));
    QCOMPARE(m_prompts->boxes[1].text, QString("只有管理员才能删除收据！"));
    QCOMPARE(m_prompts->boxes[3].text, QString("只有管理员才能作废收据！"));
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptVoid").value(), QStringList{"0"});
    QVERIFY(!find<QPushButton>("btnEdit")->isEnabled());
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptMain").value(), QStringList{"1"});
}

void TestReceiptDesk::listPeriods_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    const QDateTime june23(QDate(2016, 6, 23), QTime(10, 0));
    QTest::newRow("all") << 0 << june23 << ""
                         << "";
    QTest::newRow("today") << 1 << june23 << "2016-06-23 00:00:00"
                           << "2016-06-23 23:59:59";
    QTest::newRow("this month") << 2 << june23 << "2016-06-01 00:00:00"
                                << "2016-06-30 23:59:59";
    QTest::newRow("leap February") << 2 << QDateTime(QDate(2016, 2, 10), QTime(9, 0)) << "2016-02-01 00:00:00"
                                   << "2016-02-29 23:59:59";
    QTest::newRow("around today") << 3 << june23 << "2016-06-08 00:00:00"
                                  << "2016-07-08 23:59:59";
    QTest::newRow("unknown index lists all") << 7 << june23 << ""
                                             << "";
}

void TestReceiptDesk::listPeriods()
{
    QFETCH(int, filter);
    QFETCH(QDateTime, now);
    QFETCH(QString, from);
    QFETCH(QString, to);
    const auto period = ReceiptListPeriod(filter, now);
    QCOMPARE(period.has_value(), !from.isEmpty());
    if (period) {
        QCOMPARE(period->first, from);
        QCOMPARE(period->second, to);
    }

    // The bounds select on the stored texts: the last second of a day is in, the next midnight out.
    ExecFixtureSql(
        "insert into tb_ReceiptMain (ReceiptNO, ReceiptDate) values ('000009', '2016-06-23 23:59:59')");
    ExecFixtureSql(
        "insert into tb_ReceiptMain (ReceiptNO, ReceiptDate) values ('000010', '2016-06-24 00:00:00')");
    ExecFixtureSql("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate) values ('9', '2016-05-25 08:00:00')");
    ReceiptListModel model(QStringList(19, "列"));
    QVERIFY(model.load(ReceiptListPeriod(filter, now)));
    QStringList numbers;
    for (int row = 0; row < model.rowCount(); ++row)
        numbers << model.cell(row, 1);
    if (filter == 1)
        QCOMPARE(numbers, QStringList{"000009"});
    else if (filter == 0 || filter == 7)
        QCOMPARE(numbers, (QStringList{"9", "000010", "000009"})); // numbers sort as text
}

void TestReceiptDesk::listFilterIsRemembered()
{
    WriteIniInteger(kMainSection, "ReceiptListFilter", 1);
    showMain();
    auto* filter = find<QComboBox>("cbListFilter");
    QCOMPARE(filter->currentIndex(), 1);
    filter->setCurrentIndex(2);
    m_app->frmMain->receiptList()->cbListFilterChange();
    QCOMPARE(ReadIniInteger(kMainSection, "ReceiptListFilter", 0), 2);
}

namespace {
QStringList listedNumbers(const QAbstractItemModel* model)
{
    QStringList numbers;
    for (int row = 0; row < model->rowCount(); ++row)
        numbers << model->index(row, 1).data().toString();
    return numbers;
}
} // namespace

void TestReceiptDesk::searchBoxNarrowsTheList()
{
    const QStringList receipts[] = {
        {"A001", "李小红", "13800001111"}, {"A002", "王大明", "13900002222"}, {"A003", "张小红", ""}};
    for (const QStringList& r : receipts)
        ExecFixtureSql("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, StudentName, Phone) "
                       "values (?, '2016-06-23 10:00:00', ?, ?)",
                       {r[0], r[1], r[2]});
    showMain();
    const QAbstractItemModel* model = m_app->frmMain->receiptList()->model();
    auto* caption = find<QGroupBox>("gbList");
    auto* box = find<QLineEdit>("edtListSearch");
    QVERIFY(box->isVisible());
    QCOMPARE(caption->title(), QString(" 收据总数：3"));

    // Chinese arrives as an input method's commit, as a clerk's pinyin input sends it.
    box->setFocus();
    QInputMethodEvent typed;
    typed.setCommitString("小红");
    QApplication::sendEvent(box, &typed);
    QTRY_COMPARE(caption->title(), QString(" 收据总数：2"));
    QCOMPARE(listedNumbers(model), (QStringList{"A003", "A001"}));

    // A heading click sorts what the search found.
    find<QTableView>("sgList")->sortByColumn(5, Qt::AscendingOrder);
    QCOMPARE(listedNumbers(model), (QStringList{"A001", "A003"})); // 李 before 张 in pinyin

    QTest::keyClick(box, Qt::Key_Escape);
    QCOMPARE(box->text(), QString());
    QCOMPARE(caption->title(), QString(" 收据总数：3"));

    QTest::keyClicks(box, "138");
    QTRY_COMPARE(caption->title(), QString(" 收据总数：1"));
    QCOMPARE(listedNumbers(model), QStringList{"A001"});
}

void TestReceiptDesk::chosenDaysBothIncluded()
{
    for (const char* date :
         {"2016-06-22 23:59:59", "2016-06-23 00:00:00", "2016-06-24 23:59:59", "2016-06-25 00:00:00"})
        ExecFixtureSql("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate) values (?, ?)",
                       {QString(date).left(10), QString(date)});
    showMain();
    const QAbstractItemModel* model = m_app->frmMain->receiptList()->model();
    auto* filter = find<QComboBox>("cbListFilter");
    auto* from = find<QDateEdit>("dtpListFrom");
    auto* to = find<QDateEdit>("dtpListTo");
    QVERIFY(!from->isVisible());
    filter->setFocus();
    QTest::keyClick(filter, Qt::Key_End); // the last entry: "自定义日期"
    QCOMPARE(filter->currentIndex(), 4);
    QVERIFY(from->isVisible() && to->isVisible());
    QCOMPARE(ReadIniInteger(kMainSection, "ReceiptListFilter", 0), 4);

    from->setDate(QDate(2016, 6, 23));
    to->setDate(QDate(2016, 6, 24));
    QCOMPARE(listedNumbers(model), (QStringList{"2016-06-24", "2016-06-23"}));
    // The days picked the wrong way round mean the same days.
    from->setDate(QDate(2016, 6, 24));
    to->setDate(QDate(2016, 6, 23));
    QCOMPARE(listedNumbers(model), (QStringList{"2016-06-24", "2016-06-23"}));

    // A restart shows the same days.
    m_app.reset();
    showMain();
    QCOMPARE(find<QDateEdit>("dtpListFrom")->date(), QDate(2016, 6, 24));
    QCOMPARE(listedNumbers(m_app->frmMain->receiptList()->model()),
             (QStringList{"2016-06-24", "2016-06-23"}));
}

void TestReceiptDesk::receiptNumberWindow()
{
    WriteIniString(kMainSection, kKeyPreDate, "True");
    showMain();
    m_app->frmReceiptNO->show();
    auto* custom = m_app->frmReceiptNO->findChild<QCheckBox*>("chkNOPreCustom");
    auto* date = m_app->frmReceiptNO->findChild<QCheckBox*>("chkNOPreDate");
    auto* counter = m_app->frmReceiptNO->findChild<QLineEdit*>("edtBeginNum");
    QVERIFY(custom->isChecked());
    QVERIFY(date->isChecked());
    const QString today = QDate::currentDate().toString("yyMMdd");
    QCOMPARE(m_app->frmReceiptNO->preview(), "A" + today + "0001");

    QTest::keyClicks(counter, "x5"); // letters never reach the counter
    QCOMPARE(counter->text(), QString("00015"));
    QTest::mouseClick(custom, Qt::LeftButton);
    QTest::mouseClick(date, Qt::LeftButton);
    QCOMPARE(m_app->frmReceiptNO->preview(), QString("00015"));
    m_app->frmReceiptNO->btnSaveClick();
    QCOMPARE(ReadIniString(kMainSection, kKeyPreCustom, "?"), QString());
    QCOMPARE(ReadIniString(kMainSection, kKeyPreDate, "?"), QString("0"));
    QCOMPARE(ReadIniString(kMainSection, kKeyBeginNum, "?"), QString("00015"));
    QCOMPARE(m_app->frmReceiptNO->message(), QString("提示: 保存成功！"));
    QCOMPARE(find<QLineEdit>("edtReceiptNO")->text(), QString("00015"));
    for (int i = 0; i < 5; ++i)
        m_app->frmReceiptNO->countdown()->tick();
    QCOMPARE(m_app->frmReceiptNO->message(), QString("提示:"));
}

void TestReceiptDesk::counterRestartInTheNumberWindow()
{
    // A counter that starts again each day and counted up to 0457 yesterday.
    WriteIniString(kMainSection, kKeyPreDate, "-1");
    WriteIniString(kMainSection, kKeyBeginNum, "0457");
    WriteIniString(kMainSection, kKeyResetEach, "day");
    WriteIniString(kMainSection, kKeyResetPeriod, "2026-12-12");
    SetNumberingClockForTests([] { return QDate(2026, 12, 13); });
    showMain();
    QCOMPARE(find<QLineEdit>("edtReceiptNO")->text(), QString("A2612130001"));
    m_app->frmReceiptNO->show();
    auto* resetEach = m_app->frmReceiptNO->findChild<QComboBox*>("cbResetEach");
    QCOMPARE(resetEach->currentText(), QString("每天"));
    QCOMPARE(m_app->frmReceiptNO->findChild<QLineEdit*>("edtBeginNum")->text(), QString("0001"));
    QCOMPARE(m_app->frmReceiptNO->preview(), QString("A2612130001"));

    resetEach->setFocus();
    QTest::keyClick(resetEach, Qt::Key_Down);
    QCOMPARE(resetEach->currentText(), QString("每月"));
    QTest::mouseClick(m_app->frmReceiptNO->findChild<QPushButton*>("btnSave"), Qt::LeftButton);
    QCOMPARE(m_app->frmReceiptNO->message(), QString("提示: 保存成功！"));
    QCOMPARE(ReadIniString(kMainSection, kKeyResetEach, "?"), QString("month"));
    // The counter shown is this month's: it runs on until the month turns.
    QCOMPARE(ReadIniString(kMainSection, kKeyResetPeriod, "?"), QString("2026-12"));
    QCOMPARE(ReadIniString(kMainSection, kKeyBeginNum, "?"), QString("0001"));

    m_app->frmReceiptNO->hide();
    resetEach->setCurrentIndex(0);
    m_app->frmReceiptNO->show();
    QCOMPARE(resetEach->currentText(), QString("每月"));

    // Chosen otherwise and saved: never restarting clears the remembered period.
    resetEach->setCurrentIndex(0);
    m_app->frmReceiptNO->btnSaveClick();
    QCOMPARE(ReadIniString(kMainSection, kKeyResetEach, "?"), QString("never"));
    QCOMPARE(ReadIniString(kMainSection, kKeyResetPeriod, "?"), QString());
    QVERIFY(m_prompts->boxes.isEmpty());
}

void TestReceiptDesk::previewFromTheList()
{
    const QString layout = QString::fromUtf8("二等分（固定行数）");
    QVERIFY(QFile::copy(PIAOANTONG_SOURCE_DIR "/Data/Template/" + layout + ".fr3",
                        m_folder->dataPath() + "/Template/" + layout + ".fr3"));
    showMain();
    editor()->setLineCell(0, 1, "钢琴课");
    type(0, 3, "2");
    type(0, 4, "150");
    QTest::mouseClick(find<QPushButton>("btnAdd"), Qt::LeftButton);

    auto* templates = find<QComboBox>("cbTemplate");
    QVERIFY(templates->isVisible());
    QCOMPARE(templates->currentText(), layout);
    const QString pdf = m_folder->path() + "/preview.pdf";
    PdfFileSink sink(pdf);
    SetDefaultPrintSink(&sink);
    m_app->frmMain->findChild<QTableView*>("sgList")->setCurrentIndex(
        m_app->frmMain->receiptList()->model()->index(0, 1));
    QTest::mouseClick(find<QPushButton>("btnPreviewReceipt"), Qt::LeftButton);
    SetDefaultPrintSink(nullptr);

    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    QVERIFY(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(printed.contains("A0001") && printed.contains("钢琴课") && printed.contains("叁佰"),
             qPrintable(printed));
    QVERIFY(m_prompts->boxes.isEmpty());
}

void TestReceiptDesk::storeThreeReceipts()
{
    const struct
    {
        const char* number;
        const char* name;
        int quantity;
    } receipts[] = {{"A0001", "王五", 4}, {"A0002", "张三", 3}, {"A0003", "李四", 2}};
    for (const auto& r : receipts) {
        ExecFixtureSql(
            "insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, StudentName, TotalMoney, PayType, "
            "Accountant) values (?, '2016-06-23 10:00:00', ?, ?, '现金', '老会计')",
            {r.number, r.name, r.quantity * 50});
        ExecFixtureSql(
            "insert into tb_ReceiptDetail ([index], ReceiptNO, Product, ProUnit, Num, Price, SubTotal) "
            "values (1, ?, '钢琴课', '课时', ?, 50, ?)",
            {r.number, r.quantity, r.quantity * 50});
    }
    WriteIniString(kMainSection, kKeyBeginNum, "0004");
}

void TestReceiptDesk::clickListRow(const QString& receiptNO)
{
    auto* view = find<QTableView>("sgList");
    const int row = m_app->frmMain->receiptList()->rowOfReceipt(receiptNO);
    QVERIFY(row >= 0);
    const QModelIndex index = view->model()->index(row, 1);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

QStringList TestReceiptDesk::highlightedReceipts() const
{
    QStringList numbers;
    auto* view = find<QTableView>("sgList");
    for (const QModelIndex& index : view->selectionModel()->selectedRows(1))
        numbers << index.data().toString();
    return numbers;
}

// A changed receipt is the one highlighted afterwards, wherever the list's order now puts it, and the print
// buttons act on it.
void TestReceiptDesk::changedReceiptStaysHighlighted_data()
{
    QTest::addColumn<int>("sortColumn"); // -1: the list's own order, newest number first
    QTest::addColumn<int>("sortOrder");
    QTest::newRow("newest number first") << -1 << int(Qt::DescendingOrder);
    QTest::newRow("student name") << 5 << int(Qt::AscendingOrder);
    QTest::newRow("total rising") << 3 << int(Qt::AscendingOrder);
    QTest::newRow("total falling") << 3 << int(Qt::DescendingOrder);
}

void TestReceiptDesk::changedReceiptStaysHighlighted()
{
    QFETCH(int, sortColumn);
    QFETCH(int, sortOrder);
    storeThreeReceipts();
    showMain();
    auto* view = find<QTableView>("sgList");
    if (sortColumn >= 0)
        view->sortByColumn(sortColumn, Qt::SortOrder(sortOrder));
    clickListRow("A0003");
    QCOMPARE(find<QComboBox>("cbbStudentName")->currentText(), QString("李四"));
    type(0, 3, "9"); // 450.00: the dearest now
    QTest::mouseClick(find<QPushButton>("btnEdit"), Qt::LeftButton);
    QCOMPARE(GetStringList("select TotalMoney from tb_ReceiptMain where ReceiptNO = 'A0003'").value(),
             QStringList{"450"});

    QCOMPARE(highlightedReceipts(), QStringList{"A0003"});
    QCOMPARE(m_app->frmMain->receiptList()->currentReceiptNO(), QString("A0003"));
    QCOMPARE(view->currentIndex().row(), m_app->frmMain->receiptList()->rowOfReceipt("A0003"));
    QVERIFY(view->viewport()->rect().intersects(view->visualRect(view->currentIndex())));

    // An added receipt is highlighted too; after a delete nothing is, and a print then asks for a choice.
    find<QComboBox>("cbbStudentName")->setEditText("赵六");
    type(0, 3, "1");
    type(0, 4, "20");
    QTest::mouseClick(find<QPushButton>("btnAdd"), Qt::LeftButton);
    QCOMPARE(highlightedReceipts(), QStringList{"A0004"});
    m_app->frmMain->receiptList()->mnNDeleteReceiptClick();
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptMain where ReceiptNO = 'A0004'").value(),
             QStringList{"0"});
    QCOMPARE(highlightedReceipts(), QStringList());
    m_prompts->boxes.clear();
    QTest::mouseClick(find<QPushButton>("btnPrintReceipt"), Qt::LeftButton);
    QCOMPARE(m_prompts->lastText(), QString("请先在收据列表中选中要打印的收据！"));
}

// A deletion the database does not take (its commit finds another desk still reading, past the wait) is said,
// and the receipt stays listed and stored.
void TestReceiptDesk::failedDeleteIsSaid()
{
    storeThreeReceipts();
    showMain();
    clickListRow("A0002");
    DbConnection otherDesk;
    QVERIFY(otherDesk.isOpen());
    QSqlQuery reading(otherDesk.database());
    QVERIFY(reading.exec("BEGIN"));
    QVERIFY(reading.exec("select count(*) from tb_ReceiptMain") && reading.next());
    m_prompts->boxes.clear();
    SetWriteLockWaitMs(300);
    m_app->frmMain->receiptList()->mnNDeleteReceiptClick();
    SetWriteLockWaitMs(60000);
    reading.finish();
    QVERIFY(reading.exec("COMMIT"));

    // The offer to void, the question, then the database's reason.
    QCOMPARE(m_prompts->boxes.size(), 3);
    QVERIFY2(m_prompts->lastText().contains("DeleteSql"), qPrintable(m_prompts->lastText()));
    QVERIFY(m_app->frmMain->receiptList()->rowOfReceipt("A0002") >= 0);
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptMain where ReceiptNO = 'A0002'").value(),
             QStringList{"1"});
}

// Who took the money is shown and kept as stored, even when the lists no longer name them.
void TestReceiptDesk::storedNamesSurviveAChange()
{
    storeThreeReceipts();
    ExecFixtureSql("update tb_ReceiptMain set Recheck = '', Remark = '旧备注' where ReceiptNO = 'A0002'");
    showMain();
    auto* accountant = find<QComboBox>("cbAccountant");
    const int listed = accountant->count();
    QVERIFY(accountant->findText("老会计") < 0);
    clickListRow("A0002");
    QCOMPARE(accountant->currentText(), QString("老会计"));
    QCOMPARE(accountant->count(), listed + 1);
    QCOMPARE(find<QComboBox>("cbPayType")->currentText(), QString("现金"));
    QCOMPARE(find<QComboBox>("cbRecheck")->currentIndex(), -1);
    QCOMPARE(find<QComboBox>("cbRemarkMain")->currentText(), QString("旧备注"));

    type(0, 3, "5");
    QTest::mouseClick(find<QPushButton>("btnEdit"), Qt::LeftButton);
    QCOMPARE(GetStringList("select Accountant || '|' || Recheck || '|' || Remark || '|' || TotalMoney "
                           "from tb_ReceiptMain where ReceiptNO = 'A0002'")
                 .value(),
             QStringList{"老会计||旧备注|250"});
    // The stored name leaves the list with the receipt.
    QCOMPARE(accountant->count(), listed);
    QVERIFY(accountant->findText("老会计") < 0);
}

// An identity card number typed into the quantity is refused at the keystroke, without a box; a total the
// capitals cannot write refuses the save.
void TestReceiptDesk::numbersPastTheLargestAmount()
{
    m_prompts->modalBoxes = true;
    showMain();
    editor()->setLineCell(0, 1, "学费");
    type(0, 3, "110101199001011234");
    QCOMPARE(cell(0, 3), QString("110101199001"));
    QVERIFY(QToolTip::isVisible());
    QToolTip::hideText();
    type(0, 4, "10");
    QTest::qWait(100);
    QCOMPARE(cell(0, 4), QString("1"));
    QVERIFY(QToolTip::text().contains("999999999999.99"));
    QCOMPARE(cell(0, 5), QString("110101199001.00"));
    type(0, 4, "1.555");
    QCOMPARE(cell(0, 4), QString("1.55"));
    QVERIFY(m_prompts->boxes.isEmpty());

    for (int row = 0; row < 10; ++row) {
        editor()->setLineCell(row, 1, "学费");
        editor()->setLineCell(row, 3, "1");
        type(row, 4, "999999999999");
    }
    QCOMPARE(find<QLineEdit>("edtTotalMoney")->text(), QString("9999999999990.00"));
    QTest::mouseClick(find<QPushButton>("btnAdd"), Qt::LeftButton);
    QCOMPARE(m_prompts->boxes.size(), 1);
    QVERIFY2(m_prompts->lastText().contains("超过 999999999999.99"), qPrintable(m_prompts->lastText()));
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptMain").value(), QStringList{"0"});
}

void TestReceiptDesk::halfFilledLineRefusesTheSave_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::newRow("no price") << "资料费"
                              << "2"
                              << "";
    QTest::newRow("quantity still a sign") << "资料费"
                                           << "-."
                                           << "5";
    QTest::newRow("product alone") << "资料费"
                                   << ""
                                   << "";
    QTest::newRow("price alone") << ""
                                 << ""
                                 << "5";
}

void TestReceiptDesk::halfFilledLineRefusesTheSave()
{
    QFETCH(QString, product);
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    showMain();
    editor()->setLineCell(0, 1, "钢琴课");
    type(0, 3, "1");
    type(0, 4, "150");
    editor()->setLineCell(1, 1, product);
    if (!quantity.isEmpty())
        type(1, 3, quantity);
    if (!price.isEmpty())
        type(1, 4, price);
    QCOMPARE(cell(1, 5), QString());
    QTest::mouseClick(find<QPushButton>("btnAdd"), Qt::LeftButton);
    QCOMPARE(m_prompts->boxes.size(), 1);
    QVERIFY2(m_prompts->lastText().startsWith("第 2 行没有金额"), qPrintable(m_prompts->lastText()));
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptMain").value(), QStringList{"0"});
    QCOMPARE(cell(1, 1), product); // the typing stays for the clerk to finish
}

void TestReceiptDesk::changeOfADeletedReceiptIsRefused()
{
    storeThreeReceipts();
    showMain();
    clickListRow("A0002");
    type(0, 3, "7");
    // Another desk deletes it meanwhile.
    ExecFixtureSql("delete from tb_ReceiptMain where ReceiptNO = 'A0002'");
    ExecFixtureSql("delete from tb_ReceiptDetail where ReceiptNO = 'A0002'");
    QTest::mouseClick(find<QPushButton>("btnEdit"), Qt::LeftButton);
    QCOMPARE(m_prompts->boxes.size(), 1);
    QVERIFY2(m_prompts->lastText().startsWith("收据 A0002 已不在数据库中"),
             qPrintable(m_prompts->lastText()));
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptMain where ReceiptNO = 'A0002'").value(),
             QStringList{"0"});
    QCOMPARE(GetStringList("select count(*) from tb_OperationLog where ReceiptNO = 'A0002'").value(),
             QStringList{"0"});
    QCOMPARE(cell(0, 3), QString("7"));
    QCOMPARE(editor()->storedReceiptNO(), QString("A0002"));

    // Added on purpose, it is a new receipt under the number the editor shows; 修改收据 has nothing to change
    // afterwards.
    QTest::mouseClick(find<QPushButton>("btnAdd"), Qt::LeftButton);
    QCOMPARE(GetStringList("select TotalMoney from tb_ReceiptMain where ReceiptNO = 'A0002'").value(),
             QStringList{"350"});
    QVERIFY(!find<QPushButton>("btnEdit")->isEnabled());
}

// Typing that is not stored is given up only when the clerk says so; a deletion names what it deletes; every
// question whose Yes cannot be taken back has No as its default.
void TestReceiptDesk::unsavedTypingAndDeletionsAsk()
{
    storeThreeReceipts();
    showMain();
    const QString discard = "当前收据尚未保存，是否放弃？";
    // A freshly shown or loaded editor holds nothing to lose.
    clickListRow("A0001");
    clickListRow("A0002");
    QVERIFY(m_prompts->questions.isEmpty());
    QCOMPARE(find<QComboBox>("cbbStudentName")->currentText(), QString("张三"));

    type(0, 3, "8");
    m_prompts->answer = false;
    clickListRow("A0003");
    QCOMPARE(m_prompts->questions, QStringList{discard});
    QCOMPARE(m_prompts->defaultYes, QList<bool>{false});
    QCOMPARE(find<QComboBox>("cbbStudentName")->currentText(), QString("张三"));
    QCOMPARE(cell(0, 3), QString("8"));
    m_app->frmMain->close();
    QVERIFY(m_app->frmMain->isVisible());
    QCOMPARE(m_prompts->questions.size(), 2);

    m_prompts->answer = true;
    clickListRow("A0003");
    QCOMPARE(find<QComboBox>("cbbStudentName")->currentText(), QString("李四"));

    // Deleting the highlighted receipt: the offer to void it and the question name it; No keeps it.
    m_prompts->questions.clear();
    m_prompts->defaultYes.clear();
    m_prompts->answer = false;
    m_app->frmMain->receiptList()->mnNDeleteReceiptClick();
    QCOMPARE(m_prompts->questions.size(), 2);
    for (const QString& question : std::as_const(m_prompts->questions)) {
        for (const char* part : {"A0003", "李四", "100.00"})
            QVERIFY2(question.contains(part), qPrintable(question));
    }
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptMain").value(), QStringList{"3"});
    m_app->frmMain->receiptList()->mnDeleteAllReceiptClick();
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptMain").value(), QStringList{"3"});
    QCOMPARE(m_prompts->defaultYes, (QList<bool>{false, false}));
    m_prompts->answer = true;
    m_app->frmMain->receiptList()->mnNDeleteReceiptClick();
    QCOMPARE(GetStringList("select ReceiptNO from tb_ReceiptMain order by ReceiptNO").value(),
             (QStringList{"A0001", "A0002"}));
    // The editor keeps the receipt it shows, as a delete from the list always did.
    QCOMPARE(find<QComboBox>("cbbStudentName")->currentText(), QString("李四"));
}

// Clicks on a date box anywhere but its arrow leave the date alone; the arrow opens the calendar whole.
void TestReceiptDesk::dateBoxChangesOnlyWhenMeant()
{
    showMain();
    for (const char* name : {"deReceiptDate", "dtpListFrom"}) {
        if (QString(name) == "dtpListFrom")
            find<QComboBox>("cbListFilter")->setCurrentIndex(kCustomPeriodIndex),
                m_app->frmMain->receiptList()->cbListFilterChange();
        auto* box = find<QDateEdit>(name);
        QVERIFY(box->isVisible());
        const QDate before = QDate(2016, 6, 13);
        box->setDate(before);
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = true;
        const QRect arrow =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box);
        for (int x = 1; x < arrow.left(); x += 3) {
            for (int y : {1, box->height() / 2, box->height() - 2}) {
                QWidget* target = box->childAt(x, y) ? box->childAt(x, y) : box;
                QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(box, QPoint(x, y)));
                QTest::mouseDClick(target, Qt::LeftButton, {}, target->mapFrom(box, QPoint(x, y)));
            }
        }
        QCOMPARE(box->date(), before);
        QTest::mouseClick(box, Qt::LeftButton, {}, arrow.center());
        QCalendarWidget* calendar = box->calendarWidget();
        QTRY_VERIFY(calendar->isVisible());
        auto* weeks = calendar->findChild<QTableView*>();
        QTRY_VERIFY(weeks->verticalHeader()->length() <= weeks->viewport()->height());
        QTest::keyClick(calendar, Qt::Key_Escape);
        QCOMPARE(box->date(), before);
    }
}

// The date and time are those of the save, not of the last clearing, until the clerk sets them.
void TestReceiptDesk::dateFollowsTheClock()
{
    QDateTime now(QDate(2016, 6, 23), QTime(22, 8, 0));
    TReceiptEditor::setClockForTests([&now] { return now; });
    showMain();
    auto* date = find<QDateEdit>("deReceiptDate");
    auto* time = find<QTimeEdit>("tpReceiptTime");
    QCOMPARE(time->time(), QTime(22, 8, 0));
    now = QDateTime(QDate(2016, 6, 23), QTime(22, 11, 30));
    editor()->setLineCell(0, 1, "钢琴课");
    type(0, 3, "1");
    type(0, 4, "150");
    QTest::mouseClick(find<QPushButton>("btnAdd"), Qt::LeftButton);
    // Left open overnight, the morning's receipt is the morning's.
    now = QDateTime(QDate(2016, 6, 24), QTime(8, 30, 0));
    QTRY_COMPARE(date->date(), QDate(2016, 6, 24));
    editor()->setLineCell(0, 1, "钢琴课");
    type(0, 3, "1");
    type(0, 4, "150");
    QTest::mouseClick(find<QPushButton>("btnAdd"), Qt::LeftButton);
    // A time the clerk sets stays, however the clock moves.
    time->setFocus();
    time->setTime(QTime(7, 0, 0));
    time->clearFocus();
    now = QDateTime(QDate(2016, 6, 24), QTime(9, 0, 0));
    QTest::qWait(1200);
    QCOMPARE(time->time(), QTime(7, 0, 0));
    editor()->setLineCell(0, 1, "钢琴课");
    type(0, 3, "1");
    type(0, 4, "150");
    QTest::mouseClick(find<QPushButton>("btnAdd"), Qt::LeftButton);
    TReceiptEditor::setClockForTests(nullptr);
    QCOMPARE(GetStringList("select ReceiptDate from tb_ReceiptMain order by ReceiptNO").value(),
             (QStringList{"2016-06-23 22:11:30", "2016-06-24 08:30:00", "2016-06-24 07:00:00"}));
}

// One student's identity card number never lands on the next student's receipt.
void TestReceiptDesk::studentClearedWithIdentityCard()
{
    showMain();
    auto* idCard = find<QLineEdit>("edtIDCard");
    idCard->setText("110101200001011234");
    QAction* clearStudent = m_app->frmMain->findChild<QAction*>("minCleanStudent");
    clearStudent->trigger();
    QCOMPARE(idCard->text(), QString());
    QCOMPARE(find<QComboBox>("cbbStudentName")->currentText(), QString());

    find<QComboBox>("cbbStudentNO")->setEditText("S2");
    idCard->setText("110101200001011234");
    editor()->setLineCell(0, 1, "钢琴课");
    type(0, 3, "1");
    type(0, 4, "150");
    QTest::mouseClick(find<QPushButton>("btnAdd"), Qt::LeftButton);
    QCOMPARE(idCard->text(), QString());
}

// A change made from a copy loaded before another desk changed the receipt does not undo that change.
void TestReceiptDesk::staleChangeIsRefused()
{
    storeThreeReceipts();
    showMain();
    clickListRow("A0002");
    type(0, 3, "5");
    // Another desk changes the receipt meanwhile.
    ExecFixtureSql("update tb_ReceiptMain set TotalMoney = 199 where ReceiptNO = 'A0002'");
    ExecFixtureSql("update tb_ReceiptDetail set Num = 3.98 where ReceiptNO = 'A0002'");
    ExecFixtureSql("insert into tb_OperationLog (LogTime, UserName, Action, ReceiptNO) "
                   "values ('2026-12-13 10:02:11', 'wangli', '修改收据', 'A0002')");
    m_prompts->answer = false;
    QTest::mouseClick(find<QPushButton>("btnEdit"), Qt::LeftButton);
    QCOMPARE(m_prompts->questions.size(), 1);
    QVERIFY2(
        m_prompts->questions[0].startsWith("收据 A0002 在您载入之后已被 wangli（2026-12-13 10:02:11） 修改"),
        qPrintable(m_prompts->questions[0]));
    QCOMPARE(m_prompts->defaultYes, QList<bool>{false});
    QCOMPARE(GetStringList("select TotalMoney from tb_ReceiptMain where ReceiptNO = 'A0002'").value(),
             QStringList{"199"});
    QCOMPARE(cell(0, 3), QString("5"));

    // Reloaded, the stored version is shown and can be changed.
    m_prompts->answer = true;
    QTest::mouseClick(find<QPushButton>("btnEdit"), Qt::LeftButton);
    QCOMPARE(find<QLineEdit>("edtTotalMoney")->text(), QString("199.00"));
    QCOMPARE(cell(0, 3), QString("3.98"));
    type(0, 3, "4");
    QTest::mouseClick(find<QPushButton>("btnEdit"), Qt::LeftButton);
    QCOMPARE(GetStringList("select TotalMoney from tb_ReceiptMain where ReceiptNO = 'A0002'").value(),
             QStringList{"200"});
    QCOMPARE(m_prompts->questions.size(), 2);
}

// After this desk's save the list counts what the database holds, other desks' receipts included, and
// highlights the receipt just stored; 刷新 and F5 list anew in the same order.
void TestReceiptDesk::listAgreesWithTheDatabaseAfterASave()
{
    storeThreeReceipts();
    showMain();
    auto* caption = find<QGroupBox>("gbList");
    QCOMPARE(caption->title(), QString(" 收据总数：3"));
    // Another desk's saves, each with its row of the operation log as the program writes it.
    for (const char* number : {"B0001", "B0002"}) {
        ExecFixtureSql("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, TotalMoney) "
                       "values (?, '2016-06-23 11:00:00', 5)",
                       {QString(number)});
        ExecFixtureSql("insert into tb_OperationLog (LogTime, UserName, Action, ReceiptNO) "
                       "values ('2016-06-23 11:00:00', 'wangli', '添加收据', ?)",
                       {QString(number)});
    }
    editor()->setLineCell(0, 1, "钢琴课");
    type(0, 3, "1");
    type(0, 4, "20");
    QTest::mouseClick(find<QPushButton>("btnAdd"), Qt::LeftButton);
    QCOMPARE(caption->title(), QString(" 收据总数：6"));
    QCOMPARE(listedNumbers(m_app->frmMain->receiptList()->model()),
             (QStringList{"B0002", "B0001", "A0004", "A0003", "A0002", "A0001"}));
    QCOMPARE(highlightedReceipts(), QStringList{"A0004"});

    find<QTableView>("sgList")->sortByColumn(1, Qt::AscendingOrder);
    ExecFixtureSql("delete from tb_ReceiptMain where ReceiptNO = 'B0001'");
    QTest::keyClick(m_app->frmMain, Qt::Key_F5);
    QCOMPARE(caption->title(), QString(" 收据总数：5"));
    QCOMPARE(listedNumbers(m_app->frmMain->receiptList()->model()),
             (QStringList{"A0001", "A0002", "A0003", "A0004", "B0002"}));
    ExecFixtureSql("delete from tb_ReceiptMain where ReceiptNO = 'B0002'");
    QTest::mouseClick(find<QToolButton>("btnRefreshList"), Qt::LeftButton);
    QCOMPARE(caption->title(), QString(" 收据总数：4"));
}

// An account disabled, or an administrator demoted, at another desk stops storing at its next save, not at
// its next login; the typing stays in the editor.
void TestReceiptDesk::disabledUserIsRefusedAtSave()
{
    storeThreeReceipts();
    ExecFixtureSql("insert into tb_User (UserName, RealName, PWD, Power, Status) "
                   "values ('wangli', '王丽', '', '管理员', '有效')");
    CurrentUser = {"wangli", "王丽", kPowerAdmin};
    showMain();
    clickListRow("A0002");
    type(0, 3, "5");
    ExecFixtureSql("update tb_User set Power = '普通用户' where UserName = 'wangli'");
    QTest::mouseClick(find<QPushButton>("btnEdit"), Qt::LeftButton);
    QCOMPARE(m_prompts->lastText(), QString("只有管理员才能修改或删除收据！"));
    QCOMPARE(GetStringList("select TotalMoney from tb_ReceiptMain where ReceiptNO = 'A0002'").value(),
             QStringList{"150"});
    m_app->frmMain->receiptList()->mnNDeleteReceiptClick();
    QCOMPARE(m_prompts->lastText(), QString("只有管理员才能修改或删除收据！"));
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptMain").value(), QStringList{"3"});

    ExecFixtureSql("update tb_User set Status = '失效' where UserName = 'wangli'");
    QTest::mouseClick(find<QPushButton>("btnAdd"), Qt::LeftButton);
    QVERIFY2(m_prompts->lastText().startsWith("用户 wangli 已被停用或删除"),
             qPrintable(m_prompts->lastText()));
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptMain").value(), QStringList{"3"});
    QCOMPARE(cell(0, 3), QString("5"));
    QCOMPARE(GetStringList("select count(*) from tb_OperationLog").value(), QStringList{"0"});
}

// A receipt composed and stored with key events only: Enter and Tab through the header in reading order (the
// refresh pictures and the time's parts passed by), Tab through a line, out of the lines after the last
// filled line's last cell, Ctrl+S to store.
void TestReceiptDesk::keyboardAloneStoresAReceipt()
{
    showMain();
    auto* number = find<QComboBox>("cbbStudentNO");
    number->setFocus();
    // Each key to whichever widget has the focus then, as a keyboard sends it (the first key in a cell opens
    // its editor, which takes the next).
    auto keys = [](const QString& text) {
        for (QChar c : text)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
    };
    auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QTest::qWait(20);
    };
    number->setEditText(QString());
    keys("S9");
    press(Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(find<QComboBox>("cbbStudentName")));
    find<QComboBox>("cbbStudentName")->setEditText(QString());
    keys("Li Lei");
    press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(find<QLineEdit>("edtPhone")));
    keys("13800001111");
    for (const char* next : {"edtQQ", "cbbSchool", "cbbMajor", "cbbTeacher", "cbbStudyTime", "deReceiptDate",
                             "tpReceiptTime", "edtIDCard", "edtAddress"}) {
        press(Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QString(next));
    }
    press(Qt::Key_Tab);
    QTableWidget* grid = editor()->lineGrid();
    QTRY_VERIFY(grid->hasFocus());
    QCOMPARE(grid->currentColumn(), 1);
    keys("Piano");
    press(Qt::Key_Escape); // the picker
    press(Qt::Key_Tab);
    press(Qt::Key_Tab); // the unit left empty
    keys("2");
    press(Qt::Key_Tab);
    keys("150");
    press(Qt::Key_Tab);
    press(Qt::Key_Tab); // past the amount
    press(Qt::Key_Tab); // the remark left empty: the last cell of the last filled line
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), QString("cbRemarkMain"));
    QCOMPARE(find<QLineEdit>("edtTotalMoney")->text(), QString("300.00"));
    press(Qt::Key_S, Qt::ControlModifier);
    // The shortcut presses the button as a click would, after its short animation.
    QTRY_COMPARE(GetStringList("select StudentNO || '|' || StudentName || '|' || Phone || '|' || TotalMoney "
                               "from tb_ReceiptMain")
                     .value(),
                 QStringList{"S9|Li Lei|13800001111|300"});
    QCOMPARE(GetStringList("select Product || '|' || Num || '|' || Price from tb_ReceiptDetail").value(),
             QStringList{"Piano|2|150"});
    QVERIFY(m_prompts->boxes.isEmpty());
}

bool TestReceiptDesk::pickFromListMenu(const QString& text)
{
    auto* view = find<QTableView>("sgList");
    bool picked = false;
    // The menu runs its own loop; the entry is chosen from inside it, as soon as it is open.
    QTimer chooser;
    chooser.setInterval(20);
    connect(&chooser, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        chooser.stop();
        for (QAction* action : menu->actions()) {
            if (action->text() == text && action->isEnabled()) {
                menu->setActiveAction(action);
                picked = true;
            }
        }
        QTest::keyClick(menu, picked ? Qt::Key_Return : Qt::Key_Escape);
    });
    chooser.start();
    const QPoint at = view->viewport()->rect().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &click);
    return picked;
}

namespace {
// The receipt number on each page of a PDF of receipts, in page order.
QStringList numbersOnPages(const QString& pdf)
{
    static const QRegularExpression number("NO\\.(\\S+)");
    QStringList pages = PdfText(pdf).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    QStringList numbers;
    for (const QString& page : pages)
        numbers << number.match(page).captured(1);
    return numbers;
}
} // namespace

// The list's menu writes every receipt it lists to one PDF: only those of its period and search, in its
// order.
void TestReceiptDesk::listedReceiptsToOnePdfFromTheMenu()
{
    const QString layout = QString::fromUtf8("二等分（固定行数）");
    QVERIFY(QFile::copy(PIAOANTONG_SOURCE_DIR "/Data/Template/" + layout + ".fr3",
                        m_folder->dataPath() + "/Template/" + layout + ".fr3"));
    const struct
    {
        const char* number;
        const char* date;
        const char* student;
    } receipts[] = {{"P001", "2016-06-23 09:00:00", "安小明"}, {"P002", "2016-06-24 09:00:00", "张小明"},
                    {"P003", "2016-06-24 10:00:00", "李四"},   {"P004", "2016-07-01 09:00:00", "张小明"},
                    {"P005", "2016-06-25 09:00:00", "王小明"}, {"P006", "2016-06-22 23:59:59", "王小明"}};
    for (const auto& r : receipts) {
        InsertPrintedReceipt(r.number, 1);
        ExecFixtureSql("update tb_ReceiptMain set ReceiptDate = ?, StudentName = ? where ReceiptNO = ?",
                       {r.date, r.student, r.number});
    }
    showMain();
    auto* filter = find<QComboBox>("cbListFilter");
    filter->setCurrentIndex(kCustomPeriodIndex);
    m_app->frmMain->receiptList()->cbListFilterChange();
    find<QDateEdit>("dtpListFrom")->setDate(QDate(2016, 6, 23));
    find<QDateEdit>("dtpListTo")->setDate(QDate(2016, 6, 25));
    auto* search = find<QLineEdit>("edtListSearch");
    search->setFocus();
    QInputMethodEvent typed; // Chinese arrives as an input method's commit
    typed.setCommitString("小明");
    QApplication::sendEvent(search, &typed);
    QTRY_COMPARE(find<QGroupBox>("gbList")->title(), QString(" 收据总数：3"));
    // In the order of the name heading, which neither the numbers nor the dates follow.
    find<QTableView>("sgList")->sortByColumn(5, Qt::AscendingOrder);
    const QStringList listed{"P001", "P005", "P002"};
    QCOMPARE(listedNumbers(m_app->frmMain->receiptList()->model()), listed);

    const QString pdf = m_folder->path() + "/本期收据.pdf";
    m_prompts->pathToChoose = pdf;
    QVERIFY(pickFromListMenu("全部收据导出为 PDF…"));
    QCOMPARE(numbersOnPages(pdf), listed);
    QCOMPARE(m_prompts->boxes.size(), 1);
    QCOMPARE(m_prompts->lastText(), QString("导出成功！"));

    // A cancelled file dialog writes nothing and says nothing.
    QVERIFY(QFile::remove(pdf));
    m_prompts->pathToChoose.clear();
    QVERIFY(pickFromListMenu("全部收据导出为 PDF…"));
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(m_prompts->boxes.size(), 1);
}

// Above two hundred receipts the clerk is asked first; No prints nothing, Yes prints every row, not only
// those the view has read.
void TestReceiptDesk::longListAsksBeforePrinting()
{
    const QString layout = QString::fromUtf8("三等分无明细");
    QVERIFY(QFile::copy(PIAOANTONG_SOURCE_DIR "/Data/Template/" + layout + ".fr3",
                        m_folder->dataPath() + "/Template/" + layout + ".fr3"));
    const int count = TReceiptList::kAskBeforeListPrint + 1;
    {
        DbConnection db;
        for (int i = 1; i <= count; ++i)
            ExecFixtureSql(db,
                           "insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, StudentName, TotalMoney) "
                           "values (?, '2016-06-23 10:00:00', '张小明', 100)",
                           {QString("M%1").arg(i, 4, 10, QChar('0'))});
    }
    showMain();
    find<QComboBox>("cbListFilter")->setCurrentIndex(0);
    m_app->frmMain->receiptList()->cbListFilterChange();
    QCOMPARE(m_app->frmMain->receiptList()->model()->rowCount(), count);
    PdfFileSink sink(m_folder->path() + "/printed.pdf");
    SetDefaultPrintSink(&sink);
    m_prompts->nextAnswers = {false, true};
    const bool refused = pickFromListMenu("打印列表中的全部收据");
    const int callsAfterNo = sink.calls();
    const bool accepted = pickFromListMenu("打印列表中的全部收据");
    SetDefaultPrintSink(nullptr);
    QVERIFY(refused && accepted);
    QCOMPARE(m_prompts->questions.size(), 2);
    QCOMPARE(m_prompts->questions.first(), QString("将打印 %1 张收据，是否继续？").arg(count));
    QCOMPARE(callsAfterNo, 0);
    QCOMPARE(sink.calls(), 1);
    QCOMPARE(sink.lastPageCount(), count);
    const QStringList printed = numbersOnPages(sink.path());
    QCOMPARE(printed.size(), count);
    QCOMPARE(printed.first(), QString("M%1").arg(count, 4, 10, QChar('0')));
    QCOMPARE(printed.last(), QString("M0001"));
    QCOMPARE(m_prompts->boxes.size(), m_prompts->questions.size()); // nothing said besides the questions
}

void TestReceiptDesk::voidFromTheListAndTheEditor()
{
    storeThreeReceipts();
    showMain();
    TReceiptList* list = m_app->frmMain->receiptList();
    auto* view = find<QTableView>("sgList");
    auto* voidButton = find<QPushButton>("btnVoid");
    clickListRow("A0002");
    QVERIFY(voidButton->isEnabled());
    QVERIFY(!find<QLabel>("lblVoided")->isVisible());

    // From the list's menu: the question names the receipt; the row stays where it is, struck through and
    // still highlighted, and the editor that shows it shows the mark.
    m_prompts->textAnswers = {"开错学生"};
    QVERIFY(pickFromListMenu("作废选中收据(&Z)…"));
    QCOMPARE(m_prompts->questions.size(), 1);
    for (const char* part : {"A0002", "张三", "150.00"})
        QVERIFY2(m_prompts->questions[0].contains(part), qPrintable(m_prompts->questions[0]));
    const int row = list->rowOfReceipt("A0002");
    QVERIFY(view->model()->index(row, 3).data(Qt::FontRole).value<QFont>().strikeOut());
    QVERIFY(
        !view->model()->index(list->rowOfReceipt("A0001"), 3).data(Qt::FontRole).value<QFont>().strikeOut());
    QCOMPARE(highlightedReceipts(), QStringList{"A0002"});
    QCOMPARE(find<QLabel>("lblSaveMessage")->text(), QString("收据 A0002 已作废"));
    QVERIFY(find<QLabel>("lblVoided")->isVisible());
    QVERIFY(find<QLabel>("lblVoided")->toolTip().contains("开错学生"));
    QVERIFY(!find<QPushButton>("btnEdit")->isEnabled());
    QVERIFY(!voidButton->isEnabled());

    // Leaving void receipts out, remembered for the next start.
    auto* filter = find<QComboBox>("cbVoidFilter");
    QCOMPARE(filter->currentText(), QString("含作废"));
    filter->setFocus();
    QTest::keyClick(filter, Qt::Key_Down);
    QCOMPARE(filter->currentText(), QString("不含作废"));
    QCOMPARE(list->model()->rowCount(), 2);
    QCOMPARE(find<QGroupBox>("gbList")->title(), QString(" 收据总数：2"));
    QCOMPARE(ReadIniInteger(kMainSection, "ReceiptListVoided", 0), 1);

    // From the editor's button, the list leaving void receipts out: the row goes.
    clickListRow("A0003");
    m_prompts->textAnswers = {"重复收费"};
    QTest::mouseClick(voidButton, Qt::LeftButton);
    QCOMPARE(list->model()->rowCount(), 1);
    QVERIFY(find<QLabel>("lblVoided")->toolTip().contains("重复收费"));
    QVERIFY(!find<QPushButton>("btnEdit")->isEnabled());

    // No reason, no void.
    clickListRow("A0001");
    QTest::mouseClick(voidButton, Qt::LeftButton);
    QCOMPARE(GetStringList("select ReceiptNO || ':' || Reason || ':' || UserName from tb_ReceiptVoid "
                           "order by ReceiptNO")
                 .value(),
             (QStringList{"A0002:开错学生:admin", "A0003:重复收费:admin"}));
    QVERIFY(!find<QLabel>("lblVoided")->isVisible());
    QVERIFY(find<QPushButton>("btnEdit")->isEnabled());
}

void TestReceiptDesk::deleteOffersVoidingFirst()
{
    storeThreeReceipts();
    showMain();
    TReceiptList* list = m_app->frmMain->receiptList();
    // Enter on the offer voids, and asks why.
    clickListRow("A0001");
    m_prompts->choice = 0;
    m_prompts->textAnswers = {"退费"};
    list->mnNDeleteReceiptClick();
    QCOMPARE(m_prompts->choiceLists, (QList<QStringList>{{"作废", "删除"}}));
    QCOMPARE(GetStringList("select ReceiptNO from tb_ReceiptVoid").value(), QStringList{"A0001"});
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptMain").value(), QStringList{"3"});

    // A void receipt is deleted after the one question that cannot be taken back.
    m_prompts->questions.clear();
    m_prompts->answer = true;
    clickListRow("A0001");
    list->mnNDeleteReceiptClick();
    QCOMPARE(m_prompts->choiceLists.size(), 1);
    QCOMPARE(m_prompts->questions.size(), 1);
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptVoid").value(), QStringList{"0"});

    // Choosing 删除 leads to the same question; Cancel on the offer does nothing.
    clickListRow("A0002");
    m_prompts->choice = -1;
    list->mnNDeleteReceiptClick();
    m_prompts->choice = 1;
    list->mnNDeleteReceiptClick();
    QCOMPARE(m_prompts->questions.size(), 4);
    QCOMPARE(GetStringList("select ReceiptNO from tb_ReceiptMain").value(), QStringList{"A0003"});
}

QTEST_MAIN(TestReceiptDesk)
#include "TestReceiptDesk.moc"
