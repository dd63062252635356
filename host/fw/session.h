#pragma once
// The host's session: who is working, on which branch, and whether screens
// are bound to that branch. The host fills it from its settings at start.
#include <string>

namespace host {

struct Session {
  std::string branch;       // FiliProc
  std::string branch_name;  // NomeFiliProc, read from FILIAL by the host
  bool bound_to_branch{false};  // ModuFili
  std::string operator_code;    // Operador
};

void SetSession(Session session);
const Session& CurrentSession();

std::string FiliProc();
std::string NomeFiliProc();
bool ModuFili();
std::string Operador();

}  // namespace host
