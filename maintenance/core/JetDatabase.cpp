// The Access file reader: the one place that knows the reader library. Texts come through the library's
// character conversion (Jet 3 code pages, Jet 4 UCS-2 with its compression); numbers, amounts and dates are
// taken from the stored bytes themselves, so that an amount is exact and a date outside the library's own
// range (years before 1900, the year 9999) is still read right.

#include "JetSource.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <mdbtools.h>

#include <cmath>
#include <cstring>

namespace {

// Memo fields longer than this are cut; a receipt remark is far shorter.
constexpr size_t kBindSize = 256 * 1024;

JetType typeOf(int columnType)
{
    switch (columnType) {
    case MDB_TEXT:
    case MDB_MEMO:
        return JetType::Text;
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return JetType::Integer;
    case MDB_MONEY:
    case MDB_NUMERIC:
        return JetType::Decimal;
    case MDB_FLOAT:
    case MDB_DOUBLE:
        return JetType::Double;
    case MDB_DATETIME:
        return JetType::DateTime;
    case MDB_BOOL:
        return JetType::Boolean;
    default:
        return JetType::Other;
    }
}

// Currency is a count of ten-thousandths in 64 bits.
QString currencyText(qint64 tenThousandths)
{
    const bool negative = tenThousandths < 0;
    // The magnitude as unsigned, so that the smallest value has one too.
    const quint64 magnitude = negative ? quint64(0) - quint64(tenThousandths) : quint64(tenThousandths);
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 10000)
        .arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
}

// A Jet date is days since 1899-12-30; the whole part counts days (negative before that day) and the
// fraction, whatever the sign, is the time of day.
QVariant dateTimeOf(double stored)
{
    if (!std::isfinite(stored) || std::fabs(stored) > 1e7)
        return QVariant();
    double wholeDays = std::trunc(stored);
    qint64 seconds = qint64(std::llround(std::fabs(stored - wholeDays) * 86400.0));
    if (seconds >= 86400) {
        seconds -= 86400;
        wholeDays += stored < 0 ? -1 : 1;
    }
    const QDate date = QDate(1899, 12, 30).addDays(qint64(wholeDays));
    return QDateTime(date, QTime(0, 0).addSecs(int(seconds)), Qt::UTC);
}

// libmdb keeps the column count of the table's header even when the column definitions it describes run
// past the end of the file or into a page that cannot be read: it then returns nothing, and only the columns
// it did read are in the list. Every loop over the columns counts the list, never the header.
GPtrArray* readColumns(MdbTableDef* table)
{
    GPtrArray* columns = mdb_read_columns(table);
    if (!columns || columns->len != table->num_cols)
        return nullptr;
    return columns;
}

class MdbRows : public JetRows
{
public:
    // Takes the table definition; nothing when its columns cannot be read, since a fetch reads them all.
    static std::unique_ptr<MdbRows> open(MdbHandle* mdb, MdbTableDef* table)
    {
        GPtrArray* columns = readColumns(table);
        if (!columns) {
            mdb_free_tabledef(table);
            return nullptr;
        }
        return std::unique_ptr<MdbRows>(new MdbRows(mdb, table, columns->len));
    }
    ~MdbRows() override { mdb_free_tabledef(m_table); }

    bool next(QVariantList& values) override
    {
        if (!mdb_fetch_row(m_table))
            return false;
        values.clear();
        values.reserve(int(m_columnCount));
        for (unsigned i = 0; i < m_columnCount; ++i)
            values.append(valueOf(i));
        return true;
    }

    QString errorText() const override { return QString(); }

private:
    MdbRows(MdbHandle* mdb, MdbTableDef* table, unsigned columnCount)
        : m_mdb(mdb), m_table(table), m_columnCount(columnCount)
    {
        mdb_rewind_table(m_table);
        m_buffers.resize(m_columnCount);
        m_lengths.resize(m_columnCount);
        for (unsigned i = 0; i < m_columnCount; ++i) {
            m_buffers[i].resize(kBindSize + 1);
            mdb_bind_column(m_table, int(i + 1), m_buffers[i].data(), &m_lengths[i]);
        }
    }

    // The stored bytes of a fixed-size value of the current row; empty for a null field.
    QByteArrayView raw(const MdbColumn* column, int size) const
    {
        if (column->cur_value_len < size || column->cur_value_start < 0 ||
            size_t(column->cur_value_start) + size_t(size) > sizeof(m_mdb->pg_buf))
            return {};
        return QByteArrayView(reinterpret_cast<const char*>(m_mdb->pg_buf) + column->cur_value_start, size);
    }

    QVariant valueOf(unsigned index) const
    {
        const auto* column = static_cast<const MdbColumn*>(g_ptr_array_index(m_table->columns, index));
        const int length = qBound(0, m_lengths[index], int(kBindSize));
        const char* bound = m_buffers[index].data();
        switch (column->col_type) {
        case MDB_TEXT:
        case MDB_MEMO:
            return length == 0 ? QVariant() : QVariant(QString::fromUtf8(bound, length));
        case MDB_BOOL:
            return QVariant(length > 0 && bound[0] == '1');
        case MDB_NUMERIC:
            return length == 0 ? QVariant() : QVariant(QString::fromLatin1(bound, length));
        case MDB_BINARY:
        case MDB_OLE:
        case MDB_REPID:
        case MDB_COMPLEX:
            return length == 0 ? QVariant() : QVariant(QByteArray(bound, length));
        default:
            break;
        }
        switch (column->col_type) {
        case MDB_BYTE:
            if (const QByteArrayView b = raw(column, 1); !b.isEmpty())
                return QVariant(qint64(quint8(b[0])));
            return QVariant();
        case MDB_INT:
            if (const QByteArrayView b = raw(column, 2); !b.isEmpty())
                return QVariant(qint64(qFromLittleEndian<qint16>(b.data())));
            return QVariant();
        case MDB_LONGINT:
            if (const QByteArrayView b = raw(column, 4); !b.isEmpty())
                return QVariant(qint64(qFromLittleEndian<qint32>(b.data())));
            return QVariant();
        case MDB_MONEY:
            if (const QByteArrayView b = raw(column, 8); !b.isEmpty())
                return QVariant(currencyText(qFromLittleEndian<qint64>(b.data())));
            return QVariant();
        case MDB_FLOAT:
            if (const QByteArrayView b = raw(column, 4); !b.isEmpty()) {
                float value;
                const quint32 bits = qFromLittleEndian<quint32>(b.data());
                std::memcpy(&value, &bits, sizeof value);
                return QVariant(double(value));
            }
            return QVariant();
        case MDB_DOUBLE:
        case MDB_DATETIME:
            if (const QByteArrayView b = raw(column, 8); !b.isEmpty()) {
                double value;
                const quint64 bits = qFromLittleEndian<quint64>(b.data());
                std::memcpy(&value, &bits, sizeof value);
                return column->col_type == MDB_DATETIME ? dateTimeOf(value) : QVariant(value);
            }
            return QVariant();
        default:
            return QVariant();
        }
    }

    MdbHandle* m_mdb;
    MdbTableDef* m_table;
    unsigned m_columnCount;
    std::vector<std::vector<char>> m_buffers;
    std::vector<int> m_lengths;
};

class MdbSource : public JetSource
{
public:
    explicit MdbSource(MdbHandle* mdb) : m_mdb(mdb) {}
    ~MdbSource() override { mdb_close(m_mdb); }

    bool readCatalog()
    {
        GPtrArray* catalog = mdb_read_catalog(m_mdb, MDB_TABLE);
        if (!catalog)
            return false;
        for (guint i = 0; i < catalog->len; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
            if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry))
                continue;
            m_tables.append(QString::fromUtf8(entry->object_name));
        }
        return true;
    }

    QStringList tables() const override { return m_tables; }

    QList<JetColumn> columns(const QString& table) const override
    {
        QList<JetColumn> result;
        MdbTableDef* definition = read(table);
        if (!definition)
            return result;
        if (GPtrArray* columns = readColumns(definition)) {
            for (guint i = 0; i < columns->len; ++i) {
                const auto* column = static_cast<const MdbColumn*>(g_ptr_array_index(columns, i));
                result.append({QString::fromUtf8(column->name), typeOf(column->col_type)});
            }
        }
        mdb_free_tabledef(definition);
        return result;
    }

    std::unique_ptr<JetRows> rows(const QString& table, QString* error) override
    {
        MdbTableDef* definition = read(table);
        std::unique_ptr<MdbRows> rows = definition ? MdbRows::open(m_mdb, definition) : nullptr;
        if (!rows && error)
            *error = QStringLiteral("表 %1 无法读取").arg(table);
        return rows;
    }

private:
    MdbTableDef* read(const QString& table) const
    {
        for (const QString& name : m_tables) {
            if (name.compare(table, Qt::CaseInsensitive) != 0)
                continue;
            QByteArray utf8 = name.toUtf8();
            return mdb_read_table_by_name(m_mdb, utf8.data(), MDB_TABLE);
        }
        return nullptr;
    }

    MdbHandle* m_mdb;
    QStringList m_tables;
};

} // namespace

bool LooksLikeJetDatabase(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(0x15);
    if (head.size() < 0x15 || !head.startsWith(QByteArray("\x00\x01\x00\x00", 4)))
        return false;
    const QByteArray kind = head.mid(4, 16);
    if (kind != QByteArray("Standard Jet DB\0", 16) && kind != QByteArray("Standard ACE DB\0", 16))
        return false;
    // Jet 3 pages are 2 KiB, later ones 4 KiB; the catalog lies on the third page.
    const qint64 pageSize = head.at(0x14) == 0 ? 2048 : 4096;
    return file.size() >= 3 * pageSize && file.size() % pageSize == 0;
}

std::unique_ptr<JetSource> OpenJetDatabase(const QString& path, QString* error)
{
    const auto fail = [error](const QString& text) -> std::unique_ptr<JetSource> {
        if (error)
            *error = text;
        return nullptr;
    };
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("文件不存在：%1").arg(path));
    if (!LooksLikeJetDatabase(path))
        return fail(QStringLiteral("所选文件不是 Access 数据库（.mdb）"));
    MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb)
        return fail(QStringLiteral("所选文件不是 Access 数据库（.mdb）"));
    mdb_set_bind_size(mdb, kBindSize);
    mdb_set_boolean_fmt_numbers(mdb);
    auto source = std::make_unique<MdbSource>(mdb);
    if (!source->readCatalog())
        return fail(QStringLiteral("所选 Access 数据库已损坏，无法读取其中的表"));
    return source;
}
