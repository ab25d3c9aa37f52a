// A receipt counter that starts again each day, month or year, on a fixed clock: it restarts at the turn of
// its period and not within it, never with "never", keeps the period beside the counter (Config.ini on the
// embedded file, the server's tb_Setting on a server) and never issues a number twice.
#include "ADOHelper.h"
#include "CurrentUser.h"
#include "IniHelper.h"
#include "ReceiptNumbering.h"
#include "ReceiptStore.h"
#include "TestSupport.h"

#include <QTest>

class TestNumberRestarts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void periods_data();
    void periods();
    void restartsAtTheTurn_data();
    void restartsAtTheTurn();
    void restartMovesPastIssuedNumbers_data();
    void restartMovesPastIssuedNumbers();
    void deskBehindTheTurnCountsOn();
    void serverKeepsItsCounterWithoutThisDesksPeriod();

private:
    QDate m_today;
};

namespace {

// Adds a receipt as the main window does: the number its box shows, the save, the counter moved on.
QString addNext()
{
    const SaveResult result = AddReceipt(SampleReceipt(GetNextReceiptNO()));
    if (!result.saved)
        return result.error;
    if (!result.counterAdvanced)
        IncReceiptNOBeginNum(result.numberedOn);
    return result.receiptNO;
}

void setNumbering(const QString& prefix, const QString& preDate, const QString& counter, const QString& each)
{
    WriteIniString(kMainSection, kKeyPreCustom, prefix);
    WriteIniString(kMainSection, kKeyPreDate, preDate);
    WriteIniString(kMainSection, kKeyBeginNum, counter);
    WriteIniString(kMainSection, kKeyResetEach, each);
}

// The period remembered beside the counter, read where the counter lives.
QString rememberedPeriod()
{
    if (!TestRunsOnServer())
        return ReadIniString(kMainSection, kKeyResetPeriod, QString());
    return GetStringList(QStringLiteral("select Value from tb_Setting where Name = 'ReceiptNOResetPeriod'"))
        .value()
        .value(0);
}

} // namespace

void TestNumberRestarts::init()
{
    if (const QString why = TestDatabaseUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    CurrentUser = {"admin", "系统管理员", kPowerAdmin};
    SetNumberingClockForTests([this] { return m_today; });
}

void TestNumberRestarts::cleanup()
{
    SetNumberingClockForTests(nullptr);
}

void TestNumberRestarts::periods_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("period"); // of 2026-12-13
    QTest::addColumn<QString>("restarted");
    QTest::newRow("each day") << "day"
                              << "2026-12-13"
                              << "0001";
    QTest::newRow("each month") << "Month"
                                << "2026-12"
                                << "0001";
    QTest::newRow("each year") << "year"
                               << "2026"
                               << "0001";
    QTest::newRow("never") << "never"
                           << ""
                           << "0001";
    // A setting from before restarts existed, or one edited by hand into nonsense, runs on.
    QTest::newRow("missing") << ""
                             << ""
                             << "0001";
    QTest::newRow("nonsense") << "weekly"
                              << ""
                              << "0001";
}

void TestNumberRestarts::periods()
{
    QFETCH(QString, stored);
    QFETCH(QString, period);
    QFETCH(QString, restarted);
    const CounterRestart each = CounterRestartFromText(stored);
    QCOMPARE(CounterPeriod(each, QDate(2026, 12, 13)), period);
    QCOMPARE(CounterRestartFromText(CounterRestartText(each)), each);
    QCOMPARE(RestartedCounter("0457"), restarted);
    QCOMPARE(RestartedCounter("9"), QString("1"));
    QCOMPARE(RestartedCounter(""), QString("1"));
}

void TestNumberRestarts::restartsAtTheTurn_data()
{
    QTest::addColumn<QString>("each");
    QTest::addColumn<QDate>("first");  // two receipts on this day
    QTest::addColumn<QDate>("within"); // a later day in the same period
    QTest::addColumn<QDate>("turned"); // the first day of the next period
    QTest::addColumn<bool>("restarts");
    QTest::newRow("each day") << "day" << QDate(2026, 12, 13) << QDate(2026, 12, 13) << QDate(2026, 12, 14)
                              << true;
    QTest::newRow("each month") << "month" << QDate(2026, 11, 5) << QDate(2026, 11, 30) << QDate(2026, 12, 1)
                                << true;
    QTest::newRow("each year") << "year" << QDate(2026, 3, 1) << QDate(2026, 12, 31) << QDate(2027, 1, 1)
                               << true;
    QTest::newRow("never") << "never" << QDate(2026, 12, 13) << QDate(2026, 12, 31) << QDate(2027, 1, 1)
                           << false;
}

void TestNumberRestarts::restartsAtTheTurn()
{
    QFETCH(QString, each);
    QFETCH(QDate, first);
    QFETCH(QDate, within);
    QFETCH(QDate, turned);
    QFETCH(bool, restarts);
    TestDatabaseFolder folder;
    RecordingPrompts prompts;
    setNumbering("A", "-1", "0001", each);
    auto numbered = [](const QDate& day, const QString& counter) {
        return "A" + day.toString("yyMMdd") + counter;
    };

    m_today = first;
    QCOMPARE(addNext(), numbered(first, "0001"));
    QCOMPARE(addNext(), numbered(first, "0002"));
    m_today = within;
    QCOMPARE(GetNextReceiptNO(), numbered(within, "0003"));
    QCOMPARE(addNext(), numbered(within, "0003"));
    m_today = turned;
    const QString firstOfPeriod = numbered(turned, restarts ? "0001" : "0004");
    QCOMPARE(GetNextReceiptNO(), firstOfPeriod);
    QCOMPARE(addNext(), firstOfPeriod);
    QCOMPARE(addNext(), numbered(turned, restarts ? "0002" : "0005"));

    // The period is remembered where the counter lives; a server's desks leave their own Config.ini alone.
    const QString period = CounterPeriod(CounterRestartFromText(each), turned);
    QCOMPARE(rememberedPeriod(), period);
    if (TestRunsOnServer())
        QCOMPARE(ReadIniString(kMainSection, kKeyResetPeriod, QString()), QString());
    QCOMPARE(GetReceiptNOBeginNum(), restarts ? QString("0003") : QString("0006"));
    QVERIFY(prompts.boxes.isEmpty());
}

void TestNumberRestarts::restartMovesPastIssuedNumbers_data()
{
    QTest::addColumn<QString>("preDate");
    QTest::addColumn<QString>("taken");    // stored before the turn: by the earlier period, or by hand
    QTest::addColumn<QString>("expected"); // the first number of the new month
    QTest::addColumn<QString>("next");
    // Without the date in the number, the restarted counter meets last month's numbers.
    QTest::newRow("no date in the number") << "0"
                                           << ""
                                           << "R0004"
                                           << "R0005";
    QTest::newRow("its first number taken") << "-1"
                                            << "R2612010001"
                                            << "R2612010002"
                                            << "R2612010003";
    // A deleted receipt's number is not issued again either.
    QTest::newRow("its first number deleted") << "-1"
                                              << "R2612010001 deleted"
                                              << "R2612010002"
                                              << "R2612010003";
}

void TestNumberRestarts::restartMovesPastIssuedNumbers()
{
    QFETCH(QString, preDate);
    QFETCH(QString, taken);
    QFETCH(QString, expected);
    QFETCH(QString, next);
    TestDatabaseFolder folder;
    RecordingPrompts prompts;
    setNumbering("R", preDate, "0001", "month");
    m_today = QDate(2026, 11, 30);
    const QString november = preDate == "-1" ? "R261130" : "R";
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(addNext(), november + "000" + QString::number(i));
    if (!taken.isEmpty()) {
        // A receipt saved under that number by hand: the box's number as the clerk left it.
        const QString number = taken.section(' ', 0, 0);
        const SaveResult byHand = AddReceipt(SampleReceipt(number));
        QCOMPARE(byHand.receiptNO, number);
        if (taken.endsWith("deleted"))
            QVERIFY(DeleteReceipt(number));
    }

    m_today = QDate(2026, 12, 1);
    QCOMPARE(addNext(), expected);
    QCOMPARE(GetNextReceiptNO(), next);
    QCOMPARE(rememberedPeriod(), QString("2026-12"));
    QVERIFY(prompts.boxes.isEmpty());
}

// Desks whose clocks differ around midnight: once one has counted in the new day, one still before midnight
// counts on instead of taking the counter back to its old day, which would restart it again at every turn.
void TestNumberRestarts::deskBehindTheTurnCountsOn()
{
    TestDatabaseFolder folder;
    RecordingPrompts prompts;
    setNumbering("B", "-1", "0001", "day");
    m_today = QDate(2026, 12, 13);
    QCOMPARE(addNext(), QString("B2612130001"));
    QCOMPARE(addNext(), QString("B2612130002"));
    m_today = QDate(2026, 12, 14);
    QCOMPARE(addNext(), QString("B2612140001"));
    m_today = QDate(2026, 12, 13);
    QCOMPARE(addNext(), QString("B2612130003")); // B2612130002 is taken
    QCOMPARE(rememberedPeriod(), QString("2026-12-14"));
    m_today = QDate(2026, 12, 14);
    QCOMPARE(addNext(), QString("B2612140004"));
    QVERIFY(prompts.boxes.isEmpty());
}

// A server from before restarts keeps its counter; a desk that brings a restart each day along brings that,
// but not its own period, which belongs to its own counter: the office's counter runs on until it has counted
// in a period of its own.
void TestNumberRestarts::serverKeepsItsCounterWithoutThisDesksPeriod()
{
    if (!TestRunsOnServer())
        QSKIP("the embedded file keeps the numbering in Config.ini");
    TestDatabaseFolder folder;
    RecordingPrompts prompts;
    for (const auto& [key, value] :
         {std::pair{kKeyPreCustom, "S"}, {kKeyPreDate, "0"}, {kKeyBeginNum, "0100"}})
        ExecFixtureSql("insert into tb_Setting (Name, Value) values (?, ?)", {key, value});
    setNumbering("", "0", "0005", "day");
    WriteIniString(kMainSection, kKeyResetPeriod, "2026-12-12");
    m_today = QDate(2026, 12, 13);
    QCOMPARE(GetNextReceiptNO(), QString("S0100"));
    QCOMPARE(ReadNumberingSetting(kKeyResetEach), QString("day"));
    QCOMPARE(addNext(), QString("S0100"));
    QCOMPARE(rememberedPeriod(), QString("2026-12-13"));
    m_today = QDate(2026, 12, 14);
    QCOMPARE(GetNextReceiptNO(), QString("S0001"));
    QVERIFY(prompts.boxes.isEmpty());
}

QTEST_GUILESS_MAIN(TestNumberRestarts)
#include "TestNumberRestarts.moc"
