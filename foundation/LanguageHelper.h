#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// Interface translation from Data/Language/<name>.ini, section [Translations]: "text as
// designed=translation".

inline const QString kDefaultLanguage = QStringLiteral("简体中文");
// Widgets whose text is set at run time (message lines) or names a setting (language and skin menu items)
// carry this property set to true and are left as they are.
inline const char* const kNoTranslateProperty = "noTranslate";

extern QString CurrentLanguageName;

QStringList GetLanguageList();

// The [Translations] of one language file.
class Translator
{
public:
    explicit Translator(const QString& language);
    // A text with no entry is only trimmed; a blank entry leaves the text as designed.
    QString translate(const QString& text) const;
    // The entry for a text, if the file has one. A text of several lines is looked up with each line break
    // written as "\\n", and its translation breaks where "\\n" stands.
    std::optional<QString> lookup(const QString& text) const;

private:
    QHash<QString, QString> m_entries;
};

// The language of the settings becomes the one the windows are shown in (run-time texts follow it until the
// next start); its translations, for the windows being translated.
Translator BeginWindowTranslation();

// A text the program sets at run time, in the current language; a pattern keeps its %1, %2 in the file
// ("收据总数：%1=Receipts: %1") and is filled after translating.
QString TranslateText(const QString& text);
template <typename... Args> QString TranslatePattern(const QString& pattern, const Args&... args)
{
    return TranslateText(pattern).arg(args...);
}
