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

// The windows that live from login to the end of the program, by the names the program gives them.
struct WindowSet
{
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
};

// Owns the one set of windows of a run: creates every window in the program's fixed order (the main window
// first, so its creation runs before the others exist), hands the main window the set and offers the menu
// items of the windows that exist. The others are children of the main window: they stay above it and end
// with it. main creates one; a test creates one for each start it plays.
class AppWindows : public WindowSet
{
public:
    AppWindows();
    ~AppWindows();
    AppWindows(const AppWindows&) = delete;
    AppWindows& operator=(const AppWindows&) = delete;
};
