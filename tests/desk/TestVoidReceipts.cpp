// A void receipt: kept whole with a mark saying who voided it, when and why; written with its log row or not
// at all; never changed afterwards; struck through in the list, or left out of it on request.
#include "TestSupport.h"

#include "ADOHelper.h"
#include "CurrentUser.h"
#include "ReceiptListModel.h"
#include "ReceiptStore.h"

#include <QFont>
#include <QtTest>

#include <memory>

namespace {

// Nineteen identical headings for the list model; the checks below read cells by index, with
// column 1 holding the receipt number, so the heading text itself is never examined.
const QStringList kHeadings(19, QStringLiteral("列"));

// Saves a sample receipt through AddReceipt; QVERIFY2 inside a helper returns only from the
// helper, so a failed save marks the test failed while the caller carries on.
void store(const QString& number, const QString& price)
{
    const SaveResult saved = AddReceipt(SampleReceipt(number, price));
    QVERIFY2(saved.saved, qPrintable(saved.error));
}

// Runs a single-column query through GetStringList; a failed query turns into the one row
// "(failed)", so a QCOMPARE reports a readable mismatch instead of reading an empty optional.
QStringList column(const QString& sql)
{
    return GetStringList(sql).value_or(QStringList{QStringLiteral("(failed)")});
}

} // namespace

class TestVoidReceipts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void voidKeepsTheReceiptAndLogsWhoWhenWhy();
    void refusedVoidsWriteNothing_data();
    void refusedVoidsWriteNothing();
    void voidReceiptCannotBeChanged();
    void deleteTakesTheMarkAlong();
    void listStrikesThroughOrLeavesOut();

private:
    // A fresh test database folder for each test function, made in init and dropped in cleanup, so
    // every test starts from the same two stored receipts.
    std::unique_ptr<TestDatabaseFolder> m_folder;
    // Captures message boxes instead of showing them; cleanup fails the test if any box was raised
    // and left unchecked.
    std::unique_ptr<RecordingPrompts> m_prompts;
};

void TestVoidReceipts::init()
{
    // QSKIP in init skips the current test function when no test database can be used, leaving
    // m_prompts null for cleanup.
    if (const QString why = TestDatabaseUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    m_folder = std::make_unique<TestDatabaseFolder>();
    m_prompts = std::make_unique<RecordingPrompts>();
    // The session user is an administrator before anything is stored; refusedVoidsWriteNothing
    // later lowers this power, either here or in tb_User.
    CurrentUser = {QStringLiteral("admin"), QStringLiteral("系统管理员"), kPowerAdmin};
    // The two amounts reappear later as rounded cents: 100.00 gives 10000 and 250.50 gives 25050.
    store(QStringLiteral("V-001"), QStringLiteral("100.00"));
    store(QStringLiteral("V-002"), QStringLiteral("250.50"));
}

void TestVoidReceipts::cleanup()
{
    // The null check covers a skipped init; the prompt check runs before the folder goes away.
    if (m_prompts)
        QVERIFY2(m_prompts->boxes.isEmpty(), qPrintable(m_prompts->lastText()));
    m_prompts.reset();
    m_folder.reset();
}

void TestVoidReceipts::voidKeepsTheReceiptAndLogsWhoWhenWhy()
{
    // One second back because the mark's time is written to whole seconds (yyyy-MM-dd HH:mm:ss); a
    // void stamped in the same second the test began still falls inside the window.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // The reason carries spaces on both sides; the mark is expected to keep it trimmed.
    const VoidOutcome outcome = VoidReceipt(QStringLiteral("V-001"), QStringLiteral("  开错学生  "));
    QVERIFY2(outcome, qPrintable(outcome.error));

    // The outer Fetched says whether the read worked and the inner optional whether a mark exists;
    // V-002 reads successfully with no mark.
    const Fetched<std::optional<VoidMark>> mark = ReadVoidMark(QStringLiteral("V-001"));
    QVERIFY(mark && *mark);
    QCOMPARE((*mark)->user, QStringLiteral("admin"));
    QCOMPARE((*mark)->reason, QStringLiteral("开错学生"));
    const QDateTime at = QDateTime::fromString((*mark)->time, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY2(at >= before && at <= QDateTime::currentDateTime(), qPrintable((*mark)->time));
    const Fetched<std::optional<VoidMark>> other = ReadVoidMark(QStringLiteral("V-002"));
    QVERIFY(other && !*other);

    // Number, date, total and lines stay as they were.
    QCOMPARE(column(QStringLiteral("select ReceiptNO || '|' || ReceiptDate || '|' || "
                                   "cast(round(TotalMoney * 100) as bigint) from tb_ReceiptMain "
                                   "where ReceiptNO = 'V-001'")),
             QStringList{QStringLiteral("V-001|2026-12-13 09:30:05|10000")});
    // The receipt keeps its single detail line after voiding.
    QCOMPARE(column(QStringLiteral("select count(*) from tb_ReceiptDetail where ReceiptNO = 'V-001'")),
             QStringList{QStringLiteral("1")});

    // The log row: who, when, which receipt and why, with the receipt as it stood.
    const QStringList rows = column(QStringLiteral(
        "select UserName || '|' || LogTime || '|' || ReceiptNO || '|' || Detail from tb_OperationLog "
        "where Action = '作废收据'"));
    // Exactly one log row for the void; splitting on '|' and using value() gives empty strings
    // rather than a crash if the row has fewer parts.
    QCOMPARE(rows.size(), 1);
    const QStringList row = rows.first().split(u'|');
    QCOMPARE(row.value(0), QStringLiteral("admin"));
    // The log time equals the mark's time exactly, so both are written with one timestamp.
    QCOMPARE(row.value(1), (*mark)->time);
    QCOMPARE(row.value(2), QStringLiteral("V-001"));
    QVERIFY2(row.value(3).startsWith(QStringLiteral("作废原因：开错学生\n")), qPrintable(row.value(3)));
    QVERIFY2(row.value(3).contains(QStringLiteral("合计总额：100.00")), qPrintable(row.value(3)));

    // The editor's reading carries the mark.
    const Fetched<std::optional<ReceiptForEditing>> read = ReadReceiptForEditing(QStringLiteral("V-001"));
    QVERIFY(read && *read && (*read)->voided);
    QCOMPARE((*read)->voided->reason, QStringLiteral("开错学生"));
}

void TestVoidReceipts::refusedVoidsWriteNothing_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("power");
    QTest::addColumn<QString>("said");
    // The power column holds either a new session power or an empty string, which means demoting
    // admin in the database instead; messages are matched by prefix because the "already void"
    // text goes on with a date.
    QTest::newRow("no reason") << "V-001"
                               << "   " << kPowerAdmin << "请填写作废原因。";
    QTest::newRow("not stored") << "V-009"
                                << "重复" << kPowerAdmin
                                << "收据 V-009 已不在数据库中（可能已被删除），没有作废。";
    QTest::newRow("already void") << "V-002"
                                  << "又一次" << kPowerAdmin << "收据 V-002 已于";
    QTest::newRow("no administrator") << "V-001"
                                      << "重复" << kPowerOrdinary << "只有管理员才能作废收据！";
    // An administrator here, but no longer one in the database (changed at another desk).
    QTest::newRow("demoted meanwhile") << "V-001"
                                       << "重复" << QString() << "只有管理员才能修改或删除收据！";
}

void TestVoidReceipts::refusedVoidsWriteNothing()
{
    QFETCH(QString, number);
    QFETCH(QString, reason);
    QFETCH(QString, power);
    QFETCH(QString, said);
    // V-002 is voided in every row first, so "already void" has something to refuse and the final
    // counts prove a refusal adds neither a second mark nor a second log row.
    QVERIFY(VoidReceipt(QStringLiteral("V-002"), QStringLiteral("第一次")));
    // An empty power demotes admin only in tb_User, while CurrentUser still reports an
    // administrator.
    if (power.isEmpty())
        ExecFixtureSql(QStringLiteral("update tb_User set Power = ? where UserName = 'admin'"),
                       {kPowerOrdinary});
    else
        CurrentUser.Power = power;

    const VoidOutcome outcome = VoidReceipt(number, reason);
    QVERIFY(!outcome);
    QVERIFY(outcome.refused);
    QVERIFY2(outcome.error.startsWith(said), qPrintable(outcome.error));
    QCOMPARE(column(QStringLiteral("select ReceiptNO || ':' || Reason from tb_ReceiptVoid")),
             QStringList{QStringLiteral("V-002:第一次")});
    QCOMPARE(column(QStringLiteral("select count(*) from tb_OperationLog where Action = '作废收据'")),
             QStringList{QStringLiteral("1")});
}

void TestVoidReceipts::voidReceiptCannotBeChanged()
{
    // The fingerprint is taken before the void, so a plain fingerprint check alone would accept
    // the later change.
    const Fetched<std::optional<ReceiptForEditing>> loaded = ReadReceiptForEditing(QStringLiteral("V-001"));
    QVERIFY(loaded && *loaded);
    // Voided after this desk loaded it (at another desk, say): the change loaded before is refused too.
    QVERIFY(VoidReceipt(QStringLiteral("V-001"), QStringLiteral("退费")));
    // Both keeping the number and renaming to V-003 are refused, and changedElsewhere stays false:
    // the refusal is reported as a void, not as a conflicting edit.
    for (const QString& number : {QStringLiteral("V-001"), QStringLiteral("V-003")}) {
        const SaveResult result = ReplaceReceipt(
            QStringLiteral("V-001"), SampleReceipt(number, QStringLiteral("999.00")), (*loaded)->fingerprint);
        QVERIFY(!result.saved);
        QVERIFY(!result.changedElsewhere);
        QVERIFY2(result.error.startsWith(QStringLiteral("收据 V-001 已于 ")), qPrintable(result.error));
    }
    // Both totals are unchanged and no V-003 row has appeared.
    QCOMPARE(column(QStringLiteral("select ReceiptNO || ':' || cast(round(TotalMoney * 100) as bigint) "
                                   "from tb_ReceiptMain order by ReceiptNO")),
             (QStringList{QStringLiteral("V-001:10000"), QStringLiteral("V-002:25050")}));
    QCOMPARE(column(QStringLiteral("select count(*) from tb_OperationLog where Action = '修改收据'")),
             QStringList{QStringLiteral("0")});
}

void TestVoidReceipts::deleteTakesTheMarkAlong()
{
    // Both receipts are voided first so that deleting one shows it removes only its own mark.
    QVERIFY(VoidReceipt(QStringLiteral("V-001"), QStringLiteral("退费")));
    QVERIFY(VoidReceipt(QStringLiteral("V-002"), QStringLiteral("退费")));
    QVERIFY(DeleteReceipt(QStringLiteral("V-001")));
    QCOMPARE(column(QStringLiteral("select ReceiptNO from tb_ReceiptVoid")),
             QStringList{QStringLiteral("V-002")});
    QVERIFY(DeleteAllReceipts());
    QCOMPARE(column(QStringLiteral("select count(*) from tb_ReceiptVoid")), QStringList{QStringLiteral("0")});
}

void TestVoidReceipts::listStrikesThroughOrLeavesOut()
{
    // A third receipt makes one voided row sit among two ordinary ones.
    store(QStringLiteral("V-003"), QStringLiteral("10.00"));
    QVERIFY(VoidReceipt(QStringLiteral("V-002"), QStringLiteral("退费")));

    ReceiptListModel model(kHeadings);
    QVERIFY(model.load(std::nullopt));
    QCOMPARE(model.rowCount(), 3);
    const int voided = model.rowOfReceipt(QStringLiteral("V-002"));
    QVERIFY(voided >= 0);
    // Only the voided row reports isVoided and only its number column (1) is struck out through
    // the font role.
    for (int row = 0; row < model.rowCount(); ++row) {
        QCOMPARE(model.isVoided(row), row == voided);
        QCOMPARE(model.data(model.index(row, 1), Qt::FontRole).value<QFont>().strikeOut(), row == voided);
    }
    QCOMPARE(model.cell(voided, 1), QStringLiteral("V-002")); // the number itself is untouched

    // Leaving void receipts out: counted, paged, placed and printed without them, searched too.
    QVERIFY(model.load(std::nullopt, QString(), true));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.rowOfReceipt(QStringLiteral("V-002")), -1);
    QCOMPARE(model.listedReceiptNumbers().value(),
             (QStringList{QStringLiteral("V-003"), QStringLiteral("V-001")}));
    // The lowercase search "v-00" still matches all three numbers: two without void receipts,
    // three with them.
    QVERIFY(model.load(std::nullopt, QStringLiteral("v-00"), true));
    QCOMPARE(model.rowCount(), 2);
    QVERIFY(model.load(std::nullopt, QStringLiteral("v-00"), false));
    QCOMPARE(model.rowCount(), 3);

    // Voiding a listed receipt marks its row in place, or takes it out of a list without void receipts.
    const int row = model.rowOfReceipt(QStringLiteral("V-003"));
    QVERIFY(!model.isVoided(row));
    QVERIFY(VoidReceipt(QStringLiteral("V-003"), QStringLiteral("退费")));
    // isVoided reads the page as loaded; it changes only after refreshRow rereads that row.
    QVERIFY(!model.isVoided(row)); // as the page was read
    model.refreshRow(row);
    QVERIFY(model.isVoided(row));
    QVERIFY(model.load(std::nullopt, QString(), true));
    const int valid = model.rowOfReceipt(QStringLiteral("V-001"));
    // V-001 is the only receipt not yet void, so it is the single row of a list without void
    // receipts; voiding it and refreshing that row empties the list.
    QCOMPARE(valid, 0);
    QVERIFY(VoidReceipt(QStringLiteral("V-001"), QStringLiteral("退费")));
    model.refreshRow(valid);
    QCOMPARE(model.rowCount(), 0);
}

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestVoidReceipts)
#include "TestVoidReceipts.moc"
