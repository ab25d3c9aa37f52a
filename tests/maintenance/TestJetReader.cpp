// The Access reader on two public sample files (a Jet 3 and a Jet 4 database): the tables, the columns with
// their kinds, and row values as the mdbtools command-line export shows them (dates written out in full;
// the dates that export cannot show were worked out from the stored day numbers).

#include "JetReaderProcess.h"
#include "JetSource.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds the path of a sample database under tests/fixtures/mdb in the source tree.
// PIAOANTONG_SOURCE_DIR sits next to a string literal, so it must expand to a literal itself, and
// the two are joined at compile time.
QString fixture(const QString& name)
{
    return QStringLiteral(PIAOANTONG_SOURCE_DIR "/tests/fixtures/mdb/") + name;
}

// Turns a column kind into the lower-case word that the expected lists in columns_data use, so
// each column compares as one string such as "Freight decimal". A value outside the listed kinds
// falls through to an empty string.
QString typeName(JetType type)
{
    switch (type) {
    case JetType::Text:
        return QStringLiteral("text");
    case JetType::Integer:
        return QStringLiteral("integer");
    case JetType::Decimal:
        return QStringLiteral("decimal");
    case JetType::Double:
        return QStringLiteral("double");
    case JetType::DateTime:
        return QStringLiteral("datetime");
    case JetType::Boolean:
        return QStringLiteral("boolean");
    case JetType::Other:
        return QStringLiteral("other");
    }
    return QString();
}

// A value as the export writes it; a null field is "<null>".
QString shown(const QVariant& value, JetType type)
{
    // An invalid QVariant and a null one both count as an empty field. Whichever form the reader
    // hands back for a missing value is therefore shown as "<null>", as with the region of Umsätze
    // row 1.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("<null>");
    // Each kind is written the way the export prints it: dates with seconds and no zone, booleans
    // as 1 or 0, and integers through a 64-bit number so that no fraction or exponent appears.
    switch (type) {
    case JetType::DateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case JetType::Boolean:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // Doubles keep eight significant digits. A discount stored as single precision 0.15 becomes
    // 0.1500000059… as a double, and 'g' with 8 digits prints it as 0.15000001, the value that
    // Order Details row 6 expects.
    case JetType::Double:
        return QString::number(value.toDouble(), 'g', 8);
    case JetType::Integer:
        return QString::number(value.toLongLong());
    // Text, currency and any other kind fall back to QVariant's own string form. The currency
    // expectations, such as "12.7500", are compared against exactly that form.
    default:
        return value.toString();
    }
}

// Opens a sample by file name. On failure the reader's error text goes to the test log and the
// returned pointer is empty, so each caller's QVERIFY(source) stops the row with that message
// already printed.
std::unique_ptr<JetSource> open(const QString& file)
{
    QString error;
    auto source = OpenJetDatabase(fixture(file), &error);
    if (!source)
        qWarning("%s", qPrintable(error));
    return source;
}

} // namespace

// Each slot with a _data partner runs once per row that the partner adds, and QFETCH pulls that
// row's columns by the names given to addColumn.
class TestJetReader : public QObject
{
    Q_OBJECT

private slots:
    void tables_data();
    void tables();
    void columns_data();
    void columns();
    void rowValues_data();
    void rowValues();
    void rowCounts_data();
    void rowCounts();
    void refusesFilesThatAreNotAccessDatabases_data();
    void refusesFilesThatAreNotAccessDatabases();
    void unreadableColumnsAreNoColumns();
    void readerProcessHandsOverWhatItReads_data();
    void readerProcessHandsOverWhatItReads();
};

// The expected names are listed in the order the reader returns them, not sorted, so QCOMPARE
// checks the order as well. The umlaut in "Umsätze" checks that non-ASCII table names are decoded.
void TestJetReader::tables_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("tables");
    QTest::newRow("Jet 3") << "nwind.mdb"
                           << QStringList{"Order Details", "Orders",    "Products",  "Shippers", "Categories",
                                          "Customers",     "Employees", "Suppliers", "Umsätze"};
    QTest::newRow("Jet 4") << "DateTestDatabase.mdb" << QStringList{"DateTest"};
}

void TestJetReader::tables()
{
    QFETCH(QString, file);
    QFETCH(QStringList, tables);
    const auto source = open(file);
    QVERIFY(source);
    // QStringList comparison goes element by element, so a missing, extra or reordered table fails
    // the row.
    QCOMPARE(source->tables(), tables);
}

// Each row gives a table and its columns as "name kind" in stored order. Memo columns such as
// Description are expected as text, and the OLE Picture column as other.
void TestJetReader::columns_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("Shippers") << "nwind.mdb"
                              << "Shippers"
                              << QStringList{"ShipperID integer", "CompanyName text", "Phone text"};
    QTest::newRow("Categories, memo and OLE")
        << "nwind.mdb"
        << "Categories"
        << QStringList{"CategoryID integer", "CategoryName text", "Description text", "Picture other"};
    // The table is asked for as "UMSÄTZE" but stored as "Umsätze", so the lookup behind columns()
    // must ignore letter case, and do so for the non-ASCII Ä too.
    QTest::newRow("umlaut table in any letter case")
        << "nwind.mdb"
        << "UMSÄTZE" << QStringList{"OrderID integer",     "CustomerID text",       "EmployeeID integer",
                                    "OrderDate datetime",  "RequiredDate datetime", "ShippedDate datetime",
                                    "ShipVia integer",     "Freight decimal",       "ShipName text",
                                    "ShipAddress text",    "ShipCity text",         "ShipRegion text",
                                    "ShipPostalCode text", "ShipCountry text"};
    QTest::newRow("Products, currency and boolean")
        << "nwind.mdb"
        << "Products" << QStringList{"ProductID integer",    "ProductName text",     "SupplierID integer",
                                     "CategoryID integer",   "QuantityPerUnit text", "UnitPrice decimal",
                                     "UnitsInStock integer", "UnitsOnOrder integer", "ReorderLevel integer",
                                     "Discontinued boolean"};
    QTest::newRow("Order Details, single")
        << "nwind.mdb"
        << "Order Details"
        << QStringList{"OrderID integer", "ProductID integer", "UnitPrice decimal", "Quantity integer",
                       "Discount double"};
    QTest::newRow("DateTest") << "DateTestDatabase.mdb"
                              << "DateTest"
                              << QStringList{"IDCol integer",    "DateTimeCol datetime", "DateCol datetime",
                                             "TimeCol datetime", "LongTextCol text",     "ShortTextCol text"};
    // A table that is not in the file yields an empty column list, not a failure, so the
    // comparison is against an empty list.
    QTest::newRow("missing table") << "nwind.mdb"
                                   << "tb_ReceiptMain" << QStringList{};
}

void TestJetReader::columns()
{
    QFETCH(QString, file);
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    const auto source = open(file);
    QVERIFY(source);
    QStringList actual;
    // Joining the name and the mapped kind into one string lets a wrong name and a wrong type show
    // up in the same comparison.
    for (const JetColumn& column : source->columns(table))
        actual << column.name + u' ' + typeName(column.type);
    QCOMPARE(actual, columns);
}

void TestJetReader::rowValues_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    // Row indexes count only the rows that rows() returns, in the order it returns them; nothing
    // here sorts them.
    QTest::addColumn<int>("row"); // counted from 0, in stored order
    QTest::addColumn<QStringList>("values");
    QTest::newRow("Shippers 1") << "nwind.mdb"
                                << "Shippers" << 0 << QStringList{"1", "Speedy Express", "(503) 555-9831"};
    QTest::newRow("Shippers 3") << "nwind.mdb"
                                << "Shippers" << 2 << QStringList{"3", "Federal Shipping", "(503) 555-9931"};
    QTest::newRow("Umsätze, code page and currency")
        << "nwind.mdb"
        << "Umsätze" << 0
        << QStringList{"10330",
                       "LILAS",
                       "3",
                       "1994-11-16 00:00:00",
                       "1994-12-14 00:00:00",
                       "1994-11-28 00:00:00",
                       "1",
                       "12.7500",
                       "LILA-Supermercado",
                       "Carrera 52 con Ave. Bolívar #65-98 Llano Largo",
                       "Barquisimeto",
                       "Lara",
                       "3508",
                       "Venezuela"};
    QTest::newRow("Umsätze, null region") << "nwind.mdb"
                                          << "Umsätze" << 1 << QStringList{"10331",
                                                                           "BONAP",
                                                                           "9",
                                                                           "1994-11-16 00:00:00",
                                                                           "1994-12-28 00:00:00",
                                                                           "1994-11-21 00:00:00",
                                                                           "1",
                                                                           "10.1900",
                                                                           "Bon app'",
                                                                           "12, rue des Bouchers",
                                                                           "Marseille",
                                                                           "<null>",
                                                                           "13008",
                                                                           "France"};
    QTest::newRow("Umsätze, accents") << "nwind.mdb"
                                      << "Umsätze" << 2
                                      << QStringList{"10332",
                                                     "MEREP",
                                                     "3",
                                                     "1994-11-17 00:00:00",
                                                     "1994-12-29 00:00:00",
                                                     "1994-11-21 00:00:00",
                                                     "2",
                                                     "52.8400",
                                                     "Mère Paillarde",
                                                     "43 rue St. Laurent",
                                                     "Montréal",
                                                     "Québec",
                                                     "H1J 1C3",
                                                     "Canada"};
    QTest::newRow("Products, discontinued")
        << "nwind.mdb"
        << "Products" << 4
        << QStringList{"5", "Chef Anton's Gumbo Mix", "2", "2", "36 boxes", "21.3500", "0", "0", "0", "1"};
    // Row 6 holds the single-precision discount traced in shown(): 0.15 stored, 0.15000001
    // printed.
    QTest::newRow("Order Details, single")
        << "nwind.mdb"
        << "Order Details" << 6 << QStringList{"10250", "51", "42.4000", "35", "0.15000001"};
    QTest::newRow("Categories, memo")
        << "nwind.mdb"
        << "Categories" << 1
        << QStringList{"2", "Condiments", "Sweet and savory sauces, relishes, spreads, and seasonings"};
    QTest::newRow("DateTest, ordinary")
        << "DateTestDatabase.mdb"
        << "DateTest" << 0
        << QStringList{"1",    "2021-12-02 00:00:00", "2021-12-02 00:00:00", "2021-12-02 00:00:00", "Hello",
                       "Hello"};
    QTest::newRow("DateTest, year 9999")
        << "DateTestDatabase.mdb"
        << "DateTest" << 1
        << QStringList{
               "2",        "9999-01-01 00:00:00", "9999-01-01 00:00:00", "9999-01-01 00:00:00", "Year 9999",
               "Year 1999"};
    // The format "yyyy" always prints four digits, so the year 632 in the next row appears as
    // "0632", and years before 1900 come out as plain dates.
    QTest::newRow("DateTest, before 1900") << "DateTestDatabase.mdb"
                                           << "DateTest" << 2 << QStringList{"3",
                                                                             "1898-01-01 00:00:00",
                                                                             "1899-01-01 00:00:00",
                                                                             "1900-01-01 00:00:00",
                                                                             "Pre-1900 years",
                                                                             "Pre-1900 years"};
    QTest::newRow("DateTest, before 1000") << "DateTestDatabase.mdb"
                                           << "DateTest" << 3 << QStringList{"4",
                                                                             "0632-01-01 00:00:00",
                                                                             "0633-01-01 00:00:00",
                                                                             "0634-01-01 00:00:00",
                                                                             "Pre-1000 years",
                                                                             "Pre-1000 years"};
    // The memo keeps its CR LF exactly as stored, because shown() hands text through unchanged.
    QTest::newRow("DateTest, line break in memo") << "DateTestDatabase.mdb"
                                                  << "DateTest" << 5 << QStringList{"6",
                                                                                    "2021-12-02 00:00:00",
                                                                                    "2021-12-02 00:00:00",
                                                                                    "2021-12-02 00:00:00",
                                                                                    "New line\r\nin field",
                                                                                    "No new line"};
}

// Steps through the table from its start to the wanted row and compares only that row, so a wrong
// row order shows up as wrong values.
void TestJetReader::rowValues()
{
    QFETCH(QString, file);
    QFETCH(QString, table);
    QFETCH(int, row);
    QFETCH(QStringList, values);
    const auto source = open(file);
    QVERIFY(source);
    const QList<JetColumn> columns = source->columns(table);
    QString error;
    const auto rows = source->rows(table, &error);
    QVERIFY2(rows, qPrintable(error));
    QVariantList fields;
    // The loop calls next() row + 1 times. For row 2 that is three calls, and fields then holds
    // the third stored row; a table with fewer rows fails the QVERIFY.
    for (int i = 0; i <= row; ++i)
        QVERIFY(rows->next(fields));
    // The row must carry one value for every column, including the OLE column that is skipped
    // below, so that index i lines up each field with its column.
    QCOMPARE(fields.size(), columns.size());
    QStringList actual;
    for (int i = 0; i < columns.size(); ++i) {
        // The picture of a category is an OLE object the import never reads.
        if (columns.at(i).type != JetType::Other)
            actual << shown(fields.at(i), columns.at(i).type);
    }
    QCOMPARE(actual, values);
}

// The counts are the number of rows next() yields before returning false.
void TestJetReader::rowCounts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("count");
    QTest::newRow("Umsätze") << "nwind.mdb"
                             << "Umsätze" << 830;
    QTest::newRow("Categories") << "nwind.mdb"
                                << "Categories" << 8;
    QTest::newRow("DateTest") << "DateTestDatabase.mdb"
                              << "DateTest" << 6;
}

void TestJetReader::rowCounts()
{
    QFETCH(QString, file);
    QFETCH(QString, table);
    QFETCH(int, count);
    const auto source = open(file);
    QVERIFY(source);
    const auto rows = source->rows(table, nullptr);
    QVERIFY(rows);
    QVariantList fields;
    int n = 0;
    while (rows->next(fields))
        ++n;
    QCOMPARE(n, count);
    // An empty error text tells a walk that reached the end from one that stopped early on a read
    // error, which would also end the loop.
    QVERIFY(rows->errorText().isEmpty());
}

// Each case is written to disk as Data.mdb, so any refusal has to come from the content, not from
// the file name.
void TestJetReader::refusesFilesThatAreNotAccessDatabases_data()
{
    QTest::addColumn<QByteArray>("content");
    QFile nwind(fixture(QStringLiteral("nwind.mdb")));
    QVERIFY(nwind.open(QIODevice::ReadOnly));
    const QByteArray access = nwind.readAll();
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("ReceiptNO,TotalMoney\r\nA-1,12.50\r\n");
    // The length 16 keeps the NUL that ends the SQLite magic; the constructor without a length
    // would stop at that NUL.
    QTest::newRow("SQLite database") << QByteArray("SQLite format 3\0", 16) + QByteArray(8192, '\0');
    // These three cases are cut from a real Access file. They start correctly but are cut short or
    // filled with zeros, so opening must look past the first bytes before it accepts a file.
    QTest::newRow("Access header only") << access.left(0x15);
    QTest::newRow("first two pages of an Access file") << access.left(4096);
    QTest::newRow("header on zeros") << access.left(0x80) + QByteArray(3 * 4096 - 0x80, '\0');
}

void TestJetReader::refusesFilesThatAreNotAccessDatabases()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Data.mdb"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QString error;
    const auto source = OpenJetDatabase(path, &error);
    QVERIFY(!source);
    // The error must mention "Access", so that the message tells the user the file was not taken
    // as an Access database.
    QVERIFY2(error.contains(QStringLiteral("Access")), qPrintable(error));
}

// The library keeps the header's column count when the definitions run past the file's end; the reader
// then knows no columns and no rows of that table, where it once read beyond the list it was given.
void TestJetReader::unreadableColumnsAreNoColumns()
{
    // The damaged sample must still open. Only the broken table is expected to have no columns,
    // while its neighbours stay readable.
    QString error;
    const auto source = OpenJetDatabase(fixture(QStringLiteral("damaged/columns-beyond-end.mdb")), &error);
    QVERIFY2(source, qPrintable(error));
    QStringList unreadable;
    for (const QString& table : source->tables()) {
        // An empty column list is the sign that a table's definitions could not be read; every
        // such table must also refuse rows().
        if (!source->columns(table).isEmpty())
            continue;
        unreadable << table;
        QVERIFY(!source->rows(table, &error));
        // Refusing rows() must fill the error with the message naming the table, built by
        // QString::arg.
        QCOMPARE(error, QStringLiteral("表 %1 无法读取").arg(table));
    }
    // Exactly one table in this file may end up unreadable; a second one would mean the damage
    // spread beyond that table.
    QCOMPARE(unreadable.size(), 1);
}

void TestJetReader::readerProcessHandsOverWhatItReads_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("Jet 3") << "nwind.mdb";
    QTest::newRow("Jet 4") << "DateTestDatabase.mdb";
}

// Through the frames every table, column and value arrives as the reader read it.
void TestJetReader::readerProcessHandsOverWhatItReads()
{
    QFETCH(QString, file);
    // The separate reader process runs the program named by PIAOANTONG_PROGRAM. It is set before
    // OpenJetDatabaseApart so that the call starts that program.
    SetJetReaderProgram(QStringLiteral(PIAOANTONG_PROGRAM));
    const auto here = open(file);
    QVERIFY(here);
    QString error;
    // cancelled starts as true, so the check below proves that OpenJetDatabaseApart wrote false
    // into it, not just that it left the value alone.
    bool cancelled = true;
    const auto apart = OpenJetDatabaseApart(fixture(file), {}, &error, &cancelled);
    QVERIFY2(apart, qPrintable(error));
    QVERIFY(!cancelled);
    // The in-process reader ("here") is the reference. The reader across the process boundary
    // ("apart") must give the same tables, in the same order, and then the same columns and rows
    // for each.
    QCOMPARE(apart->tables(), here->tables());
    for (const QString& table : here->tables()) {
        QStringList expected, actual;
        for (const JetColumn& column : here->columns(table))
            expected << column.name + u' ' + typeName(column.type);
        for (const JetColumn& column : apart->columns(table))
            actual << column.name + u' ' + typeName(column.type);
        QCOMPARE(actual, expected);
        // Both rows() calls share one error string, so a message from the first call can be
        // overwritten by the second.
        const auto hereRows = here->rows(table, &error);
        const auto apartRows = apart->rows(table, &error);
        QVERIFY(hereRows && apartRows);
        QVariantList read, handed;
        // Both readers are walked in step: each row read here needs a handed row equal to it. A
        // missing row fails with the table name and the reader's error text.
        while (hereRows->next(read)) {
            QVERIFY2(apartRows->next(handed), qPrintable(table + u' ' + apartRows->errorText()));
            QCOMPARE(handed, read);
        }
        // Once the in-process rows end, the other reader must have no extra row and an empty error
        // text, so its stream ended cleanly and not on a broken frame.
        QVERIFY(!apartRows->next(handed));
        QCOMPARE(apartRows->errorText(), QString());
    }
    // After every table has been read through, the reader must still not report itself cancelled.
    QVERIFY(!apart->cancelled());
}

// Creates a QCoreApplication, not a QApplication, since nothing in these tests builds widgets.
QTEST_GUILESS_MAIN(TestJetReader)
#include "TestJetReader.moc"
