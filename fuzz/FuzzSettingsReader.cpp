// Any bytes as Config.ini: reading never crashes, and what a write stores reads back as written while every
// other value keeps reading as before.

#include "FuzzCheck.h"
#include "IniHelper.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    IniDocument doc = IniDocument::parse(bytes);
    const QHash<QString, QString> before = doc.sectionValues(kMainSection);
    for (const QString& key : {QStringLiteral("ReceiptNOPreCustom"), QStringLiteral("ReceiptNOPreDate"),
                               QStringLiteral("ReceiptNOBeginNum"), QStringLiteral("PrintCopies")}) {
        const std::optional<QString> value = doc.value(kMainSection, key);
        if (value) {
            IniTextToBool(*value);
            value->toInt();
        }
    }

    // What the program writes back after each receipt: one key changed, the rest as it was.
    check(IniDocument::parse(doc.toBytes()).sectionValues(kMainSection) == before);
    doc.setValue(kMainSection, QStringLiteral("ReceiptNOBeginNum"), QStringLiteral("0042"));
    const IniDocument written = IniDocument::parse(doc.toBytes());
    check(written.value(kMainSection, QStringLiteral("ReceiptNOBeginNum")) == QStringLiteral("0042"));
    QHash<QString, QString> expected = before;
    expected.insert(QStringLiteral("receiptnobeginnum"), QStringLiteral("0042"));
    check(written.sectionValues(kMainSection) == expected);
    return 0;
}
