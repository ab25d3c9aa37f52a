// Times the program's heavy work against the floor that SQLite itself sets for the same work, on a synthetic
// database of 100,000 receipts with 500,000 lines, 5,000 students and 500 products.
// Prints one line per work: name ours_ms floor_ms ratio; then the peak memory of the process.
#include "AppPaths.h"
#include "DatabaseFile.h"
#include "IniHelper.h"
#include "Money.h"
#include "MoneyCapitals.h"
#include "PrintBenchmark.h"
#include "Prompts.h"
#include "ReceiptListQuery.h"
#include "ReceiptNumbering.h"
#include "ReceiptStore.h"
#include "RowTableModel.h"
#include "StatQueries.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

namespace {

constexpr int kReceipts = 100000;
constexpr int kLinesPerReceipt = 5;
constexpr int kStudents = 5000;
constexpr int kProducts = 500;

class Db
{
public:
    explicit Db(const QString& path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
    }
    ~Db() { sqlite3_close(m_db); }
    sqlite3* get() const { return m_db; }
    void exec(const char* sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK)
            qFatal("%s: %s", sql, error);
    }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            qFatal("%s: %s", sql, sqlite3_errmsg(m_db));
        return statement;
    }

private:
    sqlite3* m_db = nullptr;
};

void bindText(sqlite3_stmt* s, int i, const QByteArray& text)
{
    sqlite3_bind_text(s, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

void step(sqlite3_stmt* s)
{
    if (sqlite3_step(s) != SQLITE_DONE)
        qFatal("insert failed");
    sqlite3_reset(s);
}

void generate(const QString& path)
{
    Db db(path);
    std::mt19937 random(20160623);
    db.exec("BEGIN");
    sqlite3_stmt* product =
        db.prepare("insert into tb_Product (Code, Name, Unit, Price, Remark) values (?,?,?,?,?)");
    for (int i = 0; i < kProducts; ++i) {
        bindText(product, 1, QByteArray("P") + QByteArray::number(i));
        bindText(product, 2, QStringLiteral("课程%1").arg(i).toUtf8());
        bindText(product, 3, QStringLiteral("课时").toUtf8());
        sqlite3_bind_double(product, 4, double(50 + i % 300));
        bindText(product, 5, QByteArray());
        step(product);
    }
    sqlite3_finalize(product);
    sqlite3_stmt* student =
        db.prepare("insert into tb_Student (StudentNO, StudentName, School, Major, Teacher, "
                   "StudyTime, Phone, QQ, IDCard, Address) values (?,?,?,?,?,?,?,?,?,?)");
    for (int i = 0; i < kStudents; ++i) {
        bindText(student, 1, QByteArray("S") + QByteArray::number(100000 + i));
        bindText(student, 2, QStringLiteral("学生%1").arg(i).toUtf8());
        for (int c = 3; c <= 10; ++c)
            bindText(student, c, QStringLiteral("资料%1").arg(i % 97).toUtf8());
        step(student);
    }
    sqlite3_finalize(student);

    sqlite3_stmt* main = db.prepare("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, PayType, "
                                    "Accountant, Recheck, Cashier, TotalMoney, "
                                    "TotalMoneyBig, Remark, StudentNO, StudentName, School, Major, Teacher, "
                                    "StudyTime, Phone, QQ, IDCard, "
                                    "Address) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    sqlite3_stmt* line = db.prepare("insert into tb_ReceiptDetail ([index], ReceiptNO, Product, ProUnit, "
                                    "Price, Num, SubTotal, Remark, Money9, "
                                    "Money8, Money7, Money6, Money5, Money4, Money3, Money2, Money1) values "
                                    "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const QDateTime start(QDate(2019, 1, 1), QTime(8, 0));
    const QStringList payTypes = {QStringLiteral("现金"), QStringLiteral("微信"), QStringLiteral("支付宝")};
    for (int r = 0; r < kReceipts; ++r) {
        const QByteArray number = QByteArray("A") + QByteArray::number(r + 1).rightJustified(7, '0');
        qint64 total = 0;
        for (int l = 1; l <= kLinesPerReceipt; ++l) {
            const int p = int(random() % kProducts);
            const qint64 price = (50 + p % 300) * 100;
            const int quantity = 1 + int(random() % 4);
            const qint64 amount = price * quantity;
            total += amount;
            const QString amountText = FormatCents(amount);
            sqlite3_bind_int(line, 1, l);
            bindText(line, 2, number);
            bindText(line, 3, QStringLiteral("课程%1").arg(p).toUtf8());
            bindText(line, 4, QStringLiteral("课时").toUtf8());
            sqlite3_bind_double(line, 5, CentsToMoney(price));
            sqlite3_bind_double(line, 6, quantity);
            sqlite3_bind_double(line, 7, CentsToMoney(amount));
            bindText(line, 8, QByteArray());
            int column = 9;
            for (int k : {10, 9, 8, 7, 6, 5, 4, 2, 1})
                bindText(line, column++, AmountDigit(amountText, k).toUtf8());
            step(line);
        }
        const int s = int(random() % kStudents);
        const QList<QByteArray> values = {
            number,
            start.addSecs(qint64(r) * 1700).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8(),
            payTypes.at(r % 3).toUtf8(),
            QStringLiteral("张会计").toUtf8(),
            QStringLiteral("赵复核").toUtf8(),
            QStringLiteral("钱出纳").toUtf8(),
            QByteArray(),
            MoneyToCapitals(CentsToMoney(total)).toUtf8(),
            QByteArray(),
            QByteArray("S") + QByteArray::number(100000 + s),
            QStringLiteral("学生%1").arg(s).toUtf8()};
        for (int c = 0; c < values.size(); ++c)
            bindText(main, c + 1, values.at(c));
        sqlite3_bind_double(main, 7, CentsToMoney(total));
        for (int c = 12; c <= 19; ++c)
            bindText(main, c, QStringLiteral("资料%1").arg(s % 97).toUtf8());
        step(main);
    }
    sqlite3_finalize(main);
    sqlite3_finalize(line);
    db.exec("COMMIT");
    db.exec("ANALYZE");
}

// The median of several runs, in milliseconds.
double timeIt(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void report(const char* name, double ours, double floor)
{
    std::printf("%s %.2f %.2f %.2f\n", name, ours, floor, ours / floor);
    std::fflush(stdout);
}

// Raw SQLite reading the rows of the receipt list, every column as text.
void rawListRead(const QString& path)
{
    Db db(path);
    sqlite3_stmt* s = db.prepare(
        "select ReceiptNO, ReceiptDate, TotalMoney, StudentNO, StudentName, School, Major, Teacher, "
        "StudyTime, "
        "Phone, QQ, IDCard, Address, PayType, Accountant, Recheck, Cashier, Remark from tb_ReceiptMain "
        "order by ReceiptNO desc");
    size_t bytes = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < 18; ++c) {
            sqlite3_column_text(s, c);
            bytes += size_t(sqlite3_column_bytes(s, c));
        }
    }
    sqlite3_finalize(s);
    if (bytes == 0)
        qFatal("no rows");
}

Receipt benchReceipt()
{
    Receipt r;
    r.ReceiptDate = QDateTime::currentDateTime();
    r.PayType = QStringLiteral("现金");
    r.StudentNO = QStringLiteral("S100001");
    r.StudentName = QStringLiteral("学生1");
    r.lines.resize(50);
    qint64 total = 0;
    for (int i = 0; i < 50; ++i) {
        r.lines[size_t(i)] = {QStringLiteral("课程%1").arg(i), QStringLiteral("课时"),   QStringLiteral("2"),
                              QStringLiteral("150.00"),        QStringLiteral("300.00"), QString()};
        total += 30000;
    }
    r.totalCents = total;
    r.TotalMoneyBig = MoneyToCapitals(CentsToMoney(total));
    return r;
}

// Raw SQLite inserting the same header and 50 lines in one transaction.
void rawSave(Db& db, int n)
{
    db.exec("BEGIN");
    sqlite3_stmt* main =
        db.prepare("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, PayType, TotalMoney, "
                   "TotalMoneyBig, StudentNO, StudentName) values (?,?,?,?,?,?,?)");
    const QByteArray number = QByteArray("RAW") + QByteArray::number(n);
    bindText(main, 1, number);
    bindText(main, 2, QByteArray("2026-12-13 10:00:00"));
    bindText(main, 3, QStringLiteral("现金").toUtf8());
    sqlite3_bind_double(main, 4, 15000.0);
    bindText(main, 5, MoneyToCapitals(15000.0).toUtf8());
    bindText(main, 6, QByteArray("S100001"));
    bindText(main, 7, QStringLiteral("学生1").toUtf8());
    step(main);
    sqlite3_finalize(main);
    sqlite3_stmt* line = db.prepare("insert into tb_ReceiptDetail ([index], ReceiptNO, Product, ProUnit, "
                                    "Price, Num, SubTotal, Remark, Money9, "
                                    "Money8, Money7, Money6, Money5, Money4, Money3, Money2, Money1) values "
                                    "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    for (int i = 1; i <= 50; ++i) {
        sqlite3_bind_int(line, 1, i);
        bindText(line, 2, number);
        bindText(line, 3, QStringLiteral("课程%1").arg(i).toUtf8());
        bindText(line, 4, QStringLiteral("课时").toUtf8());
        sqlite3_bind_double(line, 5, 150.0);
        sqlite3_bind_double(line, 6, 2.0);
        sqlite3_bind_double(line, 7, 300.0);
        bindText(line, 8, QByteArray());
        for (int c = 9; c <= 17; ++c)
            bindText(line, c, QByteArray("0"));
        step(line);
    }
    sqlite3_finalize(line);
    db.exec("COMMIT");
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    QDir().mkpath(folder.path() + QStringLiteral("/Data"));
    AppPaths::setProgramFolder(folder.path());
    const QString database = AppPaths::databaseFile();
    QString error;
    if (!CreateDatabaseFromSchema(database, &error))
        qFatal("%s", qPrintable(error));
    WriteIniString(kMainSection, kKeyPreCustom, QStringLiteral("B"));
    WriteIniString(kMainSection, kKeyPreDate, QStringLiteral("0"));
    WriteIniString(kMainSection, kKeyBeginNum, QStringLiteral("0000001"));

    QElapsedTimer generation;
    generation.start();
    generate(database);
    std::printf("# generated %d receipts, %d lines in %.1f s\n", kReceipts, kReceipts * kLinesPerReceipt,
                double(generation.elapsed()) / 1000.0);

    RowTableModel model(QStringList(19, QStringLiteral("列")));
    const double listOurs = timeIt(5, [&] { model.setRows(LoadReceiptRows(std::nullopt)); });
    const double listFloor = timeIt(5, [&] { rawListRead(database); });
    if (model.rowCount() != kReceipts)
        qFatal("list holds %d rows", model.rowCount());
    report("receipt_list_all", listOurs, listFloor);

    const Receipt receipt = benchReceipt();
    int ourNumber = 0;
    const double saveOurs = timeIt(15, [&] {
        Receipt r = receipt;
        r.ReceiptNO = QStringLiteral("OURS%1").arg(++ourNumber);
        if (!AddReceipt(r).saved)
            qFatal("save failed");
    });
    int rawNumber = 0;
    Db raw(database);
    const double saveFloor = timeIt(15, [&] { rawSave(raw, ++rawNumber); });
    report("save_receipt_50_lines", saveOurs, saveFloor);

    // Sales statistics over every line: the window's own query and grid rows, against SQLite running the same
    // aggregate statement.
    StatConditions everything;
    everything.useDate = true;
    everything.begin = QDate(2000, 1, 1);
    everything.end = QDate(2100, 12, 31);
    RowTableModel statModel(QStringList(6, QStringLiteral("列")));
    const double salesOurs = timeIt(3, [&] {
        const auto rows = QuerySaleStatistics(everything);
        if (!rows || rows->empty())
            qFatal("no sales statistics");
        std::vector<QByteArray> packed;
        for (const QStringList& row : SaleStatGridRows(*rows))
            packed.push_back(RowTableModel::packRow(row));
        statModel.setRows(std::move(packed));
    });
    const double salesFloor = timeIt(3, [&] {
        QVariantList params;
        const QByteArray sql = SaleStatisticsSql(everything, &params).toUtf8();
        Db db(database);
        sqlite3_stmt* s = db.prepare(sql.constData());
        for (int i = 0; i < params.size(); ++i) {
            const QByteArray text = params.at(i).toString().toUtf8();
            sqlite3_bind_text(s, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        int rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW)
            ++rows;
        sqlite3_finalize(s);
        if (rows == 0)
            qFatal("no aggregate rows");
    });
    report("sales_statistics_all", salesOurs, salesFloor);

    const PrintBenchmarkResult print = BenchmarkReceiptPdf(
        QStringLiteral(PIAOANTONG_SOURCE_DIR "/Data/Template/二等分（固定行数）.fr3"), folder.path());
    if (!print.error.isEmpty())
        qFatal("%s", qPrintable(print.error));
    report("print_receipt_50_lines_pdf", print.oursMs, print.floorMs);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak_memory_mb %.1f\n", double(usage.ru_maxrss) / 1024.0);
    return 0;
}
