/*
 * Tests the database helper layer: connection strings built from Config.ini sections, quiet
 * failure when the database file is missing or is not a database, queries and statements with
 * bound values, error reports shown as message boxes, drop-down fillers, password scrambling round
 * trips and the two schema resources. Most tests build a TempProgramFolder, with false where no
 * working database file should exist, and a RecordingPrompts that captures message boxes so a test
 * can count them and read their text. The schema test strips the known dialect differences from
 * both resources and then requires the remaining text to match.
 */
#include "ADOHelper.h"
#include "AppPaths.h"
#include "ComboBoxHelper.h"
#include "IniHelper.h"
#include "SchemaVersion.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

class TestADOHelper : public QObject
{
    Q_OBJECT

private slots:
    void connectionStrings_data();
    void connectionStrings();
    void accessConnectionStringNamesTheDatabase();
    void missingOrForeignDatabaseFailsQuietly_data();
    void missingOrForeignDatabaseFailsQuietly();
    void queriesAndStatements();
    void sqlErrorsShowTheReport();
    void existsIgnoresCaseAndKeepsApostrophes();
    void dropDownFillers();
    void setComboBoxItemIndex_data();
    void setComboBoxItemIndex();
    void decryptString();
    void schemaKeepsForms();
    void serverSchemaFollowsTheEmbeddedOne();
};

void TestADOHelper::connectionStrings_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QString>("expected");

    const QString key = QStringLiteral("PiaoAnTong@13");
    // The stored password is scrambled while the expected strings carry it in clear, so
    // GetConnString must decrypt it.
    const QByteArray scrambled = EncryptString("s3cret", key, 0x5A).toUtf8();
    QTest::newRow("mssql")
        << "mssql"
        << "[mssql]\r\nDataSource=srv\\SQL\r\nDatabase=Receipts\r\nUserID=sa\r\nPassword=" + scrambled +
               "\r\n"
        << "Provider= SQLOLEDB.1; PassWord = s3cret;Persist Security Info = True; User ID = sa; "
           "Initial Catalog = Receipts; Data Source = srv\\SQL;";
    // The provider is given in upper case and the password is only spaces; both the provider match
    // and the blank-password handling are checked, the result showing an empty PassWord.
    QTest::newRow("mssql without password")
        << "MSSQL" << QByteArray("[mssql]\r\nDataSource=srv\r\nDatabase=db\r\nUserID=sa\r\nPassword=   \r\n")
        << "Provider= SQLOLEDB.1; PassWord = ;Persist Security Info = True; User ID = sa; Initial Catalog = "
           "db; "
           "Data Source = srv;";
    // The section header is written in mixed case while the provider is lower case, so the section
    // lookup does not depend on letter case.
    QTest::newRow("sybase_oledb")
        << "sybase_oledb"
        << "[Sybase_OLEDB]\r\nDataSource=ase:5000\r\nUserID=u\r\nPassword=" + scrambled
        << "Provider=Sybase.ASEOLEDBProvider;Data Source=ase:5000;Password=s3cret;User "
           "ID=u;Connect Timeout=60;";
    // No Password key at all still gives an empty pwd value.
    QTest::newRow("sybase_odbc") << "sybase_odbc"
                                 << QByteArray("[sybase_odbc]\r\nDataSource=dsn1\r\nUserID=u\r\n")
                                 << "prodiver={Sybase ASE ODBC Driver};dsn=dsn1;uid=u;pwd=";
    // An unknown provider still makes GetConnString return true, with an empty string.
    QTest::newRow("unknown provider") << "oracle" << QByteArray("[oracle]\r\nDataSource=x\r\n") << "";
}

void TestADOHelper::connectionStrings()
{
    QFETCH(QString, provider);
    QFETCH(QByteArray, section);
    QFETCH(QString, expected);
    TempProgramFolder folder(false);
    RecordingPrompts prompts;
    // Config.ini holds a [Main] section followed by the row's provider section, in CRLF lines.
    folder.writeFile("Data/Config.ini", "[Main]\r\n" + section);
    // Preset so the unknown-provider row proves the output is overwritten with an empty string,
    // not left alone.
    QString connString = "untouched";
    QVERIFY(GetConnString(provider, connString));
    QCOMPARE(connString, expected);
    QVERIFY(prompts.boxes.isEmpty());
}

void TestADOHelper::accessConnectionStringNamesTheDatabase()
{
    TempProgramFolder folder(false);
    QString connString;
    QVERIFY(GetConnString("access", connString));
    // The access string names the database by its native path, so the expected separators follow
    // the platform.
    QCOMPARE(connString, "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
                             QDir::toNativeSeparators(folder.databasePath()) +
                             ";Persist Security Info=False;Jet OLEDB:Database Password=\"PAT@2016\";");
    // The database password is a setting like any other, with the built-in value as its default.
    QVERIFY(WriteIniString(kMainSection, "DatabasePassword", "Other123"));
    QVERIFY(GetConnString("access", connString));
    QVERIFY(connString.endsWith("Password=\"Other123\";"));
}

void TestADOHelper::missingOrForeignDatabaseFailsQuietly_data()
{
    // Empty content means no file is written, so the "missing" row runs with no database at all.
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::newRow("missing") << QByteArray();
    // Two hundred repeated text lines make a file several kilobytes long that is plainly not a
    // database.
    QTest::newRow("not a database") << QByteArray("this is a spreadsheet, not a database\n").repeated(200);
}

void TestADOHelper::missingOrForeignDatabaseFailsQuietly()
{
    QFETCH(QByteArray, content);
    TempProgramFolder folder(false);
    if (!content.isEmpty())
        folder.writeFile("Data/Data.db", content);
    RecordingPrompts prompts;

    // Every helper below fails with a false, closed or empty result, and none of them raises a
    // message box.
    QVERIFY(!TestConnection(3, "access"));
    Query query;
    GetQuery(query, "select * from tb_User");
    QVERIFY(!query.isOpen());
    QVERIFY(!Exists("tb_User", "UserName", "admin"));
    QVERIFY(!GetStringList("select Name from tb_PayType").has_value());
    QVERIFY(!ExecSql("delete from tb_PayType"));
    QVERIFY(prompts.boxes.isEmpty());
    // Never recreated empty behind the user's back.
    QCOMPARE(QFile::exists(folder.databasePath()), !content.isEmpty());
    if (!content.isEmpty()) {
        QCOMPARE(folder.readFile("Data/Data.db"), content);
        // SQLite's English comes after words a clerk reads.
        DbConnection connection;
        // The connection's error text opens with wording meant for the clerk, with the database
        // library's own message following in parentheses.
        QVERIFY2(connection.errorText().startsWith("文件不是数据库，或已损坏（"),
                 qPrintable(connection.errorText()));
    }
}

void TestADOHelper::queriesAndStatements()
{
    TempProgramFolder folder;
    RecordingPrompts prompts;
    QVERIFY(TestConnection(3, "access"));

    // Values are bound through "?" placeholders in every statement helper.
    QVERIFY(InsertSql("insert into tb_School (Name) values (?)", {"实验中学"}));
    QVERIFY(UpdateSql("update tb_School set Name = ? where Name = ?", {"第一中学", "实验中学"}));
    QCOMPARE(GetStringList("select Name from tb_School order by ID").value(), QStringList{"第一中学"});
    // A statement that touches no row reports false, without a message.
    QVERIFY(!DeleteSql("delete from tb_School where Name = ?", {"没有这个学校"}));
    QVERIFY(DeleteSql("delete from tb_School where Name = ?", {"第一中学"}));
    QCOMPARE(GetStringList("select Name from tb_School").value(), QStringList());

    Query query;
    GetQuery(query, "select UserName, Power, Status from tb_User where ID = ?", {1});
    QVERIFY(query.isOpen());
    QVERIFY(query.next());
    // Columns can be read by name in any letter case: "username" finds UserName.
    QCOMPARE(query.value("username").toString(), QString("admin"));
    QCOMPARE(query.value("Power").toString(), QString("管理员"));
    QVERIFY(!query.next());
    QVERIFY(prompts.boxes.isEmpty());
}

void TestADOHelper::sqlErrorsShowTheReport()
{
    TempProgramFolder folder;
    RecordingPrompts prompts;

    Query query;
    GetQuery(query, "select * from tb_Missing");
    QVERIFY(!query.isOpen());
    QCOMPARE(prompts.boxes.size(), 1);
    // Each error box carries the program's title and a report of the form function name, exception
    // class and message, separated by carriage returns.
    QCOMPARE(prompts.boxes[0].title, QString("票安通"));
    QVERIFY(prompts.boxes[0].text.startsWith(
        "函数名：GetQuery\r异常类名：QSqlError::StatementError\r异常信息："));
    QVERIFY(prompts.boxes[0].text.contains("tb_Missing"));

    QVERIFY(!ExecSql("insert into tb_Missing values (1)"));
    QCOMPARE(prompts.boxes.size(), 2);
    QVERIFY(prompts.boxes[1].text.startsWith("函数名：ExecSql\r"));
    // ErrorReportText builds that same report text, so other code can produce it without a query.
    QCOMPARE(ErrorReportText("Exists", "EOleException", "x"),
             QString("函数名：Exists\r异常类名：EOleException\r异常信息：x"));
}

void TestADOHelper::existsIgnoresCaseAndKeepsApostrophes()
{
    TempProgramFolder folder;
    RecordingPrompts prompts;
    // Exists matches without regard to letter case by default; passing false as the fourth
    // argument makes the match exact.
    QVERIFY(Exists("tb_User", "UserName", "Admin"));
    QVERIFY(Exists("tb_User", "UserName", "ADMIN"));
    QVERIFY(!Exists("tb_User", "UserName", "Admin", false));
    QVERIFY(!Exists("tb_User", "UserName", "nobody"));

    // Values are bound, so an apostrophe is an ordinary character, not a broken statement.
    QVERIFY(InsertSql("insert into tb_Teacher (Name) values (?)", {"O'Neil"}));
    QVERIFY(Exists("tb_Teacher", "Name", "o'neil"));
    QCOMPARE(GetStringList("select Name from tb_Teacher").value(), QStringList{"O'Neil"});
    // The classic quote-and-or string finds nothing, since it is compared as a value.
    QVERIFY(!Exists("tb_Teacher", "Name", "' or '1'='1"));
    QVERIFY(prompts.boxes.isEmpty());
}

void TestADOHelper::dropDownFillers()
{
    TempProgramFolder folder;
    RecordingPrompts prompts;
    // 105 majors, five more than the drop-down keeps.
    for (int i = 1; i <= 105; ++i)
        ExecFixtureSql("insert into tb_Major (Name) values (?)", {QString("专业%1").arg(i)});

    QComboBox box;
    box.setEditable(true);
    BindNameComboBox("tb_Major", &box);
    // BindNameComboBox keeps 100 names, newest first: index 0 holds 专业105 and index 99 holds 专业6
    // (105 − 99).
    QCOMPARE(box.count(), 100);
    QCOMPARE(box.itemText(0), QString("专业105"));
    QCOMPARE(box.itemText(99), QString("专业6"));
    QCOMPARE(box.currentIndex(), 0);

    BindNameComboBox("tb_School", &box); // empty table
    QCOMPARE(box.count(), 0);
    // An empty table leaves the box with no selection (-1) instead of index 0.
    QCOMPARE(box.currentIndex(), -1);

    // BindComboBox1 returns the number of items added; the four pay types come with the schema.
    QCOMPARE(BindComboBox1(&box, "select Name from tb_PayType order by ID", "Name"), 4);
    QCOMPARE(box.itemText(0), QString("银行转账"));

    ExecFixtureSql("insert into tb_User (UserName, RealName, PWD, Power, Status) values (?, ?, '', ?, ?)",
                   {"clerk", "王会计", "普通用户", "有效"});
    ExecFixtureSql("insert into tb_User (UserName, RealName, PWD, Power, Status) values (?, ?, '', ?, ?)",
                   {"gone", "离职", "普通用户", "失效"});
    BindUserNameComboBox(&box);
    // Only users with the 有效 status are listed, so admin and clerk appear and "gone" does not.
    QCOMPARE(box.count(), 2);
    QCOMPARE(box.findText("gone"), -1);
    QCOMPARE(box.currentText(), QString("admin"));
    QVERIFY(prompts.boxes.isEmpty());

    // A failing list query empties the drop-down and is reported once, with its own reason.
    QCOMPARE(BindComboBox1(&box, "select Name from tb_NoSuchTable", "Name"), 0);
    QCOMPARE(box.count(), 0);
    // The failing query is reported once, by GetQuery, and not a second time by BindComboBox1.
    QCOMPARE(prompts.boxes.size(), 1);
    QVERIFY2(prompts.lastText().startsWith("函数名：GetQuery") &&
                 prompts.lastText().contains("tb_NoSuchTable"),
             qPrintable(prompts.lastText()));

    // A database that cannot be opened is told as such.
    box.addItem("旧项目");
    // The database file is moved away only for the one call and moved back straight after it; the
    // report then comes from BindComboBox1 and names Data.db.
    QFile::rename(AppPaths::databaseFile(), AppPaths::databaseFile() + ".away");
    QCOMPARE(BindComboBox1(&box, "select Name from tb_PayType", "Name"), 0);
    QFile::rename(AppPaths::databaseFile() + ".away", AppPaths::databaseFile());
    QCOMPARE(box.count(), 0);
    QCOMPARE(prompts.boxes.size(), 2);
    QVERIFY2(prompts.lastText().startsWith("函数名：BindComboBox1") && prompts.lastText().contains("Data.db"),
             qPrintable(prompts.lastText()));
}

void TestADOHelper::setComboBoxItemIndex_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    const QStringList items{"现金", "微信", "支付宝"};
    // Matching is exact including letter case: the first match wins, text that is not listed
    // selects index 0, and empty text or an empty list gives -1.
    QTest::newRow("third item") << items << "支付宝" << 2;
    QTest::newRow("not listed") << items << "信用卡" << 0;
    QTest::newRow("letter case counts") << QStringList{"Cash", "cash"} << "cash" << 1;
    QTest::newRow("empty text") << items << "" << -1;
    QTest::newRow("empty list") << QStringList() << "现金" << -1;
}

void TestADOHelper::setComboBoxItemIndex()
{
    QFETCH(QStringList, items);
    QFETCH(QString, text);
    QFETCH(int, expected);
    QComboBox box;
    box.addItems(items);
    // The box starts at its last item, so results of 0 or -1 are real changes made by
    // SetComboBoxItemIndex.
    box.setCurrentIndex(items.isEmpty() ? -1 : items.size() - 1);
    SetComboBoxItemIndex(&box, text);
    QCOMPARE(box.currentIndex(), expected);
}

void TestADOHelper::decryptString()
{
    TempProgramFolder folder(false);
    RecordingPrompts prompts;
    const QString key = "PiaoAnTong@13";
    // Every plain text, including non-Latin and accented ones, must survive a round trip at each
    // of the four offsets.
    for (const QString& plain : {QString("s3cret"), QString("a"), QString("P@ss w0rd!~"), QString("ÿ\x01"),
                                 QString("收据密码2016"), QString("Grüße €")}) {
        for (int offset : {0, 1, 0x7F, 0xFF}) {
            QString out;
            QVERIFY(DecryptString(EncryptString(plain, key, offset), key, out));
            QCOMPARE(out, plain);
        }
    }
    // A password scrambled one Latin-1 character per byte, as the scrambler wrote them before it took UTF-8.
    QString legacy;
    QVERIFY(DecryptString("5ACD46CDD8", key, legacy));
    QCOMPARE(legacy, QString("Café"));
    QVERIFY(prompts.boxes.isEmpty());

    // Bad input, whether odd in length, empty or not hexadecimal, leaves the output untouched and
    // raises a box naming DecryptString each time.
    for (const QString& bad : {QString("A1"), QString(""), QString("5AZZ10")}) {
        QString out = "as given";
        QVERIFY(!DecryptString(bad, key, out));
        QCOMPARE(out, QString("as given"));
        QVERIFY(prompts.lastText().startsWith("函数名：DecryptString\r"));
    }
}

void TestADOHelper::schemaKeepsForms()
{
    TempProgramFolder folder;
    RecordingPrompts prompts;
    const QString insert = "insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, TotalMoney) values (?, ?, ?)";
    // Dates are stored as text in yyyy-MM-dd HH:mm:ss form, so a between on two such strings
    // selects whole days.
    QVERIFY(InsertSql(insert, {"A001", "2016-06-23 00:00:00", 1234.5}));
    QVERIFY(InsertSql(insert, {"A002", "2016-06-23 23:59:59", 0.1}));
    QVERIFY(InsertSql(insert, {"A003", "2016-06-24 00:00:00", 0.2}));
    // Receipt numbers are unique in any letter case.
    QVERIFY(!InsertSql(insert, {"a001", "2016-06-25 10:00:00", 1}));
    QVERIFY(prompts.lastText().startsWith("函数名：ExecSql"));

    Query query;
    GetQuery(query,
             "select ReceiptNO, TotalMoney from tb_ReceiptMain where ReceiptDate between ? and ? order by ID",
             {"2016-06-23 00:00:00", "2016-06-23 23:59:59"});
    QStringList day;
    double total = 0;
    while (query.next()) {
        day << query.value(0).toString();
        total += query.value(1).toDouble();
    }
    QCOMPARE(day, (QStringList{"A001", "A002"}));
    // A001 and A002 fall inside the inclusive range while A003, at the next midnight, does not;
    // QCOMPARE compares doubles fuzzily, so 1234.5 + 0.1 equals 1234.6.
    QCOMPARE(total, 1234.6);
    QCOMPARE(GetStringList("select ReceiptTitle from tb_PrintSetting where id = 1").value(),
             QStringList{"收 款 收 据"});
}

// The server schema is the embedded one in the other dialect; a table, column, index or delivered row added
// to one and not the other would make the two kinds of database disagree.
void TestADOHelper::serverSchemaFollowsTheEmbeddedOne()
{
    // Drops every line whose trimmed text starts with "--" and returns an empty string if the
    // resource cannot be opened, which fails the isEmpty check.
    auto statements = [](const QString& resource) {
        QFile file(resource);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        QStringList kept;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            if (!line.trimmed().startsWith(QLatin1String("--")))
                kept << line;
        }
        return kept.join(u'\n').trimmed();
    };
    QString embedded = statements(":/foundation/schema.sql");
    QVERIFY(!embedded.isEmpty());
    // The embedded text is rewritten into the server's forms for identity keys and for the quoted
    // column name before comparing.
    embedded.replace("INTEGER PRIMARY KEY AUTOINCREMENT",
                     "INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    embedded.replace("[index]", "\"index\"");
    // The one difference: where each database keeps the schema's version, which is the one this program
    // knows.
    const QString pragma = QStringLiteral("PRAGMA user_version = %1;").arg(KnownSchemaVersion());
    QVERIFY2(embedded.endsWith(pragma), qPrintable(embedded.right(80)));
    embedded.replace(pragma, QStringLiteral("CREATE TABLE tb_SchemaVersion (Version INTEGER NOT NULL);\n"
                                            "INSERT INTO tb_SchemaVersion (Version) VALUES (%1);")
                                 .arg(KnownSchemaVersion()));
    // And the list order: a collation the server keeps in the database; the embedded file gets it per
    // connection.
    QString server = statements(":/foundation/schema-postgresql.sql");
    const QString collation = QStringLiteral(
        "\n\nCREATE COLLATION IF NOT EXISTS listorder (provider = icu, locale = 'zh-u-kn-true');");
    QVERIFY(server.contains(collation));
    // The server-only collation is removed, together with the blank line in front of it.
    server.remove(collation);
    // Views and triggers are written in each database's own dialect: the same names on both sides, and the
    // rest of the two schemas alike.
    const auto dialectStatements = [](QString* schema) {
        const QRegularExpression patterns[] = {
            QRegularExpression(
                QStringLiteral(R"(CREATE OR REPLACE FUNCTION (\w+).*?\$\$ LANGUAGE plpgsql;\n)"),
                QRegularExpression::DotMatchesEverythingOption),
            QRegularExpression(QStringLiteral(R"(CREATE TRIGGER \w+ [^\n]* ON (\w+) BEGIN\n.*?\nEND;\n)"),
                               QRegularExpression::DotMatchesEverythingOption),
            QRegularExpression(
                QStringLiteral(R"(CREATE TRIGGER \w+ [^\n]* ON (\w+)\nFOR EACH ROW [^;]*;\n)")),
            QRegularExpression(QStringLiteral(R"(CREATE VIEW (\w+)[^;]*;\n)"))};
        QStringList found;
        for (const QRegularExpression& pattern : patterns) {
            for (auto it = pattern.globalMatch(*schema); it.hasNext();) {
                const QString name = it.next().captured(1);
                if (!name.startsWith(QLatin1String("fn_")) && !found.contains(name))
                    found << name;
            }
            schema->remove(pattern);
        }
        return found;
    };
    // Both calls strip their schemas, so the final comparison sees only the remaining tables,
    // columns, indexes and delivered rows.
    QCOMPARE(dialectStatements(&server), dialectStatements(&embedded));
    QCOMPARE(server, embedded);
}

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestADOHelper)
#include "TestADOHelper.moc"
