#include "ProductHelper.h"

#include "ADOHelper.h"
#include "ListHelper.h"
#include "Money.h"

namespace {

double StoredPrice(double price)
{
    return CentsToMoney(MoneyToCents(price));
}

QString PriceText(const QString& column, const QVariant& value)
{
    if (column != u"Price" || value.isNull())
        return value.toString();
    bool ok = false;
    const double price = value.toDouble(&ok);
    return ok ? FormatMoney(price) : value.toString();
}

} // namespace

bool BindProductGrid(RowTableModel* grid, QGroupBox* frame)
{
    const std::optional<int> count =
        LoadGridRows(grid, QStringLiteral("BindProductGrid"),
                     QStringLiteral(" select * \r\n from tb_Product \r\n order by ID desc \r\n"),
                     {QStringLiteral("ID"), QStringLiteral("Code"), QStringLiteral("Name"),
                      QStringLiteral("Unit"), QStringLiteral("Price"), QStringLiteral("Remark")},
                     PriceText);
    if (!count)
        return false;
    SetRecordCountCaption(frame, *count);
    return true;
}

bool InsertProduct(const TProduct& product)
{
    return InsertSql(QStringLiteral(" insert into tb_Product(Code, Name, Unit, Price, Remark) \r\n"
                                    " values(?, ?, ?, ?, ?)\r\n"),
                     {product.Code, product.Name, product.Unit, StoredPrice(product.Price), product.Remark});
}

bool UpdateProduct(const QString& id, const TProduct& product)
{
    const std::optional<qlonglong> key = RowKey(id);
    if (!key)
        return false;
    return UpdateSql(
        QStringLiteral(" update tb_Product \r\n set Code=?\r\n    ,Name=?\r\n    ,Unit=?\r\n"
                       "    ,Price=?\r\n    ,Remark=?\r\n where ID=?\r\n"),
        {product.Code, product.Name, product.Unit, StoredPrice(product.Price), product.Remark, *key});
}

bool DeleteProduct(const QString& id)
{
    const std::optional<qlonglong> key = RowKey(id);
    if (!key)
        return false;
    return DeleteSql(QStringLiteral(" delete from tb_Product \r\n where ID=?\r\n"), {*key});
}
