#pragma once
// The database login the desktop asks for when the server wants a password
// it was not given (none configured, or a wrong one): the user name is
// remembered in the user's settings, the password never leaves memory.
#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "host/db/driver.h"

class QWidget;

namespace desktop {

struct LoginAnswer {
  std::string user;
  std::string password;
};

// Asks for the login to `where` (the server's name), the user name filled
// in (`user`, else the one typed last time); `reason` says why it asks
// again (the server's refusal), empty the first time. nullopt when the
// user gives up.
std::optional<LoginAnswer> ask_login(const QString& where, const std::string& user, const QString& reason,
                                     QWidget* parent = nullptr);

// Runs `connect` with `database`; while the server refuses the login or
// its password, asks for them (the server's reason shown from the second
// time) and runs it again with the answer, which then stays in `database`.
// False when the user gave up; any other failure is thrown as it came.
// The embedded engine has no login and is never asked for one.
bool connect_with_login(host::db::ConnectionSettings& database,
                        const std::function<void(const host::db::ConnectionSettings&)>& connect,
                        QWidget* parent = nullptr);

}  // namespace desktop
