#include "DesktopPrompts.h"

#include "LanguageHelper.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>

namespace {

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

void DesktopPrompts::showMessage(BoxKind kind, const QString& title, const QString& text)
{
    QMessageBox box(iconFor(kind), title, displayText(text), QMessageBox::Ok, Prompts::parentWindow());
    keepAbove(box);
    roomForTitle(box);
    box.exec();
}

bool DesktopPrompts::askYesNo(const QString& title, const QString& text, bool defaultYes)
{
    QMessageBox box(QMessageBox::Question, title, displayText(text), QMessageBox::Yes | QMessageBox::No,
                    Prompts::parentWindow());
    keepAbove(box);
    roomForTitle(box);
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

int DesktopPrompts::askChoice(const QString& title, const QString& text, const QStringList& choices,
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

QString DesktopPrompts::askText(const QString& title, const QString& label, const QString& text)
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

bool DesktopPrompts::keepWaiting(int)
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

void DesktopPrompts::waitEnded()
{
    if (QPointer<QProgressDialog>& box = waitBox())
        box->deleteLater();
    waitBox() = nullptr;
}

QString DesktopPrompts::chooseOpenFile(const QString& title, const QString& filter, const QString& folder)
{
    return QFileDialog::getOpenFileName(Prompts::parentWindow(), title, folder, filter);
}

QString DesktopPrompts::chooseSaveFile(const QString& title, const QString& proposedPath,
                                       const QString& filter)
{
    return QFileDialog::getSaveFileName(Prompts::parentWindow(), title, proposedPath, filter);
}

QString DesktopPrompts::chooseFolder(const QString& title)
{
    return QFileDialog::getExistingDirectory(Prompts::parentWindow(), title);
}

bool DesktopPrompts::openWithShell(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

bool DesktopPrompts::startProgram(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

namespace Prompts {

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

void installDesktopHandler()
{
    static DesktopPrompts desktop;
    setDefaultHandler(&desktop);
}

} // namespace Prompts
