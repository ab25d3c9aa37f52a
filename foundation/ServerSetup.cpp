#include "ServerSetup.h"

#include "ADOHelper.h"
#include "AppPaths.h"
#include "DatabaseFile.h"
#include "IniHelper.h"
#include "LanguageHelper.h"
#include "OperationLog.h"
#include "Prompts.h"
#include "SchemaVersion.h"

#include <QFile>
#include <QSet>
#include <QSysInfo>

namespace {

void setText(QString* target, const QString& text)
{
    if (target)
        *target = text;
}

// Every table and view the server schema makes, in the lower case the server folds unquoted names to.
const QSet<QString>& programRelations()
{
    static const QSet<QString> names = [] {
        QSet<QString> all;
        for (const QString& table : ProgramTables())
            all.insert(table.toLower());
        all << QStringLiteral("tb_receiptsearch") << QStringLiteral("tb_schemaversion")
            << QStringLiteral("v_receiptsearchwords");
        return all;
    }();
    return names;
}

// The few names a message shows of somebody else's tables.
QString someNames(const QStringList& names)
{
    constexpr int kShown = 5;
    QString shown = names.mid(0, kShown).join(QStringLiteral("、"));
    if (names.size() > kShown)
        shown += QStringLiteral(" …");
    return shown;
}

QString foreignText(const QStringList& tables)
{
    return TranslatePattern(
        QStringLiteral(
            "服务器数据库 "
            "%1中没有票安通的数据表，却有其他数据表（%2），程序不会在其中建表，也没有做任何改动。\n"
            "请检查 Config.ini 中 [postgresql] 的 Database 是否写对，或为票安通另建一个空数据库。"),
        ConfiguredServerDescription(), someNames(tables));
}

} // namespace

QStringList SqlScriptStatements(const QString& script)
{
    QString kept;
    for (const QString& line : script.split(u'\n')) {
        if (!line.trimmed().startsWith(QLatin1String("--")))
            kept += line + u'\n';
    }
    QStringList statements;
    QString pending;
    for (const QString& piece : kept.split(QStringLiteral(";\n"), Qt::SkipEmptyParts)) {
        pending += piece;
        // Inside a function body the ";" ends the body's own statements, not the script's.
        if (pending.count(QStringLiteral("$$")) % 2 == 1) {
            pending += QStringLiteral(";\n");
            continue;
        }
        if (!pending.trimmed().isEmpty())
            statements << pending.trimmed();
        pending.clear();
    }
    if (!pending.trimmed().isEmpty())
        statements << pending.trimmed();
    return statements;
}

QString DeliveredServerSchemaSql()
{
    QFile file(QStringLiteral(":/foundation/schema-postgresql.sql"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

std::optional<ServerSurvey> SurveyServerDatabase(DbConnection& connection, QString* error)
{
    if (!connection.isOpen()) {
        setText(error, connection.errorText());
        return std::nullopt;
    }
    // Where the program's names are looked up and its tables would be created: the schemas of the search
    // path.
    QSqlQuery query(connection.database());
    if (!query.exec(QStringLiteral(
            "select c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace "
            "where c.relkind in ('r', 'p', 'v', 'm', 'f') and n.nspname = any (current_schemas(false)) "
            "order by c.relname"))) {
        setText(error, query.lastError().text());
        return std::nullopt;
    }
    ServerSurvey survey;
    while (query.next()) {
        const QString name = query.value(0).toString();
        if (programRelations().contains(name.toLower())) {
            survey.contents = ServerContents::Ours;
            survey.foreignTables.clear();
            return survey;
        }
        survey.foreignTables << name;
    }
    if (!survey.foreignTables.isEmpty())
        survey.contents = ServerContents::Foreign;
    return survey;
}

QString ConfiguredServerDescription()
{
    const QString provider = ConfiguredDatabaseProvider();
    return TranslatePattern(QStringLiteral("%1（%2，用户 %3）"),
                            ReadIniString(provider, QStringLiteral("Database"), QString()),
                            ReadIniString(provider, QStringLiteral("DataSource"), QString()),
                            ReadIniString(provider, QStringLiteral("UserID"), QString()));
}

ServerSetup SetUpEmptyServerDatabase(const QString& how, QString* message)
{
    if (ConfiguredDatabaseKind() != DatabaseKind::PostgreSql) {
        setText(
            message,
            TranslatePattern(
                QStringLiteral(
                    "%1 没有设置 PostgreSQL 服务器，没有做任何改动。\n"
                    "请在 [Main] 中写 %2，并在 [postgresql] 中写 DataSource、Database、UserID 和 Password。"),
                AppPaths::configFile(), QStringLiteral("DatabaseProvider=postgresql")));
        return ServerSetup::NotServer;
    }
    const QString schema = DeliveredServerSchemaSql();
    if (schema.isEmpty()) {
        setText(message, TranslateText(QStringLiteral("程序中缺少服务器数据库结构")));
        return ServerSetup::Failed;
    }
    DbConnection connection;
    const auto failed = [&](const QString& reason) {
        setText(message,
                TranslatePattern(QStringLiteral("未能在服务器数据库 %1中建立数据表，数据库保持原样：%2"),
                                 ConfiguredServerDescription(), reason));
        return ServerSetup::Failed;
    };
    if (!connection.isOpen())
        return failed(connection.errorText());
    // The server's DDL is transactional: the tables, the administrator, the print settings and the version
    // come together or not at all.
    DbTransaction transaction(connection);
    if (!transaction.isActive())
        return failed(transaction.errorText());
    QSqlQuery query(connection.database());
    const auto rolledBack = [&](const QString& reason) {
        transaction.rollback();
        return failed(reason);
    };
    // A second desk answering Yes at the same moment waits here, and then finds the tables the first made.
    query.prepare(QStringLiteral("select pg_advisory_xact_lock(?)"));
    query.addBindValue(kSchemaChangeLockKey);
    if (!query.exec())
        return rolledBack(query.lastError().text());
    QString reason;
    const std::optional<ServerSurvey> survey = SurveyServerDatabase(connection, &reason);
    if (!survey)
        return rolledBack(reason);
    if (survey->contents != ServerContents::Empty) {
        transaction.rollback();
        setText(message, survey->contents == ServerContents::Ours
                             ? TranslatePattern(
                                   QStringLiteral("服务器数据库 %1中已有票安通的数据表，没有做任何改动。"),
                                   ConfiguredServerDescription())
                             : foreignText(survey->foreignTables));
        return ServerSetup::NotEmpty;
    }
    for (const QString& statement : SqlScriptStatements(schema)) {
        if (!query.exec(statement))
            return rolledBack(query.lastError().text());
    }
    // The upgrade path must find the new database current: the schema file and the steps agree on its
    // version.
    const int known = KnownSchemaVersion();
    if (!query.exec(QStringLiteral("select max(Version) from tb_SchemaVersion")) || !query.next())
        return rolledBack(query.lastError().text());
    if (query.value(0).toInt() != known)
        return rolledBack(
            TranslatePattern(QStringLiteral("程序中的服务器数据库结构是第 %1 版，本程序需要第 %2 版"),
                             QString::number(query.value(0).toInt()), QString::number(known)));
    query.finish();
    const QString detail = LogFieldLines({{QStringLiteral("电脑"), QSysInfo::machineHostName()},
                                          {QStringLiteral("方式"), how},
                                          {QStringLiteral("数据库版本"), QString::number(known)}});
    if (!WriteOperationLog(connection, kLogCreateDatabase, QString(), detail, &reason))
        return rolledBack(reason);
    if (!transaction.commit())
        return failed(transaction.errorText());
    setText(message,
            TranslatePattern(QStringLiteral("已在服务器数据库 %1中建立票安通的数据表（第 %2 版）、管理员 "
                                            "admin（初始密码为空）和打印设置。\n"
                                            "请以 admin 登录（密码为空），并立即在“系统功能 → 用户管理”中给 "
                                            "admin 设置密码：每台电脑都使用这个服务器上的用户。"),
                             ConfiguredServerDescription(), QString::number(known)));
    return ServerSetup::Created;
}

bool OfferServerSetupAtStart(QString* unreachable)
{
    if (unreachable)
        unreachable->clear();
    if (ConfiguredDatabaseKind() != DatabaseKind::PostgreSql)
        return true;
    std::optional<ServerSurvey> survey;
    {
        DbConnection connection;
        QString error;
        survey = SurveyServerDatabase(connection, &error);
        if (!survey) {
            if (unreachable)
                *unreachable = error;
            return true;
        }
    }
    switch (survey->contents) {
    case ServerContents::Ours:
        return true;
    case ServerContents::Foreign:
        ShowErrorBox(foreignText(survey->foreignTables));
        return false;
    case ServerContents::Empty:
        break;
    }
    if (!AskYesNo(TranslatePattern(
            QStringLiteral("服务器数据库 %1是空的，还没有票安通的数据表。\n"
                           "是否现在在其中建立收据表等数据表、管理员 admin（初始密码为空）和打印设置？"),
            ConfiguredServerDescription()))) {
        ShowNoticeBox(TranslatePattern(
            QStringLiteral("没有建立数据表，服务器数据库 %1仍是空的，程序结束。\n"
                           "要使用它，请重新启动程序并选择“是”，或运行 piaoantong --init-server。"),
            ConfiguredServerDescription()));
        return false;
    }
    QString message;
    const ServerSetup outcome = SetUpEmptyServerDatabase(QStringLiteral("启动时确认"), &message);
    switch (outcome) {
    case ServerSetup::Created:
        ShowDoneBox(message);
        return true;
    case ServerSetup::NotEmpty:
        // Another desk set it up between the question and the answer: what it made is used.
        return true;
    case ServerSetup::NotServer:
    case ServerSetup::Failed:
        ShowErrorBox(message);
        return false;
    }
    return false;
}
