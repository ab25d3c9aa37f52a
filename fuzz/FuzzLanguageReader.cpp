// Any bytes as a language file (Data/Language/<name>.ini): the translations are read without a crash, and
// every translation reads the same from the file written back.

#include "IniHelper.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const IniDocument doc = IniDocument::parse(bytes);
    const QHash<QString, QString> translations = doc.sectionValues(QStringLiteral("Translations"));
    for (auto it = translations.cbegin(); it != translations.cend(); ++it) {
        if (it.key().isEmpty())
            std::abort();
    }
    if (IniDocument::parse(doc.toBytes()).sectionValues(QStringLiteral("Translations")) != translations)
        std::abort();
    return 0;
}
