#pragma once

#include <QString>

#include <optional>

inline const QString kPowerAdmin = QStringLiteral("管理员");
inline const QString kPowerOrdinary = QStringLiteral("普通用户");
inline const QString kStatusActive = QStringLiteral("有效");
inline const QString kStatusInactive = QStringLiteral("失效");

// The user who logged in; set once by the login and read-only for the rest of the process.
struct TCurrentUser
{
    QString UserName;
    QString RealName;
    QString Power;

    bool isAdmin() const { return Power == kPowerAdmin; }
};

extern TCurrentUser CurrentUser;

// The logged-in user's power as the database holds it at this moment: rights taken away at another desk since
// the login (another power, 失效, the account removed) count at once. Empty when the account is no longer an
// active one; nothing when the database cannot be read.
std::optional<QString> PowerNow();
// Whether the logged-in user is an active administrator right now.
bool IsAdminNow();
