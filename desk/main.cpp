#include "AppWindows.h"
#include "JetReaderProcess.h"
#include "Login.h"
#include "Prompts.h"
#include "Startup.h"
#include "ufrmLogin.h"
#include "ufrmMain.h"

#include <QApplication>
#include <QTextStream>

namespace {

const QString kUsage = QStringLiteral(
    "[--help] [--version] [--check-login <user name>]\n"
    "\n"
    "票安通 writes, stores and prints payment receipts for a training school.\n"
    "\n"
    "  --help                      show this text and end\n"
    "  --version                   show the version and end\n"
    "  --check-login <user name>   prepare the data folder and the database as a start does, check the\n"
    "                              password read from the first line of standard input, and end\n"
    "                              (exit status 0 when the login would be admitted)\n"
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

    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const qsizetype check = arguments.indexOf(QStringLiteral("--check-login"));
    ConsolePrompts console;
    if (check > 0)
        Prompts::setHandler(&console);
    QString unreachable;
    if (!SetUpApplication(app) || !BringDatabaseUpToDateAtStart(&unreachable))
        return 1;
    if (check > 0)
        return CheckLoginFromStandardInput(arguments.value(check + 1));

    // Closing the login window must not end the process before the main window exists.
    QApplication::setQuitOnLastWindowClosed(false);
    if (!RunLogin(unreachable))
        return 0;

    CreateAppWindows();
    QApplication::setQuitOnLastWindowClosed(true);
    frmMain->show();
    const int result = QApplication::exec();
    DestroyAppWindows();
    return result;
}
