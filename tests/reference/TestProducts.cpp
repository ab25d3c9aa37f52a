// The product window against a real database: input checks, the price box, stored values and the list.
#include "ProductHelper.h"
#include "ReferenceTestSupport.h"
#include "RowTableModel.h"
#include "TestSupport.h"
#include "ufrmProduct.h"

#include <QComboBox>

#include <memory>

class TestProducts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void inputIsCheckedBeforeTheDatabase_data();
    void inputIsCheckedBeforeTheDatabase();
    void priceBoxTakesOnlyNumberKeys_data();
    void priceBoxTakesOnlyNumberKeys();
    void addStoresTrimmedValuesAndTheUnitAsTyped();
    void sameNameInOtherCaseIsRefusedOnAddOnly();
    void unitNotOfferedStaysOnSelect();

private:
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<RecordingPrompts> m_prompts;
};

namespace {

QStringList ProductRows()
{
    return Column(
        QStringLiteral("select Code || '|' || Name || '|' || Unit || '|' || printf('%.2f', Price) || '|' "
                       "|| Remark from tb_Product order by ID"));
}

QComboBox* Combo(QWidget* window, const char* name)
{
    return Control<QComboBox>(window, name);
}

} // namespace

void TestProducts::init()
{
    m_folder = std::make_unique<TempProgramFolder>();
    m_prompts = std::make_unique<RecordingPrompts>();
}

void TestProducts::cleanup()
{
    m_prompts.reset();
    m_folder.reset();
}

void TestProducts::inputIsCheckedBeforeTheDatabase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("nothing") << ""
                             << ""
                             << "提示: 请填写名称！"
                             << "edtName";
    QTest::newRow("no price") << "Piano"
                              << " "
                              << "提示: 请填写单价！"
                              << "edtPrice";
    QTest::newRow("lone point") << "Piano"
                                << "."
                                << "提示: 单价不是有效的数字: ."
                                << "edtPrice";
    QTest::newRow("lone minus") << "Piano"
                                << "-"
                                << "提示: 单价不是有效的数字: -"
                                << "edtPrice";
    QTest::newRow("minus inside") << "Piano"
                                  << "1-2"
                                  << "提示: 单价不是有效的数字: 1-2"
                                  << "edtPrice";
    QTest::newRow("pasted text") << "Piano"
                                 << "12元"
                                 << "提示: 单价不是有效的数字: 12元"
                                 << "edtPrice";
}

void TestProducts::inputIsCheckedBeforeTheDatabase()
{
    QFETCH(QString, name);
    QFETCH(QString, price);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    TfrmProduct window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    Type(&window, "edtName", name);
    Type(&window, "edtPrice", price);
    Click(&window, "btnAdd");
    QCOMPARE(window.message(), message);
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QCOMPARE(ProductRows(), QStringList());
    QVERIFY(m_prompts->boxes.isEmpty()); // refused here, not by a database error
}

void TestProducts::priceBoxTakesOnlyNumberKeys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("second point dropped") << "1.2.3"
                                          << "1.23";
    QTest::newRow("letters dropped") << "a-5x"
                                     << "-5";
    QTest::newRow("comma and blank dropped") << "12,5 0"
                                             << "1250";
}

void TestProducts::priceBoxTakesOnlyNumberKeys()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    TfrmProduct window;
    auto* price = Control<QLineEdit>(&window, "edtPrice");
    QTest::keyClicks(price, typed);
    QCOMPARE(price->text(), shown);
    QTest::keyClick(price, Qt::Key_Backspace);
    QCOMPARE(price->text(), shown.chopped(1));
}

void TestProducts::addStoresTrimmedValuesAndTheUnitAsTyped()
{
    TfrmProduct window;
    window.show();
    Type(&window, "edtCode", QStringLiteral(" GQ01 "));
    Type(&window, "edtName", QStringLiteral(" Children's Piano "));
    Type(&window, "edtPrice", QStringLiteral(" 12.345 "));
    Combo(&window, "cbUnit")->setCurrentText(QStringLiteral(" 课时 "));
    Combo(&window, "cbRemark")->setCurrentText(QStringLiteral(" 分期付款 "));
    Click(&window, "btnAdd");
    QCOMPARE(window.message(), QStringLiteral("提示: 增加成功！"));
    QCOMPARE(ProductRows(), QStringList{QStringLiteral("GQ01|Children's Piano| 课时 |12.35|分期付款")});
    QCOMPARE(window.gridModel()->rowCells(0).mid(2),
             (QStringList{"GQ01", "Children's Piano", " 课时 ", "12.35", "分期付款"}));
    // The name, code and price boxes are emptied; unit and remark keep their text.
    QCOMPARE(Control<QLineEdit>(&window, "edtName")->text(), QString());
    QCOMPARE(Control<QLineEdit>(&window, "edtPrice")->text(), QString());
    QCOMPARE(Combo(&window, "cbRemark")->currentText(), QStringLiteral(" 分期付款 "));

    // A whole price is listed with two decimals too, and a code may repeat or be empty.
    Type(&window, "edtName", QStringLiteral("Violin"));
    Type(&window, "edtPrice", QStringLiteral("-20"));
    Type(&window, "edtCode", QStringLiteral("GQ01"));
    Click(&window, "btnAdd");
    QCOMPARE(window.gridModel()->cell(0, 5), QStringLiteral("-20.00"));
    QCOMPARE(ProductRows().size(), 2);
}

void TestProducts::sameNameInOtherCaseIsRefusedOnAddOnly()
{
    InsertProduct({QString(), QStringLiteral("Piano"), QStringLiteral("套"), 100, QString()});
    InsertProduct({QString(), QStringLiteral("Guitar"), QStringLiteral("套"), 80, QString()});
    TfrmProduct window;
    window.show();
    Type(&window, "edtName", QStringLiteral("PIANO"));
    Type(&window, "edtPrice", QStringLiteral("1"));
    Click(&window, "btnAdd");
    QCOMPARE(window.message(), QStringLiteral("提示: 名称已存在: PIANO"));
    QCOMPARE(ProductRows().size(), 2);

    ClickRow(&window, 0); // Guitar, the newest
    Type(&window, "edtName", QStringLiteral("Piano"));
    Click(&window, "btnUpdate");
    QCOMPARE(window.message(), QStringLiteral("提示: 修改成功！"));
    QCOMPARE(Column(QStringLiteral("select Name from tb_Product order by ID")),
             (QStringList{QStringLiteral("Piano"), QStringLiteral("Piano")}));
    QVERIFY(!Control<QAbstractButton>(&window, "btnUpdate")->isEnabled());
}

void TestProducts::unitNotOfferedStaysOnSelect()
{
    InsertProduct(
        {QStringLiteral("X"), QStringLiteral("Drum"), QStringLiteral("箱"), 9.5, QStringLiteral("旧备注")});
    TfrmProduct window;
    window.show();
    ClickRow(&window, 0);
    QCOMPARE(Control<QLineEdit>(&window, "edtPrice")->text(), QStringLiteral("9.50"));
    // A unit and remark that the lists no longer offer are shown as stored, and a change of the price keeps
    // them; the list's own entries are still there to choose.
    QCOMPARE(Combo(&window, "cbUnit")->currentText(), QStringLiteral("箱"));
    QCOMPARE(Combo(&window, "cbRemark")->currentText(), QStringLiteral("旧备注"));
    QVERIFY(Combo(&window, "cbUnit")->findText(QStringLiteral("课时")) >= 0);
    Control<QLineEdit>(&window, "edtPrice")->setText(QStringLiteral("10"));
    Click(&window, "btnUpdate");
    QCOMPARE(ProductRows(), QStringList{QStringLiteral("X|Drum|箱|10.00|旧备注")});

    ClickRow(&window, 0);
    Click(&window, "btnDelete");
    QCOMPARE(window.message(), QStringLiteral("提示: 删除成功！"));
    QCOMPARE(ProductRows(), QStringList());
    QVERIFY(!Control<QAbstractButton>(&window, "btnDelete")->isEnabled());
}

QTEST_MAIN(TestProducts)
#include "TestProducts.moc"
