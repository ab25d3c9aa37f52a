#include "ReceiptStore.h"

#include "ADOHelper.h"
#include "CurrentUser.h"
#include "Money.h"
#include "OperationLog.h"
#include "ReceiptNumbering.h"
#include "VoidMarks.h"

#include "IniHelper.h"
#include "LanguageHelper.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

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
        const QString text = ExplainedSqlError(error, connection.kind());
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

// Runs a reading that takes one value; false (the failure reported) when it could not.
bool select(Work& work, QSqlQuery& query, const QString& sql, const QString& value)
{
    if (!work.connection.prepare(query, sql))
        return work.failed(query);
    query.addBindValue(value);
    return query.exec() || work.failed(query);
}

// The first value a lookup of `value` finds: an invalid value when it finds no row, nullopt when it failed.
std::optional<QVariant> lookUp(Work& work, const QString& sql, const QString& value)
{
    QSqlQuery query(work.connection.database());
    if (!select(work, query, sql, value))
        return std::nullopt;
    return query.next() ? query.value(0) : QVariant();
}

// An outside server's schema is not ours: there numbers are not recorded, and only stored receipts hold one.
bool keepsIssuedNumbers(const Work& work)
{
    return work.connection.kind() != DatabaseKind::Odbc;
}

// Whether `number` was ever issued on this database (any letter case), a deleted receipt's included; nullopt
// when the lookup failed.
std::optional<bool> numberIssued(Work& work, const QString& number)
{
    if (!keepsIssuedNumbers(work))
        return false;
    const std::optional<QVariant> found =
        lookUp(work, QStringLiteral(" select 1 from tb_IssuedNumber where Number = lower(?)"), number);
    if (!found)
        return std::nullopt;
    return found->isValid();
}

bool recordIssued(Work& work, const QString& number)
{
    if (!keepsIssuedNumbers(work))
        return true;
    return exec(
        work,
        QStringLiteral(
            " insert into tb_IssuedNumber (Number) values (lower(?)) on conflict (Number) do nothing"),
        {number});
}

// The ID of the stored receipt whose number equals `number` in any letter case; 0 when there is none,
// nullopt when the lookup failed.
std::optional<qint64> receiptHolding(Work& work, const QString& number)
{
    const std::optional<QVariant> id = lookUp(
        work, QStringLiteral(" select ID from tb_ReceiptMain where lower(ReceiptNO) = lower(?) limit 1"),
        number);
    if (!id)
        return std::nullopt;
    return id->isValid() ? id->toLongLong() : 0;
}

std::optional<qint64> countOf(Work& work, const QString& sql)
{
    QSqlQuery query(work.connection.database());
    if (!work.connection.prepare(query, sql) || !query.exec() || !query.next()) {
        work.failed(query);
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

std::optional<bool> studentStored(Work& work, const QString& studentNO)
{
    const std::optional<QVariant> found =
        lookUp(work, QStringLiteral(" select 1 from tb_Student where lower(StudentNO) = lower(?) limit 1"),
               studentNO);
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

bool InsertReceiptDetail(Work& work, const std::vector<ReceiptLine>& lines, const QString& number)
{
    QSqlQuery query(work.connection.database());
    if (!work.connection.prepare(query, kInsertDetail))
        return work.failed(query);
    int index = 0;
    for (const ReceiptLine& line : lines) {
        const QString amountText = FormatCents(line.amountCents);
        QVariantList values{++index,
                            number,
                            line.product,
                            line.unit,
                            money(line.priceCents),
                            money(line.quantityHundredths),
                            money(line.amountCents),
                            line.remark};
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

// An outside server's schema is not ours: there no receipt is ever void.
bool keepsVoidMarks(const Work& work)
{
    return work.connection.kind() != DatabaseKind::Odbc;
}

bool deleteOn(Work& work, const QString& receiptNO)
{
    return exec(work, QStringLiteral(" delete from tb_ReceiptMain   where ReceiptNO = ?"), {receiptNO}) &&
           exec(work, QStringLiteral(" delete from tb_ReceiptDetail where ReceiptNO = ?"), {receiptNO}) &&
           (!keepsVoidMarks(work) ||
            exec(work, QStringLiteral(" delete from tb_ReceiptVoid   where ReceiptNO = ?"), {receiptNO}));
}

const QString kReadVoidMark =
    QStringLiteral(" select VoidTime, UserName, Reason from tb_ReceiptVoid where ReceiptNO = ?");

// The mark in the row a query of kReadVoidMark stands before; nothing when it has none.
template <typename Rows> std::optional<VoidMark> nextVoidMark(Rows& query)
{
    if (!query.next())
        return std::nullopt;
    return VoidMark{query.value(0).toString(), query.value(1).toString(), query.value(2).toString()};
}

// The void mark of the receipt stored exactly as `number`: nothing when it is valid; nullopt when the reading
// failed (the error is in `work`).
std::optional<std::optional<VoidMark>> voidMarkOn(Work& work, const QString& number)
{
    if (!keepsVoidMarks(work))
        return std::optional<VoidMark>();
    QSqlQuery query(work.connection.database());
    if (!select(work, query, kReadVoidMark, number))
        return std::nullopt;
    return nextVoidMark(query);
}

// On a server the receipt's row is held from here to the commit, so that another desk's change, void or
// delete of it waits and then finds this one done (the embedded file is held whole from the start).
bool holdReceiptRow(Work& work, const QString& number)
{
    if (work.connection.kind() != DatabaseKind::PostgreSql)
        return true;
    QSqlQuery lock(work.connection.database());
    return select(work, lock, QStringLiteral(" select ID from tb_ReceiptMain where ReceiptNO = ? for update"),
                  number);
}

// The log row of the change, on the change's own connection and transaction: a row that cannot be written
// takes the change back with it.
bool logOn(Work& work, const QString& action, const QString& receiptNO, const QString& detail)
{
    QString reason;
    if (WriteOperationLog(work.connection, action, receiptNO, detail, &reason))
        return true;
    work.error = QSqlError(QStringLiteral("WriteOperationLog"), reason, QSqlError::StatementError);
    work.transaction.rollback();
    return false;
}

// The header in the editor's words, in the column order of kHeaderColumns.
const QStringList kHeaderLabels = {
    QStringLiteral("收据编号"), QStringLiteral("开单日期"), QStringLiteral("付款方式"),
    QStringLiteral("会计"),     QStringLiteral("复核"),     QStringLiteral("出纳"),
    QStringLiteral("合计总额"), QStringLiteral("大写金额"), QStringLiteral("收据备注"),
    QStringLiteral("学生编号"), QStringLiteral("学生姓名"), QStringLiteral("在读学校"),
    QStringLiteral("专业课程"), QStringLiteral("专业教师"), QStringLiteral("学习时间"),
    QStringLiteral("联系电话"), QStringLiteral("QQ /微信"), QStringLiteral("身份证号"),
    QStringLiteral("现在住址")};
const QString kHeaderColumns = QStringLiteral(
    "ReceiptNO, ReceiptDate, PayType, Accountant, Recheck, Cashier, TotalMoney, TotalMoneyBig, "
    "Remark, StudentNO, StudentName, School, Major, Teacher, StudyTime, Phone, QQ, IDCard, Address");
constexpr int kTotalColumn = 6;

QList<LogField> headerFields(const QStringList& values)
{
    QList<LogField> fields;
    for (qsizetype i = 0; i < kHeaderLabels.size(); ++i)
        fields.append({kHeaderLabels.at(i), values.value(i)});
    return fields;
}

QList<LogField> headerOf(const Receipt& r, const QString& number)
{
    return headerFields({number, r.ReceiptDate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), r.PayType,
                         r.Accountant, r.Recheck, r.Cashier, FormatCents(r.totalCents), r.TotalMoneyBig,
                         r.Remark, r.StudentNO, r.StudentName, r.School, r.Major, r.Teacher, r.StudyTime,
                         r.Phone, r.QQ, r.IDCard, r.Address});
}

// A stored receipt as the log keeps it: enough to enter it again by hand.
struct StoredReceipt
{
    QList<LogField> header;
    QStringList lines; // "1. product | unit | quantity | price | amount | remark"
};

// The receipt stored under `number` (exactly, as it is deleted): nullopt when the reading failed, an empty
// header when there is none.
std::optional<StoredReceipt> readStored(Work& work, const QString& number)
{
    StoredReceipt stored;
    QSqlQuery query(work.connection.database());
    if (!select(work, query,
                QStringLiteral(" select %1 from tb_ReceiptMain where ReceiptNO = ?").arg(kHeaderColumns),
                number))
        return std::nullopt;
    if (!query.next())
        return stored;
    QStringList values;
    for (int i = 0; i < kHeaderLabels.size(); ++i)
        values << (i == kTotalColumn ? FormatMoney(query.value(i).toDouble()) : query.value(i).toString());
    stored.header = headerFields(values);
    query.finish();
    if (!select(work, query,
                QStringLiteral(" select Product, ProUnit, Num, Price, SubTotal, Remark "
                               "from tb_ReceiptDetail where ReceiptNO = ? order by ID"),
                number))
        return std::nullopt;
    while (query.next()) {
        stored.lines << QStringLiteral("%1. %2 | %3 | %4 | %5 | %6 | %7")
                            .arg(stored.lines.size() + 1)
                            .arg(query.value(0).toString(), query.value(1).toString(),
                                 FormatMoney(query.value(2).toDouble()),
                                 FormatMoney(query.value(3).toDouble()),
                                 FormatMoney(query.value(4).toDouble()), query.value(5).toString());
    }
    return stored;
}

// Everything stored of a receipt in one text, for telling whether it changed between two readings.
QString fingerprintOf(const StoredReceipt& stored)
{
    QStringList parts;
    for (const LogField& field : stored.header)
        parts << field.second;
    return parts.join(QChar(0x1f)) + QChar(0x1e) + stored.lines.join(QChar(0x1e));
}

// Who last changed a receipt and when, from the operation log: "王丽（2026-12-13 10:02:11）", or empty.
QString lastChangeOf(Work& work, const QString& receiptNO)
{
    QSqlQuery query(work.connection.database());
    if (!work.connection.prepare(query, QStringLiteral(" select UserName, LogTime from tb_OperationLog "
                                                       "where ReceiptNO = ? order by ID desc limit 1")))
        return QString();
    query.addBindValue(receiptNO);
    if (!query.exec() || !query.next())
        return QString();
    return QStringLiteral("%1（%2）").arg(query.value(0).toString(), query.value(1).toString());
}

// The whole receipt: its number, date and total always, the other header fields where filled, every line.
QString describeStored(const StoredReceipt& stored)
{
    QList<LogField> shown;
    for (qsizetype i = 0; i < stored.header.size(); ++i) {
        if (i < 2 || i == kTotalColumn || !stored.header.at(i).second.isEmpty())
            shown << stored.header.at(i);
    }
    QString text = LogFieldLines(shown);
    text += QStringLiteral("\n明细 %1 行（课程项目 | 单位 | 数量 | 单价 | 金额 | 明细备注）")
                .arg(stored.lines.size());
    if (!stored.lines.isEmpty())
        text += QStringLiteral("：\n") + stored.lines.join(u'\n');
    return text;
}

QString describeAdded(const Receipt& r, const std::vector<ReceiptLine>& filled, const QString& number)
{
    const QList<LogField> header = headerOf(r, number);
    return LogFieldLines({header.at(1),
                          header.at(9),
                          header.at(10),
                          header.at(kTotalColumn),
                          {QStringLiteral("明细"), QStringLiteral("%1 行").arg(filled.size())}});
}

// What a change did: the header fields that differ, old and new; the line counts; then the receipt as it was
// before, whole, since its old lines are gone.
QString describeChanged(const StoredReceipt& before, const Receipt& r, const std::vector<ReceiptLine>& filled)
{
    const QList<LogField> after = headerOf(r, r.ReceiptNO);
    QStringList lines;
    if (before.header.isEmpty()) {
        lines << LogFieldLines({after.at(0)}) << QStringLiteral("修改前：没有已存的收据");
        lines << QStringLiteral("明细：%1 行").arg(filled.size());
        return lines.join(u'\n');
    }
    lines << LogFieldLines({before.header.at(0)});
    lines << LogChangedLines(before.header, after);
    lines << QStringLiteral("明细：%1 行 → %2 行").arg(before.lines.size()).arg(filled.size());
    lines << QStringLiteral("—— 修改前的收据 ——") << describeStored(before);
    return lines.join(u'\n');
}

enum class UserCheck { Allowed, Refused, Failed };

// The logged-in user as the database holds them at the moment of the change, inside its transaction: an
// account set to 失效, removed, or no longer an administrator at another desk stops changing receipts at
// once, not at its next login. `refusal` tells why when refused; a failed reading leaves its error in `work`.
UserCheck checkUser(Work& work, bool adminOnly, QString* refusal)
{
    QSqlQuery query(work.connection.database());
    if (!select(
            work, query,
            QStringLiteral(" select Power, Status from tb_User where lower(UserName) = lower(?) order by ID"),
            CurrentUser.UserName))
        return UserCheck::Failed;
    if (!query.next() || query.value(1).toString() != kStatusActive) {
        *refusal = TranslatePattern(
            QStringLiteral("用户 %1 已被停用或删除，不能再保存、修改或删除收据。请与管理员联系。"),
            CurrentUser.UserName);
        return UserCheck::Refused;
    }
    if (adminOnly && query.value(0).toString() != kPowerAdmin) {
        *refusal = TranslateText(QStringLiteral("只有管理员才能修改或删除收据！"));
        return UserCheck::Refused;
    }
    return UserCheck::Allowed;
}

QString notSaved(const QString& why)
{
    return QStringLiteral("收据未保存，数据库中的收据保持原样。\r\r原因：") + why;
}

// checkUser for a save: false with the refusal, or the failure, in `result`.
bool userMayStore(Work& work, bool adminOnly, SaveResult* result)
{
    QString refusal;
    switch (checkUser(work, adminOnly, &refusal)) {
    case UserCheck::Allowed:
        return true;
    case UserCheck::Refused:
        result->error = refusal;
        return false;
    case UserCheck::Failed:
        result->error = notSaved(work.errorText());
        return false;
    }
    return false;
}

// Desks choose their next numbers one after the other on a server, so two of them never settle on the same
// free number; the numbering is the office's there, so one lock serves every desk. The embedded file needs no
// such lock: the transaction holds the file's write lock from its start.
bool lockNumbering(Work& work)
{
    if (work.connection.kind() != DatabaseKind::PostgreSql)
        return true;
    // The first key names the lock's purpose, so the numbering never waits on another use of advisory locks.
    constexpr qint32 kReceiptNumbering = 0x50415401;
    constexpr qint32 kOfficeNumbering = 0;
    QSqlQuery query(work.connection.database());
    if (!work.connection.prepare(query, QStringLiteral(" select pg_advisory_xact_lock(?, ?)")))
        return work.failed(query);
    return execPrepared(work, query, {kReceiptNumbering, kOfficeNumbering});
}

enum class NumberChoice { Free, Failed, NoneLeft };

// Moves the counter on until the number composed for `day` is free: held by no receipt and never issued
// before (a deleted receipt's number is not given to another). A counter that has just restarted walks past
// the numbers of an earlier period the same way.
NumberChoice advanceToFreeNumber(Work& work, const QDate& day, QString* number)
{
    for (int step = 0;; ++step) {
        if (!number->isEmpty()) {
            const std::optional<qint64> holder = receiptHolding(work, *number);
            if (!holder)
                return NumberChoice::Failed;
            const std::optional<bool> issued = *holder == 0 ? numberIssued(work, *number) : true;
            if (!issued)
                return NumberChoice::Failed;
            if (!*issued)
                return NumberChoice::Free;
        }
        // The counter refuses (with its message) to pass its largest value, which ends the walk. On a server
        // the office's counter moves with this save's transaction.
        if (step > 0 && !IncReceiptNOBeginNumOn(&work.connection, day))
            return NumberChoice::NoneLeft;
        *number = ComposeReceiptNOOn(&work.connection, day).value_or(QString());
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

std::variant<std::vector<ReceiptLine>, QString> ParseReceiptLines(const std::vector<ReceiptGridLine>& lines,
                                                                  qint64 totalCents)
{
    std::vector<ReceiptLine> filled;
    for (size_t i = 0; i < lines.size(); ++i) {
        const ReceiptGridLine& line = lines[i];
        const int number = int(i + 1);
        if (line.isHalfFilled())
            return TranslatePattern(
                QStringLiteral("第 %1 行没有金额（数量或单价未填完整），请填完整或清空该行后再保存。"),
                number);
        if (!line.isFilled())
            continue;
        const std::optional<double> quantity = ParseNumber(line.quantity);
        const std::optional<double> price = ParseNumber(line.price);
        const std::optional<double> amount = ParseNumber(line.amount);
        if (!quantity || !price || !amount)
            return TranslatePattern(QStringLiteral("第 %1 行的数量或单价不是有效的数字，请改正后再保存。"),
                                    number);
        // Compared as a double: an amount far past the limit has no cents that fit a 64-bit number.
        if (std::fabs(*amount) * 100.0 > double(kMaxAmountCents) + 0.5)
            return TranslatePattern(QStringLiteral("第 %1 行的金额超过 999999999999.99，请改正后再保存。"),
                                    number);
        filled.push_back({line.product.trimmed(), line.unit.trimmed(), MoneyToCents(*quantity),
                          MoneyToCents(*price), MoneyToCents(*amount), line.remark.trimmed()});
    }
    if (totalCents >= -kMaxAmountCents && totalCents <= kMaxAmountCents)
        return filled;
    return TranslatePattern(
        QStringLiteral("合计金额 %1 超过 999999999999.99，无法写成大写金额，收据未保存。"),
        FormatCents(totalCents));
}

std::optional<QString> CheckReceiptAmounts(const std::vector<ReceiptGridLine>& lines, qint64 totalCents)
{
    auto parsed = ParseReceiptLines(lines, totalCents);
    if (const QString* problem = std::get_if<QString>(&parsed))
        return *problem;
    return std::nullopt;
}

SaveResult AddReceipt(const Receipt& receipt)
{
    SaveResult result;
    // The lines are read into their stored units once, here; everything after works on the numbers.
    auto parsed = ParseReceiptLines(receipt.lines, receipt.totalCents);
    if (const QString* bad = std::get_if<QString>(&parsed)) {
        result.error = *bad;
        return result;
    }
    const std::vector<ReceiptLine>& filled = std::get<std::vector<ReceiptLine>>(parsed);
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
        if (!userMayStore(work, false, &result))
            return result;
        if (!lockNumbering(work)) {
            result.error = notSaved(work.errorText());
            return result;
        }
        // One day for the whole save, so that the number, its counter and the counter's period agree even
        // when midnight passes meanwhile.
        const QDate day = NumberingToday();
        switch (advanceToFreeNumber(work, day, &number)) {
        case NumberChoice::Free:
            break;
        case NumberChoice::Failed:
            result.error = notSaved(work.errorText());
            return result;
        case NumberChoice::NoneLeft:
            result.error = notSaved(QStringLiteral("没有可用的收据编号"));
            return result;
        }
        // On a server the office's counter moves past the number with the save itself, so that no desk
        // composes it again between this commit and a later step of this desk.
        bool counterAdvanced = false;
        if (NumberingIsShared()) {
            const std::optional<QString> counterNumber = ComposeReceiptNOOn(&work.connection, day);
            if (counterNumber && QString::compare(*counterNumber, number, Qt::CaseInsensitive) == 0)
                counterAdvanced = IncReceiptNOBeginNumOn(&work.connection, day);
        }
        const bool written = InsertReceiptMain(work, receipt, number) && recordIssued(work, number) &&
                             InsertReceiptDetail(work, filled, number) && insertStudentOn(work, receipt) &&
                             logOn(work, kLogAddReceipt, number, describeAdded(receipt, filled, number));
        if (written && transaction.commit()) {
            result.saved = true;
            result.receiptNO = number;
            result.counterAdvanced = counterAdvanced;
            result.numberedOn = day;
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

Fetched<std::optional<ReceiptForEditing>> ReadReceiptForEditing(const QString& receiptNO)
{
    DbConnection connection;
    DbTransaction transaction(connection);
    Work work{connection, transaction, {}};
    std::optional<StoredReceipt> stored;
    std::optional<std::optional<VoidMark>> voided;
    if (!transaction.isActive() || !(stored = readStored(work, receiptNO)) ||
        !(voided = voidMarkOn(work, receiptNO)))
        return SqlResult::failed(QStringLiteral("QSqlError"),
                                 connection.isOpen() ? work.errorText() : connection.errorText());
    transaction.rollback();
    if (stored->header.isEmpty())
        return std::nullopt;
    auto value = [&](int column) { return stored->header.at(column).second; };
    // The list's columns: number, date, total, the student's ten, then payment, accountant, reviewer, cashier
    // and remark. A date at midnight is shown without its time, as the list shows it.
    QString date = value(1);
    if (date.endsWith(QLatin1String(" 00:00:00")))
        date.chop(9);
    ReceiptForEditing receipt;
    receipt.listRow = QStringList{QString(), value(0), date, value(kTotalColumn)};
    for (int column = 9; column <= 18; ++column)
        receipt.listRow << value(column);
    for (int column : {2, 3, 4, 5, 8})
        receipt.listRow << value(column);
    receipt.fingerprint = fingerprintOf(*stored);
    receipt.voided = *voided;
    return receipt;
}

Fetched<std::optional<VoidMark>> ReadVoidMark(const QString& receiptNO)
{
    if (!VoidMarksKept())
        return std::optional<VoidMark>();
    Query query;
    if (const SqlResult opened = OpenQuery(query, kReadVoidMark, {receiptNO}); !opened)
        return opened;
    return nextVoidMark(query);
}

VoidOutcome VoidReceipt(const QString& receiptNO, const QString& reason)
{
    VoidOutcome outcome;
    const auto refuse = [&outcome](const QString& why) {
        outcome.refused = true;
        outcome.error = why;
        return outcome;
    };
    if (!CurrentUser.isAdmin())
        return refuse(TranslateText(QStringLiteral("只有管理员才能作废收据！")));
    const QString why = reason.trimmed();
    if (why.isEmpty())
        return refuse(TranslateText(QStringLiteral("请填写作废原因。")));
    if (!VoidMarksKept())
        return refuse(TranslateText(QStringLiteral("此数据库不能保存作废标记，收据不能作废。")));
    DbConnection connection;
    DbTransaction transaction(connection);
    Work work{connection, transaction, {}};
    if (!transaction.isActive()) {
        outcome.error = transaction.errorText();
        return outcome;
    }
    QString refusal;
    switch (checkUser(work, true, &refusal)) {
    case UserCheck::Allowed:
        break;
    case UserCheck::Refused:
        return refuse(refusal);
    case UserCheck::Failed:
        outcome.error = work.errorText();
        return outcome;
    }
    std::optional<StoredReceipt> stored;
    std::optional<std::optional<VoidMark>> voided;
    if (!holdReceiptRow(work, receiptNO) || !(stored = readStored(work, receiptNO)) ||
        !(voided = voidMarkOn(work, receiptNO))) {
        outcome.error = work.errorText();
        return outcome;
    }
    if (stored->header.isEmpty())
        return refuse(TranslatePattern(QStringLiteral("收据 %1 已不在数据库中（可能已被删除），没有作废。"),
                                       receiptNO));
    if (*voided)
        return refuse(TranslatePattern(QStringLiteral("收据 %1 已于 %2 由 %3 作废。"), receiptNO,
                                       (*voided)->time, (*voided)->user));
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const bool written =
        exec(work,
             QStringLiteral(
                 " insert into tb_ReceiptVoid (ReceiptNO, VoidTime, UserName, Reason) values (?, ?, ?, ?)"),
             {receiptNO, now, CurrentUser.UserName, why}) &&
        logOn(work, kLogVoidReceipt, receiptNO,
              LogFieldLines({{QStringLiteral("作废原因"), why}}) + u'\n' + describeStored(*stored));
    if (written && transaction.commit()) {
        outcome.voided = true;
        return outcome;
    }
    outcome.error = work.errorText();
    return outcome;
}

Fetched<std::vector<StoredLine>> ReadReceiptLines(const QString& receiptNO)
{
    Query query;
    const SqlResult opened =
        OpenQuery(query,
                  QStringLiteral(
                      " select Product, ProUnit, Num, Price, SubTotal, Remark \r\n from tb_ReceiptDetail \r\n"
                      " where ReceiptNO = ?\r\n order by ID asc "),
                  {receiptNO});
    if (!opened)
        return opened;
    std::vector<StoredLine> lines;
    while (query.next()) {
        lines.push_back({query.value(0).toString(), query.value(1).toString(), query.value(2).toDouble(),
                         MoneyToCents(query.value(3).toDouble()), MoneyToCents(query.value(4).toDouble()),
                         query.value(5).toString()});
    }
    return lines;
}

Fetched<QString> NewestReceiptNO()
{
    Query query;
    const SqlResult opened = OpenQuery(
        query,
        QStringLiteral(" select ReceiptNO from tb_ReceiptMain order by ReceiptDate desc, ReceiptNO desc "));
    if (!opened)
        return opened;
    return query.next() ? query.value(0).toString() : QString();
}

SaveResult ReplaceReceipt(const QString& storedNO, const Receipt& receipt, const QString& loadedFingerprint)
{
    SaveResult result;
    // Only an administrator reopens a stored receipt; checked here too, whoever the caller is.
    if (!CurrentUser.isAdmin()) {
        result.error = QStringLiteral("只有管理员才能修改收据！");
        return result;
    }
    // The lines are read into their stored units once, here; everything after works on the numbers.
    auto parsed = ParseReceiptLines(receipt.lines, receipt.totalCents);
    if (const QString* bad = std::get_if<QString>(&parsed)) {
        result.error = *bad;
        return result;
    }
    const std::vector<ReceiptLine>& filled = std::get<std::vector<ReceiptLine>>(parsed);
    const bool sameNumber = QString::compare(storedNO, receipt.ReceiptNO, Qt::CaseInsensitive) == 0;
    const QString refused =
        QStringLiteral("收据编号 %1 "
                       "已属于另一张收据或已经使用过（含已删除的收据），收据编号不允许重复！\r\r收据未修改。")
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
        if (!userMayStore(work, true, &result))
            return result;
        const std::optional<qint64> holder = receiptHolding(work, receipt.ReceiptNO);
        if (!holder) {
            result.error = notSaved(work.errorText());
            return result;
        }
        if (!sameNumber) {
            const std::optional<bool> issued = *holder != 0 ? true : numberIssued(work, receipt.ReceiptNO);
            if (!issued) {
                result.error = notSaved(work.errorText());
                return result;
            }
            if (*issued) {
                result.error = refused;
                return result;
            }
        }
        if (!holdReceiptRow(work, storedNO)) {
            result.error = notSaved(work.errorText());
            return result;
        }
        const std::optional<StoredReceipt> before = readStored(work, storedNO);
        const std::optional<std::optional<VoidMark>> voided =
            before ? voidMarkOn(work, storedNO) : std::optional<std::optional<VoidMark>>();
        if (!voided) {
            result.error = notSaved(work.errorText());
            return result;
        }
        // A receipt deleted meanwhile (here or at another desk) is not brought back by a change: the clerk
        // decides whether it is to be entered again, as a new receipt.
        if (before->header.isEmpty()) {
            result.error = TranslatePattern(
                QStringLiteral("收据 %1 已不在数据库中（可能已被删除），修改未保存。\r\r"
                               "编辑区的内容保持不变；如需保存，请按“添加收据”作为新收据添加。"),
                storedNO);
            return result;
        }
        // A void receipt is a record of what was once issued; it is corrected by a new receipt.
        if (*voided) {
            result.error =
                TranslatePattern(QStringLiteral("收据 %1 已于 %2 由 %3 作废，不能再修改，修改未保存。\r\r"
                                                "如需重开，请按“添加收据”作为新收据添加。"),
                                 storedNO, (*voided)->time, (*voided)->user);
            return result;
        }
        if (!loadedFingerprint.isEmpty() && fingerprintOf(*before) != loadedFingerprint) {
            const QString who = lastChangeOf(work, storedNO);
            result.changedElsewhere = true;
            result.error =
                who.isEmpty()
                    ? TranslatePattern(QStringLiteral("收据 %1 在您载入之后已被修改，您的修改未保存。"),
                                       storedNO)
                    : TranslatePattern(QStringLiteral("收据 %1 在您载入之后已被 %2 修改，您的修改未保存。"),
                                       storedNO, who);
            return result;
        }
        const bool written =
            deleteOn(work, storedNO) && InsertReceiptMain(work, receipt, receipt.ReceiptNO) &&
            recordIssued(work, receipt.ReceiptNO) && InsertReceiptDetail(work, filled, receipt.ReceiptNO) &&
            logOn(work, kLogChangeReceipt, receipt.ReceiptNO, describeChanged(*before, receipt, filled));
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

namespace {
// A deletion by a user the database no longer lets delete: refused, and nothing deleted.
bool refusedAtDelete(Work& work, DeleteOutcome* outcome)
{
    if (!work.transaction.isActive())
        return false;
    if (checkUser(work, true, &outcome->error) != UserCheck::Refused)
        return false;
    outcome->refused = true;
    return true;
}

// The end of a deletion whose statements `done` says went through: the commit decides, and either failure
// carries its reason (the transaction's own when it could not start or commit).
DeleteOutcome finishDelete(Work& work, bool done)
{
    DeleteOutcome outcome;
    if (done && work.transaction.commit()) {
        outcome.deleted = true;
        return outcome;
    }
    outcome.error = work.errorText();
    return outcome;
}
} // namespace

DeleteOutcome DeleteReceipt(const QString& receiptNO)
{
    DeleteOutcome outcome;
    if (!CurrentUser.isAdmin())
        return outcome;
    DbConnection connection;
    DbTransaction transaction(connection);
    Work work{connection, transaction, {}};
    std::optional<StoredReceipt> stored;
    if (refusedAtDelete(work, &outcome))
        return outcome;
    // A number that is not stored changes nothing and leaves no row in the log.
    const bool deleted =
        transaction.isActive() && (stored = readStored(work, receiptNO)) && deleteOn(work, receiptNO) &&
        (stored->header.isEmpty() || logOn(work, kLogDeleteReceipt, receiptNO, describeStored(*stored)));
    return finishDelete(work, deleted);
}

DeleteOutcome DeleteAllReceipts()
{
    DeleteOutcome outcome;
    if (!CurrentUser.isAdmin())
        return outcome;
    DbConnection connection;
    DbTransaction transaction(connection);
    Work work{connection, transaction, {}};
    // The receipts themselves are not copied into the log, there may be a million of them: a backup keeps
    // them, the log says how many went.
    std::optional<qint64> receipts;
    std::optional<qint64> lines;
    if (refusedAtDelete(work, &outcome))
        return outcome;
    const bool deleted =
        transaction.isActive() &&
        (receipts = countOf(work, QStringLiteral(" select count(*) from tb_ReceiptMain"))) &&
        (lines = countOf(work, QStringLiteral(" select count(*) from tb_ReceiptDetail"))) &&
        exec(work, QStringLiteral(" delete from tb_ReceiptMain"), {}) &&
        exec(work, QStringLiteral(" delete from tb_ReceiptDetail"), {}) &&
        (!keepsVoidMarks(work) || exec(work, QStringLiteral(" delete from tb_ReceiptVoid"), {})) &&
        logOn(work, kLogDeleteAllReceipts, QString(),
              QStringLiteral("收据 %1 张，明细 %2 行").arg(*receipts).arg(*lines));
    return finishDelete(work, deleted);
}

Fetched<bool> StudentNOExists(const QString& studentNO)
{
    Query query;
    const SqlResult opened = OpenQuery(
        query, QStringLiteral(" select StudentNO\r\n from tb_Student\r\n where lower(StudentNO) = lower(?)"),
        {studentNO});
    if (!opened)
        return opened;
    return query.next();
}

SqlResult InsertStudent(const TStudent& s)
{
    DbConnection connection;
    return RunSql(connection, kInsertStudent,
                  {s.School, s.Major, s.Teacher, s.StudyTime, s.StudentNO, s.StudentName, s.Phone, s.QQ,
                   s.IDCard, s.Address});
}
