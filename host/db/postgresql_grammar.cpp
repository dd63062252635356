#include "host/db/postgresql_grammar.h"

#include <pg_query.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/db/known_functions.h"
#include "host/db/text_util.h"

namespace host::db {
namespace {

// The nodes a query is made of: expressions, the FROM list's relations,
// subqueries, joins and functions, sorting, grouping and windows. Any other
// node (a statement of another kind, a data change inside a WITH, a
// TABLESAMPLE method, XMLTABLE, XML expressions, COLLATE) is refused by
// name: the parser knows kinds this list has never needed.
constexpr std::string_view kQueryNodes[] = {
    "A_ArrayExpr",      "A_Const",       "A_Expr",          "A_Indices", "A_Indirection", "A_Star",
    "BoolExpr",         "Boolean",       "BooleanTest",     "CaseExpr",  "CaseWhen",      "CoalesceExpr",
    "ColumnDef",        "ColumnRef",     "CommonTableExpr", "Float",     "FuncCall",      "GroupingFunc",
    "GroupingSet",      "Integer",       "JoinExpr",        "List",      "MinMaxExpr",    "NullTest",
    "ParamRef",         "RangeFunction", "RangeSubselect",  "RangeVar",  "ResTarget",     "RowExpr",
    "SQLValueFunction", "SelectStmt",    "SortBy",          "String",    "SubLink",       "TypeCast",
    "WindowDef",
};

// Types a value may be cast to: the input functions of these read their
// argument only. Another type (a domain, an enum, a type of an extension)
// runs functions the check has not read.
constexpr std::string_view kTypes[] = {
    "bool", "bpchar",   "bytea",   "char", "date", "float4",    "float8",      "int2",   "int4",
    "int8", "interval", "numeric", "text", "time", "timestamp", "timestamptz", "timetz", "varchar",
};

// Operators as the parser names them (LIKE is ~~, BETWEEN its own name,
// SIMILAR TO ~): the built-in ones on numbers, text, dates and booleans.
// Another name is an operator the database defines, running its function.
constexpr std::string_view kOperators[] = {
    "+",
    "-",
    "*",
    "/",
    "%",
    "^",
    "||",
    "=",
    "<>",
    "!=",
    "<",
    ">",
    "<=",
    ">=",
    "~~",
    "!~~",
    "~~*",
    "!~~*",
    "~",
    "!~",
    "~*",
    "!~*",
    "@",
    "|/",
    "||/",
    "&",
    "|",
    "#",
    "<<",
    ">>",
    "BETWEEN",
    "NOT BETWEEN",
    "BETWEEN SYMMETRIC",
    "NOT BETWEEN SYMMETRIC",
};

using Found = std::optional<Refusal>;

Found forbidden(std::string word) { return Refusal{Refusal::Kind::Forbidden, std::move(word)}; }

// The names of a list of String nodes ("pg_catalog", "upper").
std::vector<std::string> names_of(const QJsonValue& list) {
  std::vector<std::string> names;
  for (const QJsonValue& item : list.toArray()) {
    names.push_back(item.toObject()
                        .value(QStringLiteral("String"))
                        .toObject()
                        .value(QStringLiteral("sval"))
                        .toString()
                        .toStdString());
  }
  return names;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ".") + name;
  return text;
}

bool in(std::span<const std::string_view> list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// The parser's name of a statement's kind as the statement reads: UpdateStmt
// is UPDATE.
std::string statement_word(std::string kind) {
  if (kind.size() > 4 && kind.ends_with("Stmt")) {
    kind.resize(kind.size() - 4);
    return to_upper_ascii(kind);
  }
  return kind;
}

class TreeWalk {
 public:
  explicit TreeWalk(const QueryRules& rules) : rules_(rules) {}

  Found value(const QJsonValue& v) {
    if (v.isArray()) {
      for (const QJsonValue& item : v.toArray()) {
        if (auto found = value(item)) return found;
      }
    } else if (v.isObject()) {
      return object(v.toObject());
    }
    return std::nullopt;
  }

 private:
  const QueryRules& rules_;

  // A node is an object of one key, its kind (capitalised); a struct the
  // tree holds by field (alias, typeName, over) is an object of fields.
  Found object(const QJsonObject& o) {
    for (auto it = o.begin(); it != o.end(); ++it) {
      const std::string key = it.key().toStdString();
      const bool node = !key.empty() && key[0] >= 'A' && key[0] <= 'Z';
      if (auto found = node ? node_of(key, it.value().toObject()) : field(key, it.value())) return found;
      if (auto found = value(it.value())) return found;
    }
    return std::nullopt;
  }

  Found field(const std::string& key, const QJsonValue& v) {
    if (key == "intoClause") return forbidden("INTO");
    if (key == "lockingClause") return forbidden("a row lock (FOR UPDATE, FOR SHARE)");
    if (key == "typeName") return type(v.toObject());
    return std::nullopt;
  }

  Found node_of(const std::string& kind, const QJsonObject& o) {
    if (!in(kQueryNodes, kind)) return forbidden(kind == "CollateClause" ? "COLLATE" : statement_word(kind));
    if (kind == "FuncCall") return function(names_of(o.value(QStringLiteral("funcname"))));
    if (kind == "A_Expr") {
      // OPERATOR(schema.op) names an operator outside the one search the
      // server makes for a bare one.
      const auto name = names_of(o.value(QStringLiteral("name")));
      if (name.size() > 1) return forbidden("OPERATOR(" + joined(name) + ")");
      if (name.empty() || !in(kOperators, name.front())) return forbidden("the operator " + joined(name));
    }
    return std::nullopt;
  }

  Found function(const std::vector<std::string>& name) {
    if (name.empty()) return Refusal{Refusal::Kind::Function, "?"};
    const std::string& bare = name.back();
    const bool catalog = name.size() == 1 || (name.size() == 2 && name[0] == "pg_catalog");
    if (catalog && is_known_function(SqlDialect::Postgresql, bare)) return std::nullopt;
    if ((name.size() == 1 || name.size() == 2) &&
        (is_listed(rules_.allowed_functions, bare) || is_listed(rules_.allowed_functions, joined(name)))) {
      return std::nullopt;
    }
    return Refusal{Refusal::Kind::Function, joined(name)};
  }

  Found type(const QJsonObject& type_name) {
    const auto name = names_of(type_name.value(QStringLiteral("names")));
    if (type_name.contains(QStringLiteral("pct_type"))) return forbidden("%TYPE");
    const bool catalog = name.size() == 1 || (name.size() == 2 && name[0] == "pg_catalog");
    if (!catalog || !in(kTypes, name.back())) return forbidden("the type " + joined(name));
    return std::nullopt;
  }
};

struct ParseResult {
  PgQueryParseResult result;
  ~ParseResult() { pg_query_free_parse_result(result); }
};

}  // namespace

std::optional<Refusal> postgresql_refusal(std::string_view sql, const QueryRules& rules) {
  const std::string text(sql);
  if (text.find('\0') != std::string::npos) return Refusal{Refusal::Kind::Ambiguous, "a NUL character"};
  const ParseResult parsed{pg_query_parse(text.c_str())};
  if (parsed.result.error != nullptr) {
    return Refusal{Refusal::Kind::Unreadable,
                   parsed.result.error->message != nullptr ? parsed.result.error->message : ""};
  }
  QJsonParseError error{};
  const QJsonDocument tree = QJsonDocument::fromJson(QByteArray(parsed.result.parse_tree), &error);
  // Deeper than the JSON reader goes, say: what can not be read is refused.
  if (tree.isNull()) {
    return Refusal{Refusal::Kind::Unreadable, "its parse tree can not be read: " + error.errorString().toStdString()};
  }
  const QJsonArray statements = tree.object().value(QStringLiteral("stmts")).toArray();
  if (statements.isEmpty()) return Refusal{Refusal::Kind::Empty, {}};
  if (statements.size() > 1) return Refusal{Refusal::Kind::Several, {}};
  const QJsonObject statement = statements.first().toObject().value(QStringLiteral("stmt")).toObject();
  if (!statement.contains(QStringLiteral("SelectStmt"))) {
    const std::string kind = statement.isEmpty() ? std::string("?") : statement.begin().key().toStdString();
    return Refusal{Refusal::Kind::NotAQuery, statement_word(kind)};
  }
  return TreeWalk(rules).value(QJsonValue(statement));
}

}  // namespace host::db
