#pragma once

#include "StudentAccount.h"

#include <QDialog>
#include <QScopedPointer>

class QTableWidget;

namespace Ui {
class TfrmStudentAccount;
}

// One student's account: every receipt of a student number, the sums per product and in all, and the
// statement written as a workbook or a PDF.
class TfrmStudentAccount : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmStudentAccount(QWidget* parent = nullptr);
    ~TfrmStudentAccount() override;

    // Shows the account of `studentNO` as if it had been typed and 查询 pressed.
    void showStudent(const QString& studentNO);
    void btnQueryClick();
    void btnExportExcelClick();
    void btnExportPdfClick();

    // What the grids show; empty before a query.
    const StudentAccount& account() const { return m_account; }

private:
    void fillGrids();
    // The statement needs an account to write; says so when there is none.
    bool haveAccount();
    QString proposedName(const QString& suffix) const;

    QScopedPointer<Ui::TfrmStudentAccount> m_ui;
    StudentAccount m_account;
    bool m_queried = false;
};

// The account window of the process (made on first use, over `parent`), shown and raised with the account of
// `studentNO`; with an empty number it shows as it was.
TfrmStudentAccount* OpenStudentAccount(QWidget* parent, const QString& studentNO);
