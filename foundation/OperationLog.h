#pragma once

#include <QString>
#include <QStringList>

#include <utility>

class DbConnection;
struct sqlite3;

// The trail of every change (table tb_OperationLog): one row per added, changed or deleted receipt or user,
// per backup, restore, import and upgrade of the database. A row is written on the connection and inside the
// transaction of the change itself, so it is committed with the change or rolled back with it: the log never
// names a change that did not happen, and a change never happens without its row.

// What was done, as the Action column stores it and the log window offers it for filtering. Stored words, in
// the interface's language, like the rest of the stored data.
inline const QString kLogAddReceipt = QStringLiteral("添加收据");
inline const QString kLogChangeReceipt = QStringLiteral("修改收据");
inline const QString kLogDeleteReceipt = QStringLiteral("删除收据");
inline const QString kLogVoidReceipt = QStringLiteral("作废收据");
inline const QString kLogDeleteAllReceipts = QStringLiteral("删除全部收据");
inline const QString kLogAddUser = QStringLiteral("添加用户");
inline const QString kLogChangeUser = QStringLiteral("修改用户");
inline const QString kLogDeleteUser = QStringLiteral("删除用户");
inline const QString kLogBackup = QStringLiteral("备份");
inline const QString kLogRestore = QStringLiteral("还原");
inline const QString kLogImport = QStringLiteral("导入旧数据");
inline const QString kLogUpgrade = QStringLiteral("升级数据库");
inline const QString kLogCreateDatabase = QStringLiteral("建立数据库");

// Every action above, in the order the log window lists them.
const QStringList& OperationLogActions();

// Writes one row (now, the logged-in user, `action`, `receiptNO`, `detail`) through `db`, which must be open
// and, for the row to share the fate of the change, inside the caller's DbTransaction. Shows nothing: on
// failure returns false with the database's reason in `error`, and the caller rolls its change back.
bool WriteOperationLog(DbConnection& db, const QString& action, const QString& receiptNO,
                       const QString& detail, QString* error = nullptr);

// The same row written into an SQLite database file that is not (yet) the configured database: a restore
// writes its row into the file it is about to put in place, so the row arrives with the restored data.
bool WriteOperationLogToFile(const QString& path, const QString& action, const QString& receiptNO,
                             const QString& detail, QString* error = nullptr);

// The same row through an SQLite handle the caller holds, inside the caller's transaction (the upgrade of the
// embedded file writes its row with its steps).
bool WriteOperationLogOn(sqlite3* db, const QString& action, const QString& receiptNO, const QString& detail,
                         QString* error = nullptr);

// The form of a Detail text, so that every action reads alike: one "label：value" line per field.
using LogField = std::pair<QString, QString>;
QString LogFieldLines(const QList<LogField>& fields);
// One line per field whose value differs, as "label：old → new"; the fields are paired by position.
QStringList LogChangedLines(const QList<LogField>& before, const QList<LogField>& after);
