// Tables held in memory: what the import reads when the rows come from the program itself rather than a file.

#include "JetSource.h"

// Names are not checked for duplicates; find returns the first match, so a later table with the
// same name, in any case, is never found.
void MemoryJetSource::addTable(const QString& name, const QList<JetColumn>& columns,
                               const QList<QVariantList>& rows)
{
    m_tables.push_back({name, columns, rows});
}

QStringList MemoryJetSource::tables() const
{
    QStringList names;
    for (const Table& table : m_tables)
        names.append(table.name);
    return names;
}

// A linear scan without regard to case: "orders" finds "Orders".
const MemoryJetSource::Table* MemoryJetSource::find(const QString& name) const
{
    for (const Table& table : m_tables)
        if (table.name.compare(name, Qt::CaseInsensitive) == 0)
            return &table;
    return nullptr;
}

QList<JetColumn> MemoryJetSource::columns(const QString& table) const
{
    const Table* found = find(table);
    return found ? found->columns : QList<JetColumn>();
}

namespace {
class MemoryRows : public JetRows
{
public:
    // The reader keeps its own list of rows and an index into it.
    explicit MemoryRows(QList<QVariantList> rows) : m_rows(std::move(rows)) {}
    bool next(QVariantList& values) override
    {
        // After the last row this returns false on every call; errorText stays empty, since rows
        // in memory cannot fail.
        if (m_next >= m_rows.size())
            return false;
        values = m_rows.at(m_next++);
        return true;
    }
    QString errorText() const override { return QString(); }

private:
    QList<QVariantList> m_rows;
    qsizetype m_next = 0;
};
} // namespace

std::unique_ptr<JetRows> MemoryJetSource::rows(const QString& table, QString* error)
{
    const Table* found = find(table);
    if (!found) {
        if (error)
            *error = QStringLiteral("表 %1 无法读取").arg(table);
        return nullptr;
    }
    // Each call gives a new reader that starts at the first row.
    return std::make_unique<MemoryRows>(found->rows);
}
