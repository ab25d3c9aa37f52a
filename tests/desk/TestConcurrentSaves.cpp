// Several desks saving at once, each a process of its own as on an office's machines, through the save of the
// main window's "添加收据": on one embedded file and on one server, no save is refused, every number is given
// once and every line is stored with its receipt. The test starts its desks by running itself again as
// "TestConcurrentSaves --desk <program folder> <desk name> <receipts>".
#include "ADOHelper.h"
#include "AppPaths.h"
#include "CurrentUser.h"
#include "IniHelper.h"
#include "ReceiptNumbering.h"
#include "ReceiptStore.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QTextStream>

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

// One desk: waits for the word to start, then saves its receipts as the main window does (the number the
// editor shows, the save, the counter moved on), and reports each outcome on a line of its own.
int runDesk(const QString& folder, const QString& desk, int count)
{
    AppPaths::setProgramFolder(folder);
    // Each desk is logged in; a save checks the account as the database holds it.
    CurrentUser = {QStringLiteral("admin"), QStringLiteral("系统管理员"), kPowerAdmin};
    RecordingPrompts prompts;
    QTextStream out(stdout);
    out << "ready" << Qt::endl;
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly) || in.readLine().trimmed() != "go")
        return 2;
    for (int i = 0; i < count; ++i) {
        Receipt r = deskReceipt(QStringLiteral("%1-%2").arg(desk).arg(i));
        r.ReceiptNO = GetNextReceiptNO();
        const SaveResult result = AddReceipt(r);
        if (!result.saved) {
            out << "refused " << result.error.simplified() << Qt::endl;
            continue;
        }
        if (!result.counterAdvanced)
            IncReceiptNOBeginNum();
        out << "saved " << result.receiptNO << ' ' << r.Remark << Qt::endl;
    }
    for (const RecordingPrompts::Box& box : prompts.boxes)
        out << "box " << box.text.simplified() << Qt::endl;
    return 0;
}

void setNumbering(const QString& prefix, const QString& counter)
{
    WriteIniString(kMainSection, kKeyPreCustom, prefix);
    WriteIniString(kMainSection, kKeyPreDate, "0");
    WriteIniString(kMainSection, kKeyBeginNum, counter);
}

} // namespace

class TestConcurrentSaves : public QObject
{
    Q_OBJECT

private slots:
    void desksSaveAtOnce_data();
    void desksSaveAtOnce();
};

void TestConcurrentSaves::desksSaveAtOnce_data()
{
    QTest::addColumn<bool>("onServer");
    QTest::newRow("one embedded file") << false;
    QTest::newRow("one server") << true;
}

void TestConcurrentSaves::desksSaveAtOnce()
{
    QFETCH(bool, onServer);
    const QStringList server = TestServer();
    if (onServer && server.isEmpty())
        QSKIP("no PostgreSQL server named in PIAOANTONG_TEST_PG (\"host:port database user\")");

    // On the embedded file the desks are copies of the program in one folder, sharing its settings. On the
    // server every desk has its own Config.ini (half of them "P" + "0001", the others "P0" + "001"), but the
    // numbering is the office's, kept on the server: the desks compose the very same numbers and some saves
    // meet a number another desk has just taken.
    TempProgramFolder shared(!onServer);
    std::vector<std::unique_ptr<TempProgramFolder>> deskFolders;
    QStringList folders;
    if (onServer) {
        UseTestServer(server);
        QString error;
        QVERIFY2(ResetTestServerSchema(&error), qPrintable(error));
        for (int d = 0; d < kDesks; ++d) {
            deskFolders.push_back(std::make_unique<TempProgramFolder>(false));
            UseTestServer(server);
            if (d % 2 == 0)
                setNumbering("P", "0001");
            else
                setNumbering("P0", "001");
            folders << deskFolders.back()->path();
        }
        AppPaths::setProgramFolder(shared.path());
    } else {
        setNumbering("P", "0001");
        for (int d = 0; d < kDesks; ++d)
            folders << shared.path();
    }

    std::vector<std::unique_ptr<QProcess>> desks;
    for (int d = 0; d < kDesks; ++d) {
        desks.push_back(std::make_unique<QProcess>());
        QProcess& desk = *desks.back();
        desk.start(
            QCoreApplication::applicationFilePath(),
            {"--desk", folders.at(d), QStringLiteral("desk%1").arg(d), QString::number(kReceiptsPerDesk)});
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
    int saved = 0;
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
            ++saved;
            numbers.insert(parts[1].toLower());
            tagOfNumber.insert(parts[1], parts[2]);
        }
    }
    QCOMPARE(refused, QStringList());
    QCOMPARE(saved, kDesks * kReceiptsPerDesk);
    QCOMPARE(numbers.size(), saved);

    // What the desks said they saved is what the database holds: each receipt once, with all of its lines.
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptMain").value(),
             QStringList{QString::number(saved)});
    Query lines;
    GetQuery(
        lines,
        "select m.ReceiptNO, m.Remark, count(d.ID), min(d.Product), max(d.Product) from tb_ReceiptMain m "
        "left join tb_ReceiptDetail d on d.ReceiptNO = m.ReceiptNO group by m.ReceiptNO, m.Remark");
    int receipts = 0;
    while (lines.next()) {
        ++receipts;
        const QString number = lines.value(0).toString();
        const QString tag = lines.value(1).toString();
        QCOMPARE(tagOfNumber.value(number), tag);
        QCOMPARE(lines.value(2).toInt(), kLinesPerReceipt);
        QCOMPARE(lines.value(3).toString(), tag);
        QCOMPARE(lines.value(4).toString(), tag);
    }
    QCOMPARE(receipts, saved);
    QCOMPARE(GetStringList("select count(*) from tb_ReceiptDetail").value(),
             QStringList{QString::number(saved * kLinesPerReceipt)});
}

int main(int argc, char* argv[])
{
    if (argc == 5 && qstrcmp(argv[1], "--desk") == 0) {
        QCoreApplication app(argc, argv);
        return runDesk(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]));
    }
    QCoreApplication app(argc, argv);
    TestConcurrentSaves test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestConcurrentSaves.moc"
