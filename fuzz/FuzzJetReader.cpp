// Any bytes as an Access file, through the reader process's own work (what `--read-access-file` runs): the
// catalog, then every table it names. The reader library's own faults end that process and are kept from
// the program by the process boundary, so scripts/fuzz.sh runs this target past crashes and collects them;
// what the reader does write must always be frames the program reads.

#include "FuzzCheck.h"
#include "JetFrames.h"
#include "JetReaderProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

// The frames the reader wrote, each checked as the program checks it; the table names of a catalog.
QStringList readBack(const QList<QByteArray>& frames, bool catalog)
{
    QStringList tables;
    QList<JetColumn> columns;
    for (const QByteArray& frame : frames) {
        JetFrameSplitter splitter;
        splitter.append(frame);
        QByteArray payload;
        check(splitter.take(&payload) == JetFrameSplitter::Result::Frame && splitter.empty());
        JetFrame decoded;
        check(DecodeJetFrame(payload, columns, &decoded));
        if (decoded.kind == JetFrameKind::Table && catalog)
            tables.append(decoded.text);
        if (decoded.kind == JetFrameKind::Column && !catalog)
            columns.append({decoded.text, decoded.type});
    }
    return tables;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("old.mdb"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();

    QList<QByteArray> frames;
    const auto collect = [&frames](const QByteArray& frame) {
        frames.append(frame);
        return true;
    };
    WriteJetFrames(path, QString(), collect);
    const QStringList tables = readBack(frames, true);
    for (const QString& table : tables) {
        frames.clear();
        WriteJetFrames(path, table, collect);
        readBack(frames, false);
    }
    return 0;
}
