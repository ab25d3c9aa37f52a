#pragma once

#include "CurrentUser.h"

#include <optional>

// The active account whose name matches `userName` in any letter case and whose stored hash accepts the
// password (surrounding blanks removed); the account's own spelling of the name is returned.
std::optional<TCurrentUser> CheckLogin(const QString& userName, const QString& password);

inline const QString kLoginFailedText =
    QStringLiteral("登录失败，可能存在以下原因：\r\r1、用户名或密码错误；\r2、帐号失效。");
