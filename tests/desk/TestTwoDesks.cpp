// Two desks on one database, as an office runs them: this process is the first desk, with its main window; a
// second process is the other desk, doing what it is told line by line. On the embedded file both are copies
// of the program in one folder; on the server each desk has its own folder and Config.ini.
#include "ADOHelper.h"
#include "AppPaths.h"
#include "AppWindows.h"

#include "CurrentUser.h"
#include "DatabaseBackup.h"
#include "IniHelper.h"
#include "OfficeDesks.h"
#include "ReceiptEditor.h"
#include "ReceiptList.h"
#include "ReceiptListModel.h"
#include "ReceiptNumbering.h"
#include "ReceiptStore.h"
#include "TestSupport.h"
#include "ufrmMain.h"
#include <memory>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextStream>
#include <QToolButton>

namespace {

const char* const kOtherUser = "wangli";

// The other desk: one answer line for every command line.
int runOtherDesk(const QString& folder)
{
    AppPaths::setProgramFolder(folder);
    RecordingPrompts prompts;
    CurrentUser = {QString::fromLatin1(kOtherUser), QStringLiteral("王丽"), kPowerAdmin};
    QTextStream out(stdout);
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 2;
    QString fingerprint;
    out << "ready" << Qt::endl;
    while (true) {
        const QStringList words = QString::fromUtf8(in.readLine()).trimmed().split(u' ', Qt::SkipEmptyParts);
        const QString command = words.value(0);
        if (command.isEmpty() || command == u"quit")
            return 0;
        if (command == u"add") {
            const SaveResult result = AddReceipt(SampleReceipt(GetNextReceiptNO(), words.value(1, "10")));
            if (result.saved && !result.counterAdvanced)
                IncReceiptNOBeginNum();
            out << (result.saved ? "saved " + result.receiptNO : "refused " + result.error.simplified())
                << Qt::endl;
        } else if (command == u"next") {
            out << GetNextReceiptNO() << Qt::endl;
        } else if (command == u"load") {
            const auto read = ReadReceiptForEditing(words.value(1));
            const std::optional<ReceiptForEditing> stored = read ? *read : std::nullopt;
            fingerprint = stored ? stored->fingerprint : QString();
            out << (stored ? "loaded" : "missing") << Qt::endl;
        } else if (command == u"change") {
            const SaveResult result =
                ReplaceReceipt(words.value(1), SampleReceipt(words.value(1), words.value(2)), fingerprint);
            out << (result.saved ? "saved " + result.receiptNO : "refused " + result.error.simplified())
                << Qt::endl;
        } else if (command == u"void") {
            const VoidOutcome outcome = VoidReceipt(words.value(1), QStringLiteral("退费"));
            out << (outcome ? QStringLiteral("voided") : "refused " + outcome.error.simplified()) << Qt::endl;
        } else if (command == u"backup") {
            QString file, error;
            out << (BackupDatabase(words.value(1), QDateTime::currentDateTime(), &file, &error)
                        ? "backup " + file
                        : "failed " + error)
                << Qt::endl;
        } else if (command == u"restore") {
            QString error;
            const RestoreOutcome outcome = RestoreDatabase(
                words.value(1), words.value(2), QDateTime::currentDateTime().addSecs(1), nullptr, &error);
            out << (outcome == RestoreOutcome::Restored ? QStringLiteral("restored") : "failed " + error)
                << Qt::endl;
        } else if (command == u"others") {
            out << OfficeDesks::OthersActive().size() << Qt::endl;
        } else {
            out << "unknown " << command << Qt::endl;
        }
    }
}

} // namespace

class TestTwoDesks : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppWindows> m_app; // the windows of the start being played

private slots:
    void init();
    void cleanup();
    void listAndHighlightAfterTheOtherDesksSaves();
    void laterPagesDoNotShiftAfterTheOtherDesksSave();
    void staleChangeAfterTheOtherDesksChange();
    void receiptVoidedAtTheOtherDesk();
    void numbersNeverReissuedAcrossDesks();
    void numberingIsTheOfficesOnAServer();
    void restoreIsNoticedByTheOtherDesk();
    void disabledUserIsRefusedAtTheOtherDesk();

private:
    void showMain();
    // The other desk's answer to one command.
    QString ask(const QString& command);
    void type(int row, int column, const QString& text);
    QStringList listedNumbers() const;
    template <typename T> T* find(const char* name) const { return m_app->frmMain->findChild<T*>(name); }

    std::unique_ptr<TestDatabaseFolder> m_folder;
    std::unique_ptr<TempProgramFolder> m_otherFolder;
    std::unique_ptr<RecordingPrompts> m_prompts;
    std::unique_ptr<QProcess> m_other;
};

void TestTwoDesks::init()
{
    if (const QString why = TestDatabaseUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    m_folder = std::make_unique<TestDatabaseFolder>();
    m_prompts = std::make_unique<RecordingPrompts>();
    WriteIniString(kMainSection, kKeyPreCustom, "A");
    WriteIniString(kMainSection, kKeyPreDate, "0");
    WriteIniString(kMainSection, kKeyBeginNum, "0001");
    WriteIniString(kMainSection, "DatabaseBackupPath", m_folder->path() + "/备份");
    BackupFolderPath = m_folder->path() + "/备份";
    CurrentUser = {"admin", "系统管理员", kPowerAdmin};
    ExecFixtureSql(
        "insert into tb_User (UserName, RealName, PWD, Power, Status) values (?, '王丽', '', ?, ?)",
        {QString::fromLatin1(kOtherUser), kPowerAdmin, kStatusActive});

    QString otherFolder = m_folder->path();
    if (TestRunsOnServer()) {
        // Its own folder and Config.ini, which numbers otherwise.
        m_otherFolder = std::make_unique<TempProgramFolder>(false);
        UseTestServer(TestServer());
        WriteIniString(kMainSection, kKeyPreCustom, "SX");
        WriteIniString(kMainSection, kKeyPreDate, "0");
        WriteIniString(kMainSection, kKeyBeginNum, "0100");
        otherFolder = m_otherFolder->path();
        AppPaths::setProgramFolder(m_folder->path());
        // This desk asks first and so brings the office's numbering.
        QCOMPARE(GetNextReceiptNO(), QString("A0001"));
    }
    m_other = std::make_unique<QProcess>();
    m_other->start(QCoreApplication::applicationFilePath(), {"--other-desk", otherFolder});
    QVERIFY2(m_other->waitForStarted(), qPrintable(m_other->errorString()));
    QCOMPARE(ask(QString()), QString("ready"));
}

void TestTwoDesks::cleanup()
{
    m_app.reset();
    if (m_other) {
        m_other->write("quit\n");
        m_other->waitForFinished(10000);
        const QByteArray noise = m_other->readAllStandardError();
        QVERIFY2(noise.isEmpty(), noise.constData());
    }
    m_other.reset();
    m_prompts.reset();
    m_otherFolder.reset();
    m_folder.reset();
}

QString TestTwoDesks::ask(const QString& command)
{
    if (!command.isEmpty())
        m_other->write(command.toUtf8() + '\n');
    while (!m_other->canReadLine()) {
        if (!m_other->waitForReadyRead(30000))
            return QStringLiteral("no answer: ") + QString::fromUtf8(m_other->readAllStandardError());
    }
    return QString::fromUtf8(m_other->readLine()).trimmed();
}

void TestTwoDesks::showMain()
{
    m_app = std::make_unique<AppWindows>();
    m_app->frmMain->show();
    QVERIFY(QTest::qWaitForWindowActive(m_app->frmMain));
}

void TestTwoDesks::type(int row, int column, const QString& text)
{
    TypeIntoCell(m_app->frmMain->editor()->lineGrid(), row, column, text);
}

QStringList TestTwoDesks::listedNumbers() const
{
    QStringList numbers;
    const QAbstractItemModel* model = m_app->frmMain->receiptList()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        numbers << model->index(row, 1).data().toString();
    return numbers;
}

// This desk's list after the other desk saved: the count and the rows are what the database holds, and the
// row highlighted is the receipt this desk stored, under the number it got.
void TestTwoDesks::listAndHighlightAfterTheOtherDesksSaves()
{
    showMain();
    const QString shown = find<QLineEdit>("edtReceiptNO")->text();
    QCOMPARE(shown, QString("A0001"));
    QCOMPARE(ask("add"), QString("saved A0001"));
    QCOMPARE(ask("add"), QString("saved A0002"));
    m_app->frmMain->editor()->setLineCell(0, 1, "钢琴课");
    type(0, 3, "1");
    type(0, 4, "150");
    QTest::mouseClick(find<QPushButton>("btnAdd"), Qt::LeftButton);
    QCOMPARE(find<QGroupBox>("gbList")->title(), QString(" 收据总数：3"));
    QCOMPARE(listedNumbers(), (QStringList{"A0003", "A0002", "A0001"}));
    QCOMPARE(m_app->frmMain->receiptList()->currentReceiptNO(), QString("A0003"));
    QCOMPARE(find<QLabel>("lblSaveMessage")->text(), QString("收据 A0003 已保存（A0001 已被其他收据使用）"));
}

// The list reads its pages as the view scrolls. A receipt the other desk stores meanwhile would shift every
// later page by one (a row twice, a row never); the list notices and lists anew, keeping the highlighted
// receipt.
void TestTwoDesks::laterPagesDoNotShiftAfterTheOtherDesksSave()
{
    {
        DbConnection connection;
        DbTransaction transaction(connection);
        for (int i = 1; i <= 250; ++i)
            ExecFixtureSql(connection,
                           "insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, TotalMoney) values (?, ?, 1)",
                           {QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), "2026-12-13 09:00:00"});
        QVERIFY(transaction.commit());
    }
    showMain();
    auto* view = find<QTableView>("sgList");
    view->selectRow(3);
    QCOMPARE(m_app->frmMain->receiptList()->currentReceiptNO(), QString("0247"));
    QCOMPARE(ask("add"), QString("saved A0001")); // sorts above all of them
    view->scrollToBottom();
    QTRY_COMPARE(find<QGroupBox>("gbList")->title(), QString(" 收据总数：251"));
    QCOMPARE(listedNumbers(),
             GetStringList("select ReceiptNO from tb_ReceiptMain order by ReceiptNO desc").value());
    QCOMPARE(m_app->frmMain->receiptList()->currentReceiptNO(), QString("0247"));
}

// A change made from a copy loaded before the other desk changed the receipt is refused, naming that desk's
// user, and the other desk's change stays.
void TestTwoDesks::staleChangeAfterTheOtherDesksChange()
{
    QCOMPARE(ask("add 99"), QString("saved A0001"));
    showMain();
    auto* view = find<QTableView>("sgList");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(0, 1)).center());
    QCOMPARE(find<QLineEdit>("edtTotalMoney")->text(), QString("99.00"));
    QCOMPARE(ask("load A0001"), QString("loaded"));
    QCOMPARE(ask("change A0001 199"), QString("saved A0001"));
    type(0, 3, "2");
    m_prompts->answer = false;
    QTest::mouseClick(find<QPushButton>("btnEdit"), Qt::LeftButton);
    QCOMPARE(m_prompts->questions.size(), 1);
    QVERIFY2(m_prompts->questions[0].startsWith(QString("收据 A0001 在您载入之后已被 %1（").arg(kOtherUser)),
             qPrintable(m_prompts->questions[0]));
    QCOMPARE(GetStringList("select TotalMoney from tb_ReceiptMain").value(), QStringList{"199"});

    // And the other way round: the other desk's copy is older than this desk's change.
    QCOMPARE(ask("load A0001"), QString("loaded"));
    m_prompts->answer = true;
    QTest::mouseClick(find<QPushButton>("btnEdit"), Qt::LeftButton); // reloads the stored version
    type(0, 3, "3");
    QTest::mouseClick(find<QPushButton>("btnEdit"), Qt::LeftButton);
    QCOMPARE(GetStringList("select TotalMoney from tb_ReceiptMain").value(), QStringList{"597"});
    QVERIFY(ask("change A0001 5").startsWith("refused 收据 A0001 在您载入之后已被 admin（"));
}

// A receipt the other desk voids while this desk holds it: the change is refused, the list shows the mark
// once it is read again, and a second void is refused at the other desk.
void TestTwoDesks::receiptVoidedAtTheOtherDesk()
{
    QCOMPARE(ask("add 99"), QString("saved A0001"));
    showMain();
    auto* view = find<QTableView>("sgList");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(0, 1)).center());
    QCOMPARE(ask("void A0001"), QString("voided"));
    type(0, 3, "2");
    QTest::mouseClick(find<QPushButton>("btnEdit"), Qt::LeftButton);
    QVERIFY2(m_prompts->lastText().startsWith(QString("收据 A0001 已于 ")) &&
                 m_prompts->lastText().contains(QString::fromLatin1(kOtherUser)),
             qPrintable(m_prompts->lastText()));
    QCOMPARE(GetStringList("select TotalMoney from tb_ReceiptMain").value(), QStringList{"99"});
    m_prompts->boxes.clear();

    QTest::mouseClick(find<QToolButton>("btnRefreshList"), Qt::LeftButton);
    QVERIFY(m_app->frmMain->receiptList()->model()->isVoided(0));
    QVERIFY(ask("void A0001").startsWith("refused 收据 A0001 已于 "));
}

// A number once issued, also by the other desk and also before a restore, is never issued again.
void TestTwoDesks::numbersNeverReissuedAcrossDesks()
{
    QCOMPARE(ask("add"), QString("saved A0001"));
    QCOMPARE(ask("add"), QString("saved A0002"));
    QString backup, error;
    QVERIFY2(BackupDatabase(BackupFolderPath, QDateTime::currentDateTime(), &backup, &error),
             qPrintable(error));
    QVERIFY(DeleteReceipt("A0002"));
    // This desk's counter has not seen the other desk's saves (on the embedded file they share Config.ini).
    if (!TestRunsOnServer())
        WriteIniString(kMainSection, kKeyBeginNum, "0002");
    QCOMPARE(ask("add"), QString("saved A0003"));
    QCOMPARE(
        RestoreDatabase(backup, BackupFolderPath, QDateTime::currentDateTime().addSecs(1), nullptr, &error),
        RestoreOutcome::Restored);
    QCOMPARE(GetStringList("select ReceiptNO from tb_ReceiptMain order by ReceiptNO").value(),
             (QStringList{"A0001", "A0002"}));
    // The restored counter points at A0003 again, which was handed out after the backup.
    QCOMPARE(ask("add"), QString("saved A0004"));
}

// On a server the numbering is the office's: the other desk's own Config.ini ("SX0100") does not count.
void TestTwoDesks::numberingIsTheOfficesOnAServer()
{
    if (!TestRunsOnServer())
        QSKIP("the desks of one embedded file share one Config.ini");
    QCOMPARE(ask("next"), QString("A0001"));
    QCOMPARE(ask("add"), QString("saved A0001"));
    QCOMPARE(GetNextReceiptNO(), QString("A0002"));
    QVERIFY(WriteNumberingSettings({{kKeyPreCustom, "B"}}));
    QCOMPARE(ask("next"), QString("B0002"));
}

// A restore at the other desk: this desk is told at its next action, who restored and when; its list shows
// the restored data and its typing stays. On a server the restoring desk is told that this one is working.
void TestTwoDesks::restoreIsNoticedByTheOtherDesk()
{
    QCOMPARE(ask("add"), QString("saved A0001"));
    QVERIFY(QDir().mkpath(BackupFolderPath + "/other"));
    const QString backup = ask("backup " + BackupFolderPath + "/other");
    QVERIFY2(backup.startsWith("backup "), qPrintable(backup));
    QCOMPARE(ask("add"), QString("saved A0002"));
    showMain();
    QCOMPARE(listedNumbers(), (QStringList{"A0002", "A0001"}));
    if (TestRunsOnServer())
        QCOMPARE(ask("others"), QString("1"));
    QCOMPARE(ask("restore " + backup.mid(7) + " " + BackupFolderPath + "/other"), QString("restored"));

    m_app->frmMain->editor()->setLineCell(0, 1, "钢琴课");
    type(0, 3, "1");
    type(0, 4, "150");
    QTest::mouseClick(find<QPushButton>("btnAdd"), Qt::LeftButton);
    QCOMPARE(m_prompts->boxes.size(), 1);
    QVERIFY2(m_prompts->lastText().startsWith(QString("数据已由 %1 于 ").arg(kOtherUser)),
             qPrintable(m_prompts->lastText()));
    QCOMPARE(listedNumbers(), QStringList{"A0001"});
    QCOMPARE(m_app->frmMain->editor()->lineCell(0, 4), QString("150"));
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptMain").value(), QStringList{"1"});
    // Told once; the next press stores the receipt, past the number issued before the restore.
    QTest::mouseClick(find<QPushButton>("btnAdd"), Qt::LeftButton);
    QCOMPARE(listedNumbers(), (QStringList{"A0003", "A0001"}));
    QCOMPARE(m_prompts->boxes.size(), 1);
}

// An account disabled at this desk stops storing at the other desk at once.
void TestTwoDesks::disabledUserIsRefusedAtTheOtherDesk()
{
    QCOMPARE(ask("add"), QString("saved A0001"));
    ExecFixtureSql("update tb_User set Status = ? where UserName = ?",
                   {kStatusInactive, QString::fromLatin1(kOtherUser)});
    QVERIFY(ask("add").startsWith(QString("refused 用户 %1 已被停用或删除").arg(kOtherUser)));
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptMain").value(), QStringList{"1"});
}

int main(int argc, char* argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--other-desk") == 0) {
        QCoreApplication app(argc, argv);
        return runOtherDesk(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    TestTwoDesks test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestTwoDesks.moc"
