#include "NameListHelper.h"

#include "ADOHelper.h"
#include "ListHelper.h"

#include <QStringList>

namespace {
const QStringList kNameListTables = {
    QStringLiteral("tb_School"),      QStringLiteral("tb_Major"),     QStringLiteral("tb_Teacher"),
    QStringLiteral("tb_ProductUnit"), QStringLiteral("tb_StudyTime"), QStringLiteral("tb_PayType"),
    QStringLiteral("tb_Accountant"),  QStringLiteral("tb_ReCheck"),   QStringLiteral("tb_Cashier"),
    QStringLiteral("tb_Remark"),
};
} // namespace

bool IsNameListTable(const QString& table)
{
    return kNameListTables.contains(table, Qt::CaseInsensitive);
}

bool NameExists(const QString& table, const QString& name)
{
    // The product window checks its names here too.
    const bool named = IsNameListTable(table) || table.compare(u"tb_Product", Qt::CaseInsensitive) == 0;
    return named && Exists(table, QStringLiteral("Name"), name, true);
}

bool BindNameGrid(const QString& table, RowTableModel* grid, QGroupBox* frame)
{
    if (!IsNameListTable(table))
        return false;
    const QString sql = QStringLiteral(" select * \r\n from %1\r\n order by ID desc \r\n").arg(table);
    const std::optional<int> count = LoadGridRows(grid, QStringLiteral("BindNameGrid"), sql,
                                                  {QStringLiteral("ID"), QStringLiteral("Name")});
    if (!count)
        return false;
    SetRecordCountCaption(frame, *count);
    return true;
}

bool InsertName(const QString& table, const QString& name)
{
    if (!IsNameListTable(table))
        return false;
    return InsertSql(QStringLiteral(" insert into %1(Name)\r\n values(?)\r\n").arg(table), {name});
}

bool UpdateName(const QString& table, const QString& id, const QString& name)
{
    const std::optional<qlonglong> key = RowKey(id);
    if (!IsNameListTable(table) || !key)
        return false;
    return UpdateSql(QStringLiteral(" update %1\r\n set Name=?\r\n where ID=?\r\n").arg(table), {name, *key});
}

bool DeleteName(const QString& table, const QString& id)
{
    const std::optional<qlonglong> key = RowKey(id);
    if (!IsNameListTable(table) || !key)
        return false;
    return DeleteSql(QStringLiteral(" delete from %1\r\n where ID=?\r\n").arg(table), {*key});
}
