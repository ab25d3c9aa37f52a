#include "Prompts.h"

#include "LanguageHelper.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>

namespace {

PromptHandler& interactiveHandler()
{
    static PromptHandler handler;
    return handler;
}

PromptHandler* g_handler = nullptr;
QPointer<QWidget> g_parent;

QMessageBox::Icon iconFor(PromptHandler::BoxKind kind)
{
    switch (kind) {
    case PromptHandler::BoxKind::Error:
        return QMessageBox::Critical;
    case PromptHandler::BoxKind::Plain:
        return QMessageBox::NoIcon;
    default:
        return QMessageBox::Information;
    }
}

} // namespace

// Message texts break lines with a lone carriage return, which a Qt label would not show as a break.
static QString displayText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// A box over a window that stays on top stays on top too, or it could still end up under it.
static void keepAbove(QWidget& box)
{
    if (const QWidget* parent = box.parentWidget();
        parent && parent->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

// A window manager cuts a caption that is wider than its box ("Pia…ong"); a short message widens its box to
// hold the caption whole, with room for the frame's icon and buttons. A message box fixes its own size from
// its layout, so the room is a spacer in that layout.
static void roomForTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont caption = box.font();
    caption.setBold(true);
    const int wanted = QFontMetrics(caption).horizontalAdvance(box.windowTitle()) + 160;
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0,
                  1, grid->columnCount());
}

void PromptHandler::showMessage(BoxKind kind, const QString& title, const QString& text)
{
    QMessageBox box(iconFor(kind), title, displayText(text), QMessageBox::Ok, Prompts::parentWindow());
    keepAbove(box);
    roomForTitle(box);
    box.exec();
}

bool PromptHandler::askYesNo(const QString& title, const QString& text, bool defaultYes)
{
    QMessageBox box(QMessageBox::Question, title, displayText(text), QMessageBox::Yes | QMessageBox::No,
                    Prompts::parentWindow());
    keepAbove(box);
    roomForTitle(box);
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

int PromptHandler::askChoice(const QString& title, const QString& text, const QStringList& choices,
                             int defaultIndex)
{
    QMessageBox box(QMessageBox::Question, title, displayText(text), QMessageBox::NoButton,
                    Prompts::parentWindow());
    keepAbove(box);
    roomForTitle(box);
    QList<QAbstractButton*> buttons;
    for (const QString& choice : choices)
        buttons << box.addButton(choice, QMessageBox::AcceptRole);
    box.setEscapeButton(box.addButton(QMessageBox::Cancel));
    if (QPushButton* button = qobject_cast<QPushButton*>(buttons.value(defaultIndex)))
        box.setDefaultButton(button);
    box.exec();
    return int(buttons.indexOf(box.clickedButton()));
}

QString PromptHandler::askText(const QString& title, const QString& label, const QString& text)
{
    QInputDialog dialog(Prompts::parentWindow());
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(text);
    keepAbove(dialog);
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

namespace {
// The box shown while a change waits for another desk; modal, so that nothing else is started meanwhile.
QPointer<QProgressDialog>& waitBox()
{
    static QPointer<QProgressDialog> box;
    return box;
}
} // namespace

bool PromptHandler::keepWaiting(int)
{
    QPointer<QProgressDialog>& box = waitBox();
    if (!box) {
        box = new QProgressDialog(Prompts::parentWindow());
        box->setWindowTitle(TranslateText(QStringLiteral("提示")));
        box->setLabelText(TranslateText(
            QStringLiteral("另一台电脑正在保存，正在等待它完成……\n放弃等待，这次的修改不会保存。")));
        box->setCancelButtonText(TranslateText(QStringLiteral("放弃等待")));
        box->setRange(0, 0);
        box->setWindowModality(Qt::ApplicationModal);
        box->setMinimumDuration(0);
        keepAbove(*box);
        box->show();
    }
    box->setValue(0);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return !box->wasCanceled();
}

void PromptHandler::waitEnded()
{
    if (QPointer<QProgressDialog>& box = waitBox())
        box->deleteLater();
    waitBox() = nullptr;
}

QString PromptHandler::chooseOpenFile(const QString& title, const QString& filter, const QString& folder)
{
    return QFileDialog::getOpenFileName(Prompts::parentWindow(), title, folder, filter);
}

QString PromptHandler::chooseSaveFile(const QString& title, const QString& proposedPath,
                                      const QString& filter)
{
    return QFileDialog::getSaveFileName(Prompts::parentWindow(), title, proposedPath, filter);
}

QString PromptHandler::chooseFolder(const QString& title)
{
    return QFileDialog::getExistingDirectory(Prompts::parentWindow(), title);
}

bool PromptHandler::openWithShell(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

bool PromptHandler::startProgram(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

void PromptHandler::endProgram()
{
    QCoreApplication::exit(0);
}

namespace Prompts {

void setHandler(PromptHandler* handler)
{
    g_handler = handler;
}

PromptHandler& handler()
{
    return g_handler ? *g_handler : interactiveHandler();
}

void setParentWindow(QWidget* window)
{
    g_parent = window;
}

QWidget* parentWindow()
{
    if (g_parent)
        return g_parent.data();
    // The window the user is looking at. A box without a parent is a window of its own, which a window
    // manager stacks under a window that stays on top (the login): the box then held the focus out of sight.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return window;
    }
    return nullptr;
}

} // namespace Prompts

// Titles and fixed messages follow the interface language; a message with a name or a number in it is
// translated where it is composed.
void ShowDoneBox(const QString& text)
{
    Prompts::handler().showMessage(PromptHandler::BoxKind::Done, TranslateText(QStringLiteral("完成")),
                                   TranslateText(text));
}

void ShowErrorBox(const QString& text)
{
    Prompts::handler().showMessage(PromptHandler::BoxKind::Error, TranslateText(QStringLiteral("错误")),
                                   TranslateText(text));
}

bool AskYesNo(const QString& text)
{
    return Prompts::handler().askYesNo(TranslateText(QStringLiteral("确认")), TranslateText(text), true);
}

bool AskYesNoDefaultNo(const QString& text)
{
    return Prompts::handler().askYesNo(TranslateText(QStringLiteral("确认")), TranslateText(text), false);
}

void ShowNoticeBox(const QString& text)
{
    Prompts::handler().showMessage(PromptHandler::BoxKind::Notice, TranslateText(QStringLiteral("提示")),
                                   TranslateText(text));
}

int AskChoice(const QString& text, const QStringList& choices, int defaultIndex)
{
    QStringList translated;
    for (const QString& choice : choices)
        translated << TranslateText(choice);
    return Prompts::handler().askChoice(TranslateText(QStringLiteral("确认")), TranslateText(text),
                                        translated, defaultIndex);
}

QString AskText(const QString& label, const QString& proposed)
{
    return Prompts::handler().askText(TranslateText(QStringLiteral("输入")), TranslateText(label), proposed);
}

void ShowPlainBox(const QString& text)
{
    Prompts::handler().showMessage(PromptHandler::BoxKind::Plain, TranslateText(kProductTitle),
                                   TranslateText(text));
}

bool OpenWithDesktop(const QUrl& url)
{
    if (Prompts::handler().openWithShell(url))
        return true;
    QString text =
        url.isLocalFile()
            ? TranslatePattern(QStringLiteral("没有程序能打开这个文件夹，请在文件管理器中手动打开：\n%1"),
                               QDir::toNativeSeparators(url.toLocalFile()))
            : TranslatePattern(QStringLiteral("没有程序能打开这个网址，请在浏览器中手动打开：\n%1"),
                               url.toString());
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    // The desktop hands folders and addresses on through xdg-open; the package only recommends it.
    text += u'\n' +
            TranslateText(QStringLiteral("安装 xdg-utils（sudo apt-get install xdg-utils）后即可直接打开。"));
#endif
    Prompts::handler().showMessage(PromptHandler::BoxKind::Notice, TranslateText(QStringLiteral("提示")),
                                   text);
    return false;
}
