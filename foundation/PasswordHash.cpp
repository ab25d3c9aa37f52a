#include "PasswordHash.h"

#include <QList>

#include <sodium.h>

namespace {
bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace

QString HashPassword(const QString& password)
{
    if (!sodiumReady())
        return QString();
    const QByteArray bytes = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, bytes.constData(), bytes.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return QString();
    return QString::fromLatin1(hash);
}

bool VerifyPassword(const QString& password, const QString& storedHash)
{
    if (!sodiumReady() || storedHash.isEmpty())
        return false;
    const QByteArray hash = storedHash.toLatin1();
    const QByteArray bytes = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(), bytes.size()) == 0;
}

bool IsUsablePasswordHash(const QString& storedHash)
{
    if (!sodiumReady() || storedHash.isEmpty() || storedHash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray hash = storedHash.toLatin1();
    if (crypto_pwhash_str_needs_rehash(hash.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                       crypto_pwhash_MEMLIMIT_INTERACTIVE) < 0)
        return false;
    // "$argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$…"
    const QList<QByteArray> parts = hash.split('$');
    if (parts.size() < 4)
        return false;
    qint64 memoryKiB = -1;
    qint64 passes = -1;
    for (const QByteArray& setting : parts.at(3).split(',')) {
        if (setting.startsWith("m="))
            memoryKiB = setting.mid(2).toLongLong();
        else if (setting.startsWith("t="))
            passes = setting.mid(2).toLongLong();
    }
    return memoryKiB > 0 && memoryKiB <= 256 * 1024 && passes > 0 && passes <= 16;
}
