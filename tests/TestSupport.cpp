/*
 * Test fixtures. RecordingPrompts takes over the program's prompts while it exists, records each
 * box and question, and answers from fields the test sets. TempProgramFolder creates a temporary
 * program folder holding a copy of Config.ini and optionally a database, and points the program's
 * paths at it. TestDatabaseFolder builds on it and, for the server variant, writes the server
 * settings and resets that server's schema. Helpers run fixture SQL on a connection, run external
 * tools, and search layouts and prepared reports by name.
 */
#include "TestSupport.h"

#include "ADOHelper.h"
#include "AppPaths.h"
#include "DatabaseFile.h"
#include "IniHelper.h"
#include "Money.h"
#include "MoneyCapitals.h"
#include "ReceiptStore.h"
#include "ReportEngine.h"
#include "ServerSetup.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

RecordingPrompts::RecordingPrompts()
{
    // Registered for the object's lifetime; the destructor unregisters it, so later prompts do not
    // reach a destroyed object.
    Prompts::setHandler(this);
}

RecordingPrompts::~RecordingPrompts()
{
    Prompts::setHandler(nullptr);
}

void RecordingPrompts::showMessage(BoxKind kind, const QString& title, const QString& text)
{
    boxes.append({kind, title, text});
    if (modalBoxes) {
        QDialog box(QApplication::activeWindow());
        box.setWindowTitle(title);
        // The box accepts itself after 50 ms. The test does not block, yet a real modal loop still
        // runs while the box is open.
        QTimer::singleShot(50, &box, &QDialog::accept);
        box.exec();
    }
}

bool RecordingPrompts::askYesNo(const QString& title, const QString& text, bool enterMeansYes)
{
    boxes.append({BoxKind::Plain, title, text});
    questions.append(text);
    defaultYes.append(enterMeansYes);
    // Queued answers are used in order, then `answer`: with nextAnswers {false, true} and answer
    // true, the replies are false, true, true, true …
    return nextAnswers.isEmpty() ? answer : nextAnswers.takeFirst();
}

// The default index is ignored; every choice question gets `choice`.
int RecordingPrompts::askChoice(const QString& title, const QString& text, const QStringList& choices, int)
{
    boxes.append({BoxKind::Plain, title, text});
    questions.append(text);
    choiceLists.append(choices);
    return choice;
}

QString RecordingPrompts::askText(const QString& title, const QString& label, const QString& text)
{
    boxes.append({BoxKind::Plain, title, label});
    questions.append(label);
    textOffers.append(text);
    // A null string once the queue is empty, which callers take as Cancel.
    return textAnswers.isEmpty() ? QString() : textAnswers.takeFirst();
}

bool RecordingPrompts::keepWaiting(int waitedMs)
{
    ++waitingCalls;
    // Without onWaiting the wait always goes on.
    return onWaiting ? onWaiting(waitedMs) : true;
}

void RecordingPrompts::waitEnded()
{
    ++waitsEnded;
}

QString RecordingPrompts::chooseOpenFile(const QString&, const QString&, const QString& folder)
{
    lastFolder = folder;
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
    return shellOpens;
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
    // Copied from the source tree's Data folder.
    QFile::copy(QStringLiteral(PIAOANTONG_SOURCE_DIR "/Data/Config.ini"),
                dataPath() + QStringLiteral("/Config.ini"));
    // Made writable for the owner, whatever permissions the copy brought along, so tests can write
    // settings.
    QFile::setPermissions(dataPath() + QStringLiteral("/Config.ini"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // From here on the program's paths resolve into this temporary folder.
    AppPaths::setProgramFolder(path());
    if (withDatabase) {
        QString error;
        if (!CreateDatabaseFromSchema(databasePath(), &error))
            qFatal("cannot create the test database: %s", qPrintable(error));
    }
}

void TempProgramFolder::writeFile(const QString& relativePath, const QByteArray& content) const
{
    // Missing parent folders are created first; a short write counts as a failure and aborts the
    // run.
    QFile file(path() + u'/' + relativePath);
    QDir().mkpath(QFileInfo(file).path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
}

QByteArray TempProgramFolder::readFile(const QString& relativePath) const
{
    QFile file(path() + u'/' + relativePath);
    // An unreadable file gives an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Receipt SampleReceipt(const QString& number, const QString& price)
{
    Receipt receipt;
    receipt.ReceiptNO = number;
    receipt.ReceiptDate = QDateTime(QDate(2026, 12, 13), QTime(9, 30, 5));
    receipt.PayType = QStringLiteral("现金");
    receipt.StudentNO = QStringLiteral("S001");
    receipt.StudentName = QStringLiteral("张三");
    // The total goes through cents, and the capitals are built from those cents, so they agree
    // with totalCents.
    receipt.totalCents = MoneyToCents(price.toDouble());
    receipt.TotalMoneyBig = MoneyToCapitals(CentsToMoney(receipt.totalCents));
    receipt.lines.push_back({QStringLiteral("学费"), QStringLiteral("期"), QStringLiteral("1"), price,
                             FormatMoney(price.toDouble()), QString()});
    return receipt;
}

void InsertPrintedReceipt(const QString& receiptNO, int lines, double price, const QString& capitals)
{
    DbConnection connection;
    // TotalMoney is price × lines: three lines at 100.0 store 300.
    ExecFixtureSql(
        connection,
        QStringLiteral("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, PayType, Accountant, Recheck,"
                       " Cashier, TotalMoney, TotalMoneyBig, StudentNO, StudentName, School)"
                       " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {receiptNO, QStringLiteral("2016-06-23 10:20:30"), QStringLiteral("微信"), QStringLiteral("李会计"),
         QStringLiteral("王复核"), QStringLiteral("赵出纳"), price * lines, capitals, QStringLiteral("S001"),
         QStringLiteral("张小明"), QStringLiteral("实验中学")});
    // Line indices and product suffixes run from 1 up to `lines`.
    for (int i = 1; i <= lines; ++i) {
        ExecFixtureSql(
            connection,
            QStringLiteral("insert into tb_ReceiptDetail ([index], ReceiptNO, Product, ProUnit, Price, Num,"
                           " SubTotal, Money1, Money2, Money3, Money4, Money5, Money6)"
                           " values (?, ?, ?, ?, ?, ?, ?, '0', '0', '0', '0', '1', '￥')"),
            {i, receiptNO, QStringLiteral("钢琴课%1").arg(i), QStringLiteral("期"), price, 1, price});
    }
}

void ExecFixtureSql(const QString& sql, const QVariantList& params)
{
    // Opens a new connection for each statement; the overload below reuses one for many rows.
    DbConnection connection;
    ExecFixtureSql(connection, sql, params);
}

void ExecFixtureSql(DbConnection& connection, const QString& sql, const QVariantList& params)
{
    if (!connection.isOpen())
        qFatal("fixture database not open: %s", qPrintable(connection.errorText()));
    QSqlQuery query(connection.database());
    // A server prepares no table definitions; a statement without values runs as it is.
    const bool done = params.isEmpty() ? query.exec(AdaptSql(sql, connection.kind())) : [&] {
        connection.prepare(query, sql);
        for (const QVariant& value : params)
            query.addBindValue(value);
        return query.exec();
    }();
    if (!done)
        qFatal("fixture statement failed: %s", qPrintable(query.lastError().text()));
}

QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Waits up to 60 s. A timeout, or a program that fails to start, gives an empty string, the
    // same as a tool that printed nothing.
    if (!process.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString PdfText(const QString& pdf)
{
    // "-" makes pdftotext write to standard output, which RunTool returns.
    return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

const report::LayoutNode* FindNamedNode(const report::LayoutNode& node, const QString& name)
{
    // Depth first, the node before its children, so the first match in document order wins.
    if (node.attr(u"Name") == name)
        return &node;
    for (const report::LayoutNode& child : node.children) {
        if (const report::LayoutNode* found = FindNamedNode(child, name))
            return found;
    }
    return nullptr;
}

const report::PreparedItem* PreparedItemNamed(const report::PreparedReport& report, const QString& name)
{
    // Pages in order, then items in order: the first printed occurrence wins.
    for (const report::PreparedPage& page : report.pages) {
        for (const report::PreparedItem& item : page.items) {
            if (item.object->name == name)
                return &item;
        }
    }
    return nullptr;
}

QStringList TestServer()
{
    // Exactly three space-separated parts, such as "localhost:5432 db user", count as a server;
    // any other count gives an empty list.
    const QStringList server = qEnvironmentVariable("PIAOANTONG_TEST_PG").split(u' ', Qt::SkipEmptyParts);
    return server.size() == 3 ? server : QStringList();
}

void UseTestServer(const QStringList& server)
{
    WriteIniString(kMainSection, QStringLiteral("DatabaseProvider"), QStringLiteral("postgresql"));
    WriteIniString(QStringLiteral("postgresql"), QStringLiteral("DataSource"), server.value(0));
    WriteIniString(QStringLiteral("postgresql"), QStringLiteral("Database"), server.value(1));
    WriteIniString(QStringLiteral("postgresql"), QStringLiteral("UserID"), server.value(2));
    WriteIniString(QStringLiteral("postgresql"), QStringLiteral("Password"),
                   EncryptString(QStringLiteral("unused with trust"), DecryptKey(), 0x33));
}

bool ResetTestServerSchema(QString* error, const QString& schemaFile)
{
    DbConnection connection;
    if (!connection.isOpen()) {
        *error = connection.errorText();
        return false;
    }
    QSqlQuery query(connection.database());
    // One transaction: a server commits the whole new schema at once, much faster than table by table.
    DbTransaction transaction(connection);
    if (!transaction.isActive()) {
        *error = transaction.errorText();
        return false;
    }
    // The view over the receipts goes first: a server refuses to drop a table a view still reads.
    if (!query.exec(QStringLiteral("drop view if exists v_ReceiptSearchWords"))) {
        *error = query.lastError().text();
        return false;
    }
    // The program's tables plus two more tables that the schema also creates.
    for (const QString& table : ProgramTables() + QStringList{QStringLiteral("tb_ReceiptSearch"),
                                                              QStringLiteral("tb_SchemaVersion")}) {
        if (!query.exec(QStringLiteral("drop table if exists ") + table)) {
            *error = query.lastError().text();
            return false;
        }
    }
    QFile schema(schemaFile);
    if (!schema.open(QIODevice::ReadOnly)) {
        *error = schema.errorString();
        return false;
    }
    const QStringList statements = SqlScriptStatements(QString::fromUtf8(schema.readAll()));
    for (const QString& statement : statements) {
        // Blank pieces of the script are skipped; a failing statement is returned together with
        // its error text.
        if (!statement.trimmed().isEmpty() && !query.exec(statement)) {
            *error = query.lastError().text() + u'\n' + statement;
            return false;
        }
    }
    if (!transaction.commit()) {
        *error = transaction.errorText();
        return false;
    }
    return true;
}

bool TestRunsOnServer()
{
    return qEnvironmentVariable("PIAOANTONG_TEST_PROVIDER") == u"postgresql";
}

QString TestDatabaseUnavailable()
{
    // Only the server variant with no server named is unavailable; the embedded variant always
    // runs.
    if (TestRunsOnServer() && TestServer().isEmpty())
        return QStringLiteral(
            "no PostgreSQL server named in PIAOANTONG_TEST_PG (\"host:port database user\"); "
            "scripts/test.sh starts one");
    return QString();
}

// The base folder gets an embedded database only when the run is not on the server.
TestDatabaseFolder::TestDatabaseFolder() : TempProgramFolder(!TestRunsOnServer())
{
    if (!TestRunsOnServer())
        return;
    UseTestServer(TestServer());
    QString error;
    // A schema that cannot be reset aborts the whole run.
    if (!ResetTestServerSchema(&error))
        qFatal("cannot give the test server a fresh schema: %s", qPrintable(error));
}

void TypeIntoCell(QTableWidget* grid, int row, int column, const QString& text)
{
    grid->setFocus();
    grid->setCurrentCell(row, column);
    // The first character, sent as a Latin-1 key, opens the cell's editor, which then takes the
    // focus.
    QTest::keyClick(grid, text.at(0).toLatin1());
    QWidget* input = QApplication::focusWidget();
    // On failure QVERIFY returns from this function, so the remaining characters are not typed.
    QVERIFY(input && input != grid);
    if (text.size() > 1)
        QTest::keyClicks(input, text.mid(1));
}
