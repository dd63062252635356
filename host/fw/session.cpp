/*
 * Holds one session for the whole process; SetSession replaces it entirely, and the other
 * functions read from it.
 */
#include "host/fw/session.h"

#include <utility>

namespace host {

namespace {
// Built on first use, so reads before SetSession give empty texts.
Session& session_storage() {
  static Session session;
  return session;
}
}  // namespace

void SetSession(Session session) { session_storage() = std::move(session); }
const Session& CurrentSession() { return session_storage(); }
std::string FiliProc() { return session_storage().branch; }
std::string NomeFiliProc() { return session_storage().branch_name; }
bool ModuFili() { return session_storage().bound_to_branch; }
std::string Operador() { return session_storage().operator_code; }

}  // namespace host
