#pragma once

class TfrmMain;
class TfrmBaseForm;
class TfrmProduct;
class TfrmProductUnit;
class TfrmPayType;
class TfrmAccountant;
class TfrmReCheck;
class TfrmRemark;
class TfrmPrintSetting;
class TfrmUser;
class TfrmReceiptNO;
class TfrmStatSale;
class TfrmStatReceipt;
class TfrmTemplate;
class TfrmCashier;
class TfrmSchool;
class TfrmMajor;
class TfrmTeacher;
class TfrmStudent;
class TfrmStudyTime;
class TfrmDatabaseBackup;
class TfrmDatabaseRestore;
class TfrmHelp;
class TfrmOperationLog;

// A window may carry the size it would like to open at the first time it is shown (a QSize), when its work
// needs more room than its designed size; the screen still bounds it.
inline const char* const kOpenSizeProperty = "openSize";

// The windows that live from login to the end of the process, each created once.
extern TfrmMain* frmMain;
extern TfrmBaseForm* frmBaseForm;
extern TfrmProduct* frmProduct;
extern TfrmProductUnit* frmProductUnit;
extern TfrmPayType* frmPayType;
extern TfrmAccountant* frmAccountant;
extern TfrmReCheck* frmReCheck;
extern TfrmRemark* frmRemark;
extern TfrmPrintSetting* frmPrintSetting;
extern TfrmUser* frmUser;
extern TfrmReceiptNO* frmReceiptNO;
extern TfrmStatSale* frmStatSale;
extern TfrmStatReceipt* frmStatReceipt;
extern TfrmTemplate* frmTemplate;
extern TfrmCashier* frmCashier;
extern TfrmSchool* frmSchool;
extern TfrmMajor* frmMajor;
extern TfrmTeacher* frmTeacher;
extern TfrmStudent* frmStudent;
extern TfrmStudyTime* frmStudyTime;
extern TfrmDatabaseBackup* frmDatabaseBackup;
extern TfrmDatabaseRestore* frmDatabaseRestore;
extern TfrmHelp* frmHelp;
extern TfrmOperationLog* frmOperationLog;

// Creates every window in the program's fixed order (the main window first, so its creation runs before the
// others exist) and then offers the menu items of the windows that exist.
void CreateAppWindows();
// Destroys them all (end of a test; the process end does it otherwise).
void DestroyAppWindows();
