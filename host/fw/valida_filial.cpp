/*
 * Decides whether an operator may work in a branch, and looks up branch names. ValidaFilial tests
 * in a fixed order, a blank code, then the row in FILIAL, then the operator's row in
 * OPERADOR_FILIAL, and the first test that fails picks the message. The queries run on the
 * connection of dtmDBGeral.
 */
#include "host/fw/valida_filial.h"

#include <optional>

#include "base/ascii_text.h"
#include "host/audit/audit_log.h"
#include "host/db/data_module.h"
#include "host/db/driver.h"
#include "host/fw/messages.h"
#include "host/fw/operator_identity.h"
#include "host/fw/session.h"

namespace host {

namespace {
// Trailing blanks of fixed-width columns never belong to a code.
std::string trim_right(std::string_view text) { return base::trim_right(text, " "); }

std::optional<std::string> find_branch_name(db::Connection& connection, const std::string& code) {
  auto statement = connection.prepare("SELECT NMFILIAL FROM FILIAL WHERE CDFILIAL = :P_CDFILIAL");
  statement->bind_text("P_CDFILIAL", code);
  // No row gives nullopt, while a row with a blank name gives "", so the caller can tell an
  // unknown code from an unnamed branch.
  if (!statement->step()) return std::nullopt;
  return trim_right(statement->column_text(0));
}

bool operator_may_use(db::Connection& connection, const std::string& operator_code, const std::string& code) {
  auto statement = connection.prepare(
      "SELECT CDFILIAL FROM OPERADOR_FILIAL "
      "WHERE CDOPERADOR = :P_CDOPERADOR AND CDFILIAL = :P_CDFILIAL");
  statement->bind_text("P_CDOPERADOR", operator_code);
  statement->bind_text("P_CDFILIAL", code);
  // The row's existence is the right itself; its column is not read.
  return statement->step();
}
// Every refused right is on record; a record that can not be written is
// told along with the refusal.
void record_refusal(const std::string& code, const std::string& operator_code, std::string& message) {
  audit::Record record;
  record.action = "branch";
  record.operator_code = operator_code;
  record.login = CurrentSession().login;
  record.branch = code;
  record.result = "refused";
  record.message = message;
  try {
    audit::write_record(record);
  } catch (const audit::AuditError& error) {
    message += "\n";
    message += error.what();
  }
}
}  // namespace

std::string ValidaFilial(const std::string& code, const std::string& operator_code, bool raise_on_refusal) {
  // Refusals end here: either the exception leaves ValidaFilial, or the empty string becomes its
  // result.
  auto refuse = [&](const std::string& message) -> std::string {
    if (raise_on_refusal) throw EBranchRefused(message);
    return {};
  };
  // Trimming serves this test alone; the queries bind the code as it was passed.
  if (trim_right(code).empty()) return refuse("Filial deve ser informada.");
  auto& connection = db::dtmDBGeral().connection();
  const auto name = find_branch_name(connection, code);
  if (!name) return refuse(Format("Filial '%s' não cadastrada.", {code}));
  if (!operator_may_use(connection, operator_code, code)) {
    std::string message = Format("O operador '%s' não tem acesso à filial '%s'.", {operator_code, code});
    if (const auto hint = MissingLoginTableHint(CurrentSession()); !hint.empty()) message += " " + hint;
    // Must come before refuse(), which throws here; a failed audit write extends `message`, and
    // the exception then carries both texts.
    if (raise_on_refusal) record_refusal(code, operator_code, message);
    return refuse(message);
  }
  return *name;
}

std::string BranchName(const std::string& code) {
  return find_branch_name(db::dtmDBGeral().connection(), code).value_or(std::string{});
}

}  // namespace host
