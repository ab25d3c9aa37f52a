#include "LineGridDelegate.h"

#include "Money.h"
#include "ReferenceData.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QValidator>

namespace {
QStringList namesOf(const QString& table)
{
    const Fetched<QStringList> names = NameListNames(table);
    ReportSqlError(QStringLiteral("GetQuery"), names.result());
    return names ? *names : QStringList();
}

// A keystroke that would make the cell something the receipt cannot store is refused where it is typed, and
// why is kept for the hint: not a number, more than two decimals, or a number or line amount past the largest
// the program writes (an identity card number typed into the quantity, say).
class NumberCellValidator : public QValidator
{
public:
    NumberCellValidator(const QModelIndex& otherFactor, QObject* parent)
        : QValidator(parent), m_otherFactor(otherFactor)
    {
    }

    State validate(QString& input, int&) const override
    {
        m_verdict = CheckTypedNumber(input, m_otherFactor.data(Qt::EditRole).toString());
        return m_verdict == TypedNumber::Fits ? Acceptable : Invalid;
    }

    TypedNumber lastVerdict() const { return m_verdict; }

private:
    QPersistentModelIndex m_otherFactor;
    mutable TypedNumber m_verdict = TypedNumber::Fits;
};
} // namespace

QWidget* LineGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    auto* self = const_cast<LineGridDelegate*>(this);
    switch (index.column()) {
    case Unit:
    case Remark: {
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(
            namesOf(index.column() == Unit ? QStringLiteral("tb_ProductUnit") : QStringLiteral("tb_Remark")));
        return box;
    }
    case Quantity:
    case Price: {
        auto* edit = new QLineEdit(parent);
        // One sign in front, digits and one decimal point anywhere after it (".5" is half); a keystroke that
        // could never lead to a number the receipt can store is refused, and the refusal is shown rather than
        // swallowed.
        const int row = index.row();
        const int column = index.column();
        auto* validator =
            new NumberCellValidator(index.siblingAtColumn(column == Quantity ? Price : Quantity), edit);
        edit->setValidator(validator);
        connect(edit, &QLineEdit::textEdited, self, [self, edit, row, column] {
            emit self->commitData(edit);
            emit self->numberEdited(row, column);
        });
        connect(edit, &QLineEdit::inputRejected, self,
                [self, edit, validator] { emit self->numberRefused(edit, int(validator->lastVerdict())); });
        return edit;
    }
    case Product: {
        auto* edit = new QLineEdit(parent);
        m_productEditor = edit;
        emit self->productEditorOpened(edit);
        connect(edit, &QLineEdit::textEdited, self, [self, edit](const QString& text) {
            emit self->commitData(edit);
            emit self->productTextEdited(text);
        });
        return edit;
    }
    default:
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
}

void LineGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* box = qobject_cast<QComboBox*>(editor))
        box->setCurrentText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        // Re-reading the cell after each keystroke's commit must not move the cursor.
        if (edit->text() != text)
            edit->setText(text);
    } else
        QStyledItemDelegate::setEditorData(editor, index);
}

void LineGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor))
        model->setData(index, box->currentText());
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        model->setData(index, edit->text());
    else
        QStyledItemDelegate::setModelData(editor, model, index);
}

void LineGridDelegate::finishEditing(QWidget* editor)
{
    if (!editor)
        return;
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool LineGridDelegate::eventFilter(QObject* editor, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_keyHook && m_keyHook(static_cast<QKeyEvent*>(event)))
        return true;
    return QStyledItemDelegate::eventFilter(editor, event);
}
