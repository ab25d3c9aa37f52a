#include "Startup.h"

#include "IniHelper.h"
#include "LanguageHelper.h"
#include "Skins.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// Qt's own dialogs (print, file, colour, font) and buttons follow the interface language where Qt ships a
// translation for it; the program's texts come from its language files.
void InstallQtTranslation(QApplication& app)
{
    const QString language =
        ReadIniString(kMainSection, QStringLiteral("CurrentLanguage"), kDefaultLanguage);
    if (language != kDefaultLanguage)
        return;
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qt_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace

void SetUpApplication(QApplication& app)
{
    // No display name: the desktop would append it to every caption ("登录 — 票安通"), and captions are
    // exactly the windows' own.
    QApplication::setApplicationName(QStringLiteral("piaoantong"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));

    // Chinese texts need a font that carries them; the first one installed wins.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun")});
    font.setPointSize(10);
    QApplication::setFont(font);

    InstallQtTranslation(app);

    // The login window already wears the chosen look.
    ApplySkin(app, ReadIniString(kMainSection, QStringLiteral("Skin"), QStringLiteral("Notes Sport")),
              ReadIniBool(kMainSection, QStringLiteral("ActiveSkin"), true));
}
