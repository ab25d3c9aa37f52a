// Lays out the Data folder beside a freshly built program: copies the delivered files that are missing and
// makes the database from the schema when there is none. Nothing that exists is ever overwritten: the
// folder holds the user's receipts, settings and layouts.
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
    if (!CopyMissingDeliveredFiles(args.at(1), target, &error)) {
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
