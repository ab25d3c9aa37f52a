#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

#include <QLineEdit>

#include <functional>

class QKeyEvent;

// In-place editors of the receipt's line grid: plain text for the product, a drop-down with typing for unit
// and remark (its items read afresh every time it opens), a number editor for quantity and price. Typed text
// reaches the grid at every keystroke, so amounts and the total follow the typing.
class LineGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum Column { No = 0, Product = 1, Unit = 2, Quantity = 3, Price = 4, Amount = 5, Remark = 6 };

    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // The product editor while one is open: the picker reads its keys.
    QLineEdit* productEditor() const { return m_productEditor; }
    // Writes the open editor's text to the grid and closes it, before code writes the cells itself.
    void finishEditing(QWidget* editor);
    // Asked first for every key pressed in an open editor; true when it took the key (Tab that leaves the
    // grid).
    void setKeyHook(std::function<bool(QKeyEvent*)> hook) { m_keyHook = std::move(hook); }

protected:
    bool eventFilter(QObject* editor, QEvent* event) override;

signals:
    void productEditorOpened(QLineEdit* editor);
    void productTextEdited(const QString& text);
    // Emitted from inside the editor's own signal: a receiver must not open a modal box here, since the view
    // may close and delete the editor while the box runs.
    void numberEdited(int row, int column);
    // A keystroke refused by a quantity or price editor, and why (a TypedNumber).
    void numberRefused(QLineEdit* editor, int reason);

private:
    mutable QPointer<QLineEdit> m_productEditor;
    std::function<bool(QKeyEvent*)> m_keyHook;
};
