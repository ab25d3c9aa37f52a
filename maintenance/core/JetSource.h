#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

// An Access (Jet) database as the import reads it: tables, their columns with the kind of value each holds,
// and the rows one after another. The import knows only this interface; the file reader behind it is one
// implementation, and tests hand the import rows of their own through another.

enum class JetType {
    Text,     // text and memo: QString
    Integer,  // byte, integer, long integer: qint64
    Decimal,  // currency and decimal: the exact value as decimal text ("-12.7500"), never a binary fraction
    Double,   // single and double: double
    DateTime, // QDateTime in UTC, so that no local clock change can move or refuse a stored time
    Boolean,  // bool
    Other,    // binary, OLE objects, replication ids: QByteArray
};

struct JetColumn
{
    QString name;
    JetType type = JetType::Other;
};

// The rows of one table in stored order. Each value is of the type its column's JetType names, or a null
// QVariant for an empty field.
class JetRows
{
public:
    virtual ~JetRows() = default;
    virtual bool next(QVariantList& values) = 0;
    // Why reading stopped early; empty after the last row.
    virtual QString errorText() const = 0;
};

class JetSource
{
public:
    virtual ~JetSource() = default;
    virtual QStringList tables() const = 0;
    // Table names are matched without regard to letter case, as Access does; empty for a missing table.
    virtual QList<JetColumn> columns(const QString& table) const = 0;
    // Nothing when the table is missing or cannot be read (`error` says why).
    virtual std::unique_ptr<JetRows> rows(const QString& table, QString* error) = 0;
    // Whether reading stopped because the user asked it to, not because the file failed.
    virtual bool cancelled() const { return false; }
};

// Opens an Access file for reading, in this process: what the reader process runs (JetReaderProcess.h).
// Nothing, with the reason in `error`, for a file that is not an Access database or that cannot be read. The
// reasons are not translated, since that process reads no settings; the program says what it shows itself.
std::unique_ptr<JetSource> OpenJetDatabase(const QString& path, QString* error);

// Whether the file starts the way every Jet 3 / Jet 4 / ACE database does; checked before the reader library
// sees it, since that library trusts what it reads.
bool LooksLikeJetDatabase(const QString& path);

// Tables held in memory, in the order they are added.
class MemoryJetSource : public JetSource
{
public:
    void addTable(const QString& name, const QList<JetColumn>& columns, const QList<QVariantList>& rows);

    QStringList tables() const override;
    QList<JetColumn> columns(const QString& table) const override;
    std::unique_ptr<JetRows> rows(const QString& table, QString* error) override;

private:
    struct Table
    {
        QString name;
        QList<JetColumn> columns;
        QList<QVariantList> rows;
    };
    const Table* find(const QString& name) const;
    std::vector<Table> m_tables;
};
