/*
 * Tests the receipt rules that run without a window against a real test database: amounts written
 * as Chinese capitals and as digit boxes, line amounts in whole cents, checks on typed numbers,
 * receipt numbers composed and advanced from Config.ini, and saving, replacing and deleting
 * receipts. Each slot ending in _data fills a table of named rows, and the slot of the same name
 * runs once per row, reading the row back with QFETCH. init runs before every slot. Save tests
 * open their own TestDatabaseFolder and RecordingPrompts, so stored receipts and recorded message
 * boxes do not carry over between slots. Where the embedded file and a server differ,
 * TestRunsOnServer picks the expectation.
 */
#include "ADOHelper.h"
#include "CurrentUser.h"
#include "DatabaseBackup.h"
#include "IniHelper.h"
#include "Money.h"
#include "MoneyCapitals.h"
#include "ReceiptListModel.h"
#include "ReceiptNumbering.h"
#include "ReceiptStore.h"
#include "StatQueries.h"
#include "TestSupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

// Qt Test calls the private slots in the order they are declared. Each _data slot only builds rows
// for its partner slot.
class TestReceiptLogic : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void capitals_data();
    void capitals();
    void lineAmounts_data();
    void lineAmounts();
    void typedNumbers_data();
    void typedNumbers();
    void amountDigits_data();
    void amountDigits();
    void composeNumbers_data();
    void composeNumbers();
    void advanceCounter_data();
    void advanceCounter();
    void badDatePrefixIsReported();
    void addStoresHeaderLinesAndStudent();
    void saveWaitingForAnotherDesk_data();
    void saveWaitingForAnotherDesk();
    void addMovesPastTakenNumbers();
    void failedAddLeavesNothing();
    void replaceKeepsNumbersUnique();
    void deletedNumbersAreNeverIssuedAgain();
    void numberingIsTheOfficesOnAServer();
    void refusesLinesThatAreNotNumbers();
    void clashIsToldByItsCode();
    void largeAmountsStayExact_data();
    void largeAmountsStayExact();

private:
    // Builds the same filled receipt for every save test, with only the number changed, so stored
    // values can be compared against fixed texts.
    static Receipt sampleReceipt(const QString& number);
};

void TestReceiptLogic::init()
{
    // QSKIP in init marks the coming test as skipped rather than failed. So without a database
    // every test is skipped, and none of them touches one.
    if (const QString why = TestDatabaseUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    // Saves check the logged-in account as the database holds it.
    CurrentUser = {"admin", "系统管理员", kPowerAdmin};
}

void TestReceiptLogic::capitals_data()
{
    // Every place from the highest digit down is written, even when its digit is zero: 100 gives
    // 壹佰零拾零元零角零分, not a shortened form.
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0") << 0.0 << "零元零角零分";
    QTest::newRow("0.5") << 0.5 << "零元伍角零分";
    // 0.125 is exact in a double and lies on half a cent. The expected 壹角叁分 shows that it rounds
    // up to 13 cents.
    QTest::newRow("0.125") << 0.125 << "零元壹角叁分";
    QTest::newRow("20.3") << 20.3 << "贰拾零元叁角零分";
    QTest::newRow("25") << 25.0 << "贰拾伍元零角零分";
    QTest::newRow("100") << 100.0 << "壹佰零拾零元零角零分";
    QTest::newRow("1001.01") << 1001.01 << "壹千零佰零拾壹元零角壹分";
    QTest::newRow("1234.56") << 1234.56 << "壹千贰佰叁拾肆元伍角陆分";
    QTest::newRow("10000") << 10000.0 << "壹万零千零佰零拾零元零角零分";
    QTest::newRow("99999999.99") << 99999999.99 << "玖千玖佰玖拾玖万玖千玖佰玖拾玖元玖角玖分";
    QTest::newRow("1000000000") << 1000000000.0 << "壹十零亿零千零佰零拾零万零千零佰零拾零元零角零分";
    QTest::newRow("123456789012.34") << 123456789012.34
                                     << "壹千贰佰叁十肆亿伍千陆佰柒拾捌万玖千零佰壹拾贰元叁角肆分";
    // A negative amount gets 负 in front. In the next row, -0.001 rounds to zero cents and is
    // written with no sign at all.
    QTest::newRow("negative") << -50.0 << "负伍拾零元零角零分";
    QTest::newRow("negative rounding to zero") << -0.001 << "零元零角零分";
    // Past 千亿 the places go on as 万亿, 拾万亿 …, so no digit is lost.
    QTest::newRow("10^12") << 1e12 << "壹万零千零佰零十零亿零千零佰零拾零万零千零佰零拾零元零角零分";
}

void TestReceiptLogic::capitals()
{
    QFETCH(double, amount);
    QFETCH(QString, expected);
    QCOMPARE(MoneyToCapitals(amount), expected);
}

void TestReceiptLogic::lineAmounts_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    // An empty optional from LineAmountCents is turned into an empty string, so a refused input is
    // checked against "".
    QTest::addColumn<QString>("expected"); // empty: not a number
    QTest::newRow("2 x 12.5") << "2"
                              << "12.5"
                              << "25.00";
    // 1.5 × 0.33 is 0.495, exactly half a cent. The expected 0.50 here and -0.50 two rows down
    // show that halves round away from zero on both sides.
    QTest::newRow("exact half rounds away") << "1.5"
                                            << "0.33"
                                            << "0.50";
    QTest::newRow("negative price") << "1"
                                    << "-50"
                                    << "-50.00";
    QTest::newRow("negative half") << "-1.5"
                                   << "0.33"
                                   << "-0.50";
    // Spaces around either factor are ignored, and a leading point with no digit before it still
    // parses (.5 × 4 = 2.00).
    QTest::newRow("blanks") << " 3 "
                            << " 0.10 "
                            << "0.30";
    QTest::newRow("leading point") << ".5"
                                   << "4"
                                   << "2.00";
    QTest::newRow("large") << "1000"
                           << "99999.99"
                           << "99999990.00";
    // A lone point or lone minus could start a number but is not one yet, so it yields no amount.
    QTest::newRow("lone point") << "."
                                << "4"
                                << "";
    QTest::newRow("lone minus") << "-"
                                << "4"
                                << "";
    QTest::newRow("empty") << ""
                           << "4"
                           << "";
    QTest::newRow("text") << "2"
                          << "abc"
                          << "";
    // Nineteen digits are refused rather than computed, so an overlong quantity gives no amount at
    // all.
    QTest::newRow("too many digits") << "1234567890123456789"
                                     << "1"
                                     << "";
}

void TestReceiptLogic::lineAmounts()
{
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(QString, expected);
    const std::optional<qint64> cents = LineAmountCents(quantity, price);
    QCOMPARE(cents ? FormatCents(*cents) : QString(), expected);
}

void TestReceiptLogic::typedNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("other");
    QTest::addColumn<int>("verdict");
    // The verdicts are stored as ints because the data table holds them that way. The test
    // compares them as ints after calling CheckTypedNumber.
    const int fits = int(TypedNumber::Fits);
    const int large = int(TypedNumber::TooLarge);
    // Twelve integer digits fit and thirteen do not, so an identity card number typed into a
    // number field is reported as too large.
    QTest::newRow("twelve digits") << "999999999999"
                                   << "" << fits;
    QTest::newRow("thirteen digits") << "1000000000000"
                                     << "" << large;
    QTest::newRow("identity card number") << "110101199001011234"
                                          << "" << large;
    // other is the second factor of the line. The product is checked as well: 1 × 999999999999.99
    // fits, while 2 × 600000000000 = 1200000000000 does not, whatever the sign.
    QTest::newRow("amount at the limit") << "1"
                                         << "999999999999.99" << fits;
    QTest::newRow("amount past the limit") << "2"
                                           << "600000000000" << large;
    QTest::newRow("negative amount past the limit") << "-2"
                                                    << "600000000000" << large;
    // An unfinished other ("-.") gives no product to check, so only the twelve digits of text are
    // judged, and they fit.
    QTest::newRow("other still a sign") << "600000000000"
                                        << "-." << fits;
    QTest::newRow("two decimals") << "1.25"
                                  << "3" << fits;
    QTest::newRow("three decimals") << "1.234"
                                    << "" << int(TypedNumber::TooManyDecimals);
    // A lone "-" is accepted as input still being typed, not reported as not a number.
    QTest::newRow("a sign on its way") << "-"
                                       << "5" << fits;
    QTest::newRow("second point") << "1.2."
                                  << "" << int(TypedNumber::NotNumber);
    QTest::newRow("letters") << "1a"
                             << "" << int(TypedNumber::NotNumber);
}

void TestReceiptLogic::typedNumbers()
{
    QFETCH(QString, text);
    QFETCH(QString, other);
    QFETCH(int, verdict);
    QCOMPARE(int(CheckTypedNumber(text, other)), verdict);
}

void TestReceiptLogic::amountDigits_data()
{
    // k counts characters from the right end of the amount text. In 1234.50, k=1 is '0', k=2 is
    // '5', k=3 is the point, k=4 is '4' and k=7 is '1'. The place to the left of the highest digit
    // gets ￥, and a minus sign sits between ￥ and the digits.
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QStringList>("money9to1");
    QTest::newRow("1234.50") << "1234.50" << QStringList{"", "", "￥", "1", "2", "3", "4", "5", "0"};
    QTest::newRow("0.05") << "0.05" << QStringList{"", "", "", "", "", "￥", "0", "0", "5"};
    QTest::newRow("12345678.90") << "12345678.90" << QStringList{"2", "3", "4", "5", "6", "7", "8", "9", "0"};
    QTest::newRow("-12.00") << "-12.00" << QStringList{"", "", "", "￥", "-", "1", "2", "0", "0"};
}

void TestReceiptLogic::amountDigits()
{
    QFETCH(QString, amount);
    QFETCH(QStringList, money9to1);
    QStringList digits;
    // k=3 is left out because it is always the decimal point, which has no box. The nine remaining
    // places match Money9 to Money1 of a stored line.
    for (int k : {10, 9, 8, 7, 6, 5, 4, 2, 1})
        digits << AmountDigit(amount, k);
    QCOMPARE(digits, money9to1);
}

void TestReceiptLogic::composeNumbers_data()
{
    // A number is the custom prefix, then the date as yyMMdd if preDate is on, then the counter
    // text unchanged. 2016-06-23 gives 160623. The rows show -1, 1 and True as on, and 0 and False
    // as off.
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("preDate");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all parts") << "A"
                               << "-1"
                               << "0000001"
                               << "A1606230000001";
    QTest::newRow("no date") << "A"
                             << "0"
                             << "0000001"
                             << "A0000001";
    QTest::newRow("counter only") << ""
                                  << "False"
                                  << "0000001"
                                  << "0000001";
    QTest::newRow("date as True") << ""
                                  << "True"
                                  << "9"
                                  << "1606239";
    QTest::newRow("date as 1") << "NO-"
                               << "1"
                               << "0002"
                               << "NO-1606230002";
}

void TestReceiptLogic::composeNumbers()
{
    QFETCH(QString, prefix);
    QFETCH(QString, preDate);
    QFETCH(QString, counter);
    QFETCH(QString, expected);
    // The settings below are written to Config.ini before ComposeReceiptNO runs, because it reads
    // them rather than taking them as arguments.
    TempProgramFolder folder(false);
    WriteIniString(kMainSection, kKeyPreCustom, prefix);
    WriteIniString(kMainSection, kKeyPreDate, preDate);
    WriteIniString(kMainSection, kKeyBeginNum, counter);
    QCOMPARE(ComposeReceiptNO(QDate(2016, 6, 23)), std::optional<QString>(expected));
    // The counter runs on from day to day; only the date part changes.
    if (IniTextToBool(preDate).value_or(false))
        QVERIFY(ComposeReceiptNO(QDate(2016, 6, 24))->contains("160624" + counter));
}

void TestReceiptLogic::advanceCounter_data()
{
    // The counter keeps its width by refilling leading zeros (0099 → 0100) and grows one digit
    // only when it is all nines (99 → 100).
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("expected"); // empty: refused, counter unchanged
    QTest::newRow("0000001") << "0000001"
                             << "0000002";
    QTest::newRow("0000009") << "0000009"
                             << "0000010";
    QTest::newRow("0099") << "0099"
                          << "0100";
    QTest::newRow("99") << "99"
                        << "100";
    QTest::newRow("0999999") << "0999999"
                             << "1000000";
    // 2147483647 is the largest 32-bit signed int. Going one past it is refused, just like a
    // counter that is already beyond it.
    QTest::newRow("at the limit") << "2147483647"
                                  << "";
    QTest::newRow("beyond the limit") << "2147483648"
                                      << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("letters") << "12a"
                             << "";
}

void TestReceiptLogic::advanceCounter()
{
    QFETCH(QString, counter);
    QFETCH(QString, expected);
    TempProgramFolder folder(false);
    RecordingPrompts prompts;
    WriteIniString(kMainSection, kKeyBeginNum, counter);
    // A refusal returns false, leaves the stored counter text as it was, and shows exactly one
    // message box. A success shows none.
    QCOMPARE(IncReceiptNOBeginNum(), !expected.isEmpty());
    QCOMPARE(GetReceiptNOBeginNum(), expected.isEmpty() ? counter : expected);
    QCOMPARE(prompts.boxes.size(), expected.isEmpty() ? 1 : 0);
}

void TestReceiptLogic::badDatePrefixIsReported()
{
    TempProgramFolder folder(false);
    RecordingPrompts prompts;
    // "maybe" is neither an on nor an off text. GetNextReceiptNO then returns an empty number, and
    // its one message quotes the bad value.
    WriteIniString(kMainSection, kKeyPreDate, "maybe");
    QCOMPARE(GetNextReceiptNO(), QString());
    QCOMPARE(prompts.boxes.size(), 1);
    QVERIFY(prompts.boxes[0].text.contains("maybe"));
}

Receipt TestReceiptLogic::sampleReceipt(const QString& number)
{
    Receipt r;
    r.ReceiptNO = number;
    r.ReceiptDate = QDateTime(QDate(2016, 6, 23), QTime(14, 5, 9));
    r.PayType = "现金";
    // A quote inside a value must survive the save; it is read back unchanged when the stored
    // header is checked.
    r.Accountant = "O'Neil";
    r.StudentNO = "S001";
    r.StudentName = "张三";
    r.School = "第一中学";
    r.IDCard = "110101200001011234";
    // 123450 + 5 − 1200 = 122255 cents, which is 1222.55. That is the sum of the three filled
    // lines, 1234.50 + 0.05 − 12.00.
    r.totalCents = 123450 + 5 - 1200;
    r.TotalMoneyBig = MoneyToCapitals(CentsToMoney(r.totalCents));
    // Fifty grid rows with only rows 0, 2 and 6 filled. The blank rows between them check that
    // empty rows are skipped and the stored lines are numbered 1, 2, 3.
    r.lines.resize(50);
    r.lines[0] = {"钢琴课", "课时", "2", "617.25", "1234.50", "周末"};
    r.lines[2] = {"资料费", "本", "1", "0.05", "0.05", ""};
    r.lines[6] = {"退费", "", "1", "-12", "-12.00", ""};
    return r;
}

void TestReceiptLogic::saveWaitingForAnotherDesk_data()
{
    QTest::addColumn<bool>("giveUp");
    QTest::newRow("the other desk finishes (on a server: the wait is bounded)") << false;
    QTest::newRow("the clerk gives up") << true;
}

// Another desk holds the database in the middle of its change: after a moment the save says that it waits,
// and the clerk may give up, which stores nothing; when the other desk finishes first, the save goes through.
// On a server the wait is bounded by the server and said in a clerk's words.
void TestReceiptLogic::saveWaitingForAnotherDesk()
{
    QFETCH(bool, giveUp);
    TestDatabaseFolder folder;
    RecordingPrompts prompts;
    DbConnection other;
    QVERIFY(other.isOpen());
    // The other desk's transaction is kept behind a pointer so it can be committed from inside the
    // waiting callback, or ended early by reset.
    auto holding = std::make_unique<DbTransaction>(other);
    QVERIFY(holding->isActive());
    if (TestRunsOnServer()) {
        if (giveUp)
            QSKIP("a server's wait is bounded by the server, not by the clerk");
        QSqlQuery lock(other.database());
        // On a server, an exclusive lock on the header table makes the save's write wait. The
        // one-second limit set next is what the expected message quotes.
        QVERIFY(lock.exec("lock table tb_ReceiptMain in exclusive mode"));
        SetWriteLockWaitMs(1000);
        const SaveResult saved = AddReceipt(sampleReceipt("W0001"));
        // The limit goes back to 60000 ms straight after the save, so the short wait does not
        // reach later saves.
        SetWriteLockWaitMs(60000);
        QVERIFY(!saved.saved);
        QVERIFY2(saved.error.contains("另一台电脑占用要修改的数据超过 1 秒"), qPrintable(saved.error));
        // The other transaction is ended before the check, so the lock is gone when the table is
        // read.
        holding.reset();
        QCOMPARE(GetStringList("select ReceiptNO from tb_ReceiptMain").value(), QStringList());
        return;
    }
    // The prompt is asked while the save waits. Returning false gives up. Committing the other
    // transaction and then returning true lets the waiting save go through. The int argument is
    // not used.
    prompts.onWaiting = [&](int) {
        if (giveUp)
            return false;
        holding->commit();
        return true;
    };
    const SaveResult saved = AddReceipt(sampleReceipt("W0001"));
    // The waiting prompt may be asked several times, but its end is reported exactly once, whether
    // the clerk gave up or not.
    QVERIFY(prompts.waitingCalls >= 1);
    QCOMPARE(prompts.waitsEnded, 1);
    QCOMPARE(saved.saved, !giveUp);
    holding.reset();
    if (giveUp) {
        QVERIFY2(saved.error.contains("已放弃等待另一台电脑完成保存"), qPrintable(saved.error));
        QCOMPARE(GetStringList("select ReceiptNO from tb_ReceiptMain").value(), QStringList());
    } else {
        QCOMPARE(GetStringList("select ReceiptNO from tb_ReceiptMain").value(), QStringList{"W0001"});
    }
}

void TestReceiptLogic::addStoresHeaderLinesAndStudent()
{
    TestDatabaseFolder folder;
    RecordingPrompts prompts;
    const SaveResult saved = AddReceipt(sampleReceipt("A0001"));
    QVERIFY2(saved.saved, qPrintable(saved.error));
    QCOMPARE(saved.receiptNO, QString("A0001"));

    {
        Query main;
        GetQuery(main, "select ReceiptDate, TotalMoney, Accountant, StudentName from tb_ReceiptMain");
        QVERIFY(main.next());
        QCOMPARE(main.value(0).toString(), QString("2016-06-23 14:05:09"));
        // 1222.55 is the sample total of 122255 cents stored as money.
        QCOMPARE(main.value(1).toDouble(), 1222.55);
        QCOMPARE(main.value(2).toString(), QString("O'Neil"));

        Query lines;
        GetQuery(
            lines,
            "select [index], Product, Num, Price, SubTotal, Money9, Money8, Money7, Money6, Money5, Money4, "
            "Money3, Money2, Money1 from tb_ReceiptDetail where ReceiptNO = ? order by ID",
            {"A0001"});
        // Each stored line is joined into one text of its 14 columns with '|', so the order, the
        // renumbering, the digit boxes and the empty texts are compared in one go.
        QStringList seen;
        while (lines.next()) {
            QStringList row;
            for (int c = 0; c < 14; ++c)
                row << lines.value(c).toString();
            seen << row.join('|');
        }
        QCOMPARE(seen,
                 (QStringList{"1|钢琴课|2|617.25|1234.5|||￥|1|2|3|4|5|0",
                              "2|资料费|1|0.05|0.05||||||￥|0|0|5", "3|退费|1|-12|-12||||￥|-|1|2|0|0"}));
    } // open queries hold a read lock that would keep the next save waiting

    // Empty boxes and digit places are stored as empty texts, not as NULL.
    QCOMPARE(
        GetStringList("select count(*) from tb_ReceiptDetail where Money9 is null or Remark is null").value(),
        QStringList{"0"});
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptMain where Recheck is null").value(),
             QStringList{"0"});

    // The student is added once, whatever the letter case of later receipts.
    Receipt second = sampleReceipt("A0002");
    // The second receipt names the student in lower case. Only the first spelling, S001, is
    // stored, so the student lookup ignores letter case.
    second.StudentNO = "s001";
    const SaveResult secondSaved = AddReceipt(second);
    QVERIFY2(secondSaved.saved, qPrintable(secondSaved.error));
    QCOMPARE(GetStringList("select StudentNO from tb_Student").value(), QStringList{"S001"});
    QVERIFY(prompts.boxes.isEmpty());
}

void TestReceiptLogic::addMovesPastTakenNumbers()
{
    TestDatabaseFolder folder;
    RecordingPrompts prompts;
    WriteIniString(kMainSection, kKeyPreCustom, "A");
    WriteIniString(kMainSection, kKeyPreDate, "0");
    WriteIniString(kMainSection, kKeyBeginNum, "0001");
    // "a0002" differs from A0002 only in case, so numbers clash regardless of case. The copy below
    // skips A0001 to A0003 and lands on A0004.
    for (const char* taken : {"A0001", "a0002", "A0003"})
        QVERIFY(AddReceipt(sampleReceipt(taken)).saved);

    // The editor still shows a stored number (a loaded receipt added as a copy): the first free one is taken.
    const SaveResult copy = AddReceipt(sampleReceipt("A0002"));
    QVERIFY(copy.saved);
    QCOMPARE(copy.receiptNO, QString("A0004"));
    // On a server the save itself moves the office's counter past the number; the main window moves a desk's
    // own.
    QCOMPARE(copy.counterAdvanced, TestRunsOnServer());
    QCOMPARE(GetReceiptNOBeginNum(), QString(copy.counterAdvanced ? "0005" : "0004"));
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptMain").value(), QStringList{"4"});
}

void TestReceiptLogic::failedAddLeavesNothing()
{
    TestDatabaseFolder folder;
    RecordingPrompts prompts;
    WriteIniString(kMainSection, kKeyBeginNum, "0007");
    ExecFixtureSql("drop table tb_Student"); // the last step of the save will fail

    const SaveResult result = AddReceipt(sampleReceipt("B0001"));
    QVERIFY(!result.saved);
    // All or nothing: neither the header nor any line is kept, and the counter stays at 0007.
    QVERIFY(result.error.contains("收据未保存"));
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptMain").value(), QStringList{"0"});
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptDetail").value(), QStringList{"0"});
    QCOMPARE(GetReceiptNOBeginNum(), QString("0007"));
}

void TestReceiptLogic::replaceKeepsNumbersUnique()
{
    TestDatabaseFolder folder;
    RecordingPrompts prompts;
    CurrentUser = {QStringLiteral("admin"), QStringLiteral("系统管理员"), kPowerAdmin};
    QVERIFY(AddReceipt(sampleReceipt("C0001")).saved);
    QVERIFY(AddReceipt(sampleReceipt("C0002")).saved);

    // c0002 differs from the stored C0002 only in case, so giving C0001 that number is refused.
    // C0001's three lines are kept as they were.
    Receipt changed = sampleReceipt("c0002");
    const SaveResult refused = ReplaceReceipt("C0001", changed);
    QVERIFY(!refused.saved);
    QVERIFY(refused.error.contains("不允许重复"));
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptDetail where ReceiptNO = 'C0001'").value(),
             QStringList{"3"});

    changed.ReceiptNO = "C0001";
    // A new set of fifty blank rows with only one filled: after the replace, that line is the
    // receipt's only line, so the old ones were removed.
    changed.lines = std::vector<ReceiptGridLine>(50);
    changed.lines[4] = {"新课程", "期", "1", "800", "800.00", ""};
    changed.totalCents = 80000;
    QVERIFY(ReplaceReceipt("C0001", changed).saved);
    QCOMPARE(GetStringList("select Product from tb_ReceiptDetail where ReceiptNO = 'C0001'").value(),
             QStringList{"新课程"});
    QCOMPARE(GetStringList("select TotalMoney from tb_ReceiptMain where ReceiptNO = 'C0001'").value(),
             QStringList{"800"});

    // A failing change leaves the stored receipt exactly as it was.
    if (TestRunsOnServer()) {
        // The trigger makes every insert of a line fail with the text 'disk full'. It is written
        // in PL/pgSQL on a server and with raise(abort) in the embedded SQLite file. The save's
        // error carries that text.
        ExecFixtureSql("create or replace function refuse() returns trigger language plpgsql as "
                       "$$ begin raise exception 'disk full'; end $$");
        ExecFixtureSql("create trigger refuse before insert on tb_ReceiptDetail "
                       "for each row execute function refuse()");
    } else {
        ExecFixtureSql(
            "create trigger refuse before insert on tb_ReceiptDetail begin select raise(abort, 'disk "
            "full'); end");
    }
    changed.lines[4].product = "不会保存";
    const SaveResult failed = ReplaceReceipt("C0001", changed);
    QVERIFY(!failed.saved);
    QVERIFY(failed.error.contains("disk full"));
    QCOMPARE(GetStringList("select Product from tb_ReceiptDetail where ReceiptNO = 'C0001'").value(),
             QStringList{"新课程"});

    // Deleting a receipt takes its lines with it, and DeleteAllReceipts empties the lines table
    // too.
    QVERIFY(DeleteReceipt("C0002"));
    QCOMPARE(GetStringList("select ReceiptNO from tb_ReceiptMain").value(), QStringList{"C0001"});
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptDetail where ReceiptNO = 'C0002'").value(),
             QStringList{"0"});
    QVERIFY(DeleteAllReceipts());
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptDetail").value(), QStringList{"0"});
}

// A number once issued is never issued again: not after its receipt is deleted and another desk's counter
// still points at it, not as a changed receipt's new number, not after a restore of a backup from before it.
void TestReceiptLogic::deletedNumbersAreNeverIssuedAgain()
{
    TestDatabaseFolder folder;
    RecordingPrompts prompts;
    WriteIniString(kMainSection, kKeyPreCustom, "N");
    WriteIniString(kMainSection, kKeyPreDate, "0");
    WriteIniString(kMainSection, kKeyBeginNum, "0001");
    // The desk's own counter moves only when the save did not move a counter itself. The lambda
    // returns the error text when the save fails, so a failed QCOMPARE shows why.
    auto addNext = [] {
        Receipt r = sampleReceipt(GetNextReceiptNO());
        const SaveResult result = AddReceipt(r);
        if (!result.counterAdvanced)
            IncReceiptNOBeginNum();
        return result.saved ? result.receiptNO : result.error;
    };
    QCOMPARE(addNext(), QString("N0001"));
    QCOMPARE(addNext(), QString("N0002"));
    QVERIFY(DeleteReceipt("N0002"));
    // The counter is set back to N0002's place, yet the next number is N0003, so the deleted N0002
    // is still known as issued.
    WriteIniString(kMainSection, kKeyBeginNum, "0002"); // a desk that has not seen N0002
    QCOMPARE(addNext(), QString("N0003"));
    // Renaming to n0002 is refused because that number was issued once, even though no receipt
    // holds it now and the case differs.
    const SaveResult renamed = ReplaceReceipt("N0001", sampleReceipt("n0002"));
    QVERIFY(!renamed.saved);
    QVERIFY2(renamed.error.contains("已经使用过"), qPrintable(renamed.error));

    QString backup, error;
    QVERIFY2(BackupDatabase(folder.path() + "/备份", QDateTime::currentDateTime(), &backup, &error),
             qPrintable(error));
    // N0004 is issued after the backup, so the restored data does not hold it. With the counter
    // pointing at it, N0005 is still what comes next.
    QCOMPARE(addNext(), QString("N0004"));
    QCOMPARE(RestoreDatabase(backup, folder.path() + "/备份", QDateTime::currentDateTime().addSecs(1),
                             nullptr, &error),
             RestoreOutcome::Restored);
    QCOMPARE(GetStringList("select ReceiptNO from tb_ReceiptMain order by ReceiptNO").value(),
             (QStringList{"N0001", "N0003"}));
    WriteIniString(kMainSection, kKeyBeginNum, "0004");
    QCOMPARE(addNext(), QString("N0005"));
}

// On a server the numbering is the office's: every desk composes the same next number whatever its own
// Config.ini says (the first desk's seeds it). The embedded file keeps it in Config.ini.
void TestReceiptLogic::numberingIsTheOfficesOnAServer()
{
    TestDatabaseFolder folder;
    RecordingPrompts prompts;
    WriteIniString(kMainSection, kKeyPreCustom, "SX");
    WriteIniString(kMainSection, kKeyPreDate, "0");
    WriteIniString(kMainSection, kKeyBeginNum, "0017");
    // The first desk's call seeds the shared numbering on a server with SX0017.
    QCOMPARE(GetNextReceiptNO(), QString("SX0017"));
    // Another desk, whose Config.ini numbers otherwise.
    WriteIniString(kMainSection, kKeyPreCustom, "");
    WriteIniString(kMainSection, kKeyBeginNum, "0018");
    const bool server = TestRunsOnServer();
    QCOMPARE(NumberingIsShared(), server);
    // On a server, the second desk's own prefix and counter are ignored. On the embedded file,
    // they give 0018.
    QCOMPARE(GetNextReceiptNO(), server ? QString("SX0017") : QString("0018"));
    QVERIFY(IncReceiptNOBeginNum());
    QCOMPARE(GetNextReceiptNO(), server ? QString("SX0018") : QString("0019"));
    // On a server, Config.ini keeps 0018 because the increment goes to the office's counter. On
    // the embedded file, the increment is written to Config.ini.
    QCOMPARE(ReadIniString(kMainSection, kKeyBeginNum, ""), server ? QString("0018") : QString("0019"));
    QVERIFY(prompts.boxes.isEmpty());
}

void TestReceiptLogic::refusesLinesThatAreNotNumbers()
{
    TestDatabaseFolder folder;
    RecordingPrompts prompts;
    Receipt r = sampleReceipt("D0001");
    // A blank quantity on grid row index 2 is reported as 第 3 行, counting rows from one.
    r.lines[2].quantity = "";
    const SaveResult result = AddReceipt(r);
    QVERIFY(!result.saved);
    QVERIFY(result.error.contains("第 3 行"));
    // Past the largest amount, by a line or by the total, nothing is stored either.
    r = sampleReceipt("D0001");
    // One cent past kMaxAmountCents in the total alone is enough to refuse the save. The count
    // that follows covers both refused saves.
    r.totalCents = kMaxAmountCents + 1;
    QVERIFY(AddReceipt(r).error.contains("超过 999999999999.99"));
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptMain").value(), QStringList{"0"});
}

void TestReceiptLogic::clashIsToldByItsCode()
{
    TestDatabaseFolder folder;
    DbConnection connection;
    QVERIFY(connection.isOpen());
    QSqlQuery insert(connection.database());
    QVERIFY(connection.prepare(insert, "insert into tb_ReceiptMain (ReceiptNO) values (?)"));
    insert.addBindValue("K0001");
    QVERIFY(insert.exec());
    // The second insert differs from the first only in letter case and is refused as the same key.
    // IsUniqueKeyClash has to recognise that from the error and the database kind.
    insert.addBindValue("k0001");
    QVERIFY(!insert.exec());
    QVERIFY2(IsUniqueKeyClash(insert.lastError(), connection.kind()),
             qPrintable(insert.lastError().nativeErrorCode() + " " + insert.lastError().text()));
    // Another constraint is not a clash: a save must not go round for it.
    insert.addBindValue(QVariant(QMetaType::fromType<QString>()));
    QVERIFY(!insert.exec());
    QVERIFY2(!IsUniqueKeyClash(insert.lastError(), connection.kind()),
             qPrintable(insert.lastError().nativeErrorCode()));
}

void TestReceiptLogic::largeAmountsStayExact_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("total"); // two lines of the amount
    QTest::newRow("one cent") << "0.01"
                              << "0.02";
    // 21474836.47 is 2147483647 cents, the most a 32-bit signed count holds. The row after it and
    // the doubled totals go past that.
    QTest::newRow("largest 32-bit number of cents") << "21474836.47"
                                                    << "42949672.94";
    QTest::newRow("one cent more") << "21474836.48"
                                   << "42949672.96";
    QTest::newRow("largest amount of the digit boxes") << "99999999.99"
                                                       << "199999999.98";
    // 499999999999.99 doubled is 999999999999.98, one cent under the largest total the capitals
    // write.
    QTest::newRow("total at the largest the capitals write") << "499999999999.99"
                                                             << "999999999999.98";
}

void TestReceiptLogic::largeAmountsStayExact()
{
    QFETCH(QString, amount);
    QFETCH(QString, total);
    TestDatabaseFolder folder;
    RecordingPrompts prompts;
    Receipt r = sampleReceipt("L0001");
    r.lines = std::vector<ReceiptGridLine>(50);
    r.lines[0] = {"学费", "期", "1", amount, amount, ""};
    r.lines[1] = {"学费", "期", "1", amount, amount, ""};
    // The total is set from the parsed amount rather than computed from the lines, so a lost cent
    // in either would show as a mismatch.
    r.totalCents = 2 * MoneyToCents(ParseNumber(amount).value());
    const SaveResult saved = AddReceipt(r);
    QVERIFY2(saved.saved, qPrintable(saved.error));

    // Stored, listed and summed to the cent.
    const QStringList stored = GetStringList("select SubTotal from tb_ReceiptDetail").value();
    QCOMPARE(stored.size(), 2);
    for (const QString& line : stored)
        QCOMPARE(FormatMoney(line.toDouble()), amount);
    ReceiptListModel listed(QStringList(19, "列"));
    QVERIFY(listed.load(std::nullopt));
    QCOMPARE(listed.rowCount(), 1);
    QCOMPARE(listed.cell(0, 3), total);

    const auto receipts = QueryReceiptStatistics(StatConditions());
    QVERIFY(receipts.has_value());
    // The statistics rows are byte texts with fields separated by \x1f. The total field of the
    // last row sits between two separators at its end.
    QVERIFY(receipts->gridRows.at(receipts->gridRows.size() - 1).endsWith("\x1f" + total.toUtf8() + "\x1f"));
    QCOMPARE(receipts->totalCents, 2 * MoneyToCents(ParseNumber(amount).value()));
    const auto sales = QuerySaleStatistics(StatConditions());
    QVERIFY(sales.has_value());
    // Both lines have the same product and unit, so they merge into one row with quantity 2. The
    // second row is the total row, whose sixth column holds the sum.
    const std::vector<QStringList> grid = SaleStatGridRows(*sales);
    QCOMPARE(grid.size(), size_t(2));
    QCOMPARE(grid[0], (QStringList{"1", "学费", "期", "2", amount, total}));
    QCOMPARE(grid.back().at(5), total);
    QVERIFY(prompts.boxes.isEmpty());
}

// QTEST_GUILESS_MAIN creates only a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestReceiptLogic)
#include "TestReceiptLogic.moc"
