// The user window and its routines against a real database: who may do what, the protection of the account
// admin, and passwords kept only as hashes.
#include "ComboBoxHelper.h"
#include "CurrentUser.h"
#include "PasswordHash.h"
#include "ReferenceTestSupport.h"
#include "RowTableModel.h"
#include "TestSupport.h"
#include "UserHelper.h"
#include "ufrmUser.h"

#include <QComboBox>

#include <memory>

class TestUsers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rightsFollowTheLoggedInAndTheSelectedAccount_data();
    void rightsFollowTheLoggedInAndTheSelectedAccount();
    void addIsOfferedToAdministratorsOnly_data();
    void addIsOfferedToAdministratorsOnly();
    void adminIsProtectedByTheRoutinesThemselves_data();
    void adminIsProtectedByTheRoutinesThemselves();
    void passwordsAreHashedAndKeptOnAnEmptyUpdate();
    void differentPasswordsChangeNothing();
    void takenNamesAreRefusedOnAdd_data();
    void takenNamesAreRefusedOnAdd();
    void ordinaryUserCannotRaiseItsOwnPower();
    void inactiveAccountLeavesTheLoginList();
    void listIsOldestFirstWithoutPasswords();

private:
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<RecordingPrompts> m_prompts;
};

namespace {

QString IdOf(const QString& userName)
{
    return Column(QStringLiteral("select ID from tb_User where UserName = ?"), {userName}).value(0);
}

QString StoredField(const QString& userName, const QString& column)
{
    return Column(QStringLiteral("select %1 from tb_User where UserName = ?").arg(column), {userName})
        .value(0);
}

void AddAccount(const QString& userName, const QString& power)
{
    // Hashing is slow on purpose; one hash of the empty password serves every fixture account.
    static const QString emptyPassword = HashPassword(QString());
    ExecFixtureSql(
        QStringLiteral("insert into tb_User(UserName, RealName, PWD, Power, Status) values(?, ?, ?, ?, ?)"),
        {userName, userName + QStringLiteral(" 的全名"), emptyPassword, power, kStatusActive});
}

int RowOf(TfrmUser& window, const QString& userName)
{
    for (int row = 0; row < window.gridModel()->rowCount(); ++row) {
        if (window.gridModel()->cell(row, 2) == userName)
            return row;
    }
    return -1;
}

void SelectAccount(TfrmUser& window, const QString& userName)
{
    const int row = RowOf(window, userName);
    QVERIFY2(row >= 0, qPrintable(userName));
    ClickRow(&window, row);
}

} // namespace

void TestUsers::init()
{
    m_folder = std::make_unique<TempProgramFolder>();
    m_prompts = std::make_unique<RecordingPrompts>();
    AddAccount(QStringLiteral("boss"), kPowerAdmin);
    AddAccount(QStringLiteral("clerk"), kPowerOrdinary);
    AddAccount(QStringLiteral("other"), kPowerOrdinary);
    CurrentUser = {QStringLiteral("admin"), QStringLiteral("系统管理员"), kPowerAdmin};
}

void TestUsers::cleanup()
{
    CurrentUser = {};
    m_prompts.reset();
    m_folder.reset();
}

void TestUsers::rightsFollowTheLoggedInAndTheSelectedAccount_data()
{
    QTest::addColumn<QString>("power");
    QTest::addColumn<QString>("loggedIn");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("powerAndStatus");
    QTest::addColumn<bool>("update");
    QTest::addColumn<bool>("remove");

    const QString admin = kPowerAdmin;
    const QString ordinary = kPowerOrdinary;
    QTest::newRow("admin on admin") << admin << "admin"
                                    << "admin" << false << true << false;
    QTest::newRow("ADMIN on admin") << admin << "ADMIN"
                                    << "admin" << false << true << false;
    QTest::newRow("admin on another") << admin << "admin"
                                      << "clerk" << true << true << true;
    QTest::newRow("administrator on admin") << admin << "boss"
                                            << "admin" << false << false << false;
    QTest::newRow("administrator on itself") << admin << "boss"
                                             << "boss" << true << true << true;
    QTest::newRow("administrator on another") << admin << "boss"
                                              << "clerk" << true << true << true;
    QTest::newRow("ordinary on itself") << ordinary << "clerk"
                                        << "clerk" << false << true << false;
    QTest::newRow("ordinary, other letter case") << ordinary << "Clerk"
                                                 << "clerk" << false << false << false;
    QTest::newRow("ordinary on another") << ordinary << "clerk"
                                         << "other" << false << false << false;
    QTest::newRow("ordinary on admin") << ordinary << "clerk"
                                       << "admin" << false << false << false;
    QTest::newRow("unknown power") << "超级用户"
                                   << "admin"
                                   << "clerk" << false << false << false;
}

void TestUsers::rightsFollowTheLoggedInAndTheSelectedAccount()
{
    QFETCH(QString, power);
    QFETCH(QString, loggedIn);
    QFETCH(QString, selected);
    QFETCH(bool, powerAndStatus);
    QFETCH(bool, update);
    QFETCH(bool, remove);

    CurrentUser = {loggedIn, QString(), power};
    TfrmUser window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    SelectAccount(window, selected);
    QCOMPARE(Control<QLineEdit>(&window, "edtUserName")->text(), selected);
    QVERIFY(!Control<QLineEdit>(&window, "edtUserName")->isEnabled());
    QVERIFY(!Control<QAbstractButton>(&window, "btnAdd")->isEnabled());
    QCOMPARE(Control<QComboBox>(&window, "cbPower")->isEnabled(), powerAndStatus);
    QCOMPARE(Control<QComboBox>(&window, "cbStatus")->isEnabled(), powerAndStatus);
    QCOMPARE(Control<QAbstractButton>(&window, "btnUpdate")->isEnabled(), update);
    QCOMPARE(Control<QAbstractButton>(&window, "btnDelete")->isEnabled(), remove);

    // The handlers hold to the same rules when called without the buttons.
    Type(&window, "edtRealName", QStringLiteral("改过的名字"));
    window.btnUpdateClick();
    QCOMPARE(StoredField(selected, QStringLiteral("RealName")) == u"改过的名字", update);
    if (!remove) {
        window.btnDeleteClick();
        QCOMPARE(window.message(), QStringLiteral("提示: 删除失败！"));
        QVERIFY(!IdOf(selected).isEmpty());
    }
}

void TestUsers::addIsOfferedToAdministratorsOnly_data()
{
    QTest::addColumn<QString>("power");
    QTest::addColumn<bool>("offered");
    QTest::newRow("administrator") << kPowerAdmin << true;
    QTest::newRow("ordinary") << kPowerOrdinary << false;
    QTest::newRow("unknown") << "管理员 " << false;
}

void TestUsers::addIsOfferedToAdministratorsOnly()
{
    QFETCH(QString, power);
    QFETCH(bool, offered);
    CurrentUser = {QStringLiteral("boss"), QString(), power};
    TfrmUser window;
    window.show();
    QCOMPARE(Control<QAbstractButton>(&window, "btnAdd")->isEnabled(), offered);
    Type(&window, "edtUserName", QStringLiteral("newbie"));
    Type(&window, "edtRealName", QStringLiteral("新人"));
    window.btnAddClick();
    QCOMPARE(IdOf(QStringLiteral("newbie")).isEmpty(), !offered);
}

void TestUsers::adminIsProtectedByTheRoutinesThemselves_data()
{
    QTest::addColumn<QString>("storedName");
    QTest::newRow("admin") << "admin";
    QTest::newRow("Admin") << "Admin";
    QTest::newRow("ADMIN") << "ADMIN";
}

void TestUsers::adminIsProtectedByTheRoutinesThemselves()
{
    QFETCH(QString, storedName);
    ExecFixtureSql(QStringLiteral("update tb_User set UserName = ? where UserName = 'admin'"), {storedName});
    const QString id = IdOf(storedName);
    QVERIFY(IsAdminAccount(storedName));

    QVERIFY(!DeleteUser(id));
    QVERIFY(!UpdateUser(id, QStringLiteral("x"), std::nullopt, kPowerOrdinary, kStatusActive));
    QVERIFY(!UpdateUser(id, QStringLiteral("x"), std::nullopt, kPowerAdmin, kStatusInactive));
    QCOMPARE(StoredField(storedName, QStringLiteral("Power")), kPowerAdmin);
    QCOMPARE(StoredField(storedName, QStringLiteral("Status")), kStatusActive);
    QCOMPARE(StoredField(storedName, QStringLiteral("RealName")), QStringLiteral("系统管理员"));

    // Its full name and password may change.
    QVERIFY(UpdateUser(id, QStringLiteral("校长"), QStringLiteral("pw"), kPowerAdmin, kStatusActive));
    QCOMPARE(StoredField(storedName, QStringLiteral("RealName")), QStringLiteral("校长"));
    QVERIFY(VerifyPassword(QStringLiteral("pw"), StoredField(storedName, QStringLiteral("PWD"))));

    // Other accounts are not protected.
    QVERIFY(UpdateUser(IdOf(QStringLiteral("boss")), QStringLiteral("b"), std::nullopt, kPowerOrdinary,
                       kStatusInactive));
    QVERIFY(DeleteUser(IdOf(QStringLiteral("boss"))));
}

void TestUsers::passwordsAreHashedAndKeptOnAnEmptyUpdate()
{
    TfrmUser window;
    window.show();
    Type(&window, "edtUserName", QStringLiteral(" teacher "));
    Type(&window, "edtRealName", QStringLiteral("陈老师"));
    Type(&window, "edtPWD", QStringLiteral(" s3cret "));
    Type(&window, "edtConfPWD", QStringLiteral("s3cret"));
    Control<QComboBox>(&window, "cbPower")->setCurrentText(kPowerOrdinary);
    Click(&window, "btnAdd");
    QCOMPARE(window.message(), QStringLiteral("提示: 增加成功！"));
    const QString hash = StoredField(QStringLiteral("teacher"), QStringLiteral("PWD"));
    QVERIFY(hash.startsWith(QStringLiteral("$argon2id$")));
    QVERIFY(VerifyPassword(QStringLiteral("s3cret"), hash));
    QCOMPARE(StoredField(QStringLiteral("teacher"), QStringLiteral("Power")), kPowerOrdinary);
    QCOMPARE(Control<QLineEdit>(&window, "edtPWD")->text(), QString());

    // Both password boxes empty: the full name changes, the password stays.
    SelectAccount(window, QStringLiteral("teacher"));
    Type(&window, "edtRealName", QStringLiteral("陈老师（钢琴）"));
    Click(&window, "btnUpdate");
    QCOMPARE(window.message(), QStringLiteral("提示: 修改成功！"));
    QCOMPARE(StoredField(QStringLiteral("teacher"), QStringLiteral("RealName")),
             QStringLiteral("陈老师（钢琴）"));
    QCOMPARE(StoredField(QStringLiteral("teacher"), QStringLiteral("PWD")), hash);

    SelectAccount(window, QStringLiteral("teacher"));
    Type(&window, "edtPWD", QStringLiteral("n3w"));
    Type(&window, "edtConfPWD", QStringLiteral("n3w"));
    Click(&window, "btnUpdate");
    QVERIFY(
        VerifyPassword(QStringLiteral("n3w"), StoredField(QStringLiteral("teacher"), QStringLiteral("PWD"))));
}

void TestUsers::differentPasswordsChangeNothing()
{
    TfrmUser window;
    window.show();
    SelectAccount(window, QStringLiteral("clerk"));
    const QString hash = StoredField(QStringLiteral("clerk"), QStringLiteral("PWD"));
    Type(&window, "edtRealName", QStringLiteral("别的名字"));
    Type(&window, "edtPWD", QStringLiteral("one"));
    Type(&window, "edtConfPWD", QStringLiteral("two"));
    Click(&window, "btnUpdate");
    QCOMPARE(window.message(), QStringLiteral("提示: 两次输入的密码不相同！"));
    QCOMPARE(StoredField(QStringLiteral("clerk"), QStringLiteral("PWD")), hash);
    QCOMPARE(StoredField(QStringLiteral("clerk"), QStringLiteral("RealName")),
             QStringLiteral("clerk 的全名"));
}

void TestUsers::takenNamesAreRefusedOnAdd_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("realName");
    QTest::addColumn<QString>("message");
    QTest::newRow("no user name") << " "
                                  << "某人"
                                  << "提示: 用户名不能为空！";
    QTest::newRow("no full name") << "someone"
                                  << ""
                                  << "提示: 真实姓名不能为空！";
    QTest::newRow("user name in other case") << "CLERK"
                                             << "某人"
                                             << "提示: 用户名已存在！";
    QTest::newRow("full name in other case") << "someone"
                                             << "CLERK 的全名"
                                             << "提示: 真实姓名已存在！";
}

void TestUsers::takenNamesAreRefusedOnAdd()
{
    QFETCH(QString, userName);
    QFETCH(QString, realName);
    QFETCH(QString, message);
    TfrmUser window;
    window.show();
    Type(&window, "edtUserName", userName);
    Type(&window, "edtRealName", realName);
    Click(&window, "btnAdd");
    QCOMPARE(window.message(), message);
    QCOMPARE(Column(QStringLiteral("select count(*) from tb_User")), QStringList{QStringLiteral("4")});
}

void TestUsers::ordinaryUserCannotRaiseItsOwnPower()
{
    CurrentUser = {QStringLiteral("clerk"), QString(), kPowerOrdinary};
    TfrmUser window;
    window.show();
    SelectAccount(window, QStringLiteral("clerk"));
    Control<QComboBox>(&window, "cbPower")->setCurrentText(kPowerAdmin); // disabled, but set from code
    Type(&window, "edtRealName", QStringLiteral("小职员"));
    Click(&window, "btnUpdate");
    QCOMPARE(window.message(), QStringLiteral("提示: 修改成功！"));
    QCOMPARE(StoredField(QStringLiteral("clerk"), QStringLiteral("RealName")), QStringLiteral("小职员"));
    QCOMPARE(StoredField(QStringLiteral("clerk"), QStringLiteral("Power")), kPowerOrdinary);
}

void TestUsers::inactiveAccountLeavesTheLoginList()
{
    QComboBox loginNames;
    BindUserNameComboBox(&loginNames);
    QVERIFY(loginNames.findText(QStringLiteral("clerk")) >= 0);

    TfrmUser window;
    window.show();
    SelectAccount(window, QStringLiteral("clerk"));
    Control<QComboBox>(&window, "cbStatus")->setCurrentText(kStatusInactive);
    Click(&window, "btnUpdate");
    QCOMPARE(StoredField(QStringLiteral("clerk"), QStringLiteral("Status")), kStatusInactive);
    BindUserNameComboBox(&loginNames);
    QCOMPARE(loginNames.findText(QStringLiteral("clerk")), -1);
}

void TestUsers::listIsOldestFirstWithoutPasswords()
{
    TfrmUser window;
    window.show();
    QCOMPARE(window.gridModel()->rowCount(), 4);
    QCOMPARE(window.gridModel()->rowCells(0).mid(2),
             (QStringList{"admin", "系统管理员", kPowerAdmin, kStatusActive}));
    QCOMPARE(window.gridModel()->cell(3, 2), QStringLiteral("other"));
    for (int row = 0; row < window.gridModel()->rowCount(); ++row) {
        for (const QString& cell : window.gridModel()->rowCells(row))
            QVERIFY(!cell.contains(QStringLiteral("argon2")));
    }
}

QTEST_MAIN(TestUsers)
#include "TestUsers.moc"
