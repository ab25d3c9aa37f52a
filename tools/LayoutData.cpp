// Lays out the Data folder beside a freshly built program: copies the delivered files that are missing and
// makes the database from the schema when there is none. Nothing that exists is ever overwritten: the
// folder holds the user's receipts, settings and layouts.
#include "DatabaseFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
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
    const QDir source(args.at(1));
    const QString target = args.at(2);
    if (!QDir().mkpath(target)) {
        err << "cannot create " << target << "\n";
        return 1;
    }
    QDirIterator it(source.path(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo item(it.next());
        const QString to = target + u'/' + source.relativeFilePath(item.filePath());
        if (item.isDir()) {
            QDir().mkpath(to);
        } else if (!QFileInfo::exists(to) && !QFile::copy(item.filePath(), to)) {
            err << "cannot copy " << item.filePath() << "\n";
            return 1;
        }
    }
    const QString database = target + QStringLiteral("/Data.db");
    if (!QFileInfo::exists(database)) {
        QString error;
        if (!CreateDatabaseFromSchema(database, &error)) {
            err << "cannot create " << database << ": " << error << "\n";
            return 1;
        }
    }
    return 0;
}
