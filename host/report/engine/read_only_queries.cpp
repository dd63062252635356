/*
 * Runs each query of a definition through the database layer's read-only check once for each of
 * four engines and throws on the first text refused. Refusals over a procedure or a function are
 * passed over here; the others are turned into a Portuguese reason and reported with the key that
 * holds the text.
 */
#include "host/report/engine/read_only_queries.h"

#include "host/db/read_only_check.h"
#include "host/report/engine/report_error.h"

namespace host::report {
namespace {

// Gives a clause without its final period, which the caller adds. The two kinds that only break
// yield an empty text, and the caller skips them before asking.
std::string motivo(const db::Refusal& refusal) {
  using Kind = db::Refusal::Kind;
  switch (refusal.kind) {
    case Kind::Unclosed:
      return "há aspas ou um comentário sem fechamento";
    case Kind::Empty:
      return "o texto está vazio";
    case Kind::NotAQuery:
      return "começa com " + refusal.word + ", não com SELECT ou WITH";
    case Kind::Several:
      return "o texto tem mais de um comando";
    case Kind::Forbidden:
      return "contém " + refusal.word + ", que uma consulta não pode conter";
    case Kind::Unreadable:
      return "a gramática do próprio banco não o lê: " + refusal.word;
    case Kind::Ambiguous:
      return "contém " + refusal.word + ", que bancos e drivers leem de mais de um jeito";
    case Kind::Procedure:
    case Kind::Function:
      break;
  }
  return {};
}

}  // namespace

void require_read_only_queries(const ReportDefinition& definition, const std::string& origin) {
  for (std::size_t index = 0; index < definition.queries.size(); ++index) {
    const auto& query = definition.queries[index];
    // The fallback text runs on every engine without a text of its own.
    for (const char* engine : {"sqlite", "postgresql", "firebird", "odbc"}) {
      // A local copy, so the two changes below last for this one check.
      db::QueryRules rules = db::rules_for(engine);
      rules.tokens_only = true;
      rules.fail_closed = false;
      const auto refusal = db::read_only_refusal(query.sql_for(engine), rules);
      // Which procedures and functions beyond the known ones may run is the
      // site's setting, read where the query runs.
      if (!refusal || refusal->kind == db::Refusal::Kind::Procedure || refusal->kind == db::Refusal::Kind::Function) {
        continue;
      }
      // Tells which key the text came from: with its own Firebird text the second query is
      // reported as "queries[1].sql_firebird", without one as "queries[1].sql".
      const bool own = query.engine_sql.count(engine) != 0;
      const std::string key = "queries[" + std::to_string(index) + "]." + (own ? std::string("sql_") + engine : "sql");
      throw DefinitionError(
          "Definição de relatório inválida em '" + origin + "': chave '" + key + "': a consulta '" + query.name +
          "' não é válida: só uma única consulta somente de leitura (SELECT ou WITH ... SELECT) pode rodar; " +
          motivo(*refusal) + ".");
    }
  }
}

}  // namespace host::report
