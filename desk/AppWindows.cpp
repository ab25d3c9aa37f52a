#include "AppWindows.h"

#include "ReceiptEditor.h"
#include "ufrmBaseForm.h"
#include "ufrmDatabaseBackup.h"
#include "ufrmDatabaseRestore.h"
#include "ufrmHelp.h"
#include "ufrmMain.h"
#include "ufrmNameList.h"
#include "ufrmOperationLog.h"
#include "ufrmPrintSetting.h"
#include "ufrmProduct.h"
#include "ufrmReceiptNO.h"
#include "ufrmStatReceipt.h"
#include "ufrmStatSale.h"
#include "ufrmStudent.h"
#include "ufrmTemplate.h"
#include "ufrmUser.h"

TfrmMain* frmMain = nullptr;
TfrmBaseForm* frmBaseForm = nullptr;
TfrmProduct* frmProduct = nullptr;
TfrmProductUnit* frmProductUnit = nullptr;
TfrmPayType* frmPayType = nullptr;
TfrmAccountant* frmAccountant = nullptr;
TfrmReCheck* frmReCheck = nullptr;
TfrmRemark* frmRemark = nullptr;
TfrmPrintSetting* frmPrintSetting = nullptr;
TfrmUser* frmUser = nullptr;
TfrmReceiptNO* frmReceiptNO = nullptr;
TfrmStatSale* frmStatSale = nullptr;
TfrmStatReceipt* frmStatReceipt = nullptr;
TfrmTemplate* frmTemplate = nullptr;
TfrmCashier* frmCashier = nullptr;
TfrmSchool* frmSchool = nullptr;
TfrmMajor* frmMajor = nullptr;
TfrmTeacher* frmTeacher = nullptr;
TfrmStudent* frmStudent = nullptr;
TfrmStudyTime* frmStudyTime = nullptr;
TfrmDatabaseBackup* frmDatabaseBackup = nullptr;
TfrmDatabaseRestore* frmDatabaseRestore = nullptr;
TfrmHelp* frmHelp = nullptr;
TfrmOperationLog* frmOperationLog = nullptr;

void CreateAppWindows()
{
    // The program's order. The windows are children of the main window: they stay above it and end with it.
    frmMain = new TfrmMain;
    frmBaseForm = new TfrmBaseForm(frmMain);
    frmProduct = new TfrmProduct(frmMain);
    frmProductUnit = new TfrmProductUnit(frmMain);
    frmPayType = new TfrmPayType(frmMain);
    frmAccountant = new TfrmAccountant(frmMain);
    frmReCheck = new TfrmReCheck(frmMain);
    frmRemark = new TfrmRemark(frmMain);
    frmPrintSetting = new TfrmPrintSetting(frmMain);
    frmUser = new TfrmUser(frmMain);
    frmReceiptNO = new TfrmReceiptNO(frmMain);
    frmStatSale = new TfrmStatSale(frmMain);
    frmStatReceipt = new TfrmStatReceipt(frmMain);
    frmTemplate = new TfrmTemplate(frmMain);
    frmCashier = new TfrmCashier(frmMain);
    frmSchool = new TfrmSchool(frmMain);
    frmMajor = new TfrmMajor(frmMain);
    frmTeacher = new TfrmTeacher(frmMain);
    frmStudent = new TfrmStudent(frmMain);
    frmStudyTime = new TfrmStudyTime(frmMain);
    frmDatabaseBackup = new TfrmDatabaseBackup(frmMain);
    frmDatabaseRestore = new TfrmDatabaseRestore(frmMain);
    frmHelp = new TfrmHelp(frmMain);
    frmOperationLog = new TfrmOperationLog(frmMain);
    QObject::connect(frmReceiptNO, &TfrmReceiptNO::saved, frmMain->editor(),
                     &TReceiptEditor::RefreshReceiptNO);
    frmMain->UpdateMenuItems();
}

void DestroyAppWindows()
{
    delete frmMain; // owns the others
    frmMain = nullptr;
    frmBaseForm = nullptr;
    frmProduct = nullptr;
    frmProductUnit = nullptr;
    frmPayType = nullptr;
    frmAccountant = nullptr;
    frmReCheck = nullptr;
    frmRemark = nullptr;
    frmPrintSetting = nullptr;
    frmUser = nullptr;
    frmReceiptNO = nullptr;
    frmStatSale = nullptr;
    frmStatReceipt = nullptr;
    frmTemplate = nullptr;
    frmCashier = nullptr;
    frmSchool = nullptr;
    frmMajor = nullptr;
    frmTeacher = nullptr;
    frmStudent = nullptr;
    frmStudyTime = nullptr;
    frmDatabaseBackup = nullptr;
    frmDatabaseRestore = nullptr;
    frmHelp = nullptr;
    frmOperationLog = nullptr;
}
