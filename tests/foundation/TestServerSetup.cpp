// An office's server database set up by the program: an empty database of the test cluster gets every table,
// the delivered administrator and the print settings in one transaction, as the embedded file gets them from
// its schema; a database holding tables is refused and left alone; a start on an empty database asks first.
// The cluster is named by PIAOANTONG_TEST_PG ("host:port database user", scripts/test.sh starts one); each
// test works in a database of its own beside the named one, made empty for it and dropped afterwards.
#include "ADOHelper.h"
#include "AppPaths.h"
#include "CurrentUser.h"
#include "DatabaseFile.h"
#include "IniHelper.h"
#include "Login.h"
#include "OperationLog.h"
#include "SchemaVersion.h"
#include "ServerSetup.h"
#include "Startup.h"
#include "TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QTest>

#include <memory>

namespace {

const char* const kAdminConnection = "server-setup-admin";

// The delivered rows that both schemas lay in, as text: what a new office finds before anyone typed anything.
const QStringList kDeliveredRowQueries = {
    QStringLiteral(
        "select id, Logo, QRCode, ReceiptTitle, BottomRemark, RightRemark from tb_PrintSetting order by id"),
    QStringLiteral("select UserName, RealName, Power, Status from tb_User order by ID"),
    QStringLiteral("select Name from tb_PayType order by ID"),
    QStringLiteral("select Name from tb_ProductUnit order by ID"),
    QStringLiteral("select Name from tb_StudyTime order by ID"),
    QStringLiteral("select Name from tb_Remark order by ID"),
    QStringLiteral("select Name from tb_School order by ID"),
    QStringLiteral("select count(*) from tb_ReceiptMain"),
    QStringLiteral("select count(*) from tb_Student"),
};

QStringList rowsAsText(const QString& sql)
{
    QStringList rows;
    Query query;
    GetQuery(query, sql);
    while (query.next()) {
        QStringList cells;
        for (int c = 0; c < query.record().count(); ++c)
            cells << query.value(c).toString();
        rows << cells.join(u'|');
    }
    return rows;
}

bool hasHan(const QString& text)
{
    static const QRegularExpression han(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    return text.contains(han);
}

} // namespace

class TestServerSetup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void setsUpAnEmptyDatabaseAsTheFileIsDelivered();
    void refusesADatabaseHoldingTables_data();
    void refusesADatabaseHoldingTables();
    void aFailedSetupLeavesTheDatabaseEmpty();
    void aDeskWithoutAServerIsTold();
    void startOffersTheSetup_data();
    void startOffersTheSetup();

private:
    // Runs one statement as the cluster's administrator, outside any transaction (databases are made so).
    void admin(const QString& sql);
    QStringList relationsInDatabase();

    QStringList m_server;
    QString m_database;
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<RecordingPrompts> m_prompts;
};

void TestServerSetup::initTestCase()
{
    m_server = TestServer();
    if (m_server.isEmpty())
        QSKIP("no PostgreSQL server named in PIAOANTONG_TEST_PG (\"host:port database user\"); "
              "scripts/test.sh starts one when PostgreSQL is installed");
    m_database = m_server.value(1) + QStringLiteral("_setup");
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QLatin1String(kAdminConnection));
    const QString source = m_server.value(0);
    const qsizetype colon = source.lastIndexOf(u':');
    db.setHostName(colon > 0 ? source.left(colon) : source);
    if (colon > 0)
        db.setPort(source.mid(colon + 1).toInt());
    db.setDatabaseName(m_server.value(1));
    db.setUserName(m_server.value(2));
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    // Dropping a database that is not there yet is no news.
    admin(QStringLiteral("set client_min_messages = warning"));
}

void TestServerSetup::admin(const QString& sql)
{
    QSqlQuery query(QSqlDatabase::database(QLatin1String(kAdminConnection)));
    QVERIFY2(query.exec(sql), qPrintable(query.lastError().text() + u'\n' + sql));
}

void TestServerSetup::init()
{
    // A database of our own, empty as `createdb` leaves it.
    admin(QStringLiteral("drop database if exists %1 with (force)").arg(m_database));
    admin(QStringLiteral("create database %1 template template0 encoding 'UTF8'").arg(m_database));
    m_folder = std::make_unique<TempProgramFolder>(false);
    m_prompts = std::make_unique<RecordingPrompts>();
    UseTestServer({m_server.value(0), m_database, m_server.value(2)});
    WriteIniString(kMainSection, "DatabaseBackupPath", m_folder->path() + "/备份");
    CurrentUser = {};
}

void TestServerSetup::cleanup()
{
    m_prompts.reset();
    m_folder.reset();
    admin(QStringLiteral("drop database if exists %1 with (force)").arg(m_database));
}

void TestServerSetup::cleanupTestCase()
{
    QSqlDatabase::removeDatabase(QLatin1String(kAdminConnection));
}

QStringList TestServerSetup::relationsInDatabase()
{
    return GetStringList(QStringLiteral(
                             "select c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                             "where n.nspname = 'public' and c.relkind in ('r', 'v') order by 1"))
        .value_or(QStringList{QStringLiteral("(unreadable)")});
}

void TestServerSetup::setsUpAnEmptyDatabaseAsTheFileIsDelivered()
{
    QString message;
    QCOMPARE(SetUpEmptyServerDatabase("test", &message), ServerSetup::Created);
    QVERIFY2(message.contains(m_database) && message.contains("admin") &&
                 message.contains(QStringLiteral("第 %1 版").arg(KnownSchemaVersion())) &&
                 !message.contains(u'%'),
             qPrintable(message));

    // The upgrade path finds it current: the start goes straight on to the login, with nothing to say.
    QString error;
    QCOMPARE(ConfiguredSchemaVersion(&error).value_or(-1), KnownSchemaVersion());
    QString unreachable;
    QVERIFY(BringDatabaseUpToDateAtStart(&unreachable));
    QVERIFY(unreachable.isEmpty());
    QVERIFY(m_prompts->boxes.isEmpty());

    // The delivered administrator logs in with the empty password, and nobody else does.
    const std::optional<TCurrentUser> user = CheckLogin("admin", "");
    QVERIFY(user.has_value());
    QCOMPARE(user->Power, kPowerAdmin);
    QVERIFY(!CheckLogin("admin", "admin").has_value());

    // The same delivered rows as the embedded file's schema lays in.
    QStringList onServer;
    for (const QString& sql : kDeliveredRowQueries)
        onServer << sql << rowsAsText(sql);
    TempProgramFolder file;
    QStringList inFile;
    for (const QString& sql : kDeliveredRowQueries)
        inFile << sql << rowsAsText(sql);
    QCOMPARE(onServer, inFile);
    AppPaths::setProgramFolder(m_folder->path());

    // The setup is in the operation log; the receipts' own trail starts empty.
    QCOMPARE(rowsAsText("select UserName, Action, ReceiptNO from tb_OperationLog"),
             QStringList{QStringLiteral("|%1|").arg(kLogCreateDatabase)});
    QVERIFY(rowsAsText("select Detail from tb_OperationLog").value(0).contains("test"));

    // A second setup is refused and changes nothing.
    const QStringList before = relationsInDatabase();
    QCOMPARE(SetUpEmptyServerDatabase("test", &message), ServerSetup::NotEmpty);
    QVERIFY2(message.contains(m_database) && message.contains("没有做任何改动"), qPrintable(message));
    QCOMPARE(relationsInDatabase(), before);
    QCOMPARE(rowsAsText("select count(*) from tb_OperationLog"), QStringList{"1"});
}

void TestServerSetup::refusesADatabaseHoldingTables_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("ours");
    // Some program's table where ours were meant to go: the wrong database named in Config.ini.
    QTest::newRow("somebody else's") << "stock_item" << false;
    // One table of ours is enough: that database is the schema versions' business, never set up anew.
    QTest::newRow("one of ours") << "tb_Student" << true;
}

void TestServerSetup::refusesADatabaseHoldingTables()
{
    QFETCH(QString, table);
    QFETCH(bool, ours);
    ExecFixtureSql(QStringLiteral("create table %1 (ID integer)").arg(table));
    const QStringList before = relationsInDatabase();

    QString message;
    QCOMPARE(SetUpEmptyServerDatabase("test", &message), ServerSetup::NotEmpty);
    QVERIFY2(message.contains("没有做任何改动"), qPrintable(message));
    QCOMPARE(message.contains(table.toLower()), !ours);
    QCOMPARE(relationsInDatabase(), before);

    // Nor is it offered at start: somebody else's database ends the start with the reason, ours goes on its
    // way.
    QString unreachable;
    QCOMPARE(OfferServerSetupAtStart(&unreachable), ours);
    QVERIFY(m_prompts->questions.isEmpty());
    if (!ours) {
        QCOMPARE(m_prompts->boxes.size(), 1);
        QCOMPARE(m_prompts->boxes[0].title, QString("错误"));
        QVERIFY(m_prompts->boxes[0].text.contains(table.toLower()));
    }
    QCOMPARE(relationsInDatabase(), before);
}

void TestServerSetup::aFailedSetupLeavesTheDatabaseEmpty()
{
    // A type under the name of a table made halfway through the schema: the tables before it are made, then
    // the server refuses that one.
    ExecFixtureSql("create type tb_user as (x integer)");
    QString message;
    QCOMPARE(SetUpEmptyServerDatabase("test", &message), ServerSetup::Failed);
    QVERIFY2(message.contains("数据库保持原样") && message.contains("tb_user"), qPrintable(message));
    QCOMPARE(relationsInDatabase(), QStringList());
}

// --init-server at a desk still on its embedded file: the setting it lacks is named, and nothing is touched.
void TestServerSetup::aDeskWithoutAServerIsTold()
{
    WriteIniString(kMainSection, "DatabaseProvider", "access");
    QString message;
    QCOMPARE(SetUpEmptyServerDatabase("test", &message), ServerSetup::NotServer);
    QVERIFY2(message.contains(AppPaths::configFile()) && message.contains("DatabaseProvider=postgresql"),
             qPrintable(message));
    QVERIFY(!QFile::exists(AppPaths::databaseFile()));
}

void TestServerSetup::startOffersTheSetup_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("english");
    QTest::newRow("yes") << true << false;
    QTest::newRow("no") << false << false;
    QTest::newRow("yes, in English") << true << true;
    QTest::newRow("no, in English") << false << true;
}

void TestServerSetup::startOffersTheSetup()
{
    QFETCH(bool, yes);
    QFETCH(bool, english);
    if (english) {
        QVERIFY(QFile::copy(PIAOANTONG_SOURCE_DIR "/Data/Language/English.ini",
                            m_folder->dataPath() + "/Language/English.ini"));
        WriteIniString(kMainSection, "CurrentLanguage", "English");
    }
    m_prompts->answer = yes;
    QString unreachable;
    const bool goesOn = BringDatabaseUpToDateAtStart(&unreachable);

    QCOMPARE(goesOn, yes);
    QVERIFY(unreachable.isEmpty());
    QCOMPARE(m_prompts->questions.size(), 1);
    QVERIFY(m_prompts->questions[0].contains(m_database));
    QCOMPARE(m_prompts->defaultYes, QList<bool>{true});
    QCOMPARE(m_prompts->boxes.size(), 2);
    const QString said = m_prompts->boxes[1].text;
    QVERIFY(said.contains(m_database));
    if (yes) {
        QVERIFY(said.contains("admin"));
        QVERIFY(CheckLogin("admin", "").has_value());
        QCOMPARE(ConfiguredSchemaVersion(nullptr).value_or(-1), KnownSchemaVersion());
    } else {
        QVERIFY(said.contains("--init-server"));
        QCOMPARE(relationsInDatabase(), QStringList());
    }
    for (const RecordingPrompts::Box& box : m_prompts->boxes) {
        QVERIFY2(hasHan(box.title + box.text) != english, qPrintable(box.title + ": " + box.text));
        QVERIFY2(!box.text.contains(u'%'), qPrintable(box.text));
    }
}

QTEST_MAIN(TestServerSetup)
#include "TestServerSetup.moc"
