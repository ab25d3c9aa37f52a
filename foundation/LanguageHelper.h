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
