#pragma once

#include "ADOHelper.h"
#include "ReferenceData.h"

#include <QString>
#include <QStringList>

#include <vector>

// A student's account: every stored receipt of one student number, what was paid for, and the sums. A void
// receipt is listed with its mark but left out of every sum and counted apart.

struct AccountReceipt
{
    QString receiptNO;
    QString receiptDate; // as stored: "yyyy-MM-dd hh:mm:ss"
    qint64 totalCents = 0;
    QString payType;
    QString remark;
    bool voided = false;
};

// The lines of one product (and unit) over all the student's receipts. "Piano" and "piano" are one product,
// as in the statistics, shown as its first stored line spells it.
struct AccountProduct
{
    QString product;
    QString unit;
    qint64 quantityHundredths = 0;
    qint64 amountCents = 0;
};

struct StudentAccount
{
    // From the student list when the number is stored there, else as the newest receipt carries them; only
    // the number (as asked) when neither knows the student.
    TStudent student;
    std::vector<AccountReceipt> receipts; // newest first, the void ones among them
    std::vector<AccountProduct> products; // the lines of the valid receipts, largest amount first
    qint64 totalCents = 0;                // the valid receipts' totals added up
    int validReceipts = 0;
    int voidedReceipts = 0;
    qint64 voidedCents = 0; // the void receipts' totals added up
};

// The account of `studentNO`, which matches in any letter case. Sums are exact to the cent: every stored
// two-decimal value becomes whole hundredths before it is added.
Fetched<StudentAccount> ReadStudentAccount(const QString& studentNO);

// A quantity in hundredths as the grids show quantities: 4, 2.5, 0.25.
QString FormatHundredths(qint64 hundredths);

// A receipt's row as the window and the statements show it: number, date, total, status ("作废" for a void
// one, empty otherwise), pay type, remark.
QStringList AccountReceiptCells(const AccountReceipt& receipt);
inline constexpr int kAccountAmountColumn = 2;
// The line under the receipts: how many valid receipts and their total, and the void ones apart when there
// are any.
QString StudentAccountTotalText(const StudentAccount& account);

// The statement's heading line: the school's receipt title, then what the statement is; without a title the
// words alone.
QString StudentAccountHeading(const QString& receiptTitle);
// The particulars under the heading, one line: number, name and what else is known.
QString StudentAccountParticulars(const StudentAccount& account);

// The statement as a workbook: the receipts on one sheet, the products with the total on another, both under
// the heading and the particulars. A failed write leaves no file and any earlier file as it was.
bool WriteStudentAccountXlsx(const QString& path, const StudentAccount& account, const QString& receiptTitle,
                             QString* error);
// The statement as an A4 PDF: heading, particulars, the receipts, the products and the total.
bool WriteStudentAccountPdf(const QString& path, const StudentAccount& account, const QString& receiptTitle,
                            QString* error);
