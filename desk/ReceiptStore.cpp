#include "ReceiptStore.h"

#include "ADOHelper.h"
#include "CurrentUser.h"
#include "Money.h"
#include "ReceiptNumbering.h"

#include <QSqlError>
#include <QSqlQuery>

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

// A statement on the transaction's connection; false with the database's message on failure.
bool exec(DbConnection& connection, const QString& sql, const QVariantList& params, QString* error,
          QSqlQuery* reuse = nullptr)
{
    QSqlQuery local(connection.database());
    QSqlQuery& query = reuse ? *reuse : local;
    if (!reuse && !connection.prepare(query, sql)) {
        *error = query.lastError().text();
        return false;
    }
    for (int i = 0; i < params.size(); ++i)
        query.bindValue(i, BindableValue(params.at(i)));
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    return true;
}

bool existsOn(DbConnection& connection, const QString& table, const QString& column, const QString& value)
{
    QSqlQuery query(connection.database());
    connection.prepare(
        query, QStringLiteral(" select 1 from %1 where lower(%2) = lower(?) limit 1").arg(table, column));
    query.addBindValue(value);
    return query.exec() && query.next();
}

double money(qint64 cents)
{
    return CentsToMoney(cents);
}

bool InsertReceiptMain(DbConnection& connection, const Receipt& r, const QString& number, QString* error)
{
    return exec(connection, kInsertMain,
                {number, r.ReceiptDate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), r.PayType,
                 r.Accountant, r.Recheck, r.Cashier, money(r.totalCents), r.TotalMoneyBig, r.Remark,
                 r.StudentNO, r.StudentName, r.School, r.Major, r.Teacher, r.StudyTime, r.Phone, r.QQ,
                 r.IDCard, r.Address},
                error);
}

bool InsertReceiptDetail(DbConnection& connection, const Receipt& r, const QString& number, QString* error)
{
    QSqlQuery query(connection.database());
    if (!connection.prepare(query, kInsertDetail)) {
        *error = query.lastError().text();
        return false;
    }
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
        if (!exec(connection, QString(), values, error, &query))
            return false;
    }
    return true;
}

bool insertStudentOn(DbConnection& connection, const Receipt& r, QString* error)
{
    if (existsOn(connection, QStringLiteral("tb_Student"), QStringLiteral("StudentNO"), r.StudentNO))
        return true;
    return exec(connection, kInsertStudent,
                {r.School, r.Major, r.Teacher, r.StudyTime, r.StudentNO, r.StudentName, r.Phone, r.QQ,
                 r.IDCard, r.Address},
                error);
}

bool deleteOn(DbConnection& connection, const QString& receiptNO, QString* error)
{
    return exec(connection, QStringLiteral(" delete from tb_ReceiptMain   where ReceiptNO = ?"), {receiptNO},
                error) &&
           exec(connection, QStringLiteral(" delete from tb_ReceiptDetail where ReceiptNO = ?"), {receiptNO},
                error);
}

bool isNumberTaken(const QString& databaseError)
{
    return databaseError.contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive);
}

QString notSaved(const QString& why)
{
    return QStringLiteral("收据未保存，数据库中的收据保持原样。\r\r原因：") + why;
}

// Moves the counter on until the composed number is free; false when it cannot move (message shown).
bool advanceToFreeNumber(DbConnection& connection, QString* number)
{
    constexpr int kMaxSteps = 10000;
    for (int step = 0; step < kMaxSteps; ++step) {
        if (!number->isEmpty() &&
            !existsOn(connection, QStringLiteral("tb_ReceiptMain"), QStringLiteral("ReceiptNO"), *number))
            return true;
        if (step > 0 && !IncReceiptNOBeginNum())
            return false;
        *number = GetNextReceiptNO();
        if (number->isEmpty())
            return false;
    }
    return false;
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
    // Another desk may take the same number between our check and our insert; the unique index then refuses
    // the insert and the next free number is tried, a few times at most.
    for (int attempt = 0; attempt < 5; ++attempt) {
        DbConnection connection;
        if (!connection.isOpen()) {
            result.error = notSaved(connection.errorText());
            return result;
        }
        DbTransaction transaction(connection);
        if (!transaction.isActive()) {
            result.error = notSaved(connection.database().lastError().text());
            return result;
        }
        if (!advanceToFreeNumber(connection, &number)) {
            result.error = notSaved(QStringLiteral("没有可用的收据编号"));
            return result;
        }
        QString error;
        const bool written = InsertReceiptMain(connection, receipt, number, &error) &&
                             InsertReceiptDetail(connection, receipt, number, &error) &&
                             insertStudentOn(connection, receipt, &error);
        if (written && transaction.commit()) {
            result.saved = true;
            result.receiptNO = number;
            return result;
        }
        if (!written && isNumberTaken(error))
            continue;
        result.error = notSaved(written ? transaction.commitError() : error);
        return result;
    }
    result.error = notSaved(QStringLiteral("收据编号 %1 已被占用").arg(number));
    return result;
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
    DbConnection connection;
    DbTransaction transaction(connection);
    if (!transaction.isActive()) {
        result.error =
            notSaved(connection.isOpen() ? connection.database().lastError().text() : connection.errorText());
        return result;
    }
    const bool sameNumber = QString::compare(storedNO, receipt.ReceiptNO, Qt::CaseInsensitive) == 0;
    if (!sameNumber && existsOn(connection, QStringLiteral("tb_ReceiptMain"), QStringLiteral("ReceiptNO"),
                                receipt.ReceiptNO)) {
        result.error = QStringLiteral("收据编号 %1 已属于另一张收据，收据编号不允许重复！\r\r收据未修改。")
                           .arg(receipt.ReceiptNO);
        return result;
    }
    QString error;
    const bool written = deleteOn(connection, storedNO, &error) &&
                         InsertReceiptMain(connection, receipt, receipt.ReceiptNO, &error) &&
                         InsertReceiptDetail(connection, receipt, receipt.ReceiptNO, &error);
    if (!written || !transaction.commit()) {
        result.error = notSaved(written ? transaction.commitError() : error);
        return result;
    }
    result.saved = true;
    result.receiptNO = receipt.ReceiptNO;
    return result;
}

bool DeleteReceipt(const QString& receiptNO)
{
    if (!CurrentUser.isAdmin())
        return false;
    DbConnection connection;
    DbTransaction transaction(connection);
    QString error;
    if (!transaction.isActive() || !deleteOn(connection, receiptNO, &error)) {
        if (!error.isEmpty())
            ShowErrorReport(QStringLiteral("DeleteSql"), QStringLiteral("QSqlError"), error);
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
    QString error;
    const bool deleted = transaction.isActive() &&
                         exec(connection, QStringLiteral(" delete from tb_ReceiptMain"), {}, &error) &&
                         exec(connection, QStringLiteral(" delete from tb_ReceiptDetail"), {}, &error);
    if (!deleted) {
        if (!error.isEmpty())
            ShowErrorReport(QStringLiteral("DeleteSql"), QStringLiteral("QSqlError"), error);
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
