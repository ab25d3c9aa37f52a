#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Interface translation from Data/Language/<name>.ini, section [Translations]: "text as
// designed=translation".

inline const QString kDefaultLanguage = QStringLiteral("简体中文");
// Widgets whose text is set at run time (message lines) or names a setting (language and skin menu items)
// carry this property set to true and are left as they are.
inline const char* const kNoTranslateProperty = "noTranslate";

extern QString CurrentLanguageName;

QStringList GetLanguageList();
void TranslateForm(QWidget* window);

// A text the program sets at run time, in the current language; a pattern keeps its %1, %2 in the file
// ("收据总数：%1=Receipts: %1") and is filled after translating.
QString TranslateText(const QString& text);
template <typename... Args> QString TranslatePattern(const QString& pattern, const Args&... args)
{
    return TranslateText(pattern).arg(args...);
}
