// Prints the scrambled form of a database password for the Password key of a provider section in Config.ini.
// The key is the DecryptKey setting of the Config.ini given (or the built-in default when it sets none); a
// folder without a Config.ini is refused.
#include "ADOHelper.h"
#include "AppPaths.h"
#include "Startup.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTextStream>

int main(int argc, char* argv[])
{
    if (const std::optional<int> answered = AnswerInformationOptions(
            argc, argv, QStringLiteral("piaoantong-scramble"),
            QStringLiteral(
                "<password> [<program folder holding Data/Config.ini>]\n\n"
                "Prints the scrambled form of a database password for the Password key of a server\n"
                "section in Config.ini, scrambled with the DecryptKey of that Config.ini (or the\n"
                "built-in key when it sets none). A folder without Data/Config.ini is refused.\n\n"
                "  --help      show this text and end\n"
                "  --version   show the version and end")))
        return *answered;
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream out(stdout);
    if (args.size() < 2 || args.size() > 3) {
        QTextStream(stderr)
            << "usage: piaoantong-scramble <password> [<program folder holding Data/Config.ini>]\n";
        return 2;
    }
    if (args.size() == 3)
        AppPaths::setProgramFolder(QFileInfo(args.at(2)).absoluteFilePath());
    // A password scrambled with another key than the desk's reads back as garbage there: a folder without the
    // desk's Config.ini is a mistake to be told, not a reason to fall back on the built-in key.
    if (!QFileInfo(AppPaths::configFile()).isFile()) {
        QTextStream(stderr) << "no Config.ini at " << AppPaths::configFile()
                            << ": give the desk's program folder (the one holding Data/Config.ini)\n";
        return 1;
    }
    const QString password = args.at(1);
    if (password.isEmpty() || password.contains(QChar(0))) {
        QTextStream(stderr) << "the password must not be empty\n";
        return 1;
    }
    out << EncryptString(password, DecryptKey(), int(QRandomGenerator::global()->bounded(256))) << '\n';
    return 0;
}
