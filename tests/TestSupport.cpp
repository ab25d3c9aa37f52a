#include "TestSupport.h"

#include "ADOHelper.h"
#include "AppPaths.h"
#include "DatabaseFile.h"

#include <QDir>
#include <QFile>
#include <QTest>

RecordingPrompts::RecordingPrompts()
{
    Prompts::setHandler(this);
}

RecordingPrompts::~RecordingPrompts()
{
    Prompts::setHandler(nullptr);
}

void RecordingPrompts::showMessage(BoxKind kind, const QString& title, const QString& text)
{
    boxes.append({kind, title, text});
}

bool RecordingPrompts::askYesNo(const QString& title, const QString& text, bool enterMeansYes)
{
    boxes.append({BoxKind::Plain, title, text});
    questions.append(text);
    defaultYes.append(enterMeansYes);
    return nextAnswers.isEmpty() ? answer : nextAnswers.takeFirst();
}

QString RecordingPrompts::chooseOpenFile(const QString&, const QString&)
{
    return pathToChoose;
}

QString RecordingPrompts::chooseSaveFile(const QString&, const QString&, const QString&)
{
    return pathToChoose;
}

QString RecordingPrompts::chooseFolder(const QString&)
{
    return pathToChoose;
}

bool RecordingPrompts::openWithShell(const QUrl& url)
{
    opened.append(url);
    return true;
}

bool RecordingPrompts::startProgram(const QString& program, const QStringList&)
{
    started.append(program);
    return true;
}

void RecordingPrompts::endProgram()
{
    ++endRequests;
}

TempProgramFolder::TempProgramFolder(bool withDatabase)
{
    QDir().mkpath(dataPath() + QStringLiteral("/Language"));
    QDir().mkpath(dataPath() + QStringLiteral("/Template"));
    QFile::copy(QStringLiteral(PIAOANTONG_SOURCE_DIR "/Data/Config.ini"),
                dataPath() + QStringLiteral("/Config.ini"));
    QFile::setPermissions(dataPath() + QStringLiteral("/Config.ini"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    AppPaths::setProgramFolder(path());
    if (withDatabase) {
        QString error;
        if (!CreateDatabaseFromSchema(databasePath(), &error))
            qFatal("cannot create the test database: %s", qPrintable(error));
    }
}

void TempProgramFolder::writeFile(const QString& relativePath, const QByteArray& content) const
{
    QFile file(path() + u'/' + relativePath);
    QDir().mkpath(QFileInfo(file).path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
}

QByteArray TempProgramFolder::readFile(const QString& relativePath) const
{
    QFile file(path() + u'/' + relativePath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ExecFixtureSql(const QString& sql, const QVariantList& params)
{
    DbConnection connection;
    if (!connection.isOpen())
        qFatal("fixture database not open: %s", qPrintable(connection.errorText()));
    QSqlQuery query(connection.database());
    query.prepare(sql);
    for (const QVariant& value : params)
        query.addBindValue(value);
    if (!query.exec())
        qFatal("fixture statement failed: %s", qPrintable(query.lastError().text()));
}
