#include "Startup.h"

#include "ADOHelper.h"
#include "AppPaths.h"
#include "DataFolder.h"
#include "DatabaseBackup.h"
#include "DesktopPrompts.h"
#include "DialogPrintSink.h"
#include "IniHelper.h"
#include "LanguageHelper.h"
#include "Prompts.h"
#include "SchemaVersion.h"
#include "ServerSetup.h"
#include "Skins.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTextStream>
#include <QTranslator>

namespace {

// Qt's own dialogs (print, file, colour, font) and buttons follow the interface language where Qt ships a
// translation for it; the program's texts come from its language files.
void InstallQtTranslation(QApplication& app)
{
    const QString language = ReadIniString(kMainSection, QStringLiteral("CurrentLanguage"), kDefaultLanguage);
    // Calendars and date boxes name months and weekdays in the default locale's language: the interface's,
    // not the system's (an office PC set up in English shows a Chinese interface, and the other way round).
    const bool chineseSystem = QLocale::system().language() == QLocale::Chinese;
    if (language == kDefaultLanguage && !chineseSystem)
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    else if (language != kDefaultLanguage && chineseSystem)
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (language != kDefaultLanguage)
        return;
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qt_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace

bool SetUpApplication(QApplication& app)
{
    // No display name: the desktop would append it to every caption ("登录 — 票安通"), and captions are
    // exactly the windows' own.
    QApplication::setApplicationName(QStringLiteral("piaoantong"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
    // Boxes, questions and printing reach the person through the windows from here on (a console command
    // has already put its own prompts in place, which stay).
    Prompts::installDesktopHandler();
    InstallDialogPrintSinks();

    // Chinese texts need a font that carries them; the first one installed wins.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun")});
    font.setPointSize(10);
    QApplication::setFont(font);

    // Every setting is read from the data folder, so it is settled before the first one.
    QString error;
    DataFolderStart start;
    if (!SetUpDataFolder(&error, &start)) {
        ShowErrorBox(TranslatePattern(QStringLiteral("无法准备数据目录：%1"), error));
        return false;
    }

    InstallQtTranslation(app);
    if (!start.readOnlyBeside.isEmpty())
        ShowNoticeBox(TranslatePattern(
            QStringLiteral("程序目录中的数据目录 %1 "
                           "是只读的（例如写保护的U盘），其中的数据不能使用，程序改用 %2 中的数据。\n"
                           "要使用原来的数据，请去掉写保护，或把整个程序目录复制到可以写入的位置再运行。"),
            QDir::toNativeSeparators(start.readOnlyBeside),
            QDir::toNativeSeparators(AppPaths::dataFolder())));
    if (start.madeDatabase)
        ShowNoticeBox(TranslatePattern(
            QStringLiteral("数据目录 %1 中没有数据库，已新建一个空数据库（管理员 admin，初始密码为空）。\n"
                           "如果原来的数据在别处，请关闭程序，把原来的 Data.db 放回这个目录。"),
            QDir::toNativeSeparators(AppPaths::dataFolder())));

    if (!start.offered.isEmpty()) {
        QStringList lines;
        for (const DeliveredOffer& offer : start.offered)
            lines << QDir::toNativeSeparators(offer.kept) + QStringLiteral(" → ") +
                         QDir::toNativeSeparators(offer.beside);
        ShowNoticeBox(TranslatePattern(
            QStringLiteral("以下文件曾被修改过，已保留原样；本版本带来的新文件放在旁边（数据目录 %1）：\n%2"),
            QDir::toNativeSeparators(AppPaths::dataFolder()), lines.join(u'\n')));
    }

    // The login window already wears the chosen look.
    ApplySkin(app, ReadIniString(kMainSection, QStringLiteral("Skin"), QStringLiteral("Notes Sport")),
              ReadIniBool(kMainSection, QStringLiteral("ActiveSkin"), true));
    return true;
}

bool BringDatabaseUpToDateAtStart(QString* unreachable)
{
    // An empty server database is no older database to upgrade: it is offered to be set up instead.
    if (ConfiguredDatabaseKind() == DatabaseKind::PostgreSql) {
        QString notReached;
        if (!OfferServerSetupAtStart(&notReached))
            return false;
        if (!notReached.isEmpty()) {
            if (unreachable)
                *unreachable = notReached;
            return true;
        }
    }
    const QString folder =
        ReadIniString(kMainSection, QStringLiteral("DatabaseBackupPath"), DefaultBackupFolder());
    QString backup;
    QString error;
    const std::optional<SchemaUpgrade> outcome =
        BringDatabaseUpToDate(folder, QDateTime::currentDateTime(), &backup, &error);
    // A database that cannot be read at all is the login's to report, in the words it uses for that.
    if (!outcome) {
        if (unreachable && ConfiguredDatabaseKind() != DatabaseKind::Embedded)
            *unreachable = error;
        return true;
    }
    switch (*outcome) {
    case SchemaUpgrade::Current:
        return true;
    case SchemaUpgrade::Upgraded:
        // Said once, by the start that did it, before the login: the admin learns that the data changed form
        // and where the copy from before lies; later starts find the database current and say nothing.
        ShowNoticeBox(TranslatePattern(QStringLiteral("数据库已升级到第 %1 版，升级前的备份：%2"),
                                       QString::number(KnownSchemaVersion()),
                                       QDir::toNativeSeparators(backup)));
        return true;
    case SchemaUpgrade::Newer:
        ShowErrorBox(error);
        return false;
    case SchemaUpgrade::Failed:
        ShowErrorBox(TranslatePattern(QStringLiteral("数据库升级失败，数据库保持原样：%1"), error));
        return false;
    }
    return false;
}

std::optional<int> AnswerInformationOptions(int argc, char* argv[], const QString& program,
                                            const QString& usage)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--version") {
            QTextStream(stdout) << program << ' ' << QStringLiteral(PIAOANTONG_VERSION) << '\n';
            return 0;
        }
        if (argument == "--help" || argument == "-h") {
            QTextStream(stdout) << "usage: " << program << ' ' << usage << '\n';
            return 0;
        }
    }
    return std::nullopt;
}
