#include "ReceiptStore.h"

#include "ADOHelper.h"
#include "CurrentUser.h"
#include "Money.h"
#include "ReceiptNumbering.h"

#include "IniHelper.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>

namespace {

const QString kInsertMain = QStringLiteral(
    " insert into tb_ReceiptMain ( \r\n"
    " ReceiptNO, ReceiptDate, PayType, Accountant, Recheck, Cashier, TotalMoney, TotalMoneyBig, Remark, \r\n"
    " StudentNO, StudentName, School, Major, Teacher, StudyTime, Phone, QQ, IDCard, \r\n"
    " Address) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QString kInsertDetail =
    QStringLiteral(" insert into tb_ReceiptDetail \r\n"
                   "([index],  ReceiptNO, Product, ProUnit, Price, Num, SubTotal, Remark, \r\n"
                   " Money9, Money8, Money7, \r\n Money6, Money5, Money4, \r\n Money3, Money2, Money1 ) \r\n"
                   " values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QString kInsertStudent = QStringLiteral(
    " insert into tb_Student( \r\n School, Major, Teacher, StudyTime, StudentNO, StudentName, \r\n"
    " Phone, QQ, IDCard, Address) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// Digit positions from the right that fill Money9 … Money1 (position 3 is the decimal point).
constexpr int kDigitPositions[9] = {10, 9, 8, 7, 6, 5, 4, 2, 1};

// One transaction's work and the first error it met. A failed statement rolls the transaction back at once,
// while its prepared statement still exists (see DbTransaction::rollback).
struct Work
{
    DbConnection& connection;
    DbTransaction& transaction;
    QSqlError error;

    bool failed(const QSqlQuery& query)
    {
        error = query.lastError();
        transaction.rollback();
        return false;
    }
    QString errorText() const
    {
        const QString text = error.text();
        return text.isEmpty() ? transaction.errorText() : text;
    }
};

bool execPrepared(Work& work, QSqlQuery& query, const QVariantList& params)
{
    for (int i = 0; i < params.size(); ++i)
        query.bindValue(i, BindableValue(params.at(i)));
    return query.exec() || work.failed(query);
}

bool exec(Work& work, const QString& sql, const QVariantList& params)
{
    QSqlQuery query(work.connection.database());
    if (!work.connection.prepare(query, sql))
        return work.failed(query);
    return execPrepared(work, query, params);
}

// The first value a lookup of `value` finds: an invalid value when it finds no row, nullopt when it failed.
std::optional<QVariant> lookUp(Work& work, const QString& sql, const QString& value)
{
    QSqlQuery query(work.connection.database());
    if (!work.connection.prepare(query, sql)) {
        work.failed(query);
        return std::nullopt;
    }
    query.addBindValue(value);
    if (!query.exec()) {
        work.failed(query);
        return std::nullopt;
    }
    return query.next() ? query.value(0) : QVariant();
}

// The ID of the stored receipt whose number equals `number` in any letter case; 0 when there is none,
// nullopt when the lookup failed.
std::optional<qint64> receiptHolding(Work& work, const QString& number)
{
    const std::optional<QVariant> id = lookUp(
        work, QStringLiteral(" select ID from tb_ReceiptMain where lower(ReceiptNO) = lower(?) limit 1"), number);
    if (!id)
        return std::nullopt;
    return id->isValid() ? id->toLongLong() : 0;
}

std::optional<bool> studentStored(Work& work, const QString& studentNO)
{
    const std::optional<QVariant> found = lookUp(
        work, QStringLiteral(" select 1 from tb_Student where lower(StudentNO) = lower(?) limit 1"), studentNO);
    if (!found)
        return std::nullopt;
    return found->isValid();
}

double money(qint64 cents)
{
    return CentsToMoney(cents);
}

bool InsertReceiptMain(Work& work, const Receipt& r, const QString& number)
{
    return exec(work, kInsertMain,
                {number, r.ReceiptDate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), r.PayType,
                 r.Accountant, r.Recheck, r.Cashier, money(r.totalCents), r.TotalMoneyBig, r.Remark,
                 r.StudentNO, r.StudentName, r.School, r.Major, r.Teacher, r.StudyTime, r.Phone, r.QQ,
                 r.IDCard, r.Address});
}

bool InsertReceiptDetail(Work& work, const Receipt& r, const QString& number)
{
    QSqlQuery query(work.connection.database());
    if (!work.connection.prepare(query, kInsertDetail))
        return work.failed(query);
    int index = 0;
    for (const ReceiptGridLine& line : r.lines) {
        if (!line.isFilled())
            continue;
        const qint64 amount = MoneyToCents(ParseNumber(line.amount).value_or(0));
        const QString amountText = FormatCents(amount);
        QVariantList values{++index,
                            number,
                            line.product.trimmed(),
                            line.unit.trimmed(),
                            money(MoneyToCents(ParseNumber(line.price).value_or(0))),
                            money(MoneyToCents(ParseNumber(line.quantity).value_or(0))),
                            money(amount),
                            line.remark.trimmed()};
        for (int k : kDigitPositions)
            values << AmountDigit(amountText, k);
        if (!execPrepared(work, query, values))
            return false;
    }
    return true;
}

bool insertStudentOn(Work& work, const Receipt& r)
{
    const std::optional<bool> stored = studentStored(work, r.StudentNO);
    if (!stored)
        return false;
    if (*stored)
        return true;
    return exec(work, kInsertStudent,
                {r.School, r.Major, r.Teacher, r.StudyTime, r.StudentNO, r.StudentName, r.Phone, r.QQ,
                 r.IDCard, r.Address});
}

bool deleteOn(Work& work, const QString& receiptNO)
{
    return exec(work, QStringLiteral(" delete from tb_ReceiptMain   where ReceiptNO = ?"), {receiptNO}) &&
           exec(work, QStringLiteral(" delete from tb_ReceiptDetail where ReceiptNO = ?"), {receiptNO});
}

QString notSaved(const QString& why)
{
    return QStringLiteral("收据未保存，数据库中的收据保持原样。\r\r原因：") + why;
}

// Desks that number with the same custom prefix choose their next numbers one after the other on a server, so
// two of them never settle on the same free number. The embedded file needs no such lock: the transaction
// holds the file's write lock from its start. The key is a digest of the prefix, the same on every desk.
bool lockNumbering(Work& work)
{
    if (work.connection.kind() != DatabaseKind::PostgreSql)
        return true;
    const QString prefix = ReadIniString(kMainSection, kKeyPreCustom, QString()).toLower();
    const QByteArray digest = QCryptographicHash::hash(prefix.toUtf8(), QCryptographicHash::Sha1);
    const qint32 key = qFromBigEndian<qint32>(digest.constData());
    // The first key names the lock's purpose, so the numbering never waits on another use of advisory locks.
    constexpr qint32 kReceiptNumbering = 0x50415401;
    QSqlQuery query(work.connection.database());
    if (!work.connection.prepare(query, QStringLiteral(" select pg_advisory_xact_lock(?, ?)")))
        return work.failed(query);
    return execPrepared(work, query, {kReceiptNumbering, key});
}

enum class NumberChoice { Free, Failed, NoneLeft };

// Moves the counter on until the composed number is free.
NumberChoice advanceToFreeNumber(Work& work, QString* number)
{
    for (int step = 0;; ++step) {
        if (!number->isEmpty()) {
            const std::optional<qint64> holder = receiptHolding(work, *number);
            if (!holder)
                return NumberChoice::Failed;
            if (*holder == 0)
                return NumberChoice::Free;
        }
        // The counter refuses (with its message) to pass its largest value, which ends the walk.
        if (step > 0 && !IncReceiptNOBeginNum())
            return NumberChoice::NoneLeft;
        *number = GetNextReceiptNO();
        if (number->isEmpty())
            return NumberChoice::NoneLeft;
    }
}

} // namespace

QString AmountDigit(const QString& amount, int k)
{
    const qsizetype length = amount.size();
    if (k >= 1 && k <= length)
        return amount.at(length - k);
    if (k == length + 1)
        return QStringLiteral("￥");
    return QString();
}

std::optional<QString> CheckReceiptLines(const std::vector<ReceiptGridLine>& lines)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        const ReceiptGridLine& line = lines[i];
        if (!line.isFilled())
            continue;
        if (!ParseNumber(line.quantity) || !ParseNumber(line.price) || !ParseNumber(line.amount))
            return QStringLiteral("第 %1 行的数量或单价不是有效的数字，请改正后再保存。").arg(i + 1);
    }
    return std::nullopt;
}

SaveResult AddReceipt(const Receipt& receipt)
{
    SaveResult result;
    if (const std::optional<QString> bad = CheckReceiptLines(receipt.lines)) {
        result.error = *bad;
        return result;
    }
    QString number = receipt.ReceiptNO;
    // A number can still be taken between our check and our insert (a desk with another prefix, or a number
    // typed by hand); the unique index then refuses the insert, and the save starts over on the next free
    // number. It starts over as long as each clash is on a new number: a clash that repeats on the same
    // number is not a race and would repeat for ever.
    QString clashedNumber;
    for (;;) {
        DbConnection connection;
        if (!connection.isOpen()) {
            result.error = notSaved(connection.errorText());
            return result;
        }
        DbTransaction transaction(connection);
        if (!transaction.isActive()) {
            result.error = notSaved(transaction.errorText());
            return result;
        }
        Work work{connection, transaction, {}};
        if (!lockNumbering(work)) {
            result.error = notSaved(work.errorText());
            return result;
        }
        switch (advanceToFreeNumber(work, &number)) {
        case NumberChoice::Free:
            break;
        case NumberChoice::Failed:
            result.error = notSaved(work.errorText());
            return result;
        case NumberChoice::NoneLeft:
            result.error = notSaved(QStringLiteral("没有可用的收据编号"));
            return result;
        }
        const bool written = InsertReceiptMain(work, receipt, number) &&
                             InsertReceiptDetail(work, receipt, number) && insertStudentOn(work, receipt);
        if (written && transaction.commit()) {
            result.saved = true;
            result.receiptNO = number;
            return result;
        }
        if (!written && IsUniqueKeyClash(work.error, connection.kind()) &&
            QString::compare(number, clashedNumber, Qt::CaseInsensitive) != 0) {
            clashedNumber = number;
            continue;
        }
        result.error = notSaved(work.errorText());
        return result;
    }
}

SaveResult ReplaceReceipt(const QString& storedNO, const Receipt& receipt)
{
    SaveResult result;
    // Only an administrator reopens a stored receipt; checked here too, whoever the caller is.
    if (!CurrentUser.isAdmin()) {
        result.error = QStringLiteral("只有管理员才能修改收据！");
        return result;
    }
    if (const std::optional<QString> bad = CheckReceiptLines(receipt.lines)) {
        result.error = *bad;
        return result;
    }
    const bool sameNumber = QString::compare(storedNO, receipt.ReceiptNO, Qt::CaseInsensitive) == 0;
    const QString refused = QStringLiteral("收据编号 %1 已属于另一张收据，收据编号不允许重复！\r\r收据未修改。")
                                .arg(receipt.ReceiptNO);
    // Another desk changing the same receipt at the same moment stores it under the same number first; the
    // change then starts over on that desk's version. A clash while the holder stays the same is no race.
    qint64 previousHolder = -1;
    for (;;) {
        DbConnection connection;
        DbTransaction transaction(connection);
        if (!transaction.isActive()) {
            result.error = notSaved(transaction.errorText());
            return result;
        }
        Work work{connection, transaction, {}};
        const std::optional<qint64> holder = receiptHolding(work, receipt.ReceiptNO);
        if (!holder) {
            result.error = notSaved(work.errorText());
            return result;
        }
        if (!sameNumber && *holder != 0) {
            result.error = refused;
            return result;
        }
        const bool written = deleteOn(work, storedNO) && InsertReceiptMain(work, receipt, receipt.ReceiptNO) &&
                             InsertReceiptDetail(work, receipt, receipt.ReceiptNO);
        if (written && transaction.commit()) {
            result.saved = true;
            result.receiptNO = receipt.ReceiptNO;
            return result;
        }
        if (!written && IsUniqueKeyClash(work.error, connection.kind())) {
            if (!sameNumber) {
                result.error = refused;
                return result;
            }
            if (*holder != previousHolder) {
                previousHolder = *holder;
                continue;
            }
        }
        result.error = notSaved(work.errorText());
        return result;
    }
}

bool DeleteReceipt(const QString& receiptNO)
{
    if (!CurrentUser.isAdmin())
        return false;
    DbConnection connection;
    DbTransaction transaction(connection);
    Work work{connection, transaction, {}};
    if (!transaction.isActive() || !deleteOn(work, receiptNO)) {
        if (connection.isOpen())
            ShowErrorReport(QStringLiteral("DeleteSql"), QStringLiteral("QSqlError"), work.errorText());
        return false;
    }
    return transaction.commit();
}

bool DeleteAllReceipts()
{
    if (!CurrentUser.isAdmin())
        return false;
    DbConnection connection;
    DbTransaction transaction(connection);
    Work work{connection, transaction, {}};
    const bool deleted = transaction.isActive() && exec(work, QStringLiteral(" delete from tb_ReceiptMain"), {}) &&
                         exec(work, QStringLiteral(" delete from tb_ReceiptDetail"), {});
    if (!deleted) {
        if (connection.isOpen())
            ShowErrorReport(QStringLiteral("DeleteSql"), QStringLiteral("QSqlError"), work.errorText());
        return false;
    }
    return transaction.commit();
}

bool StudentNOExists(const QString& studentNO)
{
    return Exists(QStringLiteral("tb_Student"), QStringLiteral("StudentNO"), studentNO, true);
}

bool InsertStudent(const QString& school, const QString& major, const QString& teacher,
                   const QString& studyTime, const QString& studentNO, const QString& studentName,
                   const QString& phone, const QString& qq, const QString& idCard, const QString& address)
{
    return InsertSql(kInsertStudent,
                     {school, major, teacher, studyTime, studentNO, studentName, phone, qq, idCard, address});
}
