/*
 * Loads a language file's [Translations] into a table keyed by lower-cased text and answers
 * lookups, matching multi-line texts through escaped line breaks. BeginWindowTranslation records
 * the language the windows use, and TranslateText then serves run-time texts from a cached
 * Translator. That Translator is rebuilt when the language or its file's time stamp changes.
 */
#include "LanguageHelper.h"

#include "AppPaths.h"
#include "IniHelper.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <memory>
#include <optional>

QString CurrentLanguageName = kDefaultLanguage;

namespace {

QString escapedBreaks(QString text)
{
    // "\r\n" is replaced first so that a CRLF pair becomes one \n rather than two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    text.replace(u'\r', QStringLiteral("\\n"));
    text.replace(u'\n', QStringLiteral("\\n"));
    return text;
}

bool canBeKey(const QString& text)
{
    // A text that could not stand as a key line, being blank, holding '=' or a line break, or
    // looking like a header or comment, can have no entry.
    return !text.trimmed().isEmpty() && !text.contains(u'\n') && !text.contains(u'\r') &&
           !text.contains(u'=') && !text.trimmed().startsWith(u'[') && !text.trimmed().startsWith(u';');
}

} // namespace

Translator::Translator(const QString& language)
{
    IniDocument::LoadStatus status;
    const IniDocument doc =
        IniDocument::load(AppPaths::languageFolder() + u'/' + language + QStringLiteral(".ini"), &status);
    m_entries = doc.sectionValues(QStringLiteral("Translations"));
}

QString Translator::translate(const QString& text) const
{
    const bool multiLine = text.contains(u'\n') || text.contains(u'\r');
    return lookup(text).value_or(multiLine ? text : text.trimmed());
}

std::optional<QString> Translator::lookup(const QString& text) const
{
    const bool multiLine = text.contains(u'\n') || text.contains(u'\r');
    const QString key = multiLine ? escapedBreaks(text) : text;
    if (!canBeKey(key))
        return std::nullopt;
    // Keys were lower-cased by sectionValues, so the match ignores letter case; a blank
    // translation counts as no entry.
    const QString result = m_entries.value(key.trimmed().toLower()).trimmed();
    if (result.isEmpty())
        return std::nullopt;
    // A stored "Line one\nLine two" comes back with a real line break where \n stands.
    return multiLine ? QString(result).replace(QStringLiteral("\\n"), QStringLiteral("\n")) : result;
}

namespace {

// The language the windows were translated into; a language chosen in the menu takes effect at the next
// start, and run-time texts must not switch ahead of the windows around them.
QString g_windowLanguage;

// Run-time texts are translated often (every status line, every count); the file is read again only when
// the language or the file itself changes.
const Translator& currentTranslator()
{
    static std::unique_ptr<Translator> cached;
    static QString cachedLanguage;
    static QDateTime cachedStamp;
    // Until BeginWindowTranslation has run, the language is read from the settings on every call.
    const QString language =
        !g_windowLanguage.isEmpty()
            ? g_windowLanguage
            : ReadIniString(kMainSection, QStringLiteral("CurrentLanguage"), kDefaultLanguage);
    const QDateTime stamp =
        QFileInfo(AppPaths::languageFolder() + u'/' + language + QStringLiteral(".ini")).lastModified();
    // Comparing the time stamp picks up an edited language file without a restart.
    if (!cached || language != cachedLanguage || stamp != cachedStamp) {
        cached = std::make_unique<Translator>(language);
        cachedLanguage = language;
        cachedStamp = stamp;
    }
    return *cached;
}

} // namespace

QStringList GetLanguageList()
{
    QStringList names;
    const QFileInfoList files =
        QDir(AppPaths::languageFolder()).entryInfoList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files)
        names.append(file.completeBaseName());
    return names;
}

QString TranslateText(const QString& text)
{
    // Unlike translate, a text with no entry comes back untrimmed.
    return currentTranslator().lookup(text).value_or(text);
}

Translator BeginWindowTranslation()
{
    CurrentLanguageName = ReadIniString(kMainSection, QStringLiteral("CurrentLanguage"), kDefaultLanguage);
    g_windowLanguage = CurrentLanguageName;
    return Translator(CurrentLanguageName);
}
