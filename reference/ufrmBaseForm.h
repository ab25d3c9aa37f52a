#pragma once

#include <QDialog>
#include <QScopedPointer>
#include <QStringList>

class RowTableModel;
class StatusCountdown;

namespace Ui {
class TfrmBaseForm;
}

// The maintenance window that the name lists and the products share: an edit frame with the name box, a
// status line and four buttons, and the list below it. Esc or the close box only hides it.
class TfrmBaseForm : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmBaseForm(QWidget* parent = nullptr);
    ~TfrmBaseForm() override;

    QString message() const;
    RowTableModel* gridModel() const { return m_model; }

protected:
    // Descendants translate once their own controls are in place.
    enum class Translate { Now, Later };
    TfrmBaseForm(QWidget* parent, Translate translate);

    // The list's columns: headings, widths (-1 hides the column) and horizontal alignments.
    void InitGrid(const QStringList& headings, const QList<int>& widths,
                  const QList<Qt::Alignment>& alignments);
    // Restarts the countdown and writes "提示: " + the message, so every message stays its full time.
    void ShowStatus(const QString& message);
    // The cells of the clicked row; empty when the click was not on a data row.
    QStringList ClickedRowCells(const QModelIndex& index) const;
    void SetChangeButtonsEnabled(bool enabled);

    QScopedPointer<Ui::TfrmBaseForm> m_ui;

private:
    void ResetStatus();

    RowTableModel* m_model = nullptr;
    StatusCountdown* m_countdown = nullptr;
};
