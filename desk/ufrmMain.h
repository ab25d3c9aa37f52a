#pragma once

#include "AppWindows.h"

#include <QMainWindow>
#include <QScopedPointer>

class QAction;
class QActionGroup;
class QToolButton;
class TReceiptEditor;
class TReceiptList;

namespace Ui {
class TfrmMain;
}

inline const QString kMainCaption = QStringLiteral("票安通 V20160623");

// The hub of the program: menus that show the other windows, the skin and language choices, the remembered
// window state, and the backup made on every close.
class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The windows the menus show; given once all windows are created.
    void SetWindows(const WindowSet& windows) { m_windows = windows; }
    // A menu item is offered only when the window it shows exists; called once all windows are created.
    void UpdateMenuItems();

    void mniSystemClick(QAction* item);
    // 系统功能 → 导入旧数据; the list shows what was imported.
    void ImportOldDataClick();
    void mniBaseDataClick(QAction* item);
    void mniStatClick(QAction* item);
    void mniSkinClick(QAction* item);
    void mniHelperClick(QAction* item);
    void LanguageItemClick(QAction* item);
    void CalculatorClick();

    // Store the editor's receipt as a new one, or in place of the loaded one.
    void btnAddClick();
    void btnEditClick();
    // Voids the stored receipt the editor shows, after asking why, and shows it again with its mark.
    void btnVoidClick();
    void ShowSavedMessage(const QString& receiptNO);
    // Loads the stored receipt into the editor as the database holds it; false (told) when it is gone.
    bool LoadReceiptIntoEditor(const QString& receiptNO);
    // Tells, once, that another desk restored the data since this desk last looked, and lists anew; true then
    // (the action that asked stops, so the clerk sees the data as they now are).
    bool NoticeRestoreElsewhere();
    // True when the editor holds nothing unsaved, or the user agrees to give it up.
    bool MayDiscardEditor();
    void PlaceOnScreen();
    void PlaceSplitter();

    QToolButton* currentUserItem() const { return m_currentUser; }
    TReceiptEditor* editor() const { return m_editor; }
    TReceiptList* receiptList() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildLanguageMenu();
    void BuildSkinMenu();
    void BuildTitleBarItems();
    void FitTitleBarItems();
    void InitGrids();
    void LoadSkinSettings();
    void SetMainCaption();
    void FormShow();
    void FormResize();
    void OpenUrlSetting(const QString& key, const QString& fallback);

    QScopedPointer<Ui::TfrmMain> m_ui;
    WindowSet m_windows;
    QToolButton* m_calculator = nullptr;
    QToolButton* m_currentUser = nullptr;
    TReceiptEditor* m_editor = nullptr;
    TReceiptList* m_list = nullptr;
    QString m_knownRestore;
};
