// Times the program's heavy work against the floor that SQLite itself sets for the same work, on a synthetic
// database of --receipts N receipts (100,000 unless told) with five lines each, 5,000 students and 500
// products; --keep FOLDER keeps the database there and reuses it on the next run.
// Prints one line per work: name ours_ms floor_ms ratio cpu_ratio; then the peak memory of the program.
#include "AppPaths.h"
#include "AppWindows.h"
#include "CurrentUser.h"
#include "DatabaseFile.h"
#include "IniHelper.h"
#include "Login.h"
#include "Money.h"
#include "MoneyCapitals.h"
#include "PrintBenchmark.h"
#include "PrintSink.h"
#include "Prompts.h"
#include "ReceiptEditor.h"
#include "ReceiptList.h"
#include "ReceiptListModel.h"
#include "ReceiptNumbering.h"
#include "ReceiptPrinter.h"
#include "ReceiptStore.h"
#include "RowTableModel.h"
#include "SchemaVersion.h"
#include "StatConditionPanel.h"
#include "StatQueries.h"
#include "StudentAccount.h"
#include "ufrmMain.h"
#include "ufrmStatReceipt.h"
#include "ufrmStatSale.h"

#include <QApplication>
#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

namespace {

int kReceipts = 100000;
constexpr int kLinesPerReceipt = 5;
constexpr int kStudents = 5000;
constexpr int kProducts = 500;
// Receipts are generated this far apart from the first one on.
const QDateTime kFirstReceiptTime(QDate(2019, 1, 1), QTime(8, 0));
constexpr qint64 kReceiptSpacingSeconds = 1700;

class Db
{
public:
    // `flags` beyond read-write: SQLITE_OPEN_NOMUTEX opens the connection as Qt's driver opens the program's,
    // without a lock around every call.
    explicit Db(const QString& path, int flags = 0)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE | flags,
                            nullptr) != SQLITE_OK)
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
        const QList<QByteArray> values = {number,
                                          kFirstReceiptTime.addSecs(qint64(r) * kReceiptSpacingSeconds)
                                              .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                              .toUtf8(),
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

double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

struct Sample
{
    double wallMs = 0;
    double cpuMs = 0;
};

Sample measure(const std::function<void()>& work)
{
    const double cpuBefore = cpuMs();
    QElapsedTimer timer;
    timer.start();
    work();
    return {double(timer.nsecsElapsed()) / 1e6, cpuMs() - cpuBefore};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct PairResult
{
    double oursMs = 0;
    double floorMs = 0;
    double ratio = 0;
    double cpuRatio = 0;
    double oursCpuMs = 0;
};

// Ours and the floor run alternately, the first of each pair switching sides, so that a busy machine or a
// warm cache weighs on both alike. `prepare` runs untimed before every timed run.
QStringList g_only;

bool wanted(const char* name)
{
    // "search" names every search line, "receipt_stats" and "sales_stats" their lines with conditions too.
    const QLatin1String line(name);
    const auto family = [&](const char* prefix) {
        return QString(line).startsWith(QString::fromLatin1(prefix) + u'_') &&
               g_only.contains(QLatin1String(prefix));
    };
    return g_only.isEmpty() || g_only.contains(line) || family("search") || family("receipt_stats") ||
           family("sales_stats");
}

PairResult runPairs(const char* name, int pairs, const std::function<void()>& ours,
                    const std::function<void()>& floor, const std::function<void()>& prepare = {})
{
    if (!wanted(name))
        return {};
    std::vector<double> oursMs, floorMs, ratios, cpuRatios, oursCpu;
    const auto timed = [&](const std::function<void()>& work) {
        if (prepare)
            prepare();
        return measure(work);
    };
    // One untimed pair first: fonts, prepared statements and the page cache of both sides get warm.
    timed(ours);
    timed(floor);
    for (int i = 0; i < pairs; ++i) {
        Sample o, f;
        if (i % 2 == 0) {
            o = timed(ours);
            f = timed(floor);
        } else {
            f = timed(floor);
            o = timed(ours);
        }
        oursMs.push_back(o.wallMs);
        floorMs.push_back(f.wallMs);
        oursCpu.push_back(o.cpuMs);
        ratios.push_back(o.wallMs / std::max(f.wallMs, 1e-3));
        cpuRatios.push_back(o.cpuMs / std::max(f.cpuMs, 1e-3));
    }
    const PairResult result{median(oursMs), median(floorMs), median(ratios), median(cpuRatios),
                            median(oursCpu)};
    std::printf("%s %.2f %.2f %.2f %.2f\n", name, result.oursMs, result.floorMs, result.ratio,
                result.cpuRatio);
    std::fflush(stdout);
    return result;
}

constexpr int kScreenRows = 30;
const char* const kListColumns =
    "ReceiptNO, ReceiptDate, TotalMoney, StudentNO, StudentName, School, Major, "
    "Teacher, StudyTime, Phone, QQ, IDCard, Address, PayType, Accountant, Recheck, "
    "Cashier, Remark";

// What the view asks of the model to paint its first screen.
void readFirstScreen(const QAbstractItemModel& model)
{
    size_t bytes = 0;
    for (int r = 0; r < std::min(kScreenRows, model.rowCount()); ++r) {
        for (int c = 0; c < model.columnCount(); ++c)
            bytes += size_t(model.data(model.index(r, c)).toString().size());
    }
    if (bytes == 0)
        qFatal("the list shows nothing");
}

// Raw SQLite: the count and the first screen's rows, every column as text.
void rawFirstScreen(const QString& path, const char* order, const char* collation = nullptr,
                    int (*compare)(void*, int, const void*, int, const void*) = nullptr)
{
    Db db(path);
    if (collation)
        sqlite3_create_collation(db.get(), collation, SQLITE_UTF8, nullptr, compare);
    sqlite3_stmt* count = db.prepare("select count(*) from tb_ReceiptMain");
    if (sqlite3_step(count) != SQLITE_ROW || sqlite3_column_int(count, 0) == 0)
        qFatal("no receipts");
    sqlite3_finalize(count);
    const QByteArray sql = QByteArray("select ") + kListColumns + " from tb_ReceiptMain order by " + order +
                           " limit " + QByteArray::number(kScreenRows);
    sqlite3_stmt* s = db.prepare(sql.constData());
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

// Raw SQLite: what the search box finds, straight from the receipt tables: the count and the first screen in
// number order, in one pass.
int rawSearchFirstScreen(const QString& path, const QString& text)
{
    Db db(path);
    QString literal = text.toLower();
    literal.replace(u'!', QStringLiteral("!!"))
        .replace(u'%', QStringLiteral("!%"))
        .replace(u'_', QStringLiteral("!_"));
    const QByteArray pattern = QByteArray("%") + literal.toUtf8() + "%";
    const QByteArray sql =
        QByteArray("select ") + kListColumns +
        ", count(*) over () from tb_ReceiptMain where lower(ReceiptNO) like ?1 escape '!' "
        "or lower(StudentNO) like ?1 escape '!' or lower(StudentName) like ?1 escape '!' "
        "or lower(Phone) like ?1 escape '!' or ReceiptNO in (select ReceiptNO from tb_ReceiptDetail "
        "where lower(Product) like ?1 escape '!') order by ReceiptNO desc limit " +
        QByteArray::number(kScreenRows);
    sqlite3_stmt* s = db.prepare(sql.constData());
    bindText(s, 1, pattern);
    int count = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < 18; ++c)
            sqlite3_column_text(s, c);
        count = sqlite3_column_int(s, 18);
    }
    sqlite3_finalize(s);
    return count;
}

// Raw SQLite: one student's account: the student, the receipts newest first and the sums per product, read
// through the same indexes; returns the number of receipts.
int rawStudentAccount(const QString& path, const QByteArray& number)
{
    Db db(path);
    int receipts = 0;
    for (const char* sql :
         {"select * from tb_Student where lower(StudentNO) = lower(?1) order by ID limit 1",
          "select ReceiptNO, ReceiptDate, TotalMoney, PayType, Remark, School, Major, Teacher, StudyTime, "
          "StudentNO, StudentName, Phone, QQ, IDCard, Address from tb_ReceiptMain "
          "where lower(StudentNO) = lower(?1) order by ReceiptDate desc, ReceiptNO desc",
          "select min(d.Product), min(d.ProUnit), sum(d.Num), sum(d.SubTotal) from tb_ReceiptMain m "
          "join tb_ReceiptDetail d on d.ReceiptNO = m.ReceiptNO where lower(m.StudentNO) = lower(?1) "
          "group by lower(d.Product), lower(d.ProUnit)"}) {
        sqlite3_stmt* s = db.prepare(sql);
        bindText(s, 1, number);
        const bool counting = QByteArrayView(sql).contains("order by ReceiptDate");
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(s); ++c)
                sqlite3_column_text(s, c);
            receipts += counting ? 1 : 0;
        }
        sqlite3_finalize(s);
    }
    return receipts;
}

// The floor's own Chinese order for texts, written apart from the program's.
int floorCompare(void*, int lengthA, const void* a, int lengthB, const void* b)
{
    thread_local QCollator collator = [] {
        QCollator c(QLocale(QLocale::Chinese, QLocale::China));
        c.setNumericMode(true);
        return c;
    }();
    return collator.compare(QString::fromUtf8(static_cast<const char*>(a), lengthA),
                            QString::fromUtf8(static_cast<const char*>(b), lengthB));
}

// The conditions the statistics lines run under: none, the days of the middle half of the receipts, and those
// days with one pay type (a third of the receipts).
enum class StatCase { Everything, Range, RangeAndPayType };
const QString kStatPayType = QStringLiteral("现金");

struct StatRange
{
    QDate begin;
    QDate end;
};

StatRange middleHalfRange(int receipts)
{
    return {kFirstReceiptTime.addSecs(qint64(receipts / 4) * kReceiptSpacingSeconds).date(),
            kFirstReceiptTime.addSecs(qint64(receipts / 4 * 3) * kReceiptSpacingSeconds).date()};
}

template <typename T> T* child(QWidget* window, const char* name)
{
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// Through the window's own panel, as a clerk sets them: a box is clicked only where it must change.
void setStatConditions(QWidget* window, StatCase condition, const StatRange& range)
{
    const auto setBox = [&](const char* name, bool on) {
        auto* box = child<QCheckBox>(window, name);
        if (box->isChecked() != on)
            box->click();
    };
    setBox("chkReceiptDate", condition != StatCase::Everything);
    setBox("chkReceiptNO", false);
    setBox("chkPayType", condition == StatCase::RangeAndPayType);
    setBox("chkAccountant", false);
    setBox("chkRecheck", false);
    setBox("chkCashier", false);
    child<QDateEdit>(window, "deBegein")->setDate(range.begin);
    child<QDateEdit>(window, "deEnd")->setDate(range.end);
    auto* payType = child<QComboBox>(window, "cbPayType");
    payType->setCurrentIndex(payType->findText(kStatPayType));
    if (payType->currentText() != kStatPayType)
        qFatal("no pay type %s to choose", qPrintable(kStatPayType));
    auto* style = child<QComboBox>(window, "cbShowStyle");
    if (style->currentIndex() != 0)
        style->setCurrentIndex(0);
}

// "统计" pressed, and the window left to lay out and paint what it shows, as it does before the clerk sees
// it.
void pressStat(QWidget* window)
{
    child<QPushButton>(window, "btnStat")->click();
    QCoreApplication::processEvents();
}

QByteArray dayText(const QDate& day, const char* time)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")).toUtf8() + ' ' + time;
}

// Raw SQLite: the receipts the conditions admit in date order, their eight columns read as text.
int rawReceiptStats(const QString& path, StatCase condition, const StatRange& range)
{
    Db db(path, SQLITE_OPEN_NOMUTEX);
    QByteArray sql =
        "select ReceiptNO, ReceiptDate, PayType, Accountant, Recheck, Cashier, TotalMoney, Remark "
        "from tb_ReceiptMain";
    if (condition == StatCase::Range)
        sql += " where ReceiptDate between ?1 and ?2";
    else if (condition == StatCase::RangeAndPayType)
        sql += " where ReceiptDate between ?1 and ?2 and lower(coalesce(PayType, '')) = lower(?3)";
    sql += " order by ReceiptDate, ID";
    sqlite3_stmt* s = db.prepare(sql.constData());
    if (condition != StatCase::Everything) {
        bindText(s, 1, dayText(range.begin, "00:00:00"));
        bindText(s, 2, dayText(range.end, "23:59:59"));
    }
    if (condition == StatCase::RangeAndPayType)
        bindText(s, 3, kStatPayType.toUtf8());
    int rows = 0;
    size_t bytes = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < 8; ++c) {
            sqlite3_column_text(s, c);
            bytes += size_t(sqlite3_column_bytes(s, c));
        }
        ++rows;
    }
    sqlite3_finalize(s);
    if (bytes == 0)
        qFatal("no rows");
    return rows;
}

// Raw SQLite: product by product over the admitted receipts' lines, summed in hundredths.
int rawSaleStats(const QString& path, StatCase condition, const StatRange& range)
{
    Db db(path, SQLITE_OPEN_NOMUTEX);
    QByteArray sql =
        "select lower(Product), lower(ProUnit), sum(round(Num * 100)), sum(round(SubTotal * 100)) "
        "from tb_ReceiptDetail where ReceiptNO in (select ReceiptNO from tb_ReceiptMain";
    if (condition != StatCase::Everything)
        sql += " where ReceiptDate between ?1 and ?2";
    sql += ") group by 1, 2 order by 4 desc";
    sqlite3_stmt* s = db.prepare(sql.constData());
    if (condition != StatCase::Everything) {
        bindText(s, 1, dayText(range.begin, "00:00:00"));
        bindText(s, 2, dayText(range.end, "23:59:59"));
    }
    int rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < 4; ++c)
            sqlite3_column_text(s, c);
        ++rows;
    }
    sqlite3_finalize(s);
    if (rows == 0)
        qFatal("no aggregate rows");
    return rows;
}

// Generated receipts are numbered A…; every receipt a run saves sorts after them.
void removeSavedReceipts(const QString& path)
{
    Db db(path);
    db.exec("delete from tb_ReceiptDetail where ReceiptNO >= 'B'");
    db.exec("delete from tb_ReceiptMain where ReceiptNO >= 'B'");
    // Their numbers too, which the program keeps as issued: each run saves under the same numbers again.
    db.exec("delete from tb_IssuedNumber where Number >= 'b'");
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

// The peak memory of the program as a clerk uses it: the real main window offscreen, the login's check,
// "全部单据" shown, one receipt saved through the editor and receipt statistics over everything. Run in a
// process of its own, so that nothing the benchmark itself holds is counted.
// A box in a run nobody watches would wait for ever: it is written out, and the run ends with an error.
class NobodyWatching : public PromptHandler
{
public:
    void showMessage(BoxKind, const QString& title, const QString& text) override
    {
        qFatal("unexpected box %s: %s", qPrintable(title), qPrintable(text));
    }
    bool askYesNo(const QString& title, const QString& text, bool) override
    {
        qFatal("unexpected question %s: %s", qPrintable(title), qPrintable(text));
    }
};

int peakRun()
{
    NobodyWatching prompts;
    Prompts::setHandler(&prompts);
    const double startCpu = cpuMs();
    const std::optional<TCurrentUser> user = CheckLogin(QStringLiteral("admin"), QString());
    if (!user)
        qFatal("login failed");
    CurrentUser = *user;
    WriteIniInteger(kMainSection, QStringLiteral("ReceiptListFilter"), 0);
    std::optional<AppWindows> windows(std::in_place);
    TfrmMain* const frmMain = windows->frmMain;
    TfrmStatReceipt* const frmStatReceipt = windows->frmStatReceipt;
    frmMain->show();
    QCoreApplication::processEvents();
    auto* list = frmMain->findChild<QTableView*>(QStringLiteral("sgList"));
    if (!list || list->model()->rowCount() == 0)
        qFatal("the list is empty");
    list->viewport()->repaint();
    std::printf("# login_to_list_cpu_ms %.1f\n", cpuMs() - startCpu);

    TReceiptEditor* editor = frmMain->findChild<TReceiptEditor*>();
    editor->setLineCell(0, 1, QStringLiteral("钢琴课"));
    editor->setLineCell(0, 3, QStringLiteral("2"));
    editor->setLineCell(0, 4, QStringLiteral("150"));
    editor->lineGrid()->setCurrentCell(0, 4);
    editor->RecalcAmounts();
    const int before = list->model()->rowCount();
    frmMain->findChild<QPushButton*>(QStringLiteral("btnAdd"))->click();
    QCoreApplication::processEvents();
    if (list->model()->rowCount() != before + 1)
        qFatal("the saved receipt is not listed");

    frmMain->findChild<QAction*>(QStringLiteral("mniStatReceipt"))->trigger();
    QCoreApplication::processEvents();
    if (!frmStatReceipt->isVisible())
        qFatal("receipt statistics did not open");
    auto* panel = frmStatReceipt->findChild<TStatConditionPanel*>();
    panel->findChild<QCheckBox*>(QStringLiteral("chkReceiptDate"))->setChecked(false);
    frmStatReceipt->btnStatClick();
    QCoreApplication::processEvents();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak_mb %.1f\n", double(usage.ru_maxrss) / 1024.0);
    windows.reset();
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString keep;
    bool peak = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--receipts") && i + 1 < args.size()) {
            kReceipts = args.at(++i).toInt();
        } else if (args.at(i) == QLatin1String("--keep") && i + 1 < args.size()) {
            keep = args.at(++i);
        } else if (args.at(i) == QLatin1String("--only") && i + 1 < args.size()) {
            g_only = args.at(++i).split(u',');
        } else if (args.at(i) == QLatin1String("--peak") && i + 1 < args.size()) {
            keep = args.at(++i);
            peak = true;
        } else {
            std::fprintf(stderr, "usage: piaoantong-bench [--receipts N] [--keep FOLDER] [--only NAME,…]\n");
            return 2;
        }
    }
    if (kReceipts < 1000)
        qFatal("--receipts needs at least 1000");
    QTemporaryDir temporary;
    const QString folderPath = keep.isEmpty() ? temporary.path() : QDir(keep).absolutePath();
    QDir().mkpath(folderPath + QStringLiteral("/Data"));
    AppPaths::setProgramFolder(folderPath);
    const QString database = AppPaths::databaseFile();
    QString error;
    const bool reuse = !keep.isEmpty() && QFile::exists(database);
    if (!reuse && !CreateDatabaseFromSchema(database, &error))
        qFatal("%s", qPrintable(error));
    // A kept database from an older program gets the tables the saves now write to, as a start would give
    // them.
    if (reuse && UpgradeSqliteFile(database, &error) == SchemaUpgrade::Failed)
        qFatal("%s", qPrintable(error));
    WriteIniString(kMainSection, kKeyPreCustom, QStringLiteral("B"));
    WriteIniString(kMainSection, kKeyPreDate, QStringLiteral("0"));
    WriteIniString(kMainSection, kKeyBeginNum, QStringLiteral("0000001"));

    QElapsedTimer generation;
    generation.start();
    if (!reuse) {
        generate(database);
        std::printf("# generated %d receipts, %d lines in %.1f s\n", kReceipts, kReceipts * kLinesPerReceipt,
                    double(generation.elapsed()) / 1000.0);
    } else {
        Db db(database);
        sqlite3_stmt* count = db.prepare("select count(*) from tb_ReceiptMain where ReceiptNO < 'B'");
        if (sqlite3_step(count) == SQLITE_ROW)
            kReceipts = sqlite3_column_int(count, 0);
        sqlite3_finalize(count);
        if (!peak)
            std::printf("# reusing %s: %d receipts\n", qPrintable(database), kReceipts);
    }

    // A kept database from an earlier version gets the steps since (the search text of every receipt).
    if (reuse) {
        QElapsedTimer upgrade;
        upgrade.start();
        if (UpgradeSqliteFile(database, &error) == SchemaUpgrade::Upgraded && !peak)
            std::printf("# upgraded the schema in %.1f s\n", double(upgrade.elapsed()) / 1000.0);
        else if (!error.isEmpty())
            qFatal("%s", qPrintable(error));
    }
    // Receipts a crashed or earlier run saved would shift every count; only the generated ones stay.
    removeSavedReceipts(database);
    QDir().mkpath(folderPath + QStringLiteral("/Data/Template"));
    for (const QString& name :
         QDir(QStringLiteral(PIAOANTONG_SOURCE_DIR "/Data/Template")).entryList(QDir::Files))
        QFile::copy(QStringLiteral(PIAOANTONG_SOURCE_DIR "/Data/Template/") + name,
                    folderPath + QStringLiteral("/Data/Template/") + name);

    if (peak)
        return peakRun();
    // Saves check the logged-in account, as every desk's do.
    const std::optional<TCurrentUser> user = CheckLogin(QStringLiteral("admin"), QString());
    if (!user)
        qFatal("login failed");
    CurrentUser = *user;

    const QStringList headings(19, QStringLiteral("列"));
    {
        ReceiptListModel model(headings);
        runPairs(
            "list", 9,
            [&] {
                model.load(std::nullopt);
                readFirstScreen(model);
            },
            [&] { rawFirstScreen(database, "ReceiptNO desc"); });
        if (wanted("list") && model.rowCount() != kReceipts)
            qFatal("list counts %d receipts", model.rowCount());
        runPairs(
            "sort", 5,
            [&] {
                model.sort(5, Qt::AscendingOrder);
                readFirstScreen(model);
            },
            [&] {
                rawFirstScreen(database, "coalesce(StudentName, '') collate floororder, ReceiptNO desc",
                               "floororder", floorCompare);
            },
            [&] { model.load(std::nullopt); });
    }

    // The search box over every receipt: a student's name (a few hundred receipts), a two-character text
    // every receipt holds, one character, and a line's product.
    const std::pair<const char*, QString> searches[] = {{"search", QStringLiteral("学生1234")},
                                                        {"search_2char", QStringLiteral("学生")},
                                                        {"search_1char", QStringLiteral("7")},
                                                        {"search_product", QStringLiteral("课程123")}};
    for (const auto& search : searches) {
        // Named apart: a lambda may not capture a structured binding on every compiler this builds with.
        const char* name = search.first;
        const QString& text = search.second;
        ReceiptListModel model(headings);
        int ours = -1;
        int floor = -1;
        runPairs(
            name, 5,
            [&] {
                model.load(std::nullopt, text);
                if (model.rowCount() > 0)
                    readFirstScreen(model);
                ours = model.rowCount();
            },
            [&] { floor = rawSearchFirstScreen(database, text); });
        if (wanted(name)) {
            std::printf("# %s \"%s\": %d receipts\n", name, qPrintable(text), ours);
            if (ours != floor)
                qFatal("the search finds %d receipts, the floor %d", ours, floor);
        }
    }

    // One student's account, the number typed in another letter case.
    {
        int ours = -1;
        int floor = -1;
        runPairs(
            "student_account", 9,
            [&] {
                const Fetched<StudentAccount> account = ReadStudentAccount(QStringLiteral("s101234"));
                if (!account)
                    qFatal("the account could not be read");
                ours = int(account->receipts.size());
            },
            [&] { floor = rawStudentAccount(database, "s101234"); });
        if (wanted("student_account")) {
            std::printf("# student_account: %d receipts\n", ours);
            if (ours != floor)
                qFatal("the account holds %d receipts, the floor %d", ours, floor);
        }
    }

    const Receipt receipt = benchReceipt();
    int ourNumber = 0;
    int rawNumber = 0;
    Db raw(database);
    runPairs(
        "save", 15,
        [&] {
            Receipt r = receipt;
            r.ReceiptNO = QStringLiteral("OURS%1").arg(++ourNumber);
            if (!AddReceipt(r).saved)
                qFatal("save failed");
        },
        [&] { rawSave(raw, ++rawNumber); });

    {
        TReceiptList list(nullptr);
        list.setFilterIndex(0);
        list.LoadReceiptList();
        readFirstScreen(*list.model());
        const PairResult listed = runPairs(
            "save_listed", 15,
            [&] {
                Receipt r = receipt;
                r.ReceiptNO = QStringLiteral("OURS%1").arg(++ourNumber);
                const SaveResult saved = AddReceipt(r);
                if (!saved.saved)
                    qFatal("save failed");
                list.receiptStored(saved.receiptNO);
                readFirstScreen(*list.model());
            },
            [&] { rawSave(raw, ++rawNumber); });
        if (wanted("save_listed"))
            std::printf("# save_listed ours_cpu_ms %.2f (target 50)\n", listed.oursCpuMs);
    }

    // The statistics as a clerk runs them: the real window, shown, its conditions set through its panel,
    // "统计" pressed on a grid that already holds the previous result, which the new one replaces.
    const StatRange range = middleHalfRange(kReceipts);
    // One window's lines: each case pressed against its floor; the grid holds the floor's rows and a total
    // row.
    const auto statLines = [&](QWidget* window, const RowTableModel& model,
                               int (*floor)(const QString&, StatCase, const StatRange&),
                               std::initializer_list<std::pair<const char*, StatCase>> cases,
                               const char* counted) {
        window->show();
        int floorRows = 0;
        for (const auto& statCase : cases) {
            // Named apart: a structured binding cannot be captured by the lambdas below on every compiler we
            // build with.
            const char* const name = statCase.first;
            const StatCase condition = statCase.second;
            if (!wanted(name))
                continue;
            setStatConditions(window, condition, range);
            runPairs(
                name, 5,
                [&] {
                    pressStat(window);
                    readFirstScreen(model);
                },
                [&] { floorRows = floor(database, condition, range); });
            if (model.rowCount() != floorRows + 1 || floorRows == 0)
                qFatal("%s: the grid holds %d rows, the floor stepped %d", name, model.rowCount(), floorRows);
            std::printf("# %s: %d %s\n", name, floorRows, counted);
        }
    };
    {
        TfrmStatReceipt window;
        statLines(
            &window, *window.mainModel(), rawReceiptStats,
            {{"receipt_stats", StatCase::Everything}, {"receipt_stats_range", StatCase::RangeAndPayType}},
            "receipts");
    }
    {
        TfrmStatSale window;
        statLines(&window, *window.resultModel(), rawSaleStats,
                  {{"sales_stats", StatCase::Everything}, {"sales_stats_range", StatCase::Range}},
                  "products and units");
    }

    const QString printed = QStringLiteral("PDF1");
    {
        Receipt r = receipt;
        r.ReceiptNO = printed;
        if (!AddReceipt(r).saved)
            qFatal("save failed");
    }
    PdfFileSink sink(folderPath + QStringLiteral("/bench-ours.pdf"));
    runPairs(
        "pdf", 5,
        [&] {
            if (!PrintReceiptWithTemplate(printed, QStringLiteral("二等分（固定行数）"), false, &sink))
                qFatal("printing failed");
        },
        [&] {
            if (!PrintReceiptTableWithQt(folderPath + QStringLiteral("/bench-floor.pdf"), 50))
                qFatal("the floor printed nothing");
        });

    // A period of a thousand generated receipts (five lines each) to one PDF, as the list's menu does it: the
    // numbers the list holds, then one document. The floor is the same receipts printed one at a time through
    // the single receipt's print path, each to its own PDF: the list must cost no more than that (≤ 1.2×).
    if (wanted("batch_pdf_1000")) {
        constexpr int kBatch = 1000;
        const QString dateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
        const ReceiptListModel::Period period =
            std::pair{kFirstReceiptTime.toString(dateFormat),
                      kFirstReceiptTime.addSecs((kBatch - 1) * kReceiptSpacingSeconds).toString(dateFormat)};
        ReceiptListModel model(headings);
        model.load(period);
        if (model.rowCount() != kBatch)
            qFatal("the period lists %d receipts", model.rowCount());
        const QString layout = QStringLiteral("二等分（固定行数）");
        PdfFileSink batchSink(folderPath + QStringLiteral("/bench-batch.pdf"));
        PdfFileSink singleSink(folderPath + QStringLiteral("/bench-single.pdf"));
        int progressCalls = 0;
        const PairResult batch = runPairs(
            "batch_pdf_1000", 2,
            [&] {
                const Fetched<QStringList> numbers = model.listedReceiptNumbers();
                if (!numbers || numbers->size() != kBatch)
                    qFatal("the list's receipts could not be read");
                const auto progress = [&](int, int) { return ++progressCalls > 0; };
                if (PrintReceiptsWithTemplate(*numbers, layout, false, &batchSink, progress) !=
                    ListPrintOutcome::Sent)
                    qFatal("printing the list failed");
            },
            [&] {
                const Fetched<QStringList> numbers = model.listedReceiptNumbers();
                for (const QString& number : *numbers) {
                    if (!PrintReceiptWithTemplate(number, layout, false, &singleSink))
                        qFatal("printing failed");
                }
            });
        if (batchSink.lastPageCount() != kBatch)
            qFatal("the list printed %d pages", batchSink.lastPageCount());
        std::printf("# batch_pdf_1000: %.2f ms per receipt (target ratio 1.2)\n", batch.oursMs / kBatch);
    }

    // Each run saved receipts; a kept database goes back to what was generated.
    removeSavedReceipts(database);

    if (!wanted("peak_mb"))
        return 0;
    QProcess peakProcess;
    peakProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peakProcess.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--peak"), folderPath, QStringLiteral("--receipts"), QString::number(kReceipts)});
    peakProcess.waitForFinished(-1);
    std::printf("%s", peakProcess.readAllStandardOutput().constData());
    removeSavedReceipts(database);
    return peakProcess.exitCode();
}
