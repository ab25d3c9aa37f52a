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

AppWindows::AppWindows()
{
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
    frmMain->SetWindows(*this);
    frmMain->UpdateMenuItems();
}

AppWindows::~AppWindows()
{
    delete frmMain; // owns the others
}
