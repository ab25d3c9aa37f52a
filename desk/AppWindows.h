#pragma once

class TfrmMain;
class TfrmDatabaseBackup;
class TfrmDatabaseRestore;
class TfrmHelp;
class TfrmReceiptNO;

// The windows that live from login to the end of the process, each created once.
extern TfrmMain* frmMain;
extern TfrmDatabaseBackup* frmDatabaseBackup;
extern TfrmDatabaseRestore* frmDatabaseRestore;
extern TfrmHelp* frmHelp;
extern TfrmReceiptNO* frmReceiptNO;

// Creates every window in the program's fixed order (the main window first, so its creation runs before the
// others exist) and then offers the menu items of the windows that exist.
void CreateAppWindows();
// Destroys them all (end of a test; the process end does it otherwise).
void DestroyAppWindows();
