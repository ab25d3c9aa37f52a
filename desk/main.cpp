#include "AppWindows.h"
#include "Startup.h"
#include "ufrmLogin.h"
#include "ufrmMain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    SetUpApplication(app);

    // Closing the login window must not end the process before the main window exists.
    QApplication::setQuitOnLastWindowClosed(false);
    if (!RunLogin())
        return 0;

    CreateAppWindows();
    QApplication::setQuitOnLastWindowClosed(true);
    frmMain->show();
    const int result = QApplication::exec();
    DestroyAppWindows();
    return result;
}
