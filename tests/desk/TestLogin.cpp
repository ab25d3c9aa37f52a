/*
 * Tests the login check and the login window against a temporary program folder whose database
 * gets four extra users at the start. initTestCase builds that folder once, and every test that
 * swaps in a folder of its own points AppPaths back at it when done, so later tests still find the
 * fixture users. RecordingPrompts collects message boxes instead of showing them, so each test can
 * count and read what the user would be told. Window tests empty CurrentUser first, so any user
 * found afterwards was set by that window.
 */
#include "ADOHelper.h"
#include "AppPaths.h"
#include "CurrentUser.h"
#include "Login.h"
#include "PasswordHash.h"
#include "Startup.h"
#include "TestSupport.h"
#include "ufrmLogin.h"

#include "IniHelper.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTcpServer>
#include <QTest>

class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void check_data();
    void check();
    void storedPasswordsAreHashes();
    void windowLogsInWithEnter();
    void windowRefusesAndEmptiesThePassword();
    void escapeEndsWithoutUser();
    void missingDatabaseIsSaidOnce();
    void unreachableServerIsNotAWrongPassword_data();
    void unreachableServerIsNotAWrongPassword();
    void startWaitsForAnUnreachableServerOnce();

private:
    // Inserts one tb_User row; the password is hashed first, because CheckLogin compares against
    // hashes and storedPasswordsAreHashes checks every row.
    void addUser(const QString& name, const QString& realName, const QString& password, const QString& power,
                 const QString& status);
    // Folder with the fixture database, kept for the whole test case; tests that switch folders
    // restore this one's path before they return.
    std::unique_ptr<TempProgramFolder> m_folder;
};

// Parameters are bound, so names with apostrophes such as the second fixture user are stored
// exactly as written.
void TestLogin::addUser(const QString& name, const QString& realName, const QString& password,
                        const QString& power, const QString& status)
{
    ExecFixtureSql("insert into tb_User (UserName, RealName, PWD, Power, Status) values (?, ?, ?, ?, ?)",
                   {name, realName, HashPassword(password), power, status});
}

void TestLogin::initTestCase()
{
    // Must come before addUser: the rows go into this folder's database, which already holds an
    // admin account with an empty password.
    m_folder = std::make_unique<TempProgramFolder>();
    // Password with an inner blank, used to show that blanks inside a password are kept while
    // outer ones are trimmed.
    addUser("Clerk", "王小明", "pass word", kPowerOrdinary, kStatusActive);
    addUser("O'Brien", "欧布莱恩", "it's me", kPowerOrdinary, kStatusActive);
    // Inactive account: CheckLogin refuses it and the window leaves it out of the name list.
    addUser("former", "离职人员", "old", kPowerOrdinary, kStatusInactive);
    // Stored name and password both begin with a blank; the rows below expect this account never
    // to log in.
    addUser(" spaced", "空格", " padded ", kPowerOrdinary, kStatusActive);
}

void TestLogin::check_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expectedUser"); // empty: refused
    QTest::addColumn<QString>("expectedPower");

    // The name is matched regardless of letter case, and the returned UserName is the stored
    // spelling, as the second row shows.
    QTest::newRow("admin with the empty password") << "admin"
                                                   << ""
                                                   << "admin" << kPowerAdmin;
    QTest::newRow("name in other letter case") << "ADMIN"
                                               << ""
                                               << "admin" << kPowerAdmin;
    // Typed passwords are trimmed: "   " becomes empty and matches admin; " pass word " becomes
    // "pass word" in the ordinary-user row.
    QTest::newRow("blanks around the password") << "admin"
                                                << "   "
                                                << "admin" << kPowerAdmin;
    QTest::newRow("wrong password") << "admin"
                                    << "x"
                                    << ""
                                    << "";
    QTest::newRow("password letter case counts") << "clerk"
                                                 << "PASS WORD"
                                                 << ""
                                                 << "";
    QTest::newRow("ordinary user") << "clerk"
                                   << " pass word "
                                   << "Clerk" << kPowerOrdinary;
    QTest::newRow("apostrophes") << "o'brien"
                                 << "it's me"
                                 << "O'Brien" << kPowerOrdinary;
    // The quote and comment marker are treated as part of the name, so no account matches and
    // admin is not reached.
    QTest::newRow("apostrophe injection") << "admin' --"
                                          << ""
                                          << ""
                                          << "";
    QTest::newRow("inactive account") << "former"
                                      << "old"
                                      << ""
                                      << "";
    // The typed " padded " is trimmed before checking, while the stored hash is of the untrimmed
    // text, so it never matches.
    QTest::newRow("stored blanks can never match") << " spaced"
                                                   << " padded "
                                                   << ""
                                                   << "";
    // The name is not trimmed, so "admin " finds no account even though letter case is ignored.
    QTest::newRow("name is not trimmed") << "admin "
                                         << ""
                                         << ""
                                         << "";
    QTest::newRow("unknown") << "nobody"
                             << ""
                             << ""
                             << "";
}

void TestLogin::check()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, expectedUser);
    QFETCH(QString, expectedPower);
    const std::optional<TCurrentUser> user = CheckLogin(name, password);
    // An empty expectedUser means refusal, so a returned user must exist exactly when one is
    // expected.
    QCOMPARE(user.has_value(), !expectedUser.isEmpty());
    if (user) {
        QCOMPARE(user->UserName, expectedUser);
        QCOMPARE(user->Power, expectedPower);
    }
}

void TestLogin::storedPasswordsAreHashes()
{
    // GetStringList gives an empty optional when the query fails, hence the check before
    // dereferencing.
    const std::optional<QStringList> stored = GetStringList("select PWD from tb_User order by ID");
    QVERIFY(stored.has_value());
    for (const QString& pwd : *stored)
        QVERIFY2(pwd.startsWith("$argon2id$"), qPrintable(pwd));
    QVERIFY(!stored->join('\n').contains("pass word"));
}

void TestLogin::windowLogsInWithEnter()
{
    // Recorder stays active for this test; an empty boxes list afterwards means no message was
    // shown.
    RecordingPrompts prompts;
    CurrentUser = {};
    TfrmLogin login;
    login.show();
    auto* names = login.findChild<QComboBox*>("cbUserName");
    auto* password = login.findChild<QLineEdit*>("edtPWD");
    QVERIFY(names && password);
    // Active users only, in the database's order.
    QCOMPARE(names->count(), 4);
    // Four names: admin and the three active fixture users; the inactive one is missing, as
    // findText shows.
    QCOMPARE(names->currentText(), QString("admin"));
    QCOMPARE(names->findText("former"), -1);

    // Lower-case name typed; the login must still store the account's own spelling.
    names->setCurrentText("clerk");
    password->setText("pass word");
    // Return in the password field logs in and accepts the dialog.
    QTest::keyClick(password, Qt::Key_Return);
    QCOMPARE(login.result(), int(QDialog::Accepted));
    QCOMPARE(CurrentUser.UserName, QString("Clerk"));
    QCOMPARE(CurrentUser.RealName, QString("王小明"));
    QCOMPARE(CurrentUser.Power, kPowerOrdinary);
    QVERIFY(prompts.boxes.isEmpty());
}

void TestLogin::windowRefusesAndEmptiesThePassword()
{
    RecordingPrompts prompts;
    CurrentUser = {};
    TfrmLogin login;
    login.show();
    auto* password = login.findChild<QLineEdit*>("edtPWD");
    password->setText("wrong");
    // Calls the login action directly, with the default name admin and a wrong password.
    login.actLoginExecute();
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes[0].title, QString("提示"));
    QCOMPARE(prompts.boxes[0].text, kLoginFailedText);
    // After a refusal the password is emptied and the window stays open for another try.
    QVERIFY(password->text().isEmpty());
    QVERIFY(login.isVisible());
    QVERIFY(CurrentUser.UserName.isEmpty());
}

void TestLogin::escapeEndsWithoutUser()
{
    RecordingPrompts prompts;
    CurrentUser = {};
    TfrmLogin login;
    login.show();
    // Escape rejects the dialog, closing it without setting a user.
    QTest::keyClick(login.findChild<QLineEdit*>("edtPWD"), Qt::Key_Escape);
    QCOMPARE(login.result(), int(QDialog::Rejected));
    QVERIFY(!login.isVisible());
    QVERIFY(CurrentUser.UserName.isEmpty());
}

void TestLogin::missingDatabaseIsSaidOnce()
{
    // Folder without a database, so the window finds no data file.
    TempProgramFolder empty(false);
    RecordingPrompts prompts;
    {
        // Inner scope destroys the window before the boxes are counted, so a second report during
        // its lifetime or destruction would show up.
        TfrmLogin login;
        login.show();
        QCOMPARE(login.findChild<QComboBox*>("cbUserName")->count(), 0);
    }
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes[0].title, QString("错误"));
    QVERIFY(prompts.boxes[0].text.contains("Data.db"));
    // Points the program back at the fixture folder for the tests that follow.
    AppPaths::setProgramFolder(m_folder->path());
}

void TestLogin::unreachableServerIsNotAWrongPassword_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("nothing listens") << false;
    // A server that takes the connection and never answers: the wait is the configured timeout.
    QTest::newRow("a server that never answers") << true;
}

void TestLogin::unreachableServerIsNotAWrongPassword()
{
    QFETCH(bool, silent);
    TempProgramFolder desk(false);
    RecordingPrompts prompts;
    // Listening on an unused local port only to obtain a port number.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    // Without the silent flag the port is closed again, so connecting is refused at once;
    // otherwise the connection is accepted and never answered until the timeout.
    if (!silent)
        server.close();
    WriteIniString(kMainSection, "DatabaseProvider", "postgresql");
    // A short timeout keeps the silent row's wait brief.
    WriteIniString(kMainSection, "DatabaseConnectTimeout", "2");
    WriteIniString("postgresql", "DataSource", QStringLiteral("127.0.0.1:%1").arg(port));
    WriteIniString("postgresql", "Database", "piaoantong");
    WriteIniString("postgresql", "UserID", "piaoantong");
    {
        TfrmLogin login;
        login.show();
        QCOMPARE(login.findChild<QComboBox*>("cbUserName")->count(), 0);
        QCOMPARE(prompts.boxes.size(), 1);
        QCOMPARE(prompts.boxes[0].title, QString("错误"));
        QVERIFY(prompts.boxes[0].text.startsWith(kDatabaseUnreachableText));
        QVERIFY(prompts.boxes[0].text.contains(
            QStringLiteral("postgresql：数据库服务器 127.0.0.1:%1 未能连接（").arg(port)));

        login.findChild<QComboBox*>("cbUserName")->setCurrentText("admin");
        login.findChild<QLineEdit*>("edtPWD")->setText("secret");
        QTest::keyClick(login.findChild<QLineEdit*>("edtPWD"), Qt::Key_Return);
        QVERIFY(login.isVisible());
        // The reason was given once; the login says what is wrong, and does not blame the account.
        QCOMPARE(prompts.boxes.size(), 2);
        QCOMPARE(prompts.boxes[1].title, QString("错误"));
        // The second message is the unreachable text followed by the login-needs-database text,
        // not the wrong-password message.
        QCOMPARE(prompts.boxes[1].text, kDatabaseUnreachableText + kLoginNeedsDatabaseText);
    }
    // No user was set by a login that never reached the database.
    QVERIFY(CurrentUser.UserName.isEmpty());
    AppPaths::setProgramFolder(m_folder->path());
}

// A server that takes connections and never answers costs the start one wait, not one for the start's schema
// check and another for the login window: the window says what the start found.
void TestLogin::startWaitsForAnUnreachableServerOnce()
{
    TempProgramFolder desk(false);
    RecordingPrompts prompts;
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    WriteIniString(kMainSection, "DatabaseProvider", "postgresql");
    WriteIniString(kMainSection, "DatabaseConnectTimeout", "2");
    WriteIniString("postgresql", "DataSource", QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
    WriteIniString("postgresql", "Database", "piaoantong");
    WriteIniString("postgresql", "UserID", "piaoantong");
    // Waits 200 ms for connections to arrive, then accepts and deletes each pending one and
    // returns how many there were; because it drains the queue, each call counts only connections
    // made since the previous call.
    const auto connectionsSoFar = [&server] {
        QTest::qWait(200);
        int count = 0;
        while (server.hasPendingConnections()) {
            delete server.nextPendingConnection();
            ++count;
        }
        return count;
    };
    QString unreachable;
    // The start still returns true against an unreachable server and reports the reason through
    // the out string.
    QVERIFY(BringDatabaseUpToDateAtStart(&unreachable));
    QVERIFY(!unreachable.isEmpty());
    QVERIFY(connectionsSoFar() >= 1);
    {
        TfrmLogin login;
        // Given before show, so the window reports the start's reason instead of connecting again;
        // the zero count below proves no new connection.
        login.setStartFailure(unreachable);
        login.show();
        QCOMPARE(prompts.boxes.size(), 1);
        QVERIFY(prompts.boxes[0].text.startsWith(kDatabaseUnreachableText));
        QVERIFY(prompts.boxes[0].text.contains(QStringLiteral("postgresql：") + unreachable));
        QCOMPARE(connectionsSoFar(), 0);
    }
    AppPaths::setProgramFolder(m_folder->path());
}

QTEST_MAIN(TestLogin)
#include "TestLogin.moc"
