#pragma once

#include <QScopedPointer>
#include <QWidget>

#include <functional>

class QGroupBox;
class QTimer;
class SearchBoxPause;
class ReceiptListModel;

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
    // Lists the current period anew (the count at once, the rows as they are shown); returns the number of
    // receipts as text.
    QString LoadReceiptList();
    // The program itself has stored `receiptNO` (a new receipt, or a changed one that stood at `replacedRow`,
    // -1 when it was not listed): the list shows it where its order puts it, without listing the period anew.
    void receiptStored(const QString& receiptNO, int replacedRow = -1);
    // Lists anew in the same period, search and order (what the database holds now); the receipt highlighted
    // stays highlighted where it now stands.
    void relistKeepingHighlight();
    // Where a stored receipt stands in the list now; -1 when it is not listed.
    int rowOfReceipt(const QString& receiptNO) const;
    // Sets the remembered period (and the remembered days of "自定义日期") without reloading (the main
    // window's show does the loading).
    void setFilterIndex(int index);
    void cbListFilterChange();
    void sgListClick(int row);
    // The account of the highlighted receipt's student, in its own window.
    void mnStudentAccountClick();
    // Voids the highlighted receipt, asking for the reason; only for an administrator.
    void mnVoidReceiptClick();
    // Voids a stored receipt after asking for the reason, and shows it struck through where it stands. True
    // when it was voided (refusals and failures have been told).
    bool VoidListedReceipt(const QString& receiptNO);
    // Deletes the highlighted receipt after offering to void it instead; only for an administrator.
    void mnNDeleteReceiptClick();
    void mnDeleteAllReceiptClick();
    // The layout drop-down: filled from Data/Template, its choice remembered.
    void BindTemplates();
    // A short word above the list ("收据 N 已保存") that clears itself after a few seconds.
    void showSaveMessage(const QString& text);
    // Fits the list's tool row into `room` pixels across: on a narrow or scaled screen the layout choice and
    // the print buttons go to a row of their own below the period and the search.
    void fitWidth(int room);
    // The height the list needs to show `rows` receipt rows whole.
    int heightForRows(int rows) const;
    void setTemplateIndex(int index);
    // Previews or prints the receipt of the current row on the chosen layout.
    void PrintCurrentReceipt(bool preview);
    // Every receipt the list holds (its period, search and order; not only the rows in view) on the chosen
    // layout as one document: printed, previewed or written to one PDF file the user names. A window with
    // Cancel shows the progress; above kAskBeforeListPrint receipts the user is asked first.
    enum class ListOutput { Print, Preview, Pdf };
    void printListedReceipts(ListOutput output);
    static constexpr int kAskBeforeListPrint = 200;

    // Asked before a print, a delete or a refresh; false stops the action.
    void setBeforeAction(std::function<bool()> check) { m_beforeAction = std::move(check); }

protected:
    void changeEvent(QEvent* event) override;

public:
    ReceiptListModel* model() const { return m_model; }
    int currentRow() const;
    QString currentReceiptNO() const;

signals:
    // An administrator picked a stored receipt: its list row, for the editor.
    void receiptChosen(const QStringList& listRow);
    // A stored receipt was voided here.
    void receiptVoided(const QString& receiptNO);

protected:
private:
    void showCount();
    // Highlights the receipt at `row` (nothing when -1) and brings it into view.
    void highlightRow(int row);
    // The date pickers show only while "自定义日期" is chosen.
    void showCustomDates();
    void customDatesChanged();

    QScopedPointer<Ui::TReceiptList> m_ui;
    QGroupBox* m_captionBox;
    ReceiptListModel* m_model;
    QTimer* m_saveMessageTimer = nullptr;
    // The search runs once typing pauses, not at every key.
    SearchBoxPause* m_searchPause = nullptr;
    std::function<bool()> m_beforeAction;
    bool mayAct() const { return !m_beforeAction || m_beforeAction(); }
    QWidget* m_printTools = nullptr; // the layout choice, the save note and the print buttons
    int m_widthInOneRow = -1;        // the width the tool row needs with all of them in one row
};
