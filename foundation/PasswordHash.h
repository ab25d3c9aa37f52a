#pragma once

#include <QString>

// Passwords are kept only as Argon2id hash strings (libsodium's crypto_pwhash_str format).
QString HashPassword(const QString& password); // empty text when hashing failed (out of memory)
bool VerifyPassword(const QString& password, const QString& storedHash);
