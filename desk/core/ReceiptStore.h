#pragma once

#include "ADOHelper.h"
#include "ReferenceData.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

// One line of the editor's grid, as typed.
struct ReceiptGridLine
{
    QString product;
    QString unit;
    QString quantity;
    QString price;
    QString amount;
    QString remark;

    bool isFilled() const { return !amount.trimmed().isEmpty(); }
    // Something typed that a save would otherwise drop: a product, quantity or price without an amount.
    bool isHalfFilled() const
    {
        return !isFilled() &&
               !(product.trimmed().isEmpty() && quantity.trimmed().isEmpty() && price.trimmed().isEmpty());
    }
};

// A receipt as the editor hands it over for storing. Header texts are kept as they stand in the controls.
struct Receipt
{
    QString ReceiptNO;
    QDateTime ReceiptDate;
    QString PayType;
    QString Accountant;
    QString Recheck;
    QString Cashier;
    qint64 totalCents = 0;
    QString TotalMoneyBig;
    QString Remark;
    QString StudentNO;
    QString StudentName;
    QString School;
    QString Major;
    QString Teacher;
    QString StudyTime;
    QString Phone;
    QString QQ;
    QString IDCard;
    QString Address;
    std::vector<ReceiptGridLine> lines; // the grid rows in order, filled or not
};

struct SaveResult
{
    bool saved = false;
    QString receiptNO; // the number the receipt was stored under
    QString error;     // why nothing was stored
    // The stored receipt is no longer what the desk loaded: another desk (or window) changed it meanwhile.
    bool changedElsewhere = false;
    // The save moved the counter past the number it used (the office's counter on a server, in the save's own
    // transaction); the caller does not move it again.
    bool counterAdvanced = false;
    // The day the save composed numbers for: a counter the caller moves on afterwards counts in its period,
    // even when midnight has passed since.
    QDate numberedOn;
};

// A stored receipt read for the editor: its header as the list shows it (column 0 empty, then the receipt
// number, date, total and the other header fields in list order) and a fingerprint of everything stored,
// header and lines, that a change compares before it replaces the receipt.
// Who voided a receipt, when ('yyyy-MM-dd hh:mm:ss') and why.
struct VoidMark
{
    QString time;
    QString user;
    QString reason;
};

struct ReceiptForEditing
{
    QStringList listRow;
    QString fingerprint;
    std::optional<VoidMark> voided; // a void receipt is shown, never changed
};
// The receipt as stored now, nothing when it is not stored; a failure when it could not be read.
Fetched<std::optional<ReceiptForEditing>> ReadReceiptForEditing(const QString& receiptNO);

// A stored line as the editor shows it again. The quantity stays as stored: a line brought over from the old
// program may carry more decimals than a save writes, and the clerk sees what is there.
struct StoredLine
{
    QString product;
    QString unit;
    double quantity = 0;
    qint64 priceCents = 0;
    qint64 amountCents = 0;
    QString remark;
};
// The lines stored under `receiptNO`, in the order they were written.
Fetched<std::vector<StoredLine>> ReadReceiptLines(const QString& receiptNO);

// The number of the newest stored receipt (by its date, then its number): a layout's preview shows it; empty
// when none is stored.
Fetched<QString> NewestReceiptNO();

// The k-th character of an amount text counted from the right (k = 1 the last); "￥" just left of the text;
// empty further left. Feeds the nine digit boxes of layouts that print each digit in its own box.
QString AmountDigit(const QString& amount, int k);

// A filled line in the units it is stored in: money in cents, the quantity in hundredths.
struct ReceiptLine
{
    QString product;
    QString unit;
    qint64 quantityHundredths = 0;
    qint64 priceCents = 0;
    qint64 amountCents = 0;
    QString remark;
};
// The filled lines of the grid read once into stored units (texts trimmed), or why a line or the total cannot
// be stored, as CheckReceiptAmounts says it.
std::variant<std::vector<ReceiptLine>, QString> ParseReceiptLines(const std::vector<ReceiptGridLine>& lines,
                                                                  qint64 totalCents);
// Why the lines and total cannot be stored as they stand, as a message; nothing when they can. First the line
// that cannot (named): a filled line whose quantity, price or amount is not a number or whose amount is past
// kMaxAmountCents, or a line with a product, quantity or price but no amount; then a total past
// kMaxAmountCents, which neither the capitals nor the digit boxes can write.
std::optional<QString> CheckReceiptAmounts(const std::vector<ReceiptGridLine>& lines, qint64 totalCents);

// Stores a new receipt: header, filled lines and, when the student number is not stored yet in any letter
// case, the student — all in one transaction. A number that is taken (also by another desk at the same
// moment) moves on to the first free number, advancing the counter. Nothing is written when anything fails.
SaveResult AddReceipt(const Receipt& receipt);

// Replaces the stored receipt `storedNO` by `receipt`, in one transaction. Refused when the new number
// belongs to another stored receipt, when the stored receipt is void, when the logged-in user is no
// administrator, when `storedNO` is not stored (any more), and, given the fingerprint read when the receipt
// was loaded, when the stored receipt has changed since: a change made from an old copy would silently undo
// the other one.
SaveResult ReplaceReceipt(const QString& storedNO, const Receipt& receipt,
                          const QString& loadedFingerprint = QString());

// What a deletion came to. Nothing is shown here: the window tells the user.
struct DeleteOutcome
{
    bool deleted = false;
    // The database no longer lets the logged-in user delete (disabled or demoted at another desk meanwhile).
    bool refused = false;
    // Why nothing was deleted: the refusal, or the database's reason (a failed commit included). Empty when
    // nothing was tried: the logged-in user is no administrator.
    QString error;

    explicit operator bool() const { return deleted; }
};

// What voiding came to. Nothing is shown here: the window tells the user.
struct VoidOutcome
{
    bool voided = false;
    // Not voided, and `error` says why in the user's terms: no administrator (here or in the database now),
    // the receipt gone or already void, no reason given, a database that keeps no void marks.
    bool refused = false;
    // Why nothing was voided: the refusal, or the database's reason (a failed commit included).
    QString error;

    explicit operator bool() const { return voided; }
};

// Marks the stored receipt `receiptNO` void for `reason` (trimmed; it must say something): the receipt keeps
// its number, date and lines, no change may touch it afterwards, and the statistics leave it out of their
// sums. The mark and its row of the operation log are written in one transaction. Only for an administrator.
VoidOutcome VoidReceipt(const QString& receiptNO, const QString& reason);
// The mark of a stored receipt; nothing when it is valid (or not stored).
Fetched<std::optional<VoidMark>> ReadVoidMark(const QString& receiptNO);

// Deletes the header, the lines and any void mark of one receipt, or of all receipts, together, in one
// transaction. Only for an administrator: nothing deleted, and no error, for anyone else.
DeleteOutcome DeleteReceipt(const QString& receiptNO);
DeleteOutcome DeleteAllReceipts();

// Students, shared with the student window. Numbers compare in any letter case.
Fetched<bool> StudentNOExists(const QString& studentNO);
// Stores the student's values as given (the caller trims).
SqlResult InsertStudent(const TStudent& student);
