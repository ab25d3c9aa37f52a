#pragma once

#include <QString>

#include <optional>

class RowTableModel;

// The accounts (table tb_User) and who may maintain which. Passwords are kept only as Argon2id hashes.

// The highest administrator: the account named admin, letters A to Z in any case.
bool IsAdminAccount(const QString& userName);

// Only an administrator adds accounts.
bool CanAddUsers(const QString& loggedInPower);

// What the logged-in account may do to a selected one.
struct AccountRights
{
    bool powerAndStatus = false; // change the account's power and status
    bool update = false;
    bool remove = false;
};
AccountRights SelectedAccountRights(const QString& loggedInPower, const QString& loggedInName,
                                    const QString& selectedName);

// Fills the list oldest first (row number, ID, user name, full name, power, status); never a password.
bool LoadUsers(RowTableModel* grid);

// Each true when an account with that user name, or full name, is stored (letters A to Z in either case).
bool UserNameExists(const QString& userName);
bool RealNameExists(const QString& realName);

bool InsertUser(const QString& userName, const QString& realName, const QString& password,
                const QString& power, const QString& status);
// Without a new password the stored one stays. The user name of a stored account is never changed, and the
// account admin keeps its power and status: such a change affects no row and returns false.
bool UpdateUser(const QString& id, const QString& realName, const std::optional<QString>& newPassword,
                const QString& power, const QString& status);
// The account admin is never deleted (false).
bool DeleteUser(const QString& id);
