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

namespace {

const QString kNumberingKeys[] = {kKeyPreCustom, kKeyPreDate, kKeyBeginNum};

// The three settings: from Config.ini, or on a server from tb_Setting over one connection (a connection to a
// server costs more than the readings). A server that holds none yet takes this desk's Config.ini.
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
                query, QStringLiteral(" select Name, Value from tb_Setting where Name in (?, ?, ?)"))) {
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
        // The first desk to ask brings its own numbering; later desks find it there.
        for (const QString& key : kNumberingKeys) {
            if (stored.contains(key))
                continue;
            query.bindValue(0, key);
            query.bindValue(1, values.value(key));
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
    return prefix + datePart + numbering.value(kKeyBeginNum);
}

QString GetNextReceiptNO()
{
    return ComposeReceiptNO(QDate::currentDate()).value_or(QString());
}

QString GetReceiptNOBeginNum()
{
    return ReadNumberingSetting(kKeyBeginNum);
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

// On a server the office's counter is read and moved on in one transaction, its row held meanwhile, so that
// two desks moving it at once move it twice.
bool advanceSharedCounter(DbConnection* given)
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
    const std::optional<QString> next = nextCounter(query.value(0).toString());
    if (!next)
        return false;
    if (!connection.prepare(query, QStringLiteral(" update tb_Setting set Value = ? where Name = ?")))
        return false;
    query.addBindValue(*next);
    query.addBindValue(kKeyBeginNum);
    return query.exec() && (!transaction || transaction->commit());
}

} // namespace

bool IncReceiptNOBeginNum()
{
    return IncReceiptNOBeginNumOn(nullptr);
}

bool IncReceiptNOBeginNumOn(DbConnection* connection)
{
    if (NumberingIsShared())
        return advanceSharedCounter(connection);
    const std::optional<QString> next = nextCounter(GetReceiptNOBeginNum());
    return next && WriteNumberingSettings({{kKeyBeginNum, *next}});
}
