#pragma once

#include <QString>

// Passwords are kept only as Argon2id hash strings (libsodium's crypto_pwhash_str format).
QString HashPassword(const QString& password); // empty text when hashing failed (out of memory)
bool VerifyPassword(const QString& password, const QString& storedHash);

// Whether a stored text is a hash this program can verify, with costs it can afford: a crafted one could
// otherwise lock everybody out, or ask for gigabytes of memory at every login.
bool IsUsablePasswordHash(const QString& storedHash);
