// The student window against a real database, and its export to an .xlsx workbook read back with unzip.
#include "ReceiptStore.h"
#include "ReferenceTestSupport.h"
#include "RowTableModel.h"
#include "StudentHelper.h"
#include "TestSupport.h"
#include "ufrmStudent.h"

#include <QComboBox>
#include <QFile>
#include <QProcess>

#include <memory>

class TestStudents : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nameThenNumberAreRequired_data();
    void nameThenNumberAreRequired();
    void addTrimsEveryValueAndRefusesANumberInOtherCase();
    void updateAppliesToTheRowLastClicked();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void clickOnEmptyListChangesNothing();
    void proposedExportName();
    void exportWritesTheListAsShown();
    void exportFailureIsShownAndNothingClaimsSuccess();
    void cancelledExportDoesNothing();

private:
    void AddFixtureStudents();

    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<RecordingPrompts> m_prompts;
};

namespace {

QStringList StudentRows()
{
    return Column(QStringLiteral(
        "select StudentNO || '|' || StudentName || '|' || School || '|' || Major || '|' || Teacher || '|' || "
        "StudyTime || '|' || Phone || '|' || QQ || '|' || IDCard || '|' || Address from tb_Student order by "
        "ID"));
}

QByteArray ZipEntry(const QString& file, const QString& entry)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, entry});
    if (!unzip.waitForFinished(20000) || unzip.exitCode() != 0)
        return QByteArray();
    return unzip.readAllStandardOutput();
}

QList<RecordingPrompts::BoxKind> Kinds(const RecordingPrompts& prompts)
{
    QList<RecordingPrompts::BoxKind> kinds;
    for (const auto& box : prompts.boxes)
        kinds << box.kind;
    return kinds;
}

} // namespace

void TestStudents::init()
{
    m_folder = std::make_unique<TempProgramFolder>();
    m_prompts = std::make_unique<RecordingPrompts>();
}

void TestStudents::cleanup()
{
    m_prompts.reset();
    m_folder.reset();
}

void TestStudents::AddFixtureStudents()
{
    QVERIFY(InsertStudent({"一中", "钢琴", "李老师", "暑假班", "S001", "张三", "13800000001", "10001",
                           "110101200001010011", "北京"}));
    QVERIFY(
        InsertStudent({"二中", "小提琴", "王老师", "周末班", "S002", "李四", "013800000002", "", "", ""}));
}

void TestStudents::nameThenNumberAreRequired_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("neither") << ""
                             << " "
                             << "提示: 请填写学生姓名！"
                             << "edtName";
    QTest::newRow("number only") << "S009"
                                 << ""
                                 << "提示: 请填写学生姓名！"
                                 << "edtName";
    QTest::newRow("name only") << "\t"
                               << "王五"
                               << "提示: 请填写学生编号！"
                               << "edtCardNo";
}

void TestStudents::nameThenNumberAreRequired()
{
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TfrmStudent window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    Type(&window, "edtCardNo", number);
    Type(&window, "edtName", name);
    Click(&window, "btnAdd");
    QCOMPARE(window.message(), message);
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QCOMPARE(StudentRows(), QStringList());
}

void TestStudents::addTrimsEveryValueAndRefusesANumberInOtherCase()
{
    TfrmStudent window;
    window.show();
    Type(&window, "edtCardNo", QStringLiteral(" S001 "));
    Type(&window, "edtName", QStringLiteral(" O'Brien "));
    Type(&window, "edtPhone", QStringLiteral(" 0755-1234 "));
    Type(&window, "edtQQ", QStringLiteral(" 10001 "));
    Type(&window, "edtIDcard", QStringLiteral(" 110101 "));
    Type(&window, "edtAddr", QStringLiteral(" 深圳 "));
    Control<QComboBox>(&window, "cbbSchool")->setCurrentText(QStringLiteral(" 自由学校 "));
    Control<QComboBox>(&window, "cbbMajor")->setCurrentText(QStringLiteral(" 钢琴 "));
    Control<QComboBox>(&window, "cbbTeacher")->setCurrentText(QStringLiteral(" 李老师 "));
    Click(&window, "btnAdd");
    QCOMPARE(window.message(), QStringLiteral("提示: 增加成功！"));
    // The study time is the newest delivered one, selected when the window was shown.
    QCOMPARE(StudentRows(), QStringList{QStringLiteral(
                                "S001|O'Brien|自由学校|钢琴|李老师|周末班|0755-1234|10001|110101|深圳")});
    QCOMPARE(Column(QStringLiteral("select count(*) from tb_School")), QStringList{QStringLiteral("0")});
    QCOMPARE(window.gridModel()->rowCount(), 1);
    QCOMPARE(Control<QLineEdit>(&window, "edtCardNo")->text(), QString());
    QCOMPARE(Control<QComboBox>(&window, "cbbSchool")->currentText(), QStringLiteral(" 自由学校 "));

    Type(&window, "edtCardNo", QStringLiteral("s001"));
    Type(&window, "edtName", QStringLiteral("Someone"));
    Click(&window, "btnAdd");
    QCOMPARE(window.message(), QStringLiteral("提示: 学生编号已存在: s001"));
    QCOMPARE(StudentRows().size(), 1);
}

void TestStudents::updateAppliesToTheRowLastClicked()
{
    AddFixtureStudents();
    TfrmStudent window;
    window.show();
    ClickRow(&window, 1); // 张三, the older one
    QCOMPARE(Control<QLineEdit>(&window, "edtName")->text(), QStringLiteral("张三"));
    QCOMPARE(Control<QComboBox>(&window, "cbbSchool")->currentText(), QStringLiteral("一中"));
    Click(&window, "btnClean");
    QCOMPARE(Control<QLineEdit>(&window, "edtName")->text(), QString());
    QVERIFY(Control<QAbstractButton>(&window, "btnUpdate")->isEnabled());
    Click(&window, "btnUpdate");
    QCOMPARE(window.message(), QStringLiteral("提示: 请填写学生姓名！"));

    // The number of another student is accepted on update.
    Type(&window, "edtCardNo", QStringLiteral("S002"));
    Type(&window, "edtName", QStringLiteral("张三丰"));
    Click(&window, "btnUpdate");
    QCOMPARE(window.message(), QStringLiteral("提示: 修改成功！"));
    QCOMPARE(StudentRows().first(), QStringLiteral("S002|张三丰|一中|钢琴|李老师|暑假班||||"));
    QVERIFY(!Control<QAbstractButton>(&window, "btnUpdate")->isEnabled());
    QVERIFY(!Control<QAbstractButton>(&window, "btnDelete")->isEnabled());
}

void TestStudents::deleteAsksFirst_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("left");
    QTest::newRow("no") << false << "提示: 删除失败！" << 2;
    QTest::newRow("yes") << true << "提示: 删除成功！" << 1;
}

void TestStudents::deleteAsksFirst()
{
    QFETCH(bool, answer);
    QFETCH(QString, message);
    QFETCH(int, left);
    AddFixtureStudents();
    TfrmStudent window;
    window.show();
    ClickRow(&window, 0);
    m_prompts->answer = answer;
    Click(&window, "btnDelete");
    QCOMPARE(m_prompts->questions,
             QStringList{QStringLiteral(
                 "即将删除所选学生信息，删除后无法恢复！\r\r选【是】执行删除，选【否】取消操作")});
    QCOMPARE(window.message(), message);
    QCOMPARE(StudentRows().size(), left);
    QCOMPARE(window.gridModel()->rowCount(), left);
}

void TestStudents::clickOnEmptyListChangesNothing()
{
    TfrmStudent window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* view = Control<QTableView>(&window, "sgList");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(30, 10));
    QVERIFY(!Control<QAbstractButton>(&window, "btnUpdate")->isEnabled());
    QCOMPARE(Control<QLineEdit>(&window, "edtCardNo")->text(), QString());
}

void TestStudents::proposedExportName()
{
    QCOMPARE(StudentExportFileName(QStringLiteral("学生信息"), QDate(2016, 6, 23)),
             QStringLiteral("学生信息(统计时间2016年06月23日).xlsx"));
}

void TestStudents::exportWritesTheListAsShown()
{
    AddFixtureStudents();
    TfrmStudent window;
    window.show();
    // Sorted by number, ascending: the list as the user sees it.
    Control<QTableView>(&window, "sgList")->sortByColumn(2, Qt::AscendingOrder);
    m_prompts->pathToChoose = m_folder->path() + QStringLiteral("/学生");
    Click(&window, "btnExportExcel");
    QCOMPARE(Kinds(*m_prompts), QList{RecordingPrompts::BoxKind::Done});
    QCOMPARE(m_prompts->lastText(), QStringLiteral("导出成功！"));

    const QString file = m_folder->path() + QStringLiteral("/学生.xlsx");
    QVERIFY(QFile::exists(file));
    const QString strings = QString::fromUtf8(ZipEntry(file, QStringLiteral("xl/sharedStrings.xml")));
    const QString sheet = QString::fromUtf8(ZipEntry(file, QStringLiteral("xl/worksheets/sheet1.xml")));
    QVERIFY2(!strings.isEmpty() && !sheet.isEmpty(), "the workbook could not be read back");
    for (const char* text :
         {"序号", "学生编号", "现在住址", "QQ/微信", "张三", "013800000002", "110101200001010011"})
        QVERIFY2(strings.contains(QString::fromUtf8(text)), text);
    QVERIFY(!strings.contains(QStringLiteral(">ID<")));
    // A heading row, two data rows, twelve columns less the key: A to K (empty cells are not written).
    QVERIFY(sheet.contains(QStringLiteral("r=\"K2\"")));
    QVERIFY(sheet.contains(QStringLiteral("r=\"A3\"")));
    QVERIFY(!sheet.contains(QStringLiteral("r=\"L1\"")));
    QVERIFY(!sheet.contains(QStringLiteral("r=\"A4\"")));
    // S001 comes first after sorting: its name is in row 2.
    const int nameRow2 = sheet.indexOf(QStringLiteral("r=\"C2\""));
    QVERIFY(nameRow2 > 0);
    const QStringList shared = strings.split(QStringLiteral("<si>")).mid(1);
    const QRegularExpression index(QStringLiteral("r=\"C2\"[^>]*><v>(\\d+)</v>"));
    const QRegularExpressionMatch match = index.match(sheet);
    QVERIFY(match.hasMatch());
    QVERIFY(shared.value(match.captured(1).toInt()).contains(QStringLiteral("张三")));
}

void TestStudents::exportFailureIsShownAndNothingClaimsSuccess()
{
    AddFixtureStudents();
    TfrmStudent window;
    window.show();
    m_prompts->pathToChoose = m_folder->path() + QStringLiteral("/no such folder/学生.xlsx");
    Click(&window, "btnExportExcel");
    QCOMPARE(Kinds(*m_prompts), QList{RecordingPrompts::BoxKind::Error});
    QVERIFY(m_prompts->lastText().startsWith(QStringLiteral("导出失败")));
    QVERIFY(!QFile::exists(m_prompts->pathToChoose));
}

void TestStudents::cancelledExportDoesNothing()
{
    TfrmStudent window;
    window.show();
    m_prompts->pathToChoose.clear();
    Click(&window, "btnExportExcel");
    QVERIFY(m_prompts->boxes.isEmpty());
}

QTEST_MAIN(TestStudents)
#include "TestStudents.moc"
