#pragma once

#include <QString>

class QGroupBox;
class RowTableModel;

// The products (courses and goods) that a receipt line can charge for: table tb_Product.
struct TProduct
{
    QString Code; // search code; may be empty and may repeat
    QString Name;
    QString Unit;
    double Price = 0; // stored rounded to the cent
    QString Remark;
};

// Fills the list newest first (row number, ID, code, name, unit, price with two decimals, remark) and sets
// the frame's count; false when the list could not be read.
bool BindProductGrid(RowTableModel* grid, QGroupBox* frame);
// Each true when a row was inserted, changed or deleted.
bool InsertProduct(const TProduct& product);
bool UpdateProduct(const QString& id, const TProduct& product);
bool DeleteProduct(const QString& id);
