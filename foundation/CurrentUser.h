#pragma once

#include <QString>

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
