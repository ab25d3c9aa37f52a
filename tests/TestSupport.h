#pragma once

#include "Prompts.h"

#include <QList>
#include <QTemporaryDir>
#include <QUrl>

// Stands in for the person at the desk: records every box, answers every question, picks the given paths.
class RecordingPrompts : public PromptHandler
{
public:
    struct Box
    {
        BoxKind kind;
        QString title;
        QString text;
    };

    RecordingPrompts();
    ~RecordingPrompts() override;

    void showMessage(BoxKind kind, const QString& title, const QString& text) override;
    bool askYesNo(const QString& title, const QString& text, bool defaultYes) override;
    QString chooseOpenFile(const QString& title, const QString& filter) override;
    QString chooseSaveFile(const QString& title, const QString& proposedPath, const QString& filter) override;
    QString chooseFolder(const QString& title) override;
    bool openWithShell(const QUrl& url) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;
    void endProgram() override;

    QString lastText() const { return boxes.isEmpty() ? QString() : boxes.last().text; }

    QList<Box> boxes;
    QStringList questions;
    QList<bool> defaultYes; // per question: whether Enter would have answered Yes
    bool answer = true;
    QList<bool> nextAnswers; // answers to the next questions in turn; `answer` once they are used up
    QString pathToChoose;
    QList<QUrl> opened;
    QStringList started;
    int endRequests = 0;
};

// A program folder of its own for one test: Data/Config.ini as delivered, a database made from the schema.
class TempProgramFolder
{
public:
    explicit TempProgramFolder(bool withDatabase = true);

    QString path() const { return m_dir.path(); }
    QString dataPath() const { return m_dir.path() + QStringLiteral("/Data"); }
    QString databasePath() const { return dataPath() + QStringLiteral("/Data.db"); }
    void writeFile(const QString& relativePath, const QByteArray& content) const;
    QByteArray readFile(const QString& relativePath) const;

private:
    QTemporaryDir m_dir;
};

// Runs one statement on the test database directly (bypassing the program), for setting up fixtures.
void ExecFixtureSql(const QString& sql, const QVariantList& params = {});
