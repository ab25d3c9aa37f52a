#pragma once

#include "Prompts.h"

class QWidget;

// The prompts of the windows: message boxes, questions, file dialogs, the desktop's opener, the wait box.
class DesktopPrompts : public PromptHandler
{
public:
    void showMessage(BoxKind kind, const QString& title, const QString& text) override;
    bool askYesNo(const QString& title, const QString& text, bool defaultYes) override;
    int askChoice(const QString& title, const QString& text, const QStringList& choices,
                  int defaultIndex) override;
    QString askText(const QString& title, const QString& label, const QString& text) override;
    QString chooseOpenFile(const QString& title, const QString& filter, const QString& folder) override;
    QString chooseSaveFile(const QString& title, const QString& proposedPath, const QString& filter) override;
    QString chooseFolder(const QString& title) override;
    bool openWithShell(const QUrl& url) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;
    bool keepWaiting(int waitedMs) override;
    void waitEnded() override;
};

namespace Prompts {
// Makes the windows' prompts the default handler; the program does this once at start.
void installDesktopHandler();
// The window that modal boxes are centred on; optional.
void setParentWindow(QWidget* window);
QWidget* parentWindow();
} // namespace Prompts
