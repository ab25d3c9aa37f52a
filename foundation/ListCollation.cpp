#include "ListCollation.h"

#include <QCollator>
#include <QLocale>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <cstring>

namespace {

const QCollator& listCollator()
{
    // Collators are not shared between threads; each thread that sorts builds its own once.
    thread_local const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Chinese, QLocale::China));
        c.setNumericMode(true);
        return c;
    }();
    return collator;
}

// The database hands over UTF-8; the collator wants UTF-16. Short texts are converted on the stack.
using Utf16Buffer = QVarLengthArray<char16_t, 128>;

QStringView toUtf16(const void* bytes, int length, Utf16Buffer& buffer)
{
    buffer.resize(length); // UTF-16 never needs more units than UTF-8 has bytes
    QStringDecoder decoder(QStringDecoder::Utf8);
    QChar* begin = reinterpret_cast<QChar*>(buffer.data());
    QChar* end = decoder.appendToBuffer(begin, QByteArrayView(static_cast<const char*>(bytes), length));
    return QStringView(begin, end - begin);
}

int compareUtf8(void*, int lengthA, const void* a, int lengthB, const void* b)
{
    // Equal texts are common in a sorted column (one school, one course): no need to ask the collator.
    if (lengthA == lengthB && std::memcmp(a, b, size_t(lengthA)) == 0)
        return 0;
    Utf16Buffer bufferA;
    Utf16Buffer bufferB;
    return CompareListTexts(toUtf16(a, lengthA, bufferA), toUtf16(b, lengthB, bufferB));
}

} // namespace

int CompareListTexts(QStringView a, QStringView b)
{
    const int order = listCollator().compare(a, b);
    if (order != 0)
        return order;
    // Texts the collator calls equal but that differ ("1" and "01") still need one fixed order, or the
    // database could hand out rows of one page twice.
    return a.compare(b);
}

void RegisterListCollation(sqlite3* handle)
{
    const QByteArray name = kListCollation.toUtf8();
    sqlite3_create_collation_v2(handle, name.constData(), SQLITE_UTF8, nullptr, compareUtf8, nullptr);
}
