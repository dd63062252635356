/*
 * Decides which operator a session works as. The connection is asked first for a login its server
 * authenticated; if there is one, that login fixes the operator and a differing named operator is
 * refused. Otherwise the process account stands in as login and a named operator is accepted. Both
 * paths look codes up in OPERADOR_LOGIN with the upper-cased login and fall back to the login
 * itself.
 */
#include "host/fw/operator_identity.h"

#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <vector>


namespace host {

namespace {

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // A non-space exists by now, so the last position is valid: "  AB " gives start 2, last 3,
  // length 2.
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The login the server authenticated for this session; nullopt where the
// engine authenticates nobody: the embedded file, and an ODBC source that
// knows no user (a file of its own).
std::optional<std::string> authenticated_login(db::Connection& connection) {
  const std::string engine = connection.engine();
  if (engine == "sqlite") return std::nullopt;
  auto login = trimmed(connection.authenticated_login());
  // Tested before the engine name, so an ODBC source that does report a user counts as
  // authenticated.
  if (!login.empty()) return login;
  if (engine == "odbc") return std::nullopt;
  throw db::DatabaseError(engine + ": the server does not say which login this session uses");
}

// The operator code OPERADOR_LOGIN gives `login`. A database without the
// table maps nobody.
std::optional<std::string> mapped_operator(db::Connection& connection, const std::string& login) {
  try {
    auto statement = connection.prepare("SELECT CDOPERADOR FROM OPERADOR_LOGIN WHERE DSLOGIN = :P_DSLOGIN");
    statement->bind_text("P_DSLOGIN", login);
    // No row and a null code both mean the login has no mapping.
    if (!statement->step() || statement->column_is_null(0)) return std::nullopt;
    return trimmed(statement->column_text(0));
  } catch (const db::DatabaseError&) {
    return std::nullopt;
  }
}

}  // namespace

std::string SystemAccount() {
  const uid_t uid = ::geteuid();
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when it has no limit to report, hence the fallback size.
  std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when the uid has no entry, leaving found null; pw_name points into
  // buffer, so the name is copied out before returning.
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr && *found->pw_name != '\0')
    return upper(found->pw_name);
  // A uid without an account name still gives a usable login: 1000 becomes "UID1000".
  return "UID" + std::to_string(uid);
}

OperatorIdentity ResolveOperator(db::Connection& connection, const std::string& named) {
  const std::string asked = upper(trimmed(named));
  if (const auto login = authenticated_login(connection)) {
    OperatorIdentity identity{upper(*login), {}, true};
    identity.operator_code = mapped_operator(connection, identity.login).value_or(identity.login);
    if (!asked.empty() && asked != identity.operator_code)
      throw EOperatorRefused("the operator '" + trimmed(named) + "' named in the settings is not the one the "
                             "database login '" + identity.login + "' works as ('" + identity.operator_code +
                             "'); on a database server the operator is the login that server authenticated");
    return identity;
  }
  OperatorIdentity identity{SystemAccount(), {}, false};
  if (!asked.empty()) {
    identity.operator_code = asked;
  } else {
    auto mapped = mapped_operator(connection, identity.login);
    // The "*" row is the default for accounts without a row of their own; it is consulted only on
    // this unauthenticated path.
    if (!mapped) mapped = mapped_operator(connection, "*");
    identity.operator_code = mapped.value_or(identity.login);
  }
  return identity;
}

}  // namespace host
