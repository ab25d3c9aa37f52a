// Any bytes as what the Access reader process writes: the program's side cuts and checks them without
// crashing, and a frame it accepts is written back by the reader's side byte for byte.

#include "FuzzCheck.h"
#include "JetFrames.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first bytes choose the columns a row is read against; the rest is the stream.
    if (size < 1)
        return 0;
    QList<JetColumn> columns;
    const int count = data[0] % 8;
    if (size < size_t(1 + count))
        return 0;
    for (int i = 0; i < count; ++i)
        columns.append({QStringLiteral("c%1").arg(i), JetType(data[1 + i] % 7)});
    JetFrameSplitter splitter;
    splitter.append(QByteArray(reinterpret_cast<const char*>(data) + 1 + count, qsizetype(size) - 1 - count));
    QByteArray payload;
    while (splitter.take(&payload) == JetFrameSplitter::Result::Frame) {
        JetFrame frame;
        if (!DecodeJetFrame(payload, columns, &frame))
            continue;
        QByteArray again;
        switch (frame.kind) {
        case JetFrameKind::Table:
            again = JetTableFrame(frame.text);
            break;
        case JetFrameKind::Column:
            again = JetColumnFrame({frame.text, frame.type});
            break;
        case JetFrameKind::Row:
            again = JetRowFrame(frame.values, columns);
            break;
        case JetFrameKind::End:
            again = JetEndFrame();
            break;
        case JetFrameKind::Failure:
            again = JetFailureFrame(frame.text);
            break;
        }
        check(again.mid(4) == payload);
    }
    return 0;
}
