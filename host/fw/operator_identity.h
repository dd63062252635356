#pragma once
// Who the operator is. On a server the database authenticated a login, and
// the operator is that login (through OPERADOR_LOGIN where a site's codes
// differ); no setting can name another. A file the program opens itself
// authenticates nobody: whoever can read it can read every row anyway, so
// the operator is the operating-system account unless one is named.
#include <stdexcept>
#include <string>

#include "host/db/driver.h"
#include "host/fw/session.h"

namespace host {

// A named operator that is not the authenticated login's.
struct EOperatorRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct OperatorIdentity {
  std::string login;          // as the database authenticated it, or the OS account
  std::string operator_code;  // what Operador gives
  bool authenticated{false};  // the database checked the login
  bool named{false};          // a file's operator named by the settings
  bool login_table{true};     // the database has OPERADOR_LOGIN
};

// `named`: the operator the settings or the command line name, empty for
// none. Throws EOperatorRefused when a server's login works as another
// operator; db::DatabaseError when the server does not say who logged in,
// or when OPERADOR_LOGIN exists and can not be read (a missing grant),
// since the operator is then unknown.
OperatorIdentity ResolveOperator(db::Connection& connection, const std::string& named);

// What a refused branch right adds where the database has no OPERADOR_LOGIN
// and the operator is the login's (or the account's) own name: the table
// and the row that would let it work as another operator. Empty otherwise.
std::string MissingLoginTableHint(const Session& session);

// The account this process runs as, upper-cased.
std::string SystemAccount();

}  // namespace host
