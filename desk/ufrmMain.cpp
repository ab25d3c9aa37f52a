#include "ufrmMain.h"
#include "ui_ufrmMain.h"

#include "ADOHelper.h"
#include "AppPaths.h"
#include "AppWindows.h"
#include "CurrentUser.h"
#include "DatabaseBackup.h"
#include "FormTranslation.h"
#include "IniHelper.h"
#include "LanguageHelper.h"
#include "ListRefresh.h"
#include "OfficeDesks.h"
#include "Prompts.h"
#include "ReceiptEditor.h"
#include "ReceiptList.h"
#include "ReceiptNumbering.h"
#include "ReceiptPrinter.h"
#include "ReceiptStore.h"
#include "Skins.h"
#include "WindowPlacement.h"
#include "ufrmBaseForm.h"
#include "ufrmDatabaseBackup.h"
#include "ufrmDatabaseRestore.h"
#include "ufrmHelp.h"
#include "ufrmImportProgress.h"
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

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace {

constexpr int kSkinToggleTag = 1;
constexpr int kSkinItemTag = 0;
const QString kKeySplitterPosition = QStringLiteral("SplitterPosition");

int tagOf(const QAction* item)
{
    return item->property("tag").toInt();
}

void showWindow(QWidget* window)
{
    if (!window)
        return;
    // A skin with wider padding can need more room than a window was designed with; never show it squeezed.
    window->ensurePolished();
    ScrollWhenTooLarge(window);
    if (window->layout())
        window->layout()->activate();
    QSize size = window->size().expandedTo(window->minimumSizeHint());
    // A window whose work is a chart or a long list asks for more room than it was designed with, the first
    // time it opens; never more than the screen offers.
    const QSize wanted = window->property(kOpenSizeProperty).toSize();
    if (wanted.isValid() && !window->property("opened").toBool())
        size = size.expandedTo(wanted);
    if (!window->property("opened").toBool() || size != window->size())
        FitOnScreen(window, size);
    window->setProperty("opened", true);
    window->show();
    window->raise();
    window->activateWindow();
}

// Calls `resized` whenever the watched widget changes its size.
class ResizeWatch : public QObject
{
public:
    ResizeWatch(QWidget* watched, std::function<void()> resized)
        : QObject(watched), m_resized(std::move(resized))
    {
        watched->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_resized();
        return false;
    }

private:
    std::function<void()> m_resized;
};

// The usual calculators of Linux desktops, then Windows' own.
const QStringList kCalculators = {
    QStringLiteral("gnome-calculator"),
    QStringLiteral("kcalc"),
    QStringLiteral("galculator"),
    QStringLiteral("mate-calc"),
    QStringLiteral("qalculate-gtk"),
    QStringLiteral("speedcrunch"),
    QStringLiteral("xcalc"),
    QStringLiteral("calc.exe"),
};

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent), m_ui(new Ui::TfrmMain)
{
    m_ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
    BuildTitleBarItems();
    m_editor = new TReceiptEditor(m_ui->gbAdd);
    m_ui->gbAdd->layout()->addWidget(m_editor);
    m_list = new TReceiptList(m_ui->gbList, m_ui->gbList);
    m_ui->gbList->layout()->addWidget(m_list);
    // Below the size the editor and the list need (a small or scaled screen), the content scrolls rather than
    // being drawn over itself.
    auto* scroll = new QScrollArea(m_ui->centralWidget);
    scroll->setObjectName(QStringLiteral("scrMain"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_ui->layoutCentral->removeWidget(m_ui->splMain);
    scroll->setWidget(m_ui->splMain);
    m_ui->layoutCentral->addWidget(scroll);
    // Across, the content fits the window: the editor and the list fold their rows on a narrow or scaled
    // screen. (Down, it scrolls where it must.)
    new ResizeWatch(scroll->viewport(), [this, scroll] {
        const int across = scroll->viewport()->width() - m_ui->splMain->width();
        m_editor->fitWidth(across + m_editor->width());
        m_list->fitWidth(across + m_list->width());
    });
    connect(m_editor, &TReceiptEditor::addClicked, this, &TfrmMain::btnAddClick);
    connect(m_editor, &TReceiptEditor::editClicked, this, &TfrmMain::btnEditClick);
    connect(m_editor, &TReceiptEditor::voidClicked, this, &TfrmMain::btnVoidClick);
    connect(m_editor, &TReceiptEditor::receiptNOWindowRequested, this,
            [this] { showWindow(m_windows.frmReceiptNO); });
    connect(m_list, &TReceiptList::receiptChosen, this, [this](const QStringList& row) {
        if (NoticeRestoreElsewhere() || !MayDiscardEditor())
            return;
        LoadReceiptIntoEditor(row.value(1));
    });
    // The editor showing a receipt voided from the list shows its mark, unless the clerk is typing in it (a
    // change is then refused at the save, with the reason).
    connect(m_list, &TReceiptList::receiptVoided, this, [this](const QString& receiptNO) {
        if (m_editor->storedReceiptNO() == receiptNO && !m_editor->isModified())
            LoadReceiptIntoEditor(receiptNO);
    });
    SetMainNameListRefresher([this](const QString& table) { m_editor->RefreshNameListKeepingChoice(table); });
    m_list->setBeforeAction([this] { return !NoticeRestoreElsewhere(); });
    // On a server the other desks learn who is working (a restore's question names them).
    auto* presence = new QTimer(this);
    presence->start(60 * 1000);
    connect(presence, &QTimer::timeout, this, [] { OfficeDesks::Announce(); });

    connect(m_ui->mniSystem, &QMenu::triggered, this, &TfrmMain::mniSystemClick);
    connect(m_ui->mniBaseData, &QMenu::triggered, this, &TfrmMain::mniBaseDataClick);
    connect(m_ui->mniStat, &QMenu::triggered, this, &TfrmMain::mniStatClick);
    connect(m_ui->mniSkin, &QMenu::triggered, this, &TfrmMain::mniSkinClick);
    connect(m_ui->mniHelper, &QMenu::triggered, this, &TfrmMain::mniHelperClick);
    connect(m_ui->mnLanguage, &QMenu::triggered, this, &TfrmMain::LanguageItemClick);
    connect(m_ui->mniPrintSetting, &QAction::triggered, this,
            [this] { showWindow(m_windows.frmPrintSetting); });
    connect(m_ui->mniTemplate, &QAction::triggered, this, [this] { showWindow(m_windows.frmTemplate); });
    m_ui->mniHelp->setIcon(QIcon(QStringLiteral(":/icons/help.svg")));
    m_ui->mniBackup->setIcon(QIcon(QStringLiteral(":/icons/backup.svg")));
    m_ui->mniRestore->setIcon(QIcon(QStringLiteral(":/icons/restore.svg")));
    m_ui->mniImportOldData->setIcon(QIcon(QStringLiteral(":/icons/restore.svg")));
    m_ui->mniBackupFolder->setIcon(QIcon(QStringLiteral(":/icons/folder_open.svg")));

    // Creation, in the program's order.
    BuildLanguageMenu();
    InitGrids();
    BuildSkinMenu();
    LoadSkinSettings();
    SetMainCaption();

    PlaceOnScreen();
    // The editor keeps its height when the window grows; the list takes what is left.
    m_ui->splMain->setStretchFactor(0, 0);
    m_ui->splMain->setStretchFactor(1, 1);
    connect(m_ui->splMain, &QSplitter::splitterMoved, this,
            [this] { WriteIniInteger(kMainSection, kKeySplitterPosition, m_ui->splMain->sizes().value(0)); });
    TranslateForm(this);
}

TfrmMain::~TfrmMain()
{
    SetMainNameListRefresher(nullptr);
}

void TfrmMain::InitGrids()
{
    m_editor->InitGrids();
    m_list->InitGrid();
}

void TfrmMain::BuildTitleBarItems()
{
    // There is no title bar to hold these two items, so they sit in the menu bar's right corner.
    auto* corner = new QWidget(m_ui->mmMain);
    auto* layout = new QHBoxLayout(corner);
    layout->setContentsMargins(0, 0, 6, 0);
    layout->setSpacing(4);

    m_calculator = new QToolButton(corner);
    m_calculator->setObjectName(QStringLiteral("tbiCalculator"));
    m_calculator->setText(TranslateText(QStringLiteral("计算器")));
    m_calculator->setToolTip(TranslateText(QStringLiteral("打开系统计算器")));
    m_calculator->setIcon(QIcon(QStringLiteral(":/icons/calculator.svg")));
    m_calculator->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_calculator->setAutoRaise(true);
    m_calculator->setProperty(kNoTranslateProperty, true);
    connect(m_calculator, &QToolButton::clicked, this, &TfrmMain::CalculatorClick);

    m_currentUser = new QToolButton(corner);
    m_currentUser->setObjectName(QStringLiteral("tbiCurrentUser"));
    m_currentUser->setText(TranslateText(QStringLiteral("当前用户：")));
    m_currentUser->setIcon(QIcon(QStringLiteral(":/icons/user.svg")));
    m_currentUser->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_currentUser->setAutoRaise(true);
    m_currentUser->setProperty(kNoTranslateProperty, true);

    layout->addWidget(m_calculator);
    layout->addWidget(m_currentUser);
    m_ui->mmMain->setCornerWidget(corner, Qt::TopRightCorner);
}

void TfrmMain::FitTitleBarItems()
{
    // The corner items give way to the menus: on a narrow window (or with longer translated names) they show
    // only their icons, their texts staying as hints, and on a narrower one the user item (which only
    // informs) steps aside, so that no menu is ever pushed under them.
    QMenuBar* bar = m_ui->mmMain;
    QWidget* corner = bar->cornerWidget(Qt::TopRightCorner);
    auto place = [&](bool withText, bool withUser = true) {
        m_currentUser->setVisible(withUser);
        for (QToolButton* item : {m_calculator, m_currentUser})
            item->setToolButtonStyle(withText ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        m_calculator->setToolTip(withText ? TranslateText(QStringLiteral("打开系统计算器"))
                                          : m_calculator->text());
        m_currentUser->setToolTip(withText ? QString() : m_currentUser->text());
        corner->adjustSize();
        bar->setCornerWidget(corner, Qt::TopRightCorner);
    };
    auto menusFit = [&] {
        // The bar keeps a small margin around its corner widget.
        const int cornerLeft = bar->width() - corner->sizeHint().width() -
                               2 * bar->style()->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, bar) - 8;
        for (QAction* top : bar->actions()) {
            if (!top->isVisible())
                continue;
            const QRect geometry = bar->actionGeometry(top);
            if (geometry.isEmpty() || geometry.right() >= cornerLeft)
                return false;
        }
        return true;
    };
    place(true);
    if (!menusFit())
        place(false);
    if (!menusFit())
        place(false, false);
}

void TfrmMain::BuildLanguageMenu()
{
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    for (const QString& name : GetLanguageList()) {
        QAction* item = m_ui->mnLanguage->addAction(name);
        item->setCheckable(true);
        item->setData(name);
        item->setProperty(kNoTranslateProperty, true);
        group->addAction(item);
        item->setChecked(name == CurrentLanguageName);
    }
}

void TfrmMain::BuildSkinMenu()
{
    for (const QString& name : SkinNames()) {
        QAction* item = m_ui->mniSkin->addAction(name);
        item->setCheckable(true);
        item->setData(name);
        item->setProperty("tag", kSkinItemTag);
        item->setProperty(kNoTranslateProperty, true);
    }
}

void TfrmMain::LoadSkinSettings()
{
    const bool active = ReadIniBool(kMainSection, QStringLiteral("ActiveSkin"), true);
    const QString skin = ReadIniString(kMainSection, QStringLiteral("Skin"), QStringLiteral("Notes Sport"));
    m_ui->mniActiveSkin->setChecked(active);
    for (QAction* item : m_ui->mniSkin->actions()) {
        if (tagOf(item) == kSkinItemTag && !item->isSeparator())
            item->setChecked(item->data().toString() == skin);
    }
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        ApplySkin(*app, skin, active);
}

void TfrmMain::PlaceOnScreen()
{
    // The designed client area is 995×657; there the line grid shows barely three rows. Where the screen has
    // room the window opens large enough for the lines and the list, and where it has not, it takes the whole
    // screen rather than reaching past it.
    FitOnScreen(this, QSize(1200, 1000));
    if (ReadIniInteger(kMainSection, QStringLiteral("WindowState"), 0) != 0)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmMain::PlaceSplitter()
{
    // Eight line rows by default; the clerk's own choice once the splitter has been moved.
    QList<int> sizes = m_ui->splMain->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    const int remembered = ReadIniInteger(kMainSection, kKeySplitterPosition, 0);
    int editor = remembered;
    if (editor <= 0) {
        editor = m_editor->heightForLineRows(8) + sizes.value(0) - m_editor->height();
        // On a low screen the list keeps room for five of its newest rows (the receipt just saved comes
        // first) rather than vanishing under the lines.
        const int listFloor = sizes.value(1) - m_list->height() + m_list->heightForRows(5);
        editor = qMax(m_ui->gbAdd->minimumSizeHint().height(), qMin(editor, total - listFloor));
    }
    m_ui->splMain->setSizes({editor, qMax(0, total - editor)});
}

void TfrmMain::SetMainCaption()
{
    setWindowTitle(kMainCaption);
}

void TfrmMain::UpdateMenuItems()
{
    const std::pair<QAction*, QWidget*> targets[] = {
        {m_ui->mniUser, m_windows.frmUser},
        {m_ui->mniOperationLog, m_windows.frmOperationLog},
        {m_ui->mniBackup, m_windows.frmDatabaseBackup},
        {m_ui->mniRestore, m_windows.frmDatabaseRestore},
        {m_ui->mniImportOldData, this},
        {m_ui->mniBackupFolder, this},
        {m_ui->mniReceiptNO, m_windows.frmReceiptNO},
        {m_ui->mniStudent, m_windows.frmStudent},
        {m_ui->mniSchool, m_windows.frmSchool},
        {m_ui->mniMajor, m_windows.frmMajor},
        {m_ui->mniTeacher, m_windows.frmTeacher},
        {m_ui->mniProduct, m_windows.frmProduct},
        {m_ui->mniProductUnit, m_windows.frmProductUnit},
        {m_ui->mniStudyTime, m_windows.frmStudyTime},
        {m_ui->mniPayType, m_windows.frmPayType},
        {m_ui->mniAccountant, m_windows.frmAccountant},
        {m_ui->mniRecheck, m_windows.frmReCheck},
        {m_ui->mniCashier, m_windows.frmCashier},
        {m_ui->mniRemark, m_windows.frmRemark},
        {m_ui->mniPrintSetting, m_windows.frmPrintSetting},
        {m_ui->mniTemplate, m_windows.frmTemplate},
        {m_ui->mniStatReceipt, m_windows.frmStatReceipt},
        {m_ui->mniStatSale, m_windows.frmStatSale},
        {m_ui->mniHelp, m_windows.frmHelp},
    };
    for (const auto& [item, window] : targets)
        item->setVisible(window != nullptr);
    // A menu whose every item is absent is absent itself.
    for (QMenu* menu : {m_ui->mniSystem, m_ui->mniBaseData, m_ui->mniStat}) {
        const QList<QAction*> items = menu->actions();
        const bool any = std::any_of(items.begin(), items.end(),
                                     [](const QAction* a) { return a->isVisible() && !a->isSeparator(); });
        menu->menuAction()->setVisible(any);
    }
}

void TfrmMain::mniSystemClick(QAction* item)
{
    switch (tagOf(item)) {
    case 1:
        showWindow(m_windows.frmUser);
        break;
    case 2:
        showWindow(m_windows.frmDatabaseBackup);
        break;
    case 3:
        showWindow(m_windows.frmDatabaseRestore);
        break;
    case 4:
        OpenBackupFolder();
        break;
    case 5:
        // The trail names every clerk's changes; like the other administrator's work, it is refused to
        // others.
        if (!CurrentUser.isAdmin()) {
            ShowNoticeBox(QStringLiteral("只有管理员才能查看操作日志！"));
            break;
        }
        showWindow(m_windows.frmOperationLog);
        break;
    case 6:
        ImportOldDataClick();
        break;
    default:
        break;
    }
}

void TfrmMain::ImportOldDataClick()
{
    if (!ImportOldDataInteractively(this))
        return;
    // The imported receipts, numbers and names are offered at once, as if they had been entered here.
    m_list->LoadReceiptList();
    m_editor->RefreshReceiptNO();
    for (const char* table : {"tb_School", "tb_Major", "tb_Teacher", "tb_StudyTime", "tb_PayType",
                              "tb_Accountant", "tb_Recheck", "tb_Cashier", "tb_Remark"})
        m_editor->RefreshNameListKeepingChoice(QLatin1String(table));
}

void TfrmMain::mniBaseDataClick(QAction* item)
{
    QWidget* const windows[] = {m_windows.frmReceiptNO,   m_windows.frmStudent,   m_windows.frmSchool,
                                m_windows.frmMajor,       m_windows.frmTeacher,   m_windows.frmProduct,
                                m_windows.frmProductUnit, m_windows.frmStudyTime, m_windows.frmPayType,
                                m_windows.frmAccountant,  m_windows.frmReCheck,   m_windows.frmCashier,
                                m_windows.frmRemark};
    const int tag = tagOf(item);
    if (tag >= 1 && tag <= int(std::size(windows)))
        showWindow(windows[tag - 1]);
}

void TfrmMain::mniStatClick(QAction* item)
{
    switch (tagOf(item)) {
    case 1:
        showWindow(m_windows.frmStatReceipt);
        break;
    case 2:
        showWindow(m_windows.frmStatSale);
        break;
    default:
        break;
    }
}

void TfrmMain::mniSkinClick(QAction* item)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (item->isSeparator() || item->menu())
        return;
    switch (tagOf(item)) {
    case kSkinToggleTag: {
        const bool active = item->isChecked();
        WriteIniBool(kMainSection, QStringLiteral("ActiveSkin"), active);
        QString skin;
        for (QAction* other : m_ui->mniSkin->actions()) {
            if (tagOf(other) == kSkinItemTag && other->isChecked())
                skin = other->data().toString();
        }
        if (app)
            ApplySkin(*app, skin, active);
        break;
    }
    case kSkinItemTag: {
        const QString skin = item->data().toString();
        for (QAction* other : m_ui->mniSkin->actions()) {
            if (other != m_ui->mniActiveSkin)
                other->setChecked(false);
        }
        WriteIniString(kMainSection, QStringLiteral("Skin"), skin);
        item->setChecked(true);
        if (app)
            ApplySkin(*app, skin, m_ui->mniActiveSkin->isChecked());
        break;
    }
    default:
        break;
    }
}

void TfrmMain::LanguageItemClick(QAction* item)
{
    CurrentLanguageName = item->data().toString();
    for (QAction* other : m_ui->mnLanguage->actions())
        other->setChecked(other == item);
    if (!WriteIniString(kMainSection, QStringLiteral("CurrentLanguage"), CurrentLanguageName)) {
        ShowErrorBox(TranslatePattern(QStringLiteral("设置未能写入配置文件：\r%1"), AppPaths::configFile()));
        return;
    }
    ShowPlainBox(QStringLiteral("设置成功，重启软件后生效！"));
}

void TfrmMain::OpenUrlSetting(const QString& key, const QString& fallback)
{
    OpenWithDesktop(QUrl(ReadIniString(kMainSection, key, fallback)));
}

void TfrmMain::mniHelperClick(QAction* item)
{
    switch (tagOf(item)) {
    case 1:
        showWindow(m_windows.frmHelp);
        break;
    case 2:
        OpenUrlSetting(QStringLiteral("HomePageUrl"), QStringLiteral("https://piaoantong.example.com/"));
        break;
    case 3:
        OpenUrlSetting(QStringLiteral("QQServiceUrl"),
                       QStringLiteral("https://piaoantong.example.com/kefu/qq"));
        break;
    case 4:
        OpenUrlSetting(QStringLiteral("WangWangServiceUrl"),
                       QStringLiteral("https://piaoantong.example.com/kefu/wangwang"));
        break;
    default:
        break;
    }
}

void TfrmMain::CalculatorClick()
{
    for (const QString& name : kCalculators) {
        const QString program = QStandardPaths::findExecutable(name);
        if (!program.isEmpty()) {
            Prompts::handler().startProgram(program, {});
            return;
        }
    }
    ShowNoticeBox(QStringLiteral("未找到系统计算器，请先安装一个计算器程序（例如 gnome-calculator）。"));
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmMain::FormShow()
{
    m_currentUser->setText(TranslatePattern(QStringLiteral("当前用户：%1 [ %2 ]"), CurrentUser.RealName,
                                            TranslateText(CurrentUser.Power)));

    // The menu bar sizes its corner once; a longer caption needs it to measure again.
    FitTitleBarItems();
    m_editor->LoadForShow();
    m_list->BindTemplates();
    m_list->setFilterIndex(ReadIniInteger(kMainSection, QStringLiteral("ReceiptListFilter"), 0));
    m_list->setTemplateIndex(RememberedTemplateIndex());
    m_list->LoadReceiptList();
    if (const std::optional<OfficeDesks::RestoreMark> mark = OfficeDesks::LastRestore())
        m_knownRestore = mark->stamp;
    OfficeDesks::Announce();
    if (centralWidget()->layout())
        centralWidget()->layout()->activate();
    PlaceSplitter();
    BackupFolderPath =
        ReadIniString(kMainSection, QStringLiteral("DatabaseBackupPath"), DefaultBackupFolder());
}

bool TfrmMain::NoticeRestoreElsewhere()
{
    const std::optional<OfficeDesks::RestoreMark> mark = OfficeDesks::LastRestore();
    if (!mark || mark->stamp == m_knownRestore)
        return false;
    m_knownRestore = mark->stamp;
    // Another desk put a backup in place: what this desk lists (and the number it shows) may be gone. Its
    // typing stays; the action the clerk started waits until they have looked.
    m_list->LoadReceiptList();
    if (m_editor->storedReceiptNO() == u"0")
        m_editor->RefreshReceiptNO();
    ShowNoticeBox(TranslatePattern(
        QStringLiteral("数据已由 %1 于 %2 还原到备份时的状态，此后保存的收据可能已不在数据库中。"
                       "\r\r收据列表已重新载入；编辑区中尚未保存的内容保持不变，请核对后再操作。"),
        mark->user, mark->time));
    return true;
}

void TfrmMain::btnAddClick()
{
    if (NoticeRestoreElsewhere())
        return;
    const std::optional<Receipt> receipt = m_editor->CollectReceipt();
    if (!receipt)
        return;
    // Nothing typed or clicked while the receipt is being written can slip into it.
    setEnabled(false);
    const SaveResult result = AddReceipt(*receipt);
    setEnabled(true);
    if (!result.saved) {
        ShowErrorBox(result.error);
        return;
    }
    m_list->receiptStored(result.receiptNO);
    if (!result.counterAdvanced)
        IncReceiptNOBeginNum(result.numberedOn);
    m_editor->RefreshReceiptNO();
    m_editor->ClearEditor();
    if (QString::compare(result.receiptNO, receipt->ReceiptNO, Qt::CaseInsensitive) != 0) {
        // The number the editor showed was taken meanwhile (another desk, or a number used before).
        m_list->showSaveMessage(TranslatePattern(QStringLiteral("收据 %1 已保存（%2 已被其他收据使用）"),
                                                 result.receiptNO, receipt->ReceiptNO));
        return;
    }
    ShowSavedMessage(result.receiptNO);
}

void TfrmMain::btnEditClick()
{
    if (NoticeRestoreElsewhere())
        return;
    const std::optional<Receipt> receipt = m_editor->CollectReceipt();
    if (!receipt)
        return;
    // Where the receipt stood before the change decides which row gives way to it.
    const int listedRow = m_list->rowOfReceipt(m_editor->storedReceiptNO());
    setEnabled(false);
    const SaveResult result =
        ReplaceReceipt(m_editor->storedReceiptNO(), *receipt, m_editor->loadedFingerprint());
    setEnabled(true);
    if (result.changedElsewhere) {
        // The clerk's typing stays unless they choose the stored version.
        if (AskYesNoDefaultNo(result.error + QStringLiteral("\r\r") +
                              TranslateText(QStringLiteral(
                                  "是否重新载入该收据的最新内容？选【否】保留编辑区中的内容。")))) {
            m_list->LoadReceiptList();
            LoadReceiptIntoEditor(m_editor->storedReceiptNO());
        }
        return;
    }
    if (!result.saved) {
        ShowErrorBox(result.error);
        return;
    }
    m_list->receiptStored(result.receiptNO, listedRow);
    m_editor->RefreshReceiptNO();
    m_editor->ClearEditor();
    ShowSavedMessage(result.receiptNO);
}

void TfrmMain::btnVoidClick()
{
    if (NoticeRestoreElsewhere())
        return;
    const QString number = m_editor->storedReceiptNO();
    // Voiding acts on the receipt as stored; typing not yet saved would be dropped when it is shown again.
    if (!MayDiscardEditor())
        return;
    // The typing the clerk agreed to drop goes now; an unchanged editor was shown again at the void.
    if (m_list->VoidListedReceipt(number) && m_editor->isModified())
        LoadReceiptIntoEditor(number);
}

void TfrmMain::ShowSavedMessage(const QString& receiptNO)
{
    // The editor empties itself after a save; without a word the clerk cannot tell a stored receipt from a
    // lost one.
    m_list->showSaveMessage(TranslatePattern(QStringLiteral("收据 %1 已保存"), receiptNO));
}

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TfrmMain::FormResize()
{
    FitTitleBarItems();
    // Before the window is on screen the sizes are the toolkit's, not the user's.
    if (!isVisible() || isMinimized())
        return;
    WriteIniInteger(kMainSection, QStringLiteral("WindowState"), isMaximized() ? 1 : 0);
}

bool TfrmMain::LoadReceiptIntoEditor(const QString& receiptNO)
{
    // The receipt as the database holds it now, not as the list read it: another desk may have changed it
    // since, and a change must start from what is stored.
    const Fetched<std::optional<ReceiptForEditing>> read = ReadReceiptForEditing(receiptNO);
    if (!read) {
        ShowPlainBox(read.result().reportText(QStringLiteral("GetQuery")));
        return false;
    }
    const std::optional<ReceiptForEditing>& stored = *read;
    if (!stored) {
        ShowNoticeBox(TranslatePattern(
            QStringLiteral("收据 %1 已不在数据库中（可能已被删除），请按“刷新”（F5）刷新收据列表。"),
            receiptNO));
        return false;
    }
    m_editor->LoadStoredReceipt(stored->listRow, stored->fingerprint, stored->voided);
    return true;
}

bool TfrmMain::MayDiscardEditor()
{
    // One click on a list row, or closing the window, must not silently throw away a half-written receipt.
    return !m_editor->isModified() || AskYesNoDefaultNo(QStringLiteral("当前收据尚未保存，是否放弃？"));
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (!MayDiscardEditor()) {
        event->ignore();
        return;
    }
    // On a server every close copied the office's whole database (every receipt, every password hash) into
    // the desk's own folder, an ordinary clerk's included: there only an administrator's desk keeps that
    // copy.
    const bool serverDatabase = ConfiguredDatabaseKind() != DatabaseKind::Embedded;
    // The backup at close is the office's safety net: when it could not be made, the user learns why now, not
    // on the day a copy is needed. Unchanged data need no new copy, and only the newest close-time copies are
    // kept, so the folder does not fill the disk.
    QString failure;
    if (m_windows.frmDatabaseBackup && (!serverDatabase || CurrentUser.isAdmin()) &&
        !m_windows.frmDatabaseBackup->backUpAtClose(&failure))
        ShowErrorBox(TranslatePattern(
            QStringLiteral("关闭前的自动备份未能完成：%1\r\r程序仍将关闭，当前数据不受影响。"), failure));
    OfficeDesks::Leave();
    event->accept();
}
