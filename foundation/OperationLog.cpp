#include "OperationLog.h"

#include "ADOHelper.h"
#include "CurrentUser.h"
#include "SqliteHandle.h"

#include <QDateTime>

namespace {

const QString kInsertLog = QStringLiteral(
    " insert into tb_OperationLog (LogTime, UserName, Action, ReceiptNO, Detail) \r\n values(?, ?, ?, ?, ?)");

QString logTime()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

const QStringList& OperationLogActions()
{
    static const QStringList actions = {
        kLogAddReceipt, kLogChangeReceipt, kLogVoidReceipt,   kLogDeleteReceipt, kLogDeleteAllReceipts,
        kLogAddUser,    kLogChangeUser,    kLogDeleteUser,    kLogBackup,        kLogRestore,
        kLogImport,     kLogUpgrade,       kLogCreateDatabase};
    return actions;
}

bool WriteOperationLog(DbConnection& db, const QString& action, const QString& receiptNO,
                       const QString& detail, QString* error)
{
    if (!db.isOpen()) {
        setError(error, db.errorText());
        return false;
    }
    QSqlQuery query(db.database());
    const QVariantList values{logTime(), CurrentUser.UserName, action, receiptNO, detail};
    bool ok = db.prepare(query, kInsertLog);
    for (int i = 0; ok && i < values.size(); ++i)
        query.bindValue(i, BindableValue(values.at(i)));
    ok = ok && query.exec();
    if (!ok)
        setError(error, query.lastError().text());
    return ok;
}

bool WriteOperationLogOn(sqlite3* db, const QString& action, const QString& receiptNO, const QString& detail,
                         QString* error)
{
    SqliteStatement statement(db, kInsertLog.toUtf8());
    statement.bindAll({logTime(), CurrentUser.UserName, action, receiptNO, detail});
    const bool ok = statement.run();
    if (!ok)
        setError(error, QString::fromUtf8(sqlite3_errmsg(db)));
    return ok;
}

bool WriteOperationLogToFile(const QString& path, const QString& action, const QString& receiptNO,
                             const QString& detail, QString* error)
{
    SqliteHandle db(path, SQLITE_OPEN_READWRITE);
    if (!db.ok()) {
        setError(error, db.message());
        return false;
    }
    return WriteOperationLogOn(db.get(), action, receiptNO, detail, error);
}

QString LogFieldLines(const QList<LogField>& fields)
{
    QStringList lines;
    for (const auto& [label, value] : fields)
        lines << label + QStringLiteral("：") + value;
    return lines.join(u'\n');
}

QStringList LogChangedLines(const QList<LogField>& before, const QList<LogField>& after)
{
    QStringList lines;
    for (qsizetype i = 0; i < before.size() && i < after.size(); ++i) {
        if (before.at(i).second != after.at(i).second)
            lines << before.at(i).first + QStringLiteral("：") + before.at(i).second + QStringLiteral(" → ") +
                         after.at(i).second;
    }
    return lines;
}
