#pragma once

#include <functional>

#include "Prompts.h"

#include "ADOHelper.h"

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
    int askChoice(const QString& title, const QString& text, const QStringList& choices,
                  int defaultIndex) override;
    QString askText(const QString& title, const QString& label, const QString& text) override;
    bool keepWaiting(int waitedMs) override;
    void waitEnded() override;
    QString chooseOpenFile(const QString& title, const QString& filter, const QString& folder) override;
    QString chooseSaveFile(const QString& title, const QString& proposedPath, const QString& filter) override;
    QString chooseFolder(const QString& title) override;
    bool openWithShell(const QUrl& url) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;
    void endProgram() override;

    QString lastText() const { return boxes.isEmpty() ? QString() : boxes.last().text; }

    // Boxes run a real modal loop, as a person's would: a box opened where it must not be (inside a widget's
    // own signal) lets the toolkit delete that widget under it.
    bool modalBoxes = false;

    QList<Box> boxes;
    QStringList questions;
    QList<bool> defaultYes; // per question: whether Enter would have answered Yes
    bool answer = true;
    QList<bool> nextAnswers; // answers to the next questions in turn; `answer` once they are used up
    // While a change waits for another desk: called on every turn of the wait; false gives up. The count of
    // calls, and of ends, is kept.
    std::function<bool(int waitedMs)> onWaiting;
    int waitingCalls = 0;
    int waitsEnded = 0;
    QList<QStringList> choiceLists; // the answers each choice question offered
    int choice = -1;                // what every choice question is answered (-1: Cancel)
    QStringList textAnswers;        // the answers to the next text questions in turn; Cancel once used up
    QStringList textOffers;         // the text each text question offered
    QString pathToChoose;
    QString lastFolder; // where the last open-file dialog would have opened
    QList<QUrl> opened;
    bool shellOpens = true; // whether the desktop has a program that opens what it is handed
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

class QTableWidget;

// Types into a cell of an editable grid the way a clerk does: the first key opens the in-place editor, the
// rest go to it.
void TypeIntoCell(QTableWidget* grid, int row, int column, const QString& text);

// Runs one statement on the test database directly (bypassing the program), for setting up fixtures.
void ExecFixtureSql(const QString& sql, const QVariantList& params = {});

struct Receipt;
// A receipt as the editor hands it to a save: dated 2026-12-13 09:30:05, paid in cash by student S001 张三,
// one line of 学费, 1 期 at `price` (as typed), and its total in figures and in capitals. A test changes what
// it is about.
Receipt SampleReceipt(const QString& number, const QString& price = QStringLiteral("100.00"));
// A receipt for printing, stored straight into the database: paid by WeChat on 2016-06-23 10:20:30 by 张小明
// (S001, 实验中学), with `lines` lines 钢琴课1, 钢琴课2 … of 1 期 at `price` each, the total and `capitals`.
void InsertPrintedReceipt(const QString& receiptNO, int lines, double price = 100.0,
                          const QString& capitals = QStringLiteral("壹佰元整"));

// The standard output of a tool (pdftotext, pdfinfo, pdftoppm …) run to its end; empty when it does not
// finish within a minute.
QString RunTool(const QString& program, const QStringList& arguments);
// A PDF's text as pdftotext lays it out.
QString PdfText(const QString& pdf);

namespace report {
struct LayoutNode;
struct PreparedItem;
struct PreparedReport;
} // namespace report
// The first element of that Name in a layout's tree (the node itself included), or none.
const report::LayoutNode* FindNamedNode(const report::LayoutNode& node, const QString& name);
// The first printed item of the object of that name, or none.
const report::PreparedItem* PreparedItemNamed(const report::PreparedReport& report, const QString& name);
// The same on a connection the caller holds, for fixtures of many rows (a server connection takes a while).
void ExecFixtureSql(DbConnection& connection, const QString& sql, const QVariantList& params = {});

// The PostgreSQL server the server tests use, "host:port database user" in PIAOANTONG_TEST_PG
// (scripts/test.sh starts one); empty when none is named.
QStringList TestServer();
// Points the current program folder's settings at the test server.
void UseTestServer(const QStringList& server);
// Gives the test server a fresh schema, from the delivered server schema (or another script of the same
// kind). False with the failing statement.
bool ResetTestServerSchema(QString* error,
                           const QString& schemaFile = QStringLiteral(":/foundation/schema-postgresql.sql"));

// Tests that must hold on every database run twice: as they are, on the embedded file, and as their server
// variant (PIAOANTONG_TEST_PROVIDER=postgresql, set by CTest), on the test server.
bool TestRunsOnServer();
// Why this run cannot take place (the server variant without a server named); empty when it can.
QString TestDatabaseUnavailable();

// A program folder on the database of this run: the embedded file, or the test server with a fresh schema.
class TestDatabaseFolder : public TempProgramFolder
{
public:
    TestDatabaseFolder();
};
