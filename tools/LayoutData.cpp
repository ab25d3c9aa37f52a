// Lays out the Data folder beside a freshly built program: brings the delivered files up to date as a start
// of the program does (missing ones copied, unchanged copies replaced by newer ones, changed ones kept) and
// makes the database from the schema when there is none. The database, the settings and every file the user
// changed or made stay as they are.
#include "DataFolder.h"
#include "DatabaseFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        err << "usage: LayoutData <delivered Data folder> <target Data folder>\n";
        return 2;
    }
    const QString target = args.at(2);
    QString error;
    if (!UpdateDeliveredFiles(args.at(1), target, &error)) {
        err << error << "\n";
        return 1;
    }
    const QString database = target + QStringLiteral("/Data.db");
    if (!QFileInfo::exists(database) && !CreateDatabaseFromSchema(database, &error)) {
        err << "cannot create " << database << ": " << error << "\n";
        return 1;
    }
    return 0;
}
