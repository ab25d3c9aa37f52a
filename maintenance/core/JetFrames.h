#pragma once

#include "JetSource.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QVariantList>

// What the Access reader process writes to the program: a stream of frames, each a 32-bit little-endian
// length and that many bytes, the first of them naming the kind of frame. The program takes these bytes from
// a process that may have read a damaged file, so every length is bounded and checked, every text must be
// UTF-8, and a value must be of its column's kind; anything else is garbage and ends the reading.
//
// The catalog: a table frame followed by the frames of its columns, for every table, then an end frame.
// One table: its column frames, a row frame per row, then an end frame. A failure frame ends either early.

enum class JetFrameKind : char {
    Table = 'T',   // the table's name
    Column = 'C',  // the column's kind and name
    Row = 'R',     // one value per column, in the table's order
    End = 'E',     // all was read
    Failure = 'F', // why reading stopped
};

struct JetFrame
{
    JetFrameKind kind = JetFrameKind::End;
    QString text; // the table's or column's name, or the failure's reason
    JetType type = JetType::Other;
    QVariantList values;
};

// The largest frame either side accepts: a row with a few memo fields at the reader's cut-off length.
constexpr qsizetype kMaxJetFrame = 8 * 1024 * 1024;
// Access allows 255 columns in a table.
constexpr qsizetype kMaxJetColumns = 255;

QByteArray JetTableFrame(const QString& name);
QByteArray JetColumnFrame(const JetColumn& column);
// Empty when the row does not fit a frame or a value is not of its column's kind.
QByteArray JetRowFrame(const QVariantList& values, const QList<JetColumn>& columns);
QByteArray JetEndFrame();
QByteArray JetFailureFrame(const QString& reason);

// Cuts the bytes as they arrive into frames.
class JetFrameSplitter
{
public:
    enum class Result { Frame, NeedMore, Garbage };
    void append(const QByteArray& bytes) { m_pending += bytes; }
    // The next whole frame (without its length) into `payload`.
    Result take(QByteArray* payload);
    bool empty() const { return m_pending.isEmpty(); }

private:
    QByteArray m_pending;
};

// False for a frame that is not well formed; a row frame is read against the table's `columns`.
bool DecodeJetFrame(QByteArrayView payload, const QList<JetColumn>& columns, JetFrame* frame);
