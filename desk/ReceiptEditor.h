#pragma once

#include "ReceiptStore.h"

#include <QDateTime>
#include <QScopedPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QKeyEvent;
class QTableWidget;
class LineGridDelegate;

namespace Ui {
class TReceiptEditor;
}

// The upper half of the main window: student particulars, receipt number, date and time, fifty lines, the
// totals in figures and in capitals, and the footer names. It computes and shows; storing is the caller's.
class TReceiptEditor : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kLineCount = 50;

    explicit TReceiptEditor(QWidget* parent = nullptr);
    ~TReceiptEditor() override;

    // Headings and widths of the line grid and the product picker.
    void InitGrids();
    // The values filled when the main window is shown: number, now, the drop-downs, the newest student.
    void LoadForShow();
    void RefreshReceiptNO();

    void RecalcAmounts();
    void FillProductPicker(const QString& searchText);
    enum class StudentKey { ByNumber, ByName };
    void LoadStudent(StudentKey key);
    void ClearEditor();
    void ClearStudent();
    void ClearLine(int row);
    void ClearAllLines();

    // The header values and lines, or nothing after telling the user why (a zero total, no number).
    std::optional<Receipt> CollectReceipt();
    // Shows a stored receipt: the header from a list row, the lines from the database. `fingerprint` is what
    // a change compares to tell whether the stored receipt changed since (ReadReceiptForEditing). A void
    // receipt is shown with its mark and cannot be changed or voided again; it can still be added as a new
    // receipt.
    void LoadStoredReceipt(const QStringList& listRow, const QString& fingerprint = QString(),
                           const std::optional<VoidMark>& voided = std::nullopt);
    QString loadedFingerprint() const { return m_loadedFingerprint; }
    // Refills the drop-down that offers `table`, when the editor has one; the newest entry becomes current,
    // as the refresh buttons do.
    void RefreshNameList(const QString& table);
    // The same after another window changed the list: the entry shown stays what it was.
    void RefreshNameListKeepingChoice(const QString& table);

    // Whether the editor holds typing that is not stored: anything changed since it was emptied, shown at
    // start or loaded from the list.
    bool isModified() const;
    // The date and time follow this clock until the clerk changes either (tests fix it).
    static void setClockForTests(std::function<QDateTime()> clock);

    QString storedReceiptNO() const;
    // The height the editor needs to show `lineRows` line rows whole, for the main window's splitter.
    int heightForLineRows(int lineRows) const;
    // 修改收据 and 作废收据, which act on the stored receipt shown.
    void setEditEnabled(bool enabled);
    // Fits the editor into `room` pixels across: on a narrow or scaled screen its buttons leave the row of
    // the payment fields for a row of their own below them, rather than reaching past the window.
    void fitWidth(int room);

    QTableWidget* lineGrid() const;
    QTableWidget* productPicker() const { return m_picker; }
    QString lineCell(int row, int column) const;
    void setLineCell(int row, int column, const QString& text);
    void TakeProduct(bool withRemark);

signals:
    void addClicked();
    void editClicked();
    void voidClicked();
    void receiptNOWindowRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeButtons(bool ownRow);
    void sgAddClickCell(int row, int column);
    void showPicker();
    void placePicker(int row);
    void recalcAt(int row, int column);
    void reportConversionError(const QString& text);
    void setTotalCents(qint64 cents);
    void edtTotalMoneyChange();
    QComboBox* nameListBox(const QString& table) const;
    // The keyboard's way through the editor: the header fields in reading order (Enter or Tab), the lines
    // (Tab from cell to cell, Ctrl+Tab or Tab after the last filled line's last cell to leave), the closing
    // fields and the buttons (Ctrl+S, Ctrl+E).
    void setUpKeyboard();
    void focusAlongChain(QWidget* from, bool forward);
    // Keys in the line grid or one of its editors; true when taken.
    bool lineGridKey(QKeyEvent* key);
    int lastFilledRow() const;
    // Puts the clock's date and time into the boxes while the clerk has not changed them.
    void followClock();
    void setDateTimeShown(const QDateTime& when);
    QStringList snapshot() const;
    void takeBaseline();

    QScopedPointer<Ui::TReceiptEditor> m_ui;
    LineGridDelegate* m_delegate = nullptr;
    QTableWidget* m_picker = nullptr;
    bool m_followsClock = true;
    bool m_settingDateTime = false;
    QStringList m_baseline;
    QString m_loadedFingerprint;
    int m_ticksSinceNumber = 0;
    QList<QWidget*> m_focusChain;
    bool m_buttonsOwnRow = false;
    int m_widthBesideFields = -1; // the width the bottom panel needs with the buttons beside the fields
};
