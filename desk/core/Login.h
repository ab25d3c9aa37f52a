#pragma once

#include "ADOHelper.h"
#include "CurrentUser.h"

#include <optional>

// The active account whose name matches `userName` in any letter case and whose stored hash accepts the
// password (surrounding blanks removed); the account's own spelling of the name is returned. Reports nothing:
// why the accounts could not be read goes to `failure`.
std::optional<TCurrentUser> CheckLogin(const QString& userName, const QString& password,
                                       SqlResult* failure = nullptr);

// Said instead of the failed-login text when the database itself cannot be reached: the account is not at
// fault.
inline const QString kDatabaseUnreachableText = QStringLiteral("无法连接数据库服务器");
inline const QString kDatabaseFileUnopenedText = QStringLiteral("无法打开数据库文件");
inline const QString kLoginNeedsDatabaseText = QStringLiteral("，不能登录。请检查后再试。");

inline const QString kLoginFailedText =
    QStringLiteral("登录失败，可能存在以下原因：\r\r1、用户名或密码错误；\r2、帐号失效。");
