/*
 * Reads reference data for the receipt editor: one student looked up by number or name, the
 * products matching a search text, and the names of a plain name list. Each function opens one
 * query through OpenQuery and hands back its failure as it is. Otherwise it turns the rows into
 * plain values, with prices converted to cents through MoneyToCents.
 */
#include "ReferenceData.h"

#include "Money.h"

Fetched<std::optional<TStudent>> FindStudent(StudentField field, const QString& text)
{
    Query query;
    // Only the column comes from the enum, never from caller text, so the typed text is always a
    // bound parameter. lower() on both sides ignores letter case, and order by ID makes the first
    // row the earliest stored.
    const SqlResult opened = OpenQuery(
        query,
        QStringLiteral(" select  * \r\n from  tb_Student  \r\n where lower(%1) = lower(?)\r\n order by ID")
            .arg(field == StudentField::Number ? QStringLiteral("StudentNO") : QStringLiteral("StudentName")),
        {text});
    if (!opened)
        return opened;
    // No matching row is a successful empty answer, not a failure.
    if (!query.next())
        return std::optional<TStudent>();
    auto value = [&](const char* column) { return query.value(QLatin1String(column)).toString(); };
    return std::optional<TStudent>(TStudent{value("School"), value("Major"), value("Teacher"),
                                            value("StudyTime"), value("StudentNO"), value("StudentName"),
                                            value("Phone"), value("QQ"), value("IDCard"), value("Address")});
}

Fetched<std::vector<ProductChoice>> FindProducts(const QString& searchText)
{
    QString sql = QStringLiteral(" select Code, Name, Unit, Price, Remark \r\n from tb_Product \r\n");
    QVariantList params;
    if (!searchText.isEmpty()) {
        // The search text is bound twice, once for the code and once for the name. With no search
        // text there is no where clause at all and every product comes back.
        sql += QStringLiteral(" where Code like ? escape '\\' \r\n or    Name like ? escape '\\' \r\n");
        params << LikeContaining(searchText) << LikeContaining(searchText);
    }
    sql += QStringLiteral(" order by id desc ");
    Query query;
    if (const SqlResult opened = OpenQuery(query, sql, params); !opened)
        return opened;
    std::vector<ProductChoice> products;
    while (query.next()) {
        products.push_back({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                            MoneyToCents(query.value(3).toDouble()), query.value(4).toString()});
    }
    return products;
}

Fetched<QStringList> NameListNames(const QString& table)
{
    Query query;
    // A table name cannot be bound as a parameter, so it is formatted into the statement text.
    if (const SqlResult opened = OpenQuery(query, QStringLiteral(" select Name \r\n from %1").arg(table));
        !opened)
        return opened;
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    return names;
}
