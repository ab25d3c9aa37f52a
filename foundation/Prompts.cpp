#include "Prompts.h"

#include "LanguageHelper.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

// Without a person to ask (a console command, a tool, a test that installs nothing) a box is written to the
// log, a question is answered No or Cancel, no file is chosen and nothing is handed to the desktop.
void PromptHandler::showMessage(BoxKind, const QString& title, const QString& text)
{
    qInfo().noquote() << title << ':' << text;
}

bool PromptHandler::askYesNo(const QString& title, const QString& text, bool)
{
    qInfo().noquote() << title << ':' << text << "-> No";
    return false;
}

int PromptHandler::askChoice(const QString& title, const QString& text, const QStringList&, int)
{
    qInfo().noquote() << title << ':' << text << "-> Cancel";
    return -1;
}

QString PromptHandler::askText(const QString&, const QString&, const QString&)
{
    return QString();
}

QString PromptHandler::chooseOpenFile(const QString&, const QString&, const QString&)
{
    return QString();
}

QString PromptHandler::chooseSaveFile(const QString&, const QString&, const QString&)
{
    return QString();
}

QString PromptHandler::chooseFolder(const QString&)
{
    return QString();
}

bool PromptHandler::openWithShell(const QUrl&)
{
    return false;
}

bool PromptHandler::startProgram(const QString&, const QStringList&)
{
    return false;
}

bool PromptHandler::keepWaiting(int)
{
    return true;
}

void PromptHandler::waitEnded() {}

void PromptHandler::endProgram()
{
    QCoreApplication::exit(0);
}

namespace {

PromptHandler* g_handler = nullptr;
PromptHandler* g_defaultHandler = nullptr;

PromptHandler& unattendedHandler()
{
    static PromptHandler handler;
    return handler;
}

} // namespace

namespace Prompts {

void setHandler(PromptHandler* handler)
{
    g_handler = handler;
}

void setDefaultHandler(PromptHandler* handler)
{
    g_defaultHandler = handler;
}

PromptHandler& handler()
{
    if (g_handler)
        return *g_handler;
    return g_defaultHandler ? *g_defaultHandler : unattendedHandler();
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
