/*
 * Builds SQL fragments that mark a receipt void when a tb_ReceiptVoid row shares its ReceiptNO; on
 * ODBC databases they fall back to constant 0 or no condition.
 */
#include "VoidMarks.h"

#include "ADOHelper.h"

namespace {
QString existsSql(const QString& alias)
{
    return QStringLiteral("exists (select 1 from tb_ReceiptVoid v where v.ReceiptNO = %1.ReceiptNO)")
        .arg(alias);
}
} // namespace

bool VoidMarksKept()
{
    return ConfiguredDatabaseKind() != DatabaseKind::Odbc;
}

QString VoidedFlagSql(const QString& alias)
{
    // A literal 0 keeps the expression usable as a column, so every receipt reads as valid.
    if (!VoidMarksKept())
        return QStringLiteral("0");
    return QStringLiteral("case when ") + existsSql(alias) + QStringLiteral(" then 1 else 0 end");
}

QString NotVoidedSql(const QString& alias)
{
    return VoidMarksKept() ? QStringLiteral("not ") + existsSql(alias) : QString();
}
