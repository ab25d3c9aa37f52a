/*
 * Encodes one table's transfer as frames and decodes them back with strict checks. Each frame is a
 * 4-byte little-endian length, then a kind byte and a body. The length counts the kind byte and
 * the body. Table, column, end and failure frames carry only their own fields. A row frame holds
 * one value per column, encoded by that column's type, so the decoder is given the column list the
 * caller has collected from earlier column frames. JetFrameSplitter cuts whole payloads out of
 * buffered input, and DecodeJetFrame turns each payload into a JetFrame, rejecting any byte it
 * cannot account for.
 */
#include "JetFrames.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// No table or column name of Access is longer than 64 characters; the reader library keeps 256 bytes.
constexpr qsizetype kMaxName = 1024;
// A date the reader gives lies within ten million days of 1899-12-30.
constexpr qint64 kMaxDateMSecs = 10'100'000LL * 86'400'000LL;

void putUInt32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void putInt64(QByteArray& out, qint64 value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    out.append(bytes, 8);
}

// A length-prefixed byte string: "ab" becomes 02 00 00 00 61 62.
void putBytes(QByteArray& out, const QByteArray& bytes)
{
    putUInt32(out, quint32(bytes.size()));
    out.append(bytes);
}

// The length covers the kind byte as well, so an end frame with its empty body is 01 00 00 00
// followed by the kind. The reserve of five covers the prefix and the kind byte.
QByteArray framed(JetFrameKind kind, const QByteArray& body)
{
    QByteArray frame;
    frame.reserve(body.size() + 5);
    putUInt32(frame, quint32(body.size() + 1));
    frame.append(char(kind));
    frame.append(body);
    return frame;
}

// The enum's value travels as one byte, and the decoder accepts every value up to JetType::Other,
// so the enum's order is part of the format.
char typeCode(JetType type)
{
    return char(int(type));
}

// Reads a payload front to back; any read past its end fails, and so does everything after.
class Cursor
{
public:
    explicit Cursor(QByteArrayView bytes) : m_bytes(bytes) {}
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_ok && m_at == m_bytes.size(); }

    // The size is compared with what remains rather than adding it to m_at, which cannot overflow.
    // After one failure every later read fails and yields empty bytes.
    QByteArrayView take(qsizetype size)
    {
        if (!m_ok || size < 0 || size > m_bytes.size() - m_at) {
            m_ok = false;
            return {};
        }
        const QByteArrayView part = m_bytes.sliced(m_at, size);
        m_at += size;
        return part;
    }
    // On failure these return 0, so a caller must look at ok() rather than at the value.
    quint8 byte()
    {
        const QByteArrayView b = take(1);
        return m_ok ? quint8(b[0]) : 0;
    }
    quint32 uint32()
    {
        const QByteArrayView b = take(4);
        return m_ok ? qFromLittleEndian<quint32>(b.data()) : 0;
    }
    qint64 int64()
    {
        const QByteArrayView b = take(8);
        return m_ok ? qFromLittleEndian<qint64>(b.data()) : 0;
    }
    // The length is checked against the limit before anything is taken, so a huge stated size
    // fails without touching the payload.
    QByteArrayView bytes(qsizetype limit)
    {
        const quint32 size = uint32();
        if (size > quint64(limit)) {
            m_ok = false;
            return {};
        }
        return take(qsizetype(size));
    }
    // Strict UTF-8: a byte sequence that is no text is garbage, not a text with replacement characters.
    QString text(qsizetype limit)
    {
        const QByteArrayView b = bytes(limit);
        if (!m_ok)
            return QString();
        // A leading byte order mark is kept as a character, so that the text is exactly what was sent.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QString result = decoder.decode(b);
        if (decoder.hasError())
            m_ok = false;
        return result;
    }
    void fail() { m_ok = false; }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    bool m_ok = true;
};

// An optional minus sign, 1 to 40 digits, and an optional fraction of 1 to 40 digits: "-12.5"
// passes; "1e5", "+3", ".5" and "12." fail.
bool isDecimalText(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^-?[0-9]{1,40}(\\.[0-9]{1,40})?$"));
    return form.match(text).hasMatch();
}

// Writes a presence byte (0 for null, 1 for a value) and then the value. It returns false when the
// variant's own type is not exactly the one the column expects; for example, an Int in an Integer
// column fails although its bytes are already appended. Doubles travel as their 8-byte bit
// pattern, and dates as milliseconds since the epoch.
bool encodeValue(QByteArray& out, const QVariant& value, JetType type)
{
    if (!value.isValid() || value.isNull()) {
        out.append('\0');
        return true;
    }
    out.append('\1');
    switch (type) {
    case JetType::Text:
        putBytes(out, value.toString().toUtf8());
        return value.typeId() == QMetaType::QString;
    case JetType::Decimal:
        putBytes(out, value.toString().toLatin1());
        return value.typeId() == QMetaType::QString && isDecimalText(value.toString());
    case JetType::Integer:
        putInt64(out, value.toLongLong());
        return value.typeId() == QMetaType::LongLong;
    case JetType::Double: {
        const double d = value.toDouble();
        quint64 bits;
        std::memcpy(&bits, &d, sizeof bits);
        putInt64(out, qint64(bits));
        return value.typeId() == QMetaType::Double;
    }
    case JetType::DateTime:
        putInt64(out, value.toDateTime().toMSecsSinceEpoch());
        return value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid();
    case JetType::Boolean:
        out.append(value.toBool() ? '\1' : '\0');
        return value.typeId() == QMetaType::Bool;
    case JetType::Other:
        putBytes(out, value.toByteArray());
        return value.typeId() == QMetaType::QByteArray;
    }
    return false;
}

// Mirrors encodeValue. When the presence byte itself cannot be read, byte() gives 0 and a null
// comes back, but the cursor has already failed, so the caller's ok() check still catches it.
QVariant decodeValue(Cursor& in, JetType type)
{
    const quint8 present = in.byte();
    if (present == 0)
        return QVariant();
    if (present != 1) {
        in.fail();
        return QVariant();
    }
    switch (type) {
    case JetType::Text:
        return QVariant(in.text(kMaxJetFrame));
    case JetType::Decimal: {
        // Decimal text is held to 128 bytes and must match the same form the encoder demands.
        const QString text = QString::fromLatin1(in.bytes(128));
        if (!isDecimalText(text))
            in.fail();
        return QVariant(text);
    }
    case JetType::Integer:
        return QVariant(in.int64());
    case JetType::Double: {
        const quint64 bits = quint64(in.int64());
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return QVariant(d);
    }
    case JetType::DateTime: {
        const qint64 msecs = in.int64();
        // The reader's dates lie within 10,000,000 days of 1899-12-30, and that day is 25,569 days
        // before the 1970 epoch, so a bound of 10,100,000 days admits every such date and rejects
        // values beyond them.
        if (msecs < -kMaxDateMSecs || msecs > kMaxDateMSecs) {
            in.fail();
            return QVariant();
        }
        return QVariant(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC));
    }
    case JetType::Boolean: {
        const quint8 b = in.byte();
        if (b > 1)
            in.fail();
        return QVariant(b == 1);
    }
    case JetType::Other:
        return QVariant(in.bytes(kMaxJetFrame).toByteArray());
    }
    in.fail();
    return QVariant();
}

} // namespace

QByteArray JetTableFrame(const QString& name)
{
    QByteArray body;
    putBytes(body, name.toUtf8());
    return framed(JetFrameKind::Table, body);
}

QByteArray JetColumnFrame(const JetColumn& column)
{
    QByteArray body;
    body.append(typeCode(column.type));
    putBytes(body, column.name.toUtf8());
    return framed(JetFrameKind::Column, body);
}

// An empty result means failure: a count mismatch, a value whose type does not fit its column, or
// a body that reaches kMaxJetFrame. The size is checked after each value, and keeping the body
// below the maximum keeps body plus kind byte within the limit the splitter accepts.
QByteArray JetRowFrame(const QVariantList& values, const QList<JetColumn>& columns)
{
    if (values.size() != columns.size())
        return QByteArray();
    QByteArray body;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!encodeValue(body, values.at(i), columns.at(i).type) || body.size() >= kMaxJetFrame)
            return QByteArray();
    }
    return framed(JetFrameKind::Row, body);
}

QByteArray JetEndFrame()
{
    return framed(JetFrameKind::End, QByteArray());
}

QByteArray JetFailureFrame(const QString& reason)
{
    QByteArray body;
    putBytes(body, reason.toUtf8());
    return framed(JetFrameKind::Failure, body);
}

// Hands out one payload (kind byte and body) and drops it from m_pending. On NeedMore or Garbage
// nothing is removed, so after Garbage every repeated call returns Garbage again.
JetFrameSplitter::Result JetFrameSplitter::take(QByteArray* payload)
{
    if (m_pending.size() < 4)
        return Result::NeedMore;
    const quint32 size = qFromLittleEndian<quint32>(m_pending.constData());
    if (size == 0 || size > quint32(kMaxJetFrame))
        return Result::Garbage;
    if (m_pending.size() - 4 < qsizetype(size))
        return Result::NeedMore;
    *payload = m_pending.mid(4, qsizetype(size));
    m_pending.remove(0, 4 + qsizetype(size));
    return Result::Frame;
}

// The frame is reset first, so a failed decode never carries fields over from an earlier one.
bool DecodeJetFrame(QByteArrayView payload, const QList<JetColumn>& columns, JetFrame* frame)
{
    Cursor in(payload);
    const quint8 kind = in.byte();
    *frame = JetFrame();
    switch (kind) {
    case quint8(JetFrameKind::Table):
        frame->kind = JetFrameKind::Table;
        frame->text = in.text(kMaxName);
        // A failed name read also yields an empty text, so this one test rejects both bad and
        // empty names.
        if (frame->text.isEmpty())
            return false;
        break;
    case quint8(JetFrameKind::Column): {
        frame->kind = JetFrameKind::Column;
        const quint8 type = in.byte();
        if (type > quint8(JetType::Other))
            return false;
        frame->type = JetType(type);
        frame->text = in.text(kMaxName);
        if (frame->text.isEmpty())
            return false;
        break;
    }
    case quint8(JetFrameKind::Row):
        frame->kind = JetFrameKind::Row;
        // A row can only be decoded against a known, bounded column list.
        if (columns.isEmpty() || columns.size() > kMaxJetColumns)
            return false;
        frame->values.reserve(columns.size());
        for (const JetColumn& column : columns) {
            frame->values.append(decodeValue(in, column.type));
            if (!in.ok())
                return false;
        }
        break;
    case quint8(JetFrameKind::End):
        frame->kind = JetFrameKind::End;
        break;
    case quint8(JetFrameKind::Failure):
        frame->kind = JetFrameKind::Failure;
        // A failure reason may be empty; it is held to 4000 bytes.
        frame->text = in.text(4000);
        break;
    default:
        return false;
    }
    // Every byte of a frame belongs to it.
    return in.atEnd();
}
