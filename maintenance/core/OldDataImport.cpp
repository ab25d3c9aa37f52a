/*
 * Copies the tables of an older program's Jet database into the current database, converting every
 * field by a per-column rule. OldProgramTables describes which tables and columns are taken.
 * ImportOldDatabase opens the file, requires the receipt tables, and adds a step run before commit
 * that writes the operation log, then hands everything to ImportTables. ImportTables checks
 * rights, tables and columns before writing anything, takes a backup, and then, inside one
 * transaction, reads, converts, skips duplicates, renumbers clashing IDs and commits only when
 * every table went through. ImportCountText and ImportSummary turn the per-table counts into the
 * text shown and logged.
 */
#include "OldDataImport.h"

#include "ADOHelper.h"
#include "CurrentUser.h"
#include "DatabaseBackup.h"
#include "JetReaderProcess.h"
#include "LanguageHelper.h"
#include "Money.h"
#include "OperationLog.h"
#include "PasswordHash.h"
#include "SchemaVersion.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Progress is reported, and a cancel checked, once per this many rows read, skipped rows included.
constexpr int kRowsPerBatch = 500;
// Format in which every date and time is stored; it is also the first format tried when parsing
// text dates.
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Builds optional Text-rule columns, none of them required, in the order given.
QList<ImportColumn> textColumns(const QStringList& names)
{
    QList<ImportColumn> columns;
    for (const QString& name : names)
        columns.append({name, ImportRule::Text, false});
    return columns;
}

// Describes a lookup table of names: an ID counter plus one required Name column that must not
// clash with names already present; since uniqueAmongImported stays false, empty names never count
// as duplicates.
ImportTable nameList(const QString& table, const QString& label)
{
    ImportTable t;
    t.name = table;
    t.idColumn = QStringLiteral("ID");
    t.columns = {{QStringLiteral("Name"), ImportRule::Text, true}};
    t.uniqueColumn = QStringLiteral("Name");
    t.label = label;
    t.unit = QStringLiteral("条");
    return t;
}

// The line number's column name is a reserved word; everything else goes bare.
QString columnSql(const QString& name)
{
    // Only "index" is bracketed, compared case-insensitively; e.g. "Index" gives "[index]" and
    // "Name" stays "Name".
    return name.compare(QLatin1String("index"), Qt::CaseInsensitive) == 0 ? QStringLiteral("[index]") : name;
}

// Cents from a decimal text, exactly; rounded half away from zero. Nothing when it is no number.
std::optional<qint64> centsOfDecimal(const QString& text)
{
    // Groups are sign, whole digits and fraction digits; either digit group may be empty on its
    // own, as in ".5" or "5.", but not both.
    static const QRegularExpression form(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    // Rejects "", "-", ".", and anything with letters, inner spaces or an exponent.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    const QString whole = m.captured(2).isEmpty() ? QStringLiteral("0") : m.captured(2);
    const QString fraction = m.captured(3);
    // Up to 16 whole digits keeps whole*100 below 1e18, inside qint64.
    if (whole.size() > 16)
        return std::nullopt;
    // Trace "-12.345": whole 12 gives 1200, fraction digits 3 and 4 add 34 for 1234, the third
    // digit 5 rounds up to 1235, and the sign gives -1235. Digits past the third are ignored, so
    // "0.0049" gives 0.
    qint64 cents = whole.toLongLong() * 100;
    cents += fraction.size() > 0 ? fraction.at(0).digitValue() * 10 : 0;
    cents += fraction.size() > 1 ? fraction.at(1).digitValue() : 0;
    if (fraction.size() > 2 && fraction.at(2).digitValue() >= 5)
        cents += 1;
    // The sign is applied after rounding, so rounding is symmetric: "-0.005" gives -1 just as
    // "0.005" gives 1.
    return m.captured(1) == QLatin1String("-") ? -cents : cents;
}

// The value stored here for one field, or nothing with the reason when it cannot become that.
std::optional<QVariant> convert(const QVariant& value, JetType type, ImportRule rule, QString* why)
{
    // An invalid variant and a null one are both treated as an empty field.
    const bool null = !value.isValid() || value.isNull();
    switch (rule) {
    case ImportRule::Text:
    case ImportRule::Password: {
        QString text;
        if (!null) {
            // Dates become the storage format, booleans "1" or "0", doubles 15 significant digits
            // (so 0.1 stays "0.1"), and Other types empty text.
            if (type == JetType::DateTime)
                text = value.toDateTime().toString(kDateTimeFormat);
            else if (type == JetType::Boolean)
                text = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
            else if (type == JetType::Double)
                text = QString::number(value.toDouble(), 'g', 15);
            else if (type != JetType::Other)
                text = value.toString();
        }
        // A Text column never fails, and a null field is stored as "" rather than NULL.
        if (rule == ImportRule::Text)
            return QVariant(text);
        // Passwords were typed and compared trimmed; here only their hash is kept.
        const QString hash = HashPassword(text.trimmed());
        // An empty hash is the only failure here; a null password is hashed as the empty string.
        if (hash.isEmpty()) {
            *why = TranslateText(QStringLiteral("密码无法加密"));
            return std::nullopt;
        }
        return QVariant(hash);
    }
    case ImportRule::Integer: {
        // A null integer stays a typed null, so the column receives NULL rather than 0.
        if (null)
            return QVariant(QMetaType(QMetaType::LongLong));
        if (type == JetType::Integer || type == JetType::Boolean)
            return QVariant(value.toLongLong());
        // A double is accepted only when it is whole and below 9e15 in size, where integers are
        // still exact; e.g. 3.0 gives 3, while 3.5 fails.
        if (type == JetType::Double) {
            const double d = value.toDouble();
            if (std::trunc(d) == d && std::fabs(d) < 9e15)
                return QVariant(qint64(d));
        } else if (type == JetType::Decimal || type == JetType::Text) {
            // Decimal and text go through exact cents and count as integers only when no cents
            // remain: "12.00" gives 12, "12.5" fails, and "12.004" gives 12 because its third
            // digit rounds down.
            if (const auto cents = centsOfDecimal(value.toString()); cents && *cents % 100 == 0)
                return QVariant(*cents / 100);
            // Blank text becomes NULL, while a blank decimal falls through to the failure below.
            if (type == JetType::Text && value.toString().trimmed().isEmpty())
                return QVariant(QMetaType(QMetaType::LongLong));
        }
        *why = TranslatePattern(QStringLiteral("不是整数：%1"), value.toString());
        return std::nullopt;
    }
    case ImportRule::Money: {
        // A null amount becomes 0.0 rather than NULL.
        if (null)
            return QVariant(0.0);
        std::optional<qint64> cents;
        // Every accepted source passes through whole cents before CentsToMoney: integers and text
        // are exact, a double is rounded by MoneyToCents, and any other type leaves cents empty
        // and fails.
        if (type == JetType::Integer || type == JetType::Boolean)
            cents = value.toLongLong() * 100;
        else if (type == JetType::Double)
            cents = MoneyToCents(value.toDouble());
        else if (type == JetType::Decimal || type == JetType::Text)
            cents = value.toString().trimmed().isEmpty() ? std::optional<qint64>(0)
                                                         : centsOfDecimal(value.toString());
        if (!cents) {
            *why = TranslatePattern(QStringLiteral("不是金额：%1"), value.toString());
            return std::nullopt;
        }
        return QVariant(CentsToMoney(*cents));
    }
    case ImportRule::DateTime: {
        // A null date is stored as empty text, not NULL.
        if (null)
            return QVariant(QString());
        if (type == JetType::DateTime) {
            const QDateTime when = value.toDateTime();
            if (when.isValid())
                return QVariant(when.toString(kDateTimeFormat));
        } else if (type == JetType::Text) {
            const QString text = value.toString().trimmed();
            if (text.isEmpty())
                return QVariant(QString());
            // Formats are tried in this order, the first valid parse wins, and the result is
            // rewritten in the storage format; e.g. "2020/3/7" becomes "2020-03-07 00:00:00".
            for (const QString& format : {kDateTimeFormat, QStringLiteral("yyyy-MM-dd"),
                                          QStringLiteral("yyyy/M/d H:mm:ss"), QStringLiteral("yyyy/M/d"),
                                          QStringLiteral("yyyy-M-d H:mm:ss"), QStringLiteral("yyyy-M-d")}) {
                const QDateTime when = QDateTime::fromString(text, format);
                if (when.isValid())
                    return QVariant(when.toString(kDateTimeFormat));
            }
        }
        *why = TranslatePattern(QStringLiteral("不是日期时间：%1"), value.toString());
        return std::nullopt;
    }
    }
    // Reached only for a rule outside those handled above.
    return std::nullopt;
}

// What ImportTables learns about one table before writing: the file's spelling of its name, which
// configured columns the file has, and where each imported value is read from.
struct PreparedTable
{
    // Points into the caller's tables list, which must outlive the import.
    const ImportTable* table = nullptr;
    // The table's name as spelled in the file, found case-insensitively.
    QString sourceName;
    QList<JetColumn> sourceColumns;
    QList<int>
        sourceIndex; // per imported column (ID first when the file has it), its place in the file's row
    // Configured columns found in the file, in configured order, preceded by an Integer ID column
    // when the file has one; its indexes match sourceIndex and the values of each converted row.
    QList<ImportColumn> imported;
    int idIndex = -1;     // in `imported`
    int uniqueIndex = -1; // in `imported`
    // Place in imported of the column linking a row to its followed table; -1 when there is none.
    int followsIndex = -1;
};

// Keys compare trimmed and lowered, so " R01 " and "r01" are the same key.
QString lowered(const QVariant& value)
{
    return value.toString().trimmed().toLower();
}

// Streams every value of one column of the current database to each; on a failed prepare or exec
// it leaves the error text and returns false.
bool selectColumn(DbConnection& connection, const QString& table, const QString& column,
                  const std::function<void(const QVariant&)>& each, QString* error)
{
    QSqlQuery query(connection.database());
    // Forward-only lets the driver hand rows over one by one instead of keeping the whole column.
    query.setForwardOnly(true);
    if (!connection.prepare(query, QStringLiteral("select %1 from %2").arg(columnSql(column), table)) ||
        !query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    while (query.next())
        each(query.value(0));
    return true;
}

// A result holding only an outcome and an error: no counts and no backup file.
ImportResult failure(ImportOutcome outcome, const QString& error)
{
    ImportResult result;
    result.outcome = outcome;
    result.error = error;
    return result;
}

// Function-local static, created on first use and empty until SetOldDatabaseOpener fills it.
OldDatabaseOpener& opener()
{
    static OldDatabaseOpener open;
    return open;
}

QString formatCount(qint64 n)
{
    // The English locale groups thousands with commas whatever the interface language, e.g. 12345
    // gives "12,345".
    return QLocale(QLocale::English).toString(n);
}

} // namespace

// Tables are imported and reported in the order of this list.
QList<ImportTable> OldProgramTables()
{
    QList<ImportTable> tables;

    ImportTable student;
    student.name = QStringLiteral("tb_Student");
    student.idColumn = QStringLiteral("ID");
    // Students are matched on their number; a student whose number is already here is skipped.
    student.columns = {{QStringLiteral("StudentNO"), ImportRule::Text, true}};
    student.columns +=
        textColumns({QStringLiteral("StudentName"), QStringLiteral("School"), QStringLiteral("Major"),
                     QStringLiteral("Teacher"), QStringLiteral("StudyTime"), QStringLiteral("Phone"),
                     QStringLiteral("QQ"), QStringLiteral("IDCard"), QStringLiteral("Address")});
    student.uniqueColumn = QStringLiteral("StudentNO");
    student.label = QStringLiteral("学生");
    student.unit = QStringLiteral("条");
    tables.append(student);

    ImportTable receipt;
    receipt.name = QStringLiteral("tb_ReceiptMain");
    receipt.idColumn = QStringLiteral("ID");
    receipt.columns = {{QStringLiteral("ReceiptNO"), ImportRule::Text, true},
                       {QStringLiteral("ReceiptDate"), ImportRule::DateTime, true}};
    receipt.columns += textColumns({QStringLiteral("PayType"), QStringLiteral("Accountant"),
                                    QStringLiteral("Recheck"), QStringLiteral("Cashier")});
    receipt.columns.append({QStringLiteral("TotalMoney"), ImportRule::Money, true});
    receipt.columns +=
        textColumns({QStringLiteral("TotalMoneyBig"), QStringLiteral("Remark"), QStringLiteral("StudentNO"),
                     QStringLiteral("StudentName"), QStringLiteral("School"), QStringLiteral("Major"),
                     QStringLiteral("Teacher"), QStringLiteral("StudyTime"), QStringLiteral("Phone"),
                     QStringLiteral("QQ"), QStringLiteral("IDCard"), QStringLiteral("Address")});
    receipt.uniqueColumn = QStringLiteral("ReceiptNO");
    // Receipt numbers clash even when empty and also among the file's own rows, so a second
    // receipt with a number already seen is skipped.
    receipt.uniqueAmongImported = true;
    // Numbers of skipped receipts are listed in the summary.
    receipt.listSkipped = true;
    receipt.label = QStringLiteral("收据");
    receipt.unit = QStringLiteral("张");
    tables.append(receipt);

    ImportTable line;
    line.name = QStringLiteral("tb_ReceiptDetail");
    line.idColumn = QStringLiteral("ID");
    // Receipt lines have no unique column; whether a line is kept depends only on its ReceiptNO.
    line.columns = {{QStringLiteral("index"), ImportRule::Integer, false},
                    {QStringLiteral("ReceiptNO"), ImportRule::Text, true},
                    {QStringLiteral("Product"), ImportRule::Text, false},
                    {QStringLiteral("ProUnit"), ImportRule::Text, false},
                    {QStringLiteral("Price"), ImportRule::Money, false},
                    {QStringLiteral("Num"), ImportRule::Money, false},
                    {QStringLiteral("SubTotal"), ImportRule::Money, true},
                    {QStringLiteral("Remark"), ImportRule::Text, false}};
    // Money1 to Money9 are kept as plain text.
    for (int place = 1; place <= 9; ++place)
        line.columns.append({QStringLiteral("Money%1").arg(place), ImportRule::Text, false});
    // A line is skipped when its receipt number was already in tb_ReceiptMain before the import.
    line.followsTable = QStringLiteral("tb_ReceiptMain");
    line.followsColumn = QStringLiteral("ReceiptNO");
    line.label = QStringLiteral("收据明细");
    line.unit = QStringLiteral("条");
    tables.append(line);

    ImportTable product;
    product.name = QStringLiteral("tb_Product");
    product.idColumn = QStringLiteral("ID");
    product.columns = {{QStringLiteral("Code"), ImportRule::Text, false},
                       {QStringLiteral("Name"), ImportRule::Text, true},
                       {QStringLiteral("Unit"), ImportRule::Text, false},
                       {QStringLiteral("Price"), ImportRule::Money, false},
                       {QStringLiteral("Remark"), ImportRule::Text, false}};
    product.uniqueColumn = QStringLiteral("Name");
    product.label = QStringLiteral("课程项目");
    product.unit = QStringLiteral("条");
    tables.append(product);

    ImportTable user;
    user.name = QStringLiteral("tb_User");
    user.idColumn = QStringLiteral("ID");
    user.columns = {{QStringLiteral("UserName"), ImportRule::Text, true},
                    {QStringLiteral("RealName"), ImportRule::Text, false},
                    {QStringLiteral("PWD"), ImportRule::Password, true},
                    {QStringLiteral("Power"), ImportRule::Text, true},
                    {QStringLiteral("Status"), ImportRule::Text, true}};
    user.uniqueColumn = QStringLiteral("UserName");
    // Names of skipped users are listed in the summary.
    user.listSkipped = true;
    user.label = QStringLiteral("用户");
    user.unit = QStringLiteral("个");
    tables.append(user);

    tables.append(nameList(QStringLiteral("tb_School"), QStringLiteral("在读学校")));
    tables.append(nameList(QStringLiteral("tb_Major"), QStringLiteral("专业课程")));
    tables.append(nameList(QStringLiteral("tb_Teacher"), QStringLiteral("专业教师")));
    tables.append(nameList(QStringLiteral("tb_StudyTime"), QStringLiteral("学习时间")));
    tables.append(nameList(QStringLiteral("tb_PayType"), QStringLiteral("付款方式")));
    tables.append(nameList(QStringLiteral("tb_Accountant"), QStringLiteral("会计")));
    tables.append(nameList(QStringLiteral("tb_Recheck"), QStringLiteral("复核")));
    tables.append(nameList(QStringLiteral("tb_Cashier"), QStringLiteral("出纳")));
    ImportTable remark = nameList(QStringLiteral("tb_Remark"), QStringLiteral("备注"));
    // Several ready-made remarks may be empty; an empty name is never a duplicate.
    tables.append(remark);
    tables.append(nameList(QStringLiteral("tb_ProductUnit"), QStringLiteral("课程单位")));

    ImportTable print;
    print.name = QStringLiteral("tb_PrintSetting");
    // Compared case-insensitively with the file, but written into the SQL exactly as given here.
    print.idColumn = QStringLiteral("id");
    print.columns =
        textColumns({QStringLiteral("Logo"), QStringLiteral("QRCode"), QStringLiteral("ReceiptTitle"),
                     QStringLiteral("BottomRemark"), QStringLiteral("RightRemark")});
    // The settings table holds one row: when its ID already exists, the row overwrites it instead
    // of being inserted, which is why the file must then have the ID column.
    print.singleRow = true;
    print.label = QStringLiteral("打印设置");
    print.unit = QStringLiteral("项");
    tables.append(print);
    return tables;
}

// Tables the file must hold before ImportOldDatabase writes anything.
QStringList OldProgramRequiredTables()
{
    return {QStringLiteral("tb_ReceiptMain"), QStringLiteral("tb_ReceiptDetail")};
}

// On success the result carries the backup file and per-table counts; any failure after the
// transaction opens rolls everything back, so the database ends either fully imported or
// unchanged, and the backup remains.
ImportResult ImportTables(JetSource& source, const QList<ImportTable>& tables, const ImportOptions& options)
{
    // Windows check too; the routine checks again so that no other caller can import for a clerk.
    if (!IsAdminNow())
        return failure(ImportOutcome::NotAllowed, TranslateText(QStringLiteral("只有管理员才能导入旧数据")));

    // findTable returns the file's own spelling of a name, matched case-insensitively, or empty
    // text when absent.
    const QStringList held = source.tables();
    const auto findTable = [&held](const QString& name) -> QString {
        for (const QString& t : held)
            if (t.compare(name, Qt::CaseInsensitive) == 0)
                return t;
        return QString();
    };
    // All missing required tables are reported together in one message.
    QStringList missing;
    for (const QString& name : options.requiredTables)
        if (findTable(name).isEmpty())
            missing.append(name);
    if (!missing.isEmpty())
        return failure(ImportOutcome::MissingTables,
                       TranslatePattern(QStringLiteral("所选 Access 数据库中没有收据表（%1）"),
                                        missing.join(QStringLiteral("、"))));

    // Every table is checked before anything is written, so that a bad file changes nothing.
    std::vector<PreparedTable> prepared;
    for (const ImportTable& table : tables) {
        PreparedTable p;
        p.table = &table;
        p.sourceName = findTable(table.name);
        // A table absent from the file is left out silently unless it was required above.
        if (p.sourceName.isEmpty())
            continue;
        p.sourceColumns = source.columns(p.sourceName);
        const auto columnIndex = [&p](const QString& name) {
            for (int i = 0; i < p.sourceColumns.size(); ++i)
                if (p.sourceColumns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        };
        // When the file has the ID, it is imported first as an Integer column; otherwise rows get
        // new IDs later, except a single-row table, which needs its ID to find the row it
        // overwrites.
        if (!table.idColumn.isEmpty()) {
            const int index = columnIndex(table.idColumn);
            if (index >= 0) {
                p.idIndex = int(p.imported.size());
                p.imported.append({table.idColumn, ImportRule::Integer, false});
                p.sourceIndex.append(index);
            } else if (table.singleRow) {
                return failure(
                    ImportOutcome::MissingColumn,
                    TranslatePattern(QStringLiteral("表 %1 缺少列 %2"), table.name, table.idColumn));
            }
        }
        for (const ImportColumn& column : table.columns) {
            const int index = columnIndex(column.name);
            if (index < 0) {
                // A missing optional column is left out of the insert, so the database's default
                // applies.
                if (column.required)
                    return failure(
                        ImportOutcome::MissingColumn,
                        TranslatePattern(QStringLiteral("表 %1 缺少列 %2"), table.name, column.name));
                continue;
            }
            // Unique and follows places are recorded as the imported list grows, so they count
            // after the ID when it is present.
            if (column.name.compare(table.uniqueColumn, Qt::CaseInsensitive) == 0)
                p.uniqueIndex = int(p.imported.size());
            if (column.name.compare(table.followsColumn, Qt::CaseInsensitive) == 0)
                p.followsIndex = int(p.imported.size());
            p.imported.append(column);
            p.sourceIndex.append(index);
        }
        prepared.push_back(std::move(p));
    }

    ImportResult result;
    // A second import in the same second (after a cancel) keeps the first one's backup beside its own.
    QDateTime when = options.when;
    // If a backup for 10:00:00 already exists, 10:00:01 is tried, and so on until a free name is
    // found.
    while (QFile::exists(BackupFileName(options.backupFolder, when)))
        when = when.addSecs(1);
    // The backup is taken before the transaction opens; when it fails the import stops with
    // nothing written.
    if (!BackupDatabaseWithoutLog(options.backupFolder, when, &result.backupFile, &result.error)) {
        result.outcome = ImportOutcome::BackupFailed;
        return result;
    }

    DbConnection connection;
    DbTransaction transaction(connection);
    if (!transaction.isActive())
        return failure(ImportOutcome::DatabaseFailed, transaction.errorText());
    // Rolled back at once: after a failed statement a server refuses even the release of the prepared ones.
    const auto fail = [&transaction](ImportOutcome outcome, const QString& error) {
        transaction.rollback();
        return failure(outcome, error);
    };

    // The values of each table's unique column (and of each table that others follow) that were here before
    // the import, lowered. An empty value is no name and clashes with nothing, except where the table itself
    // refuses a second one.
    QHash<QString, QSet<QString>> keysBefore;
    // Each call adds to the set for the lowered table name; withEmpty decides whether an empty
    // value counts as a key.
    const auto loadKeys = [&](const QString& table, const QString& column, bool withEmpty, QString* error) {
        QSet<QString>& keys = keysBefore[table.toLower()];
        return selectColumn(
            connection, table, column,
            [&keys, withEmpty](const QVariant& v) {
                if (withEmpty || !lowered(v).isEmpty())
                    keys.insert(lowered(v));
            },
            error);
    };
    for (const PreparedTable& p : prepared) {
        QString error;
        // Every key is loaded before any table is written, so unique and followed sets reflect the
        // database before the import.
        if (!p.table->uniqueColumn.isEmpty() &&
            !loadKeys(p.table->name, p.table->uniqueColumn, p.table->uniqueAmongImported, &error))
            return fail(ImportOutcome::DatabaseFailed, error);
        // A followed table's keys are loaded with empties, unless an earlier load already filled
        // its set, which is then reused as it is.
        if (!p.table->followsTable.isEmpty() && !keysBefore.contains(p.table->followsTable.toLower()) &&
            !loadKeys(p.table->followsTable, p.table->followsColumn, true, &error))
            return fail(ImportOutcome::DatabaseFailed, error);
    }

    for (const PreparedTable& p : prepared) {
        const ImportTable& table = *p.table;
        // The count entry is appended before rows are read, so the progress callback sees the
        // starting table with zero counts.
        ImportCount started;
        started.table = table.name;
        started.label = table.label;
        started.unit = table.unit;
        result.counts.append(started);
        // count always refers to the current table's entry, the last one appended.
        const auto count = [&result]() -> ImportCount& { return result.counts.last(); };
        // A progress callback returning false cancels and rolls back everything imported so far.
        if (options.progress && !options.progress(result.counts, table.name)) {
            return fail(ImportOutcome::Cancelled, QString());
        }

        // IDs already used here and their maximum; rows given new IDs take numbers above maxId.
        QSet<qint64> usedIds;
        qint64 maxId = 0;
        QString error;
        if (!table.idColumn.isEmpty() && !selectColumn(
                                             connection, table.name, table.idColumn,
                                             [&](const QVariant& v) {
                                                 usedIds.insert(v.toLongLong());
                                                 maxId = std::max(maxId, v.toLongLong());
                                             },
                                             &error))
            return fail(ImportOutcome::DatabaseFailed, error);
        // A copy per table, so keys added by this table's own rows never reach keysBefore.
        QSet<QString> keys = keysBefore.value(table.name.toLower());
        // Empty when the table follows nothing.
        const QSet<QString> followed = keysBefore.value(table.followsTable.toLower());

        QStringList names;
        for (const ImportColumn& column : p.imported)
            names.append(columnSql(column.name));
        QString insertSql;
        // With the file's ID in the list, or with no ID column configured, the placeholders match
        // the imported values; otherwise the ID is the first placeholder and each row gets a
        // leading slot for it.
        if (p.idIndex >= 0 || table.idColumn.isEmpty()) {
            insertSql = QStringLiteral("insert into %1 (%2) values (%3)")
                            .arg(table.name, names.join(QStringLiteral(", ")),
                                 QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        } else {
            // The file has no counter column: each row is given the next free one.
            insertSql =
                QStringLiteral("insert into %1 (%2, %3) values (%4)")
                    .arg(table.name, table.idColumn, names.join(QStringLiteral(", ")),
                         QStringList(names.size() + 1, QStringLiteral("?")).join(QStringLiteral(", ")));
        }
        QSqlQuery insert(connection.database());
        if (!connection.prepare(insert, insertSql))
            return fail(ImportOutcome::DatabaseFailed, insert.lastError().text());
        QSqlQuery update(connection.database());
        // The update binds every non-ID column in imported order, then the ID last for the where
        // clause.
        if (table.singleRow) {
            QStringList sets;
            for (int i = 0; i < p.imported.size(); ++i)
                if (i != p.idIndex)
                    sets.append(names.at(i) + QStringLiteral(" = ?"));
            if (!connection.prepare(update,
                                    QStringLiteral("update %1 set %2 where %3 = ?")
                                        .arg(table.name, sets.join(QStringLiteral(", ")), table.idColumn)))
                return fail(ImportOutcome::DatabaseFailed, update.lastError().text());
        }

        // A reading that stopped is the user's cancel or a file that failed.
        const auto readingFailed = [&source, &fail](const QString& why) {
            return source.cancelled() ? fail(ImportOutcome::Cancelled, QString())
                                      : fail(ImportOutcome::NotJetDatabase, why);
        };
        std::unique_ptr<JetRows> rows = source.rows(p.sourceName, &error);
        if (!rows)
            return readingFailed(error);
        QVariantList row;
        qint64 rowNumber = 0;
        bool inserted = false;
        // Rows whose ID is missing or already used, kept in file order with their row number until
        // the file has been read.
        std::vector<std::pair<qint64, QVariantList>> deferred;
        QString storeError;
        // Binds values by position and counts each successful write as imported; on failure
        // storeError names the table and row.
        const auto store = [&](QSqlQuery& statement, const QVariantList& values, qint64 number) {
            for (int i = 0; i < values.size(); ++i)
                statement.bindValue(i, BindableValue(values.at(i)));
            if (!statement.exec()) {
                storeError = TranslatePattern(QStringLiteral("表 %1 第 %2 行：%3"), table.name,
                                              QString::number(number), statement.lastError().text());
                return false;
            }
            ++count().imported;
            return true;
        };
        // rowNumber counts every row read from 1, skipped ones included, so it matches the row
        // numbers in error messages.
        while (rows->next(row)) {
            // Counted by rows read, so that a run of skipped rows lets the window answer too.
            if (++rowNumber % kRowsPerBatch == 0 && options.progress &&
                !options.progress(result.counts, table.name))
                return fail(ImportOutcome::Cancelled, QString());
            QVariantList values;
            values.reserve(p.imported.size());
            // One field that cannot be converted stops the whole import as BadValue, naming table,
            // row and column.
            for (int i = 0; i < p.imported.size(); ++i) {
                const int at = p.sourceIndex.at(i);
                QString why;
                const std::optional<QVariant> value =
                    convert(row.value(at), p.sourceColumns.at(at).type, p.imported.at(i).rule, &why);
                if (!value)
                    return fail(ImportOutcome::BadValue,
                                TranslatePattern(QStringLiteral("表 %1 第 %2 行的 %3 无法导入：%4"),
                                                 table.name, QString::number(rowNumber),
                                                 p.imported.at(i).name, why));
                values.append(*value);
            }

            // Only link values present before the import count; receipts imported in this run do
            // not cause their lines to be skipped.
            if (p.followsIndex >= 0 && followed.contains(lowered(values.at(p.followsIndex)))) {
                ++count().skipped;
                continue;
            }
            if (p.uniqueIndex >= 0) {
                const QString key = lowered(values.at(p.uniqueIndex));
                // Keys are added only for uniqueAmongImported tables: two students in the file
                // with the same number are both kept, while a second receipt with a number already
                // seen is skipped.
                const bool isKey = !key.isEmpty() || table.uniqueAmongImported;
                if (isKey && keys.contains(key)) {
                    ++count().skipped;
                    if (table.listSkipped)
                        count().skippedValues.append(values.at(p.uniqueIndex).toString());
                    continue;
                }
                if (table.uniqueAmongImported)
                    keys.insert(key);
            }

            // In a single-row table the ID moves to the end to fill the update's where
            // placeholder.
            if (table.singleRow && usedIds.contains(values.at(p.idIndex).toLongLong())) {
                // The one settings row is here already: the office's own settings replace its values.
                const QVariant id = values.takeAt(p.idIndex);
                values.append(id);
                if (!store(update, values, rowNumber))
                    return fail(ImportOutcome::DatabaseFailed, storeError);
            } else {
                if (!table.idColumn.isEmpty()) {
                    // The empty leading slot fills the insert's first placeholder and is later
                    // given a new ID.
                    if (p.idIndex < 0)
                        values.prepend(QVariant());
                    const QVariant& id = values.at(p.idIndex >= 0 ? p.idIndex : 0);
                    // A counter taken here by another row (or missing) waits until every free one of the file
                    // is kept, then takes the next one after them all.
                    if (id.isNull() || usedIds.contains(id.toLongLong())) {
                        deferred.push_back({rowNumber, values});
                        continue;
                    }
                    // Marking the ID as used defers any later row of the file that carries the
                    // same ID.
                    usedIds.insert(id.toLongLong());
                    maxId = std::max(maxId, id.toLongLong());
                }
                if (!store(insert, values, rowNumber))
                    return fail(ImportOutcome::DatabaseFailed, storeError);
                inserted = true;
            }
        }
        // A read that ends with error text failed rather than reaching the end of the table.
        if (!rows->errorText().isEmpty())
            return readingFailed(rows->errorText());
        // Trace: existing IDs 1 to 10, file rows with IDs 5, 11 and NULL: 11 is kept, then 5
        // becomes 12 and counts as renumbered, and the NULL row becomes 13 without counting.
        for (auto& [rowNumber, values] : deferred) {
            QVariant& id = values[p.idIndex >= 0 ? p.idIndex : 0];
            if (!id.isNull())
                ++count().renumbered;
            id = QVariant(++maxId);
            if (!store(insert, values, rowNumber))
                return fail(ImportOutcome::DatabaseFailed, storeError);
            inserted = true;
        }

        // A server hands out counters from its own sequence, which must now start past the kept IDs.
        if (inserted && connection.kind() == DatabaseKind::PostgreSql && !table.idColumn.isEmpty()) {
            QSqlQuery sequence(connection.database());
            bool moved = connection.prepare(sequence,
                                            QStringLiteral("select setval(pg_get_serial_sequence(?, ?), ?)"));
            if (moved) {
                // Names are lowered because PostgreSQL folds unquoted identifiers to lower case.
                sequence.addBindValue(table.name.toLower());
                sequence.addBindValue(table.idColumn.toLower());
                // Setting the sequence to maxId makes its next value maxId + 1.
                sequence.addBindValue(maxId);
                moved = sequence.exec();
            }
            if (!moved)
                return fail(ImportOutcome::DatabaseFailed, sequence.lastError().text());
        }
    }
    // A final progress call with an empty table name reports the finished counts and is the last
    // chance to cancel.
    if (options.progress && !options.progress(result.counts, QString())) {
        return fail(ImportOutcome::Cancelled, QString());
    }

    // beforeCommit runs inside the same transaction, so its writes are committed or rolled back
    // together with the import.
    if (options.beforeCommit) {
        QString error;
        if (!options.beforeCommit(connection, result, &error)) {
            return fail(ImportOutcome::DatabaseFailed, error);
        }
    }
    if (!transaction.commit())
        return fail(ImportOutcome::DatabaseFailed, transaction.errorText());
    result.outcome = ImportOutcome::Imported;
    // Any error text left over from the steps above is cleared once the commit succeeds.
    result.error.clear();
    return result;
}

// Replaces the opener used by ImportOldDatabase; with an empty opener it falls back to
// OpenJetDatabaseApart.
void SetOldDatabaseOpener(OldDatabaseOpener open)
{
    opener() = std::move(open);
}

ImportResult ImportOldDatabase(const QString& path, const ImportOptions& options)
{
    // Checked here too, so the file is not even opened without admin rights.
    if (!IsAdminNow())
        return failure(ImportOutcome::NotAllowed, TranslateText(QStringLiteral("只有管理员才能导入旧数据")));
    QString error;
    bool cancelled = false;
    // A set opener takes precedence; only OpenJetDatabaseApart can report a cancel while the
    // caller is waiting.
    std::unique_ptr<JetSource> source =
        opener() ? opener()(path, &error) : OpenJetDatabaseApart(path, options.waiting, &error, &cancelled);
    if (cancelled)
        return failure(ImportOutcome::Cancelled, QString());
    if (!source)
        return failure(ImportOutcome::NotJetDatabase, error);
    // The caller's options are copied, so required tables and beforeCommit are replaced only in
    // the copy.
    ImportOptions withTables = options;
    withTables.requiredTables = OldProgramRequiredTables();
    // The lambda refers to path and options by reference and is run only by ImportTables within
    // this call.
    withTables.beforeCommit = [&path, &options](DbConnection& connection, const ImportResult& done,
                                                QString* why) {
        // The log detail holds the file, the backup taken before import and the summary of counts.
        const QString detail = QStringLiteral("文件：%1\n导入前的备份：%2\n%3")
                                   .arg(QDir::toNativeSeparators(path),
                                        QDir::toNativeSeparators(done.backupFile), ImportSummary(done));
        if (!WriteOperationLog(connection, kLogImport, QString(), detail, why))
            return false;
        // The imported receipts' numbers are issued numbers here too, never to be given to another receipt.
        if (connection.kind() != DatabaseKind::Odbc) {
            QSqlQuery record(connection.database());
            if (!connection.prepare(record, kRecordStoredNumbers) || !record.exec()) {
                *why = record.lastError().text();
                return false;
            }
        }
        // The caller's own beforeCommit, if any, still runs last in the same transaction.
        return !options.beforeCommit || options.beforeCommit(connection, done, why);
    };
    return ImportTables(*source, OldProgramTables(), withTables);
}

// Without skips the text is label, count and unit; with skips the pattern adds the skipped count
// and the unit again. Renumbered rows are not mentioned.
QString ImportCountText(const ImportCount& count)
{
    if (count.skipped == 0)
        return TranslatePattern(QStringLiteral("%1 %2 %3"), TranslateText(count.label),
                                formatCount(count.imported), TranslateText(count.unit));
    return TranslatePattern(QStringLiteral("%1 %2 %3（跳过 %4 %3重复）"), TranslateText(count.label),
                            formatCount(count.imported), TranslateText(count.unit),
                            formatCount(count.skipped));
}

// Joins each table's count text with the separator pattern, then adds one line per table that
// listed skipped values; only tables found in the file have entries, including those with nothing
// imported.
QString ImportSummary(const ImportResult& result)
{
    QString counts;
    QStringList lists;
    for (const ImportCount& count : result.counts) {
        counts += counts.isEmpty() ? ImportCountText(count)
                                   : TranslatePattern(QStringLiteral("，%1"), ImportCountText(count));
        if (!count.skippedValues.isEmpty())
            lists.append(TranslatePattern(QStringLiteral("跳过的%1：%2"), TranslateText(count.label),
                                          count.skippedValues.join(QStringLiteral("、"))));
    }
    QString text = TranslatePattern(QStringLiteral("导入完成：%1。"), counts);
    for (const QString& list : lists)
        text += QStringLiteral("\n") + list;
    return text;
}
