#pragma once

#include <QScopedPointer>
#include <QWidget>

class QGroupBox;
class QTimer;
class RowTableModel;

namespace Ui {
class TReceiptList;
}

// The lower half of the main window: the stored receipts of the chosen period, newest number first.
class TReceiptList : public QWidget
{
    Q_OBJECT

public:
    explicit TReceiptList(QGroupBox* captionBox, QWidget* parent = nullptr);
    ~TReceiptList() override;

    void InitGrid();
    // Reloads the list for the current period; returns the number of receipts as text.
    QString LoadReceiptList();
    // Sets the remembered period without reloading (the main window's show does the loading).
    void setFilterIndex(int index);
    void cbListFilterChange();
    void sgListClick(int row);
    void mnNDeleteReceiptClick();
    void mnDeleteAllReceiptClick();
    // The layout drop-down: filled from Data/Template, its choice remembered.
    void BindTemplates();
    // A short word above the list ("收据 N 已保存") that clears itself after a few seconds.
    void showSaveMessage(const QString& text);
    // The height the list needs to show `rows` receipt rows whole.
    int heightForRows(int rows) const;
    void setTemplateIndex(int index);
    // Previews or prints the receipt of the current row on the chosen layout.
    void PrintCurrentReceipt(bool preview);

    RowTableModel* model() const { return m_model; }
    int currentRow() const;
    QString currentReceiptNO() const;

signals:
    // An administrator picked a stored receipt: its list row, for the editor.
    void receiptChosen(const QStringList& listRow);

private:
    QScopedPointer<Ui::TReceiptList> m_ui;
    QGroupBox* m_captionBox;
    RowTableModel* m_model;
    QTimer* m_saveMessageTimer = nullptr;
};
