// Any bytes as a receipt layout (.fr3): the reader refuses or reads without a crash; what it reads compiles
// for printing; and what it then writes reads back and writes the same bytes again, cycle after cycle.

#include "Layout.h"
#include "LayoutDocument.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Compiling a layout resolves fonts, which needs a GUI application; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const std::optional<report::LayoutDocument> doc = report::ReadLayout(bytes, &error);
    if (!doc) {
        if (error.isEmpty())
            std::abort(); // a refusal always says why
        return 0;
    }
    report::CompileLayout(*doc);
    const QByteArray written = report::WriteLayout(*doc);
    const std::optional<report::LayoutDocument> again = report::ReadLayout(written, &error);
    if (!again) {
        qWarning("the written layout does not read back: %s", qPrintable(error));
        std::abort();
    }
    // The writer puts the page attributes in their order, so the first save may change a foreign file's
    // document; from then on the document and its bytes stay as they are.
    const QByteArray rewritten = report::WriteLayout(*again);
    const std::optional<report::LayoutDocument> third = report::ReadLayout(rewritten, &error);
    if (rewritten != written || !third || !(*third == *again)) {
        qsizetype at = 0;
        while (at < written.size() && at < rewritten.size() && written.at(at) == rewritten.at(at))
            ++at;
        qWarning("a save and load changes the layout; first written difference at byte %lld:\n%s\n---\n%s",
                 qlonglong(at), written.mid(std::max<qsizetype>(0, at - 80), 160).toHex(' ').constData(),
                 rewritten.mid(std::max<qsizetype>(0, at - 80), 160).toHex(' ').constData());
        std::abort();
    }
    return 0;
}
