// Several desks saving at once, each a process of its own as on an office's machines, through the save of the
// main window's "添加收据": on one embedded file and on one server, no save is refused, every number is given
// once and every line is stored with its receipt — also while the counter starts again at the turn of a day,
// month or year. The test starts its desks by running itself again as
// "TestConcurrentSaves --desk <program folder> <desk name> <receipts> [<day> <next day> <receipts before>]",
// the last three fixing the desk's clock: its first receipts on the day, the others on the next.
#include "ADOHelper.h"
#include "AppPaths.h"
#include "CurrentUser.h"
#include "IniHelper.h"
#include "ReceiptNumbering.h"
#include "ReceiptStore.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QTextStream>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kDesks = 4;
constexpr int kReceiptsPerDesk = 40;
constexpr int kLinesPerReceipt = 3;

Receipt deskReceipt(const QString& tag)
{
    Receipt r;
    r.ReceiptDate = QDateTime(QDate(2024, 5, 6), QTime(9, 30, 0));
    r.PayType = "现金";
    r.StudentNO = "S-" + tag.section('-', 0, 0);
    r.StudentName = "学生";
    r.Remark = tag;
    r.totalCents = 300 * kLinesPerReceipt;
    r.TotalMoneyBig = "玖元整";
    r.lines.resize(50);
    for (int k = 0; k < kLinesPerReceipt; ++k)
        r.lines[size_t(k) * 2] = {tag, "次", "1", "3", "3.00", QString::number(k + 1)};
    return r;
}

// A desk's clock: `day` for its first `receiptsBefore` receipts, `nextDay` for the others.
struct DeskClock
{
    QDate day;
    QDate nextDay;
    int receiptsBefore = 0;
};

// One desk: waits for the word to start, then saves its receipts as the main window does (the number the
// editor shows, the save, the counter moved on), and reports each outcome on a line of its own.
int runDesk(const QString& folder, const QString& desk, int count, const std::optional<DeskClock>& clock)
{
    AppPaths::setProgramFolder(folder);
    int receipt = 0;
    if (clock)
        SetNumberingClockForTests(
            [&] { return receipt < clock->receiptsBefore ? clock->day : clock->nextDay; });
    // Each desk is logged in; a save checks the account as the database holds it.
    CurrentUser = {QStringLiteral("admin"), QStringLiteral("系统管理员"), kPowerAdmin};
    RecordingPrompts prompts;
    QTextStream out(stdout);
    out << "ready" << Qt::endl;
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly) || in.readLine().trimmed() != "go")
        return 2;
    for (; receipt < count; ++receipt) {
        Receipt r = deskReceipt(QStringLiteral("%1-%2").arg(desk).arg(receipt));
        r.ReceiptNO = GetNextReceiptNO();
        const SaveResult result = AddReceipt(r);
        if (!result.saved) {
            out << "refused " << result.error.simplified() << Qt::endl;
            continue;
        }
        if (!result.counterAdvanced)
            IncReceiptNOBeginNum(result.numberedOn);
        out << "saved " << result.receiptNO << ' ' << r.Remark << Qt::endl;
    }
    for (const RecordingPrompts::Box& box : prompts.boxes)
        out << "box " << box.text.simplified() << Qt::endl;
    return 0;
}

void setNumbering(const QString& prefix, const QString& counter, const QString& preDate = "0",
                  const QString& resetEach = "never")
{
    WriteIniString(kMainSection, kKeyPreCustom, prefix);
    WriteIniString(kMainSection, kKeyPreDate, preDate);
    WriteIniString(kMainSection, kKeyBeginNum, counter);
    WriteIniString(kMainSection, kKeyResetEach, resetEach);
}

} // namespace

class TestConcurrentSaves : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void desksSaveAtOnce_data();
    void desksSaveAtOnce();
    void desksSaveAcrossAPeriodTurn_data();
    void desksSaveAcrossAPeriodTurn();

private:
    // Runs kDesks desks of `receipts` receipts each, with `deskArguments` after their own, on one embedded
    // file or one server (named: the caller skips without one); `numberDesk(d)` writes desk d's numbering
    // into its Config.ini (the embedded file's desks share one, written once). Checks that every save
    // succeeded, each number was given once and every receipt is stored with its lines; the numbers saved, in
    // the desks' order.
    void runDesks(bool onServer, int receipts, const QStringList& deskArguments,
                  const std::function<void(int desk)>& numberDesk, QStringList* saved);

    std::unique_ptr<TempProgramFolder> m_shared;
    std::vector<std::unique_ptr<TempProgramFolder>> m_deskFolders;
};

void TestConcurrentSaves::cleanup()
{
    m_deskFolders.clear();
    m_shared.reset();
}

void TestConcurrentSaves::desksSaveAtOnce_data()
{
    QTest::addColumn<bool>("onServer");
    QTest::newRow("one embedded file") << false;
    QTest::newRow("one server") << true;
}

void TestConcurrentSaves::desksSaveAtOnce()
{
    QFETCH(bool, onServer);
    if (onServer && TestServer().isEmpty())
        QSKIP("no PostgreSQL server named in PIAOANTONG_TEST_PG (\"host:port database user\")");
    // On the embedded file the desks are copies of the program in one folder, sharing its settings. On the
    // server every desk has its own Config.ini (half of them "P" + "0001", the others "P0" + "001"), but the
    // numbering is the office's, kept on the server: the desks compose the very same numbers and some saves
    // meet a number another desk has just taken.
    QStringList saved;
    runDesks(
        onServer, kReceiptsPerDesk, {},
        [](int desk) {
            if (desk % 2 == 0)
                setNumbering("P", "0001");
            else
                setNumbering("P0", "001");
        },
        &saved);
}

void TestConcurrentSaves::desksSaveAcrossAPeriodTurn_data()
{
    QTest::addColumn<bool>("onServer");
    QTest::addColumn<QString>("each");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("dated"); // the number carries its date
    const struct
    {
        const char* name;
        const char* each;
        QDate day;
        bool dated;
    } turns[] = {
        {"each day, dated", "day", QDate(2026, 12, 13), true},
        // Without the date in the number, the restarted counter walks past last period's numbers.
        {"each month", "month", QDate(2026, 11, 30), false},
        {"each year", "year", QDate(2026, 12, 31), false},
    };
    for (const auto& turn : turns) {
        QTest::addRow("%s, one embedded file", turn.name) << false << turn.each << turn.day << turn.dated;
        QTest::addRow("%s, one server", turn.name) << true << turn.each << turn.day << turn.dated;
    }
}

// Each desk saves half of its receipts on the last day of a period and half on the first of the next; the
// desks turn at different moments, as clocks do, so some still count in the old period while others have
// restarted the counter.
void TestConcurrentSaves::desksSaveAcrossAPeriodTurn()
{
    QFETCH(bool, onServer);
    QFETCH(QString, each);
    QFETCH(QDate, day);
    QFETCH(bool, dated);
    if (onServer && TestServer().isEmpty())
        QSKIP("no PostgreSQL server named in PIAOANTONG_TEST_PG (\"host:port database user\")");
    constexpr int kReceipts = 20;
    const QDate nextDay = day.addDays(1);
    QStringList saved;
    runDesks(
        onServer, kReceipts,
        {day.toString(Qt::ISODate), nextDay.toString(Qt::ISODate), QString::number(kReceipts / 2)},
        [&](int) { setNumbering("P", "0001", dated ? "-1" : "0", each); }, &saved);
    if (QTest::currentTestFailed())
        return;
    // The new period's first number was given, and the counter counts in that period now.
    const QString first = "P" + (dated ? nextDay.toString("yyMMdd") : QString()) + "0001";
    if (dated)
        QVERIFY2(saved.contains(first), qPrintable(saved.join(' ')));
    QCOMPARE(ReadNumberingSetting(kKeyResetPeriod), CounterPeriod(CounterRestartFromText(each), nextDay));
}

void TestConcurrentSaves::runDesks(bool onServer, int receipts, const QStringList& deskArguments,
                                   const std::function<void(int desk)>& numberDesk, QStringList* saved)
{
    const QStringList server = TestServer();
    m_shared = std::make_unique<TempProgramFolder>(!onServer);
    QStringList folders;
    if (onServer) {
        UseTestServer(server);
        QString error;
        QVERIFY2(ResetTestServerSchema(&error), qPrintable(error));
        for (int d = 0; d < kDesks; ++d) {
            m_deskFolders.push_back(std::make_unique<TempProgramFolder>(false));
            UseTestServer(server);
            numberDesk(d);
            folders << m_deskFolders.back()->path();
        }
        AppPaths::setProgramFolder(m_shared->path());
    } else {
        numberDesk(0);
        for (int d = 0; d < kDesks; ++d)
            folders << m_shared->path();
    }

    std::vector<std::unique_ptr<QProcess>> desks;
    for (int d = 0; d < kDesks; ++d) {
        desks.push_back(std::make_unique<QProcess>());
        QProcess& desk = *desks.back();
        desk.start(
            QCoreApplication::applicationFilePath(),
            QStringList{"--desk", folders.at(d), QStringLiteral("desk%1").arg(d), QString::number(receipts)} +
                deskArguments);
        QVERIFY2(desk.waitForStarted(), qPrintable(desk.errorString()));
    }
    for (auto& desk : desks) {
        while (!desk->canReadLine())
            QVERIFY2(desk->waitForReadyRead(30000), "a desk did not get ready");
        QCOMPARE(desk->readLine().trimmed(), QByteArray("ready"));
    }
    for (auto& desk : desks) {
        desk->write("go\n");
        desk->closeWriteChannel();
    }

    QStringList refused;
    QHash<QString, QString> tagOfNumber;
    QSet<QString> numbers;
    for (auto& desk : desks) {
        QVERIFY(desk->waitForFinished(100000));
        QCOMPARE(desk->exitStatus(), QProcess::NormalExit);
        QCOMPARE(desk->exitCode(), 0);
        // A failed statement must not leave warnings behind either.
        const QByteArray noise = desk->readAllStandardError();
        QVERIFY2(noise.isEmpty(), noise.constData());
        for (const QString& line :
             QString::fromUtf8(desk->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            if (!line.startsWith("saved ")) {
                refused << line;
                continue;
            }
            const QStringList parts = line.split(' ');
            QCOMPARE(parts.size(), 3);
            *saved << parts[1];
            numbers.insert(parts[1].toLower());
            tagOfNumber.insert(parts[1], parts[2]);
        }
    }
    QCOMPARE(refused, QStringList());
    QCOMPARE(saved->size(), kDesks * receipts);
    QCOMPARE(numbers.size(), saved->size());

    // What the desks said they saved is what the database holds: each receipt once, with all of its lines.
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptMain").value(),
             QStringList{QString::number(saved->size())});
    Query lines;
    GetQuery(
        lines,
        "select m.ReceiptNO, m.Remark, count(d.ID), min(d.Product), max(d.Product) from tb_ReceiptMain m "
        "left join tb_ReceiptDetail d on d.ReceiptNO = m.ReceiptNO group by m.ReceiptNO, m.Remark");
    int receiptsStored = 0;
    while (lines.next()) {
        ++receiptsStored;
        const QString number = lines.value(0).toString();
        const QString tag = lines.value(1).toString();
        QCOMPARE(tagOfNumber.value(number), tag);
        QCOMPARE(lines.value(2).toInt(), kLinesPerReceipt);
        QCOMPARE(lines.value(3).toString(), tag);
        QCOMPARE(lines.value(4).toString(), tag);
    }
    QCOMPARE(receiptsStored, saved->size());
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptDetail").value(),
             QStringList{QString::number(saved->size() * kLinesPerReceipt)});
}

int main(int argc, char* argv[])
{
    if ((argc == 5 || argc == 8) && qstrcmp(argv[1], "--desk") == 0) {
        QCoreApplication app(argc, argv);
        std::optional<DeskClock> clock;
        if (argc == 8)
            clock = DeskClock{QDate::fromString(QString::fromLatin1(argv[5]), Qt::ISODate),
                              QDate::fromString(QString::fromLatin1(argv[6]), Qt::ISODate), atoi(argv[7])};
        return runDesk(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]),
                       clock);
    }
    QCoreApplication app(argc, argv);
    TestConcurrentSaves test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestConcurrentSaves.moc"
