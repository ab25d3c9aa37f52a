#include "ReceiptNumbering.h"

#include "ADOHelper.h"
#include "IniHelper.h"
#include "LanguageHelper.h"
#include "Prompts.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <iterator>
#include <limits>
#include <optional>

bool NumberingIsShared()
{
    return ConfiguredDatabaseKind() == DatabaseKind::PostgreSql;
}

CounterRestart CounterRestartFromText(const QString& text)
{
    const QString each = text.trimmed().toLower();
    if (each == u"day")
        return CounterRestart::Day;
    if (each == u"month")
        return CounterRestart::Month;
    if (each == u"year")
        return CounterRestart::Year;
    return CounterRestart::Never;
}

QString CounterRestartText(CounterRestart each)
{
    switch (each) {
    case CounterRestart::Day:
        return QStringLiteral("day");
    case CounterRestart::Month:
        return QStringLiteral("month");
    case CounterRestart::Year:
        return QStringLiteral("year");
    case CounterRestart::Never:
        break;
    }
    return QStringLiteral("never");
}

QString CounterPeriod(CounterRestart each, const QDate& day)
{
    switch (each) {
    case CounterRestart::Day:
        return day.toString(QStringLiteral("yyyy-MM-dd"));
    case CounterRestart::Month:
        return day.toString(QStringLiteral("yyyy-MM"));
    case CounterRestart::Year:
        return day.toString(QStringLiteral("yyyy"));
    case CounterRestart::Never:
        break;
    }
    return QString();
}

QString RestartedCounter(const QString& counter)
{
    return QStringLiteral("%1").arg(1, int(counter.size()), 10, QLatin1Char('0'));
}

namespace {

std::function<QDate()>& numberingClock()
{
    static std::function<QDate()> clock;
    return clock;
}

} // namespace

QDate NumberingToday()
{
    return numberingClock() ? numberingClock()() : QDate::currentDate();
}

void SetNumberingClockForTests(std::function<QDate()> today)
{
    numberingClock() = std::move(today);
}

namespace {

const QString kNumberingKeys[] = {kKeyPreCustom, kKeyPreDate, kKeyBeginNum, kKeyResetEach, kKeyResetPeriod};

// Periods written alike compare as texts ("2026-12-13" < "2027-01-01"). One written otherwise (after a hand
// edit of the kind of restart) is no known period: the counter runs on until a period is recorded.
bool periodTurned(const QString& remembered, const QString& current)
{
    return !current.isEmpty() && remembered.size() == current.size() && current > remembered;
}

// The period to remember after counting in `current`. It never goes back: a desk whose clock is behind the
// office's (just before midnight while the others are past it) counts on rather than restarting the counter
// for a period that has passed.
QString periodAfterCounting(const QString& remembered, const QString& current)
{
    return remembered.size() == current.size() && remembered > current ? remembered : current;
}

// The counter a number composed for `day` takes, given the stored numbering.
QString counterFor(const QHash<QString, QString>& numbering, const QDate& day)
{
    const QString counter = numbering.value(kKeyBeginNum);
    const QString current = CounterPeriod(CounterRestartFromText(numbering.value(kKeyResetEach)), day);
    return periodTurned(numbering.value(kKeyResetPeriod), current) ? RestartedCounter(counter) : counter;
}

// The settings: from Config.ini, or on a server from tb_Setting over one connection (a connection to a server
// costs more than the readings). A server that holds none yet takes this desk's Config.ini.
QHash<QString, QString> readNumbering(DbConnection* given = nullptr)
{
    QHash<QString, QString> values;
    for (const QString& key : kNumberingKeys)
        values.insert(key, ReadIniString(kMainSection, key, QString()));
    if (!NumberingIsShared())
        return values;
    std::optional<DbConnection> own;
    if (!given)
        own.emplace();
    DbConnection& connection = given ? *given : *own;
    QSqlQuery query(connection.database());
    auto readStored = [&] {
        QHash<QString, QString> stored;
        if (connection.prepare(
                query, QStringLiteral(" select Name, Value from tb_Setting where Name in (?, ?, ?, ?, ?)"))) {
            for (const QString& key : kNumberingKeys)
                query.addBindValue(key);
            if (query.exec()) {
                while (query.next())
                    stored.insert(query.value(0).toString(), query.value(1).toString());
            }
        }
        return stored;
    };
    QHash<QString, QString> stored = readStored();
    if (stored.size() < int(std::size(kNumberingKeys)) &&
        connection.prepare(query, QStringLiteral(" insert into tb_Setting (Name, Value) values (?, ?) "
                                                 "on conflict (Name) do nothing"))) {
        // The first desk to ask brings its own numbering; later desks find it there. This desk's period
        // belongs to this desk's counter: a server that keeps a counter of its own takes no period with it.
        for (const QString& key : kNumberingKeys) {
            if (stored.contains(key))
                continue;
            query.bindValue(0, key);
            query.bindValue(1, key == kKeyResetPeriod && stored.contains(kKeyBeginNum) ? QString()
                                                                                       : values.value(key));
            query.exec();
        }
        stored = readStored();
    }
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        values.insert(it.key(), it.value());
    return values;
}

} // namespace

QString ReadNumberingSetting(const QString& key)
{
    return readNumbering().value(key);
}

bool WriteNumberingSettings(const QList<std::pair<QString, QString>>& values, QString* error)
{
    if (!NumberingIsShared()) {
        if (WriteIniValues(kMainSection, values))
            return true;
        if (error)
            *error = QStringLiteral("设置未能写入 Config.ini");
        return false;
    }
    DbConnection connection;
    DbTransaction transaction(connection);
    QSqlQuery query(connection.database());
    bool ok =
        transaction.isActive() &&
        connection.prepare(query, QStringLiteral(" insert into tb_Setting (Name, Value) values (?, ?) "
                                                 "on conflict (Name) do update set Value = excluded.Value"));
    for (qsizetype i = 0; ok && i < values.size(); ++i) {
        query.bindValue(0, values.at(i).first);
        query.bindValue(1, values.at(i).second);
        ok = query.exec();
    }
    if (ok && transaction.commit())
        return true;
    if (error)
        *error = query.lastError().text().isEmpty() ? transaction.errorText() : query.lastError().text();
    transaction.rollback();
    return false;
}

QString PreDateConversionError(const QString& value)
{
    return QStringLiteral("设置项 ReceiptNOPreDate 的值“%1”不是有效的布尔值，无法生成收据编号。\r"
                          "请在“基础资料 › 收据编号”中重新保存编号设置。")
        .arg(value);
}

std::optional<QString> ComposeReceiptNO(const QDate& today)
{
    return ComposeReceiptNOOn(nullptr, today);
}

std::optional<QString> ComposeReceiptNOOn(DbConnection* connection, const QDate& today)
{
    const QHash<QString, QString> numbering = readNumbering(connection);
    const QString prefix = numbering.value(kKeyPreCustom);
    const QString preDate = numbering.value(kKeyPreDate);
    const std::optional<bool> withDate = IniTextToBool(preDate);
    if (!withDate) {
        ShowPlainBox(PreDateConversionError(preDate));
        return std::nullopt;
    }
    const QString datePart = *withDate ? today.toString(QStringLiteral("yyMMdd")) : QString();
    return prefix + datePart + counterFor(numbering, today);
}

QString GetNextReceiptNO()
{
    return ComposeReceiptNO(NumberingToday()).value_or(QString());
}

QString GetReceiptNOBeginNum()
{
    return ReadNumberingSetting(kKeyBeginNum);
}

QString ReceiptNOBeginNumFor(const QDate& day)
{
    return counterFor(readNumbering(), day);
}

namespace {

// The counter after `counter`, keeping its width (0099 → 0100, 99 → 100); nothing, after telling why, when it
// is not a number or already at its largest.
std::optional<QString> nextCounter(const QString& counter)
{
    bool ok = false;
    const int value = counter.toInt(&ok, 10);
    if (!ok) {
        ShowPlainBox(
            TranslatePattern(QStringLiteral("收据编号的起始数“%1”不是有效的整数，编号未能递增。"), counter));
        return std::nullopt;
    }
    if (value == std::numeric_limits<int>::max()) {
        ShowPlainBox(TranslatePattern(
            QStringLiteral("收据编号已到最大值 %1，不能再递增。\r请在“基础资料 › 收据编号”中重新设置编号。"),
            value));
        return std::nullopt;
    }
    return QStringLiteral("%1").arg(value + 1, int(counter.size()), 10, QLatin1Char('0'));
}

// What advancing the counter for `day` writes: the next counter and, when it restarts, the period it now
// counts in; nothing (after telling why) when it cannot advance.
std::optional<QList<std::pair<QString, QString>>> advanced(const QHash<QString, QString>& numbering,
                                                           const QDate& day)
{
    const std::optional<QString> next = nextCounter(counterFor(numbering, day));
    if (!next)
        return std::nullopt;
    QList<std::pair<QString, QString>> values{{kKeyBeginNum, *next}};
    const CounterRestart each = CounterRestartFromText(numbering.value(kKeyResetEach));
    if (each != CounterRestart::Never)
        values.append({kKeyResetPeriod,
                       periodAfterCounting(numbering.value(kKeyResetPeriod), CounterPeriod(each, day))});
    return values;
}

// On a server the office's counter is read and moved on in one transaction, its row held meanwhile, so that
// two desks moving it at once move it twice. Its period is moved with it, under the same hold.
bool advanceSharedCounter(DbConnection* given, const QDate& day)
{
    readNumbering(given); // a server that holds no numbering yet takes this desk's
    std::optional<DbConnection> own;
    std::optional<DbTransaction> transaction;
    if (!given) {
        own.emplace();
        transaction.emplace(*own);
        if (!transaction->isActive())
            return false;
    }
    DbConnection& connection = given ? *given : *own;
    QSqlQuery query(connection.database());
    if (!connection.prepare(query, QStringLiteral(" select Value from tb_Setting where Name = ? for update")))
        return false;
    query.addBindValue(kKeyBeginNum);
    if (!query.exec() || !query.next())
        return false;
    QHash<QString, QString> numbering{{kKeyBeginNum, query.value(0).toString()}};
    if (!connection.prepare(query,
                            QStringLiteral(" select Name, Value from tb_Setting where Name in (?, ?)")))
        return false;
    query.addBindValue(kKeyResetEach);
    query.addBindValue(kKeyResetPeriod);
    if (!query.exec())
        return false;
    while (query.next())
        numbering.insert(query.value(0).toString(), query.value(1).toString());
    const std::optional<QList<std::pair<QString, QString>>> values = advanced(numbering, day);
    if (!values)
        return false;
    if (!connection.prepare(query, QStringLiteral(" insert into tb_Setting (Name, Value) values (?, ?) "
                                                  "on conflict (Name) do update set Value = excluded.Value")))
        return false;
    for (const auto& [key, value] : *values) {
        query.bindValue(0, key);
        query.bindValue(1, value);
        if (!query.exec())
            return false;
    }
    return !transaction || transaction->commit();
}

} // namespace

bool IncReceiptNOBeginNum()
{
    return IncReceiptNOBeginNum(NumberingToday());
}

bool IncReceiptNOBeginNum(const QDate& day)
{
    return IncReceiptNOBeginNumOn(nullptr, day);
}

bool IncReceiptNOBeginNumOn(DbConnection* connection, const QDate& day)
{
    if (NumberingIsShared())
        return advanceSharedCounter(connection, day);
    const std::optional<QList<std::pair<QString, QString>>> values = advanced(readNumbering(), day);
    return values && WriteNumberingSettings(*values);
}
