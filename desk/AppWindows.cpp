#include "AppWindows.h"

#include "ReceiptEditor.h"
#include "ufrmDatabaseBackup.h"
#include "ufrmDatabaseRestore.h"
#include "ufrmHelp.h"
#include "ufrmMain.h"
#include "ufrmReceiptNO.h"

TfrmMain* frmMain = nullptr;
TfrmDatabaseBackup* frmDatabaseBackup = nullptr;
TfrmDatabaseRestore* frmDatabaseRestore = nullptr;
TfrmHelp* frmHelp = nullptr;
TfrmReceiptNO* frmReceiptNO = nullptr;

void CreateAppWindows()
{
    // The order is the program's: main, base form, product, unit, pay type, accountant, re-check, remark,
    // print setting, user, receipt number, sales statistics, receipt statistics, template, cashier, school,
    // major, teacher, student, study time, backup, restore, help. Windows not yet part of the program are
    // simply not in the list.
    frmMain = new TfrmMain;
    frmReceiptNO = new TfrmReceiptNO(frmMain);
    QObject::connect(frmReceiptNO, &TfrmReceiptNO::saved, frmMain->editor(),
                     &TReceiptEditor::RefreshReceiptNO);
    frmDatabaseBackup = new TfrmDatabaseBackup(frmMain);
    frmDatabaseRestore = new TfrmDatabaseRestore(frmMain);
    frmHelp = new TfrmHelp(frmMain);
    frmMain->UpdateMenuItems();
}

void DestroyAppWindows()
{
    delete frmMain; // owns the others
    frmMain = nullptr;
    frmDatabaseBackup = nullptr;
    frmDatabaseRestore = nullptr;
    frmHelp = nullptr;
    frmReceiptNO = nullptr;
}
