#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class DbConnection;

// An office's server database begins empty: the administrator makes the role and the database on PostgreSQL,
// and the program lays in its tables, the delivered administrator and the print settings from the server
// schema built into it, in one transaction, so that a database is either empty or complete. Only a database
// that holds no table at all is ever set up: one that holds any table of ours goes the way of the schema
// versions, and one that holds other tables is somebody else's.

// A script of statements ended by ";" at a line's end, with "--" comment lines, as psql reads the delivered
// server schema; a function body between $$ marks stays one statement.
QStringList SqlScriptStatements(const QString& script);
// The delivered server schema (foundation/schema-postgresql.sql, built into the program).
QString DeliveredServerSchemaSql();

enum class ServerContents {
    Empty,   // no table or view at all where the program would create its own
    Ours,    // at least one table of the program
    Foreign, // tables, none of them the program's
};
struct ServerSurvey
{
    ServerContents contents = ServerContents::Empty;
    QStringList foreignTables; // when Foreign: what is there, for the message
};
// What the database of `connection` holds in the schemas of its search path. Nothing when it cannot be read.
std::optional<ServerSurvey> SurveyServerDatabase(DbConnection& connection, QString* error);

// The configured server database as messages name it: "piaoantong（192.168.1.10:5432，用户 piaoantong）".
QString ConfiguredServerDescription();

enum class ServerSetup {
    Created,   // every table, the administrator and the print settings are there, committed
    NotEmpty,  // the database holds tables; nothing was changed
    NotServer, // the desk is not set up for a PostgreSQL server
    Failed,    // unreachable, or a statement failed; nothing was changed
};
// Sets up the configured server database when it is empty. `how` goes into the operation log's row of it (how
// it was asked for). `message` receives what was done or why not, in the interface's language.
ServerSetup SetUpEmptyServerDatabase(const QString& how, QString* message);

// At start, before the login: a configured server database that is empty is offered to be set up (nobody is
// logged in yet, and on an empty database nobody could be). False when the start must end: the offer was
// declined, the setup failed, or the database is somebody else's; the user has been told. `unreachable`
// receives why the server could not be reached (empty otherwise), so that the login says it without a second
// wait for the same server.
bool OfferServerSetupAtStart(QString* unreachable);
