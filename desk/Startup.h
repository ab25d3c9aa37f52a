#pragma once

#include <QString>

#include <optional>

class QApplication;

// What the process sets up before the login window: its name and icon, a font that carries Chinese, the data
// folder (beside the program, or the user's own, laid out on first start), Qt's own dialogs in the chosen
// language, and the chosen look. False when there is no data folder to work in; the user has been told.
bool SetUpApplication(QApplication& app);

// Brings an older database up to this program's schema (a backup first) and refuses a newer one. False when
// the program must not go on; the user has been told why.
// `unreachable` receives why a server could not be reached at all (empty otherwise): the login then says so
// without waiting for the same server a second time.
bool BringDatabaseUpToDateAtStart(QString* unreachable = nullptr);

// The answers to --help and --version, given before any window or display is needed; empty for a normal
// start. `program` names the executable in the usage line, `usage` describes its arguments and options.
std::optional<int> AnswerInformationOptions(int argc, char* argv[], const QString& program,
                                            const QString& usage);
