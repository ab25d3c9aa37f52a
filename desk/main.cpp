#include "AppWindows.h"
#include "JetReaderProcess.h"
#include "Login.h"
#include "Prompts.h"
#include "ServerSetup.h"
#include "Startup.h"
#include "ufrmLogin.h"
#include "ufrmMain.h"

#include <QApplication>
#include <QTextStream>

namespace {

const QString kUsage = QStringLiteral(
    "[--help] [--version] [--check-login <user name>] [--init-server]\n"
    "\n"
    "票安通 writes, stores and prints payment receipts for a training school.\n"
    "\n"
    "  --help                      show this text and end\n"
    "  --version                   show the version and end\n"
    "  --check-login <user name>   prepare the data folder and the database as a start does, check the\n"
    "                              password read from the first line of standard input, and end\n"
    "                              (exit status 0 when the login would be admitted)\n"
    "  --init-server               set up the empty PostgreSQL database that Config.ini names: the\n"
    "                              tables, the administrator admin (empty password) and the print\n"
    "                              settings, all or nothing, and end (exit status 0 when done; a\n"
    "                              database holding any table is refused and left as it is, status 1)\n"
    "\n"
    "The data folder is Data/ beside the program when that folder is writable or a file named\n"
    "\"portable\" lies beside the program; otherwise it is the user's own folder,\n"
    "~/.local/share/piaoantong/Data, made on the first start from the delivered files.");

// A check run by a script has nobody to close a box: what a start would show goes to the error stream, and
// every question is answered No.
class ConsolePrompts : public PromptHandler
{
public:
    void showMessage(BoxKind, const QString& title, const QString& text) override
    {
        QString flat = text;
        flat.replace(u'\r', u' ');
        QTextStream(stderr) << title << ": " << flat.simplified() << '\n';
    }
    bool askYesNo(const QString& title, const QString& text, bool) override
    {
        showMessage(BoxKind::Plain, title, text);
        return false;
    }
};

// For scripts and package checks: a login without a window, on exactly the data a start would use.
int CheckLoginFromStandardInput(const QString& userName)
{
    QTextStream in(stdin);
    const std::optional<TCurrentUser> user = CheckLogin(userName, in.readLine());
    QTextStream out(stdout);
    if (!user) {
        out << "login refused: " << userName << '\n';
        return 1;
    }
    out << "login admitted: " << user->UserName << " (" << user->Power << ")\n";
    return 0;
}

// For an administrator setting up an office's server: the desk's own Config.ini names the database.
int InitServerFromCommandLine()
{
    QString message;
    const ServerSetup outcome =
        SetUpEmptyServerDatabase(QStringLiteral("piaoantong --init-server"), &message);
    QTextStream(outcome == ServerSetup::Created ? stdout : stderr) << message << '\n';
    return outcome == ServerSetup::Created ? 0 : 1;
}

bool hasArgument(int argc, char* argv[], const char* option)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], option) == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    // The program started by itself to read an Access file: before any application object, settings or
    // database, so that the reader touches nothing but the file.
    if (const std::optional<int> read = RunJetReaderIfAsked(argc, argv))
        return *read;
    if (const std::optional<int> answered =
            AnswerInformationOptions(argc, argv, QStringLiteral("piaoantong"), kUsage))
        return *answered;

    // The console commands show no window, so they run without a display too (an administrator over ssh).
    const bool initServer = hasArgument(argc, argv, "--init-server");
    const bool console = initServer || hasArgument(argc, argv, "--check-login");
    if (console && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const qsizetype check = arguments.indexOf(QStringLiteral("--check-login"));
    ConsolePrompts consolePrompts;
    if (console)
        Prompts::setHandler(&consolePrompts);
    if (!SetUpApplication(app))
        return 1;
    if (initServer)
        return InitServerFromCommandLine();
    QString unreachable;
    if (!BringDatabaseUpToDateAtStart(&unreachable))
        return 1;
    if (check > 0)
        return CheckLoginFromStandardInput(arguments.value(check + 1));

    // Closing the login window must not end the process before the main window exists.
    QApplication::setQuitOnLastWindowClosed(false);
    if (!RunLogin(unreachable))
        return 0;

    const AppWindows windows;
    QApplication::setQuitOnLastWindowClosed(true);
    windows.frmMain->show();
    return QApplication::exec();
}
