#pragma once
// The host's session: who is working, on which branch, and whether screens
// are bound to that branch. The host fills it at start: the branch from its
// settings, the operator from who the database authenticated
// (host/fw/operator_identity.h).
#include <string>

namespace host {

struct Session {
  std::string branch;           // FiliProc
  std::string branch_name;      // NomeFiliProc, read from FILIAL by the host
  bool bound_to_branch{false};  // ModuFili
  std::string operator_code;    // Operador
  std::string login;            // what the database authenticated, or the system account
  bool authenticated{false};    // `login` is a server's, not the system account
  bool operator_named{false};   // a file's operator named by the settings
  bool login_table{true};       // the database has OPERADOR_LOGIN
};

void SetSession(Session session);
const Session& CurrentSession();

std::string FiliProc();
std::string NomeFiliProc();
bool ModuFili();
std::string Operador();

}  // namespace host
