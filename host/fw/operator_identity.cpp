#include "host/fw/operator_identity.h"

#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <string_view>
#include <vector>

#include "base/ascii_text.h"
#include "host/fw/messages.h"

namespace host {

namespace {

std::string trimmed(std::string_view text) { return base::trim(text, " "); }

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

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Whether the engine said the table does not exist, as opposed to any other
// fault (no right to read it, a column missing): only the first means the
// site maps nobody. PostgreSQL says it by SQLSTATE, whatever the server's
// language; SQLite and Firebird have English texts only; through ODBC, the
// texts of the engines behind it (a text not known here refuses the start:
// unsure is no).
bool names_missing_table(const db::DatabaseError& error, const std::string& engine) {
  if (error.code() == "42P01") return true;  // undefined_table
  if (engine == "postgresql") return false;
  const std::string_view text = error.what();
  if (contains(text, "no such table") || contains(text, "Table unknown")) return true;
  return engine == "odbc" &&
         (contains(text, "42S02") || contains(text, "42P01") ||
          (contains(text, "relation") && contains(text, "does not exist")) || contains(text, "Invalid object name"));
}

// What to grant for the login to read the table, in the engine's words.
std::string grant_for(const std::string& engine, const std::string& login) {
  if (engine == "firebird") return "GRANT SELECT ON OPERADOR_LOGIN TO USER " + login;
  return "GRANT SELECT ON OPERADOR_LOGIN TO " + login;
}

struct Mapping {
  std::optional<std::string> operator_code;
  bool table{true};  // OPERADOR_LOGIN exists
};

// The operator code OPERADOR_LOGIN gives `login`. A database without the
// table maps nobody; a table the session may not read leaves the operator
// unknown, which refuses the start rather than take the login's own name
// and, with it, another operator's branch rights. `who`: the login as the
// server spells it, for the grant the message names; empty for an account.
Mapping mapped_operator(db::Connection& connection, const std::string& login, const std::string& who) {
  try {
    auto statement = connection.prepare("SELECT CDOPERADOR FROM OPERADOR_LOGIN WHERE DSLOGIN = :P_DSLOGIN");
    statement->bind_text("P_DSLOGIN", login);
    if (!statement->step() || statement->column_is_null(0)) return {};
    return {trimmed(statement->column_text(0)), true};
  } catch (const db::DatabaseError& error) {
    const std::string engine = connection.engine();
    if (names_missing_table(error, engine)) return {std::nullopt, false};
    if (who.empty())
      throw db::DatabaseError(
          "A tabela OPERADOR_LOGIN, que diz com que operador cada conta trabalha, existe mas "
          "não pôde ser lida (" +
          EchoText(error.what()) +
          "); sem ela não se sabe quem é o "
          "operador, e nada é feito. Corrija a tabela: OPERADOR_LOGIN (DSLOGIN, CDOPERADOR).");
    throw db::DatabaseError(
        "A tabela OPERADOR_LOGIN, que diz com que operador cada login trabalha, existe mas o "
        "login '" +
        EchoText(who) + "' não pode lê-la (" + EchoText(error.what()) +
        "); sem ela não se sabe quem é o operador, e nada é feito. Conceda a leitura ao login: " +
        grant_for(engine, EchoText(who)) + ".");
  }
}

}  // namespace

std::string SystemAccount() {
  const uid_t uid = ::geteuid();
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr && *found->pw_name != '\0')
    return base::to_upper_ascii(found->pw_name);
  return "UID" + std::to_string(uid);
}

OperatorIdentity ResolveOperator(db::Connection& connection, const std::string& named) {
  const std::string asked = base::to_upper_ascii(trimmed(named));
  if (const auto login = authenticated_login(connection)) {
    OperatorIdentity identity{base::to_upper_ascii(*login), {}, true};
    const auto mapping = mapped_operator(connection, identity.login, *login);
    identity.login_table = mapping.table;
    identity.operator_code = mapping.operator_code.value_or(identity.login);
    if (!asked.empty() && asked != identity.operator_code)
      throw EOperatorRefused("the operator '" + EchoText(trimmed(named)) +
                             "' named in the settings is not the one "
                             "the database login '" +
                             EchoText(identity.login) + "' works as ('" + EchoText(identity.operator_code) +
                             "'); on a database server the operator is the login that server authenticated");
    return identity;
  }
  OperatorIdentity identity{SystemAccount(), {}, false};
  if (!asked.empty()) {
    identity.operator_code = asked;
    identity.named = true;
  } else {
    auto mapping = mapped_operator(connection, identity.login, {});
    if (mapping.table && !mapping.operator_code) mapping = mapped_operator(connection, "*", {});
    identity.login_table = mapping.table;
    identity.operator_code = mapping.operator_code.value_or(identity.login);
  }
  return identity;
}

std::string MissingLoginTableHint(const Session& session) {
  if (session.login_table || session.operator_named || session.operator_code != session.login) return {};
  const std::string who = session.authenticated ? "o próprio login" : "a conta do sistema";
  const std::string row = session.authenticated ? "a linha deste login"
                                                : "a linha desta conta (ou a de '*', que vale para todas as contas)";
  return "Este banco não tem a tabela OPERADOR_LOGIN, que diz com que operador cada login trabalha, e o operador "
         "é " +
         who + " '" + EchoText(session.login) +
         "'. Para trabalhar como um operador com acesso à filial, crie a "
         "tabela e " +
         row +
         ": CREATE TABLE OPERADOR_LOGIN (DSLOGIN VARCHAR(63) NOT NULL PRIMARY KEY, CDOPERADOR "
         "VARCHAR(10) NOT NULL); INSERT INTO OPERADOR_LOGIN (DSLOGIN, CDOPERADOR) VALUES ('" +
         EchoText(session.login) + "', 'CÓDIGO DO OPERADOR');";
}

}  // namespace host
