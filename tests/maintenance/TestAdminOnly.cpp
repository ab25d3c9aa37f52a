// The routines that only an administrator may run refuse anyone else themselves, whatever window (or other
// caller) reaches them, and change nothing; for an administrator they do their work.

#include "ADOHelper.h"
#include "CurrentUser.h"
#include "DatabaseBackup.h"
#include "ReceiptStore.h"
#include "TestSupport.h"
#include "UserHelper.h"

#include <QTest>

namespace {

// Each value stands for one guarded routine. A new value needs an entry in the data table's list
// and a case in the test's switch; without a case, `done` stays false.
enum class AdminRoutine {
    DeleteReceipt,
    DeleteAllReceipts,
    ReplaceReceipt,
    Restore,
    InsertUser,
    UpdateUser,
    DeleteUser
};

// Gives the copy of `SampleReceipt(number)` its own remark. The replace case stores "原来" and then
// writes "改过", so the snapshot's 'R' row changes only when the replace actually went through.
Receipt sampleReceipt(const QString& number, const QString& remark)
{
    Receipt receipt = SampleReceipt(number);
    receipt.Remark = remark;
    return receipt;
}

// Everything these routines could change, as one list of texts.
QStringList snapshot()
{
    // The R/D/U/S prefixes keep rows from different tables from matching one another. `coalesce`
    // stops a null column from turning the whole concatenated text into null. When the query
    // fails, the result is a one-item list.
    return GetStringList(
               QStringLiteral(
                   "select 'R' || ReceiptNO || coalesce(Remark, '') from tb_ReceiptMain"
                   " union all select 'D' || ReceiptNO || count(*) from tb_ReceiptDetail group by ReceiptNO"
                   " union all select 'U' || UserName || coalesce(RealName, '') || coalesce(PWD, '')"
                   " || coalesce(Power, '') || coalesce(Status, '') from tb_User"
                   " union all select 'S' || Name from tb_School"))
        .value_or(QStringList{QStringLiteral("unreadable")});
}

QString idOf(const QString& userName)
{
    // Returns the first matching ID as text. When no account has that name or the query fails, it
    // returns an empty QString, because `value(0)` on an empty list gives a default value.
    return GetStringList(QStringLiteral("select ID from tb_User where UserName = ?"), {userName})
        .value_or(QStringList())
        .value(0);
}

} // namespace

class TestAdminOnly : public QObject
{
    Q_OBJECT

private slots:
    void routinesCheckTheLoggedInUser_data();
    void routinesCheckTheLoggedInUser();
    void updateUserFollowsTheAccountRules_data();
    void updateUserFollowsTheAccountRules();
};

void TestAdminOnly::routinesCheckTheLoggedInUser_data()
{
    QTest::addColumn<AdminRoutine>("routine");
    QTest::addColumn<QString>("power");  // at the login
    // Written as "power,status". The test splits it with `section(',')` and writes both parts into
    // boss's row.
    QTest::addColumn<QString>("stored"); // the account's row at the moment of acting: power, status
    QTest::addColumn<bool>("changes");

    // The text part is used only in the row labels.
    const QList<std::pair<const char*, AdminRoutine>> routines = {
        {"DeleteReceipt", AdminRoutine::DeleteReceipt},
        {"DeleteAllReceipts", AdminRoutine::DeleteAllReceipts},
        {"ReplaceReceipt", AdminRoutine::ReplaceReceipt},
        {"RestoreDatabase", AdminRoutine::Restore},
        {"InsertUser", AdminRoutine::InsertUser},
        {"UpdateUser", AdminRoutine::UpdateUser},
        {"DeleteUser", AdminRoutine::DeleteUser}};
    // Five rows for each of the seven routines, 35 in all. Only the administrator row expects a
    // change.
    for (const auto& [name, routine] : routines) {
        const QString admin = kPowerAdmin + ',' + kStatusActive;
        QTest::addRow("%s by an administrator", name) << routine << kPowerAdmin << admin << true;
        QTest::addRow("%s by an ordinary user", name)
            << routine << kPowerOrdinary << kPowerOrdinary + ',' + kStatusActive << false;
        // An empty power means nobody is logged in. The test then also clears the user name. The
        // stored row stays an active administrator, so only the login decides.
        QTest::addRow("%s by nobody logged in", name) << routine << QString() << admin << false;
        // Rights taken away at another desk after the login count at once.
        QTest::addRow("%s by an administrator demoted since", name)
            << routine << kPowerAdmin << kPowerOrdinary + ',' + kStatusActive << false;
        QTest::addRow("%s by an administrator disabled since", name)
            << routine << kPowerAdmin << kPowerAdmin + ',' + kStatusInactive << false;
    }
}

void TestAdminOnly::routinesCheckTheLoggedInUser()
{
    QFETCH(AdminRoutine, routine);
    QFETCH(QString, power);
    QFETCH(QString, stored);
    QFETCH(bool, changes);

    // All fixture data are added while the account admin is current. This lets the inserts pass
    // the very check under test.
    TempProgramFolder folder;
    RecordingPrompts prompts;
    BackupFolderPath = folder.path() + QStringLiteral("/备份");
    CurrentUser = {QStringLiteral("admin"), QStringLiteral("系统管理员"), kPowerAdmin};
    QVERIFY(AddReceipt(sampleReceipt(QStringLiteral("A0001"), QStringLiteral("原来"))).saved);
    QVERIFY(AddReceipt(sampleReceipt(QStringLiteral("A0002"), QStringLiteral("原来"))).saved);
    QVERIFY(InsertUser(QStringLiteral("clerk"), QStringLiteral("出纳员"), QStringLiteral("pw"),
                       kPowerOrdinary, kStatusActive));
    QVERIFY(InsertUser(QStringLiteral("boss"), QStringLiteral("校长"), QStringLiteral("pw"), kPowerAdmin,
                       kStatusActive));
    QString backup, error;
    // The school row is backed up and then deleted. A restore brings it back, which gives the
    // snapshot a visible difference.
    if (routine == AdminRoutine::Restore) {
        ExecFixtureSql(QStringLiteral("insert into tb_School (Name) values (?)"),
                       {QStringLiteral("备份时的学校")});
        QVERIFY2(BackupDatabase(folder.path() + QStringLiteral("/外部"), QDateTime::currentDateTime(),
                                &backup, &error),
                 qPrintable(error));
        ExecFixtureSql(QStringLiteral("delete from tb_School"));
    }
    // The stored power and status are written after the fixtures and before the snapshot. The
    // snapshot therefore already holds the demotion or the disabling, so any later difference
    // comes from the routine alone.
    ExecFixtureSql(QStringLiteral("update tb_User set Power = ?, Status = ? where UserName = 'boss'"),
                   {stored.section(',', 0, 0), stored.section(',', 1, 1)});
    const QStringList before = snapshot();

    // The one acting is another account than admin itself, so the rules for the account admin stay apart.
    CurrentUser = {power.isEmpty() ? QString() : QStringLiteral("boss"), QStringLiteral("校长"), power};
    bool done = false;
    switch (routine) {
    case AdminRoutine::DeleteReceipt:
        done = DeleteReceipt(QStringLiteral("A0001")).deleted;
        break;
    case AdminRoutine::DeleteAllReceipts:
        done = DeleteAllReceipts().deleted;
        break;
    case AdminRoutine::ReplaceReceipt:
        done = ReplaceReceipt(QStringLiteral("A0001"),
                              sampleReceipt(QStringLiteral("A0001"), QStringLiteral("改过")))
                   .saved;
        break;
    case AdminRoutine::Restore:
        // The backup lies in a folder apart from `BackupFolderPath`.
        done = RestoreDatabase(backup, BackupFolderPath, QDateTime::currentDateTime(), nullptr, &error) ==
               RestoreOutcome::Restored;
        break;
    case AdminRoutine::InsertUser:
        done = InsertUser(QStringLiteral("newcomer"), QStringLiteral("新人"), QStringLiteral("pw"),
                          kPowerAdmin, kStatusActive);
        break;
    case AdminRoutine::UpdateUser:
        // Renames clerk and raises it to administrator. Both changes show up in the snapshot's 'U'
        // row.
        done = UpdateUser(idOf(QStringLiteral("clerk")), QStringLiteral("改名"), QStringLiteral("new"),
                          kPowerAdmin, kStatusActive);
        break;
    case AdminRoutine::DeleteUser:
        done = DeleteUser(idOf(QStringLiteral("clerk")));
        break;
    }
    // Both the result and the data are checked. This catches a routine that reports failure yet
    // has already written, and one that reports success without writing.
    QCOMPARE(done, changes);
    if (changes)
        QVERIFY(snapshot() != before);
    else
        QCOMPARE(snapshot(), before);
}

void TestAdminOnly::updateUserFollowsTheAccountRules_data()
{
    // The account name put into `CurrentUser`. The rows use clerk, boss and admin.
    QTest::addColumn<QString>("loggedIn");
    QTest::addColumn<QString>("power");
    // The account whose row is changed, looked up through `idOf`.
    QTest::addColumn<QString>("selected");
    // Power asked for the selected account. It differs from the current power only in the
    // self-promotion row and the clerk's-power row.
    QTest::addColumn<QString>("newPower");
    QTest::addColumn<bool>("changes");
    QTest::newRow("clerk changes own name") << "clerk" << kPowerOrdinary << "clerk" << kPowerOrdinary << true;
    QTest::newRow("clerk makes itself administrator")
        << "clerk" << kPowerOrdinary << "clerk" << kPowerAdmin << false;
    // "other" is an ordinary account, so an ordinary user may change only its own row.
    QTest::newRow("clerk changes another") << "clerk" << kPowerOrdinary << "other" << kPowerOrdinary << false;
    // Even another administrator may not change the account admin. Only admin itself may, as the
    // next row shows.
    QTest::newRow("administrator changes admin") << "boss" << kPowerAdmin << "admin" << kPowerAdmin << false;
    QTest::newRow("admin changes itself") << "admin" << kPowerAdmin << "admin" << kPowerAdmin << true;
    QTest::newRow("administrator changes a clerk's power")
        << "boss" << kPowerAdmin << "other" << kPowerAdmin << true;
}

void TestAdminOnly::updateUserFollowsTheAccountRules()
{
    QFETCH(QString, loggedIn);
    QFETCH(QString, power);
    QFETCH(QString, selected);
    QFETCH(QString, newPower);
    QFETCH(bool, changes);

    TempProgramFolder folder;
    RecordingPrompts prompts;
    // Fixtures are made as admin, with an empty real name, so that every insert passes the check.
    CurrentUser = {QStringLiteral("admin"), QString(), kPowerAdmin};
    for (const QString& name : {QStringLiteral("clerk"), QStringLiteral("other")})
        QVERIFY(InsertUser(name, name, QStringLiteral("pw"), kPowerOrdinary, kStatusActive));
    QVERIFY(InsertUser(QStringLiteral("boss"), QStringLiteral("boss"), QStringLiteral("pw"), kPowerAdmin,
                       kStatusActive));
    const QStringList before = snapshot();

    CurrentUser = {loggedIn, QString(), power};
    // No password is passed (`std::nullopt`). Only the real name, power and status are asked for.
    QCOMPARE(UpdateUser(idOf(selected), QStringLiteral("新名字"), std::nullopt, newPower, kStatusActive),
             changes);
    if (changes)
        QVERIFY(snapshot() != before);
    else
        QCOMPARE(snapshot(), before);
}

QTEST_MAIN(TestAdminOnly)
#include "TestAdminOnly.moc"
