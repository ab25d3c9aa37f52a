#include "AppWindows.h"
#include "IniHelper.h"
#include "Skins.h"
#include "ufrmLogin.h"
#include "ufrmMain.h"

#include <QApplication>
#include <QFont>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("piaoantong"));
    QApplication::setApplicationDisplayName(QStringLiteral("票安通"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));

    // Chinese texts need a font that carries them; the first one installed wins.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun")});
    font.setPointSize(10);
    QApplication::setFont(font);

    // The login window already wears the chosen look.
    ApplySkin(app, ReadIniString(kMainSection, QStringLiteral("Skin"), QStringLiteral("Notes Sport")),
              ReadIniBool(kMainSection, QStringLiteral("ActiveSkin"), true));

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
