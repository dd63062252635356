#pragma once
// Who the operator is. On a server the database authenticated a login, and
// the operator is that login (through OPERADOR_LOGIN where a site's codes
// differ); no setting can name another. A file the program opens itself
// authenticates nobody: whoever can read it can read every row anyway, so
// the operator is the operating-system account unless one is named.
#include <stdexcept>
#include <string>

#include "host/db/driver.h"

namespace host {

// A named operator that is not the authenticated login's.
struct EOperatorRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct OperatorIdentity {
  std::string login;          // as the database authenticated it, or the OS account
  std::string operator_code;  // what Operador gives
  bool authenticated{false};  // the database checked the login
};

// `named`: the operator the settings or the command line name, empty for
// none. Throws EOperatorRefused when a server's login works as another
// operator, db::DatabaseError when the server does not say who logged in.
OperatorIdentity ResolveOperator(db::Connection& connection, const std::string& named);

// The account this process runs as, upper-cased.
std::string SystemAccount();

}  // namespace host
