#pragma once

#include "ufrmBaseForm.h"

namespace Ui {
class TfrmProduct;
}

// The products: the base window's name box, status line and buttons, plus code, unit, price and remark.
class TfrmProduct : public TfrmBaseForm
{
    Q_OBJECT

public:
    explicit TfrmProduct(QWidget* parent = nullptr);
    ~TfrmProduct() override;

    void btnAddClick();
    void btnUpdateClick();
    void btnDeleteClick();
    void btnCleanClick();
    void sgListClick(const QModelIndex& index);
    void imgRefreshUnitClick();
    void imgRefreshRemarkClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool CheckInput();
    void ClearInput();
    // Only digits, "-", "." (one) and Backspace are typed into the price box.
    bool edtPriceKeyPress(QKeyEvent* event);

    QScopedPointer<Ui::TfrmProduct> m_fields;
    QString m_id;
    QString m_code;
    QString m_name;
    QString m_unit;
    double m_price = 0;
    QString m_remark;
};
