#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Everything that waits for the user or hands work to the desktop goes through one handler, so that tests can
// record the texts, answer the questions and pick the files instead of a person. The handler of the windows
// (DesktopPrompts.h) is installed by the program at start; this base class answers as nobody is there.
class PromptHandler
{
public:
    enum class BoxKind { Done, Error, Notice, Plain };

    virtual ~PromptHandler() = default;
    virtual void showMessage(BoxKind kind, const QString& title, const QString& text);
    // `defaultYes` names the button that Enter presses; a question whose Yes risks data defaults to No.
    virtual bool askYesNo(const QString& title, const QString& text, bool defaultYes);
    // A question with several answers besides Cancel: the index of the chosen one, -1 when cancelled.
    // `defaultIndex` names the answer that Enter picks.
    virtual int askChoice(const QString& title, const QString& text, const QStringList& choices,
                          int defaultIndex);
    // A line of text, `text` offered; an empty text when the user cancelled.
    virtual QString askText(const QString& title, const QString& label, const QString& text);
    // Each returns the chosen path, or an empty text when the user cancelled.
    // `folder`: where the dialog opens (empty: wherever the toolkit chooses).
    virtual QString chooseOpenFile(const QString& title, const QString& filter,
                                   const QString& folder = QString());
    virtual QString chooseSaveFile(const QString& title, const QString& proposedPath, const QString& filter);
    virtual QString chooseFolder(const QString& title);
    virtual bool openWithShell(const QUrl& url);
    virtual bool startProgram(const QString& program, const QStringList& arguments);
    // A change waits for another desk: called again and again while it waits (after the first second), with
    // the time waited so far; false gives up, and the change then stores nothing. waitEnded() follows when
    // the wait is over either way.
    virtual bool keepWaiting(int waitedMs);
    virtual void waitEnded();
    // Ends the process without the main window's close sequence (after a restore the old data must not be
    // backed up over the restored file's story).
    virtual void endProgram();
};

namespace Prompts {
// Installs a handler (not owned); nullptr restores the default one.
void setHandler(PromptHandler* handler);
// The handler used while none is installed (not owned); nullptr: the unattended base class.
void setDefaultHandler(PromptHandler* handler);
PromptHandler& handler();
} // namespace Prompts

inline const QString kProductTitle = QStringLiteral("票安通");

void ShowDoneBox(const QString& text);
void ShowErrorBox(const QString& text);
bool AskYesNo(const QString& text);
// The same question with No as the button that Enter presses, for a Yes that cannot be taken back.
bool AskYesNoDefaultNo(const QString& text);
void ShowNoticeBox(const QString& text);
// `text` and `choices` are translated here; returns the chosen index or -1 for Cancel.
int AskChoice(const QString& text, const QStringList& choices, int defaultIndex = 0);
// A line of text asked for (a name), `proposed` offered; `label` is translated here. Empty when cancelled.
QString AskText(const QString& label, const QString& proposed);
// A box with only the program's title and an OK button, for reports and conversion errors.
void ShowPlainBox(const QString& text);
// Hands a folder or a web address to the desktop. When nothing there can open it (no xdg-open, no browser),
// the user is told, with the path or the address to open by hand; false then.
bool OpenWithDesktop(const QUrl& url);
