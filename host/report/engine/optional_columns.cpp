#include "host/report/engine/optional_columns.h"

#include <cctype>

#include "base/ascii_text.h"
#include "host/db/driver.h"
#include "host/db/sql_tokens.h"

namespace host::report {
namespace {

bool letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

bool same_name(std::string_view a, std::string_view b) { return base::to_upper_ascii(a) == base::to_upper_ascii(b); }

bool significant(const db::SqlToken& token) {
  return token.kind != db::SqlToken::Kind::Space && token.kind != db::SqlToken::Kind::Comment &&
         token.kind != db::SqlToken::Kind::Hint;
}

// Where qualifier.COLUMN starts and how many tokens it takes (the name, the
// dot, the name; spaces around the dot allowed, as SQL allows them); 0 when
// the token at `at` starts no such reference.
std::size_t reference_at(const std::vector<db::SqlToken>& tokens, std::size_t at, const OptionalColumn& column) {
  using Kind = db::SqlToken::Kind;
  if (tokens[at].kind != Kind::Word || !same_name(tokens[at].text, column.qualifier())) return 0;
  // A name after a dot is a column of something else (S.P.X).
  for (std::size_t before = at; before-- > 0;) {
    if (!significant(tokens[before])) continue;
    if (tokens[before].kind == Kind::Symbol && tokens[before].text == ".") return 0;
    break;
  }
  std::size_t next = at + 1;
  while (next < tokens.size() && !significant(tokens[next])) ++next;
  if (next >= tokens.size() || tokens[next].kind != Kind::Symbol || tokens[next].text != ".") return 0;
  ++next;
  while (next < tokens.size() && !significant(tokens[next])) ++next;
  if (next >= tokens.size() || tokens[next].kind != Kind::Word || !same_name(tokens[next].text, column.column))
    return 0;
  return next - at + 1;
}

// Missing-column and missing-table answers, by the engine's code where it
// gives one that does not depend on the server's language, else by the
// texts of the engines the program knows (also as an ODBC driver passes
// them on).
bool names_missing_column(const db::DatabaseError& error) {
  const std::string& code = error.code();
  if (code == "42703" || code == "42P01" || code == "42S22" || code == "42S02") return true;
  const std::string_view text = error.what();
  for (const std::string_view said : {"no such column", "no such table", "Column unknown", "Table unknown", "42S22",
                                      "42703", "Invalid column name"}) {
    if (text.find(said) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

bool plain_sql_name(std::string_view name) {
  if (name.empty() || name.size() > 63 || !letter(name.front())) return false;
  for (const char c : name) {
    if (!letter(c) && !digit(c) && c != '_') return false;
  }
  return true;
}

bool plain_sql_type(std::string_view type) {
  std::size_t i = 0;
  auto words = [&] {
    const std::size_t start = i;
    while (i < type.size() &&
           (letter(type[i]) || (i > start && type[i] == ' ' && i + 1 < type.size() && letter(type[i + 1]))))
      ++i;
    return i > start;
  };
  auto number = [&] {
    const std::size_t start = i;
    while (i < type.size() && digit(type[i])) ++i;
    return i > start && i - start <= 4;
  };
  if (!words()) return false;
  if (i == type.size()) return true;
  if (type[i++] != '(' || !number()) return false;
  if (i < type.size() && type[i] == ',') {
    ++i;
    if (!number()) return false;
  }
  return i + 1 == type.size() && type[i] == ')';
}

bool reads_column(std::string_view sql, const OptionalColumn& column, db::SqlDialect dialect) {
  const auto split = db::tokenize_sql(sql, dialect);
  for (std::size_t i = 0; i < split.tokens.size(); ++i) {
    if (reference_at(split.tokens, i, column) != 0) return true;
  }
  return false;
}

std::string with_columns_absent(std::string_view sql, const std::vector<const OptionalColumn*>& absent,
                                db::SqlDialect dialect) {
  if (absent.empty()) return std::string(sql);
  const auto split = db::tokenize_sql(sql, dialect);
  std::string out;
  out.reserve(sql.size());
  for (std::size_t i = 0; i < split.tokens.size();) {
    std::size_t taken = 0;
    for (const auto* column : absent) {
      if ((taken = reference_at(split.tokens, i, *column)) != 0) {
        out += "CAST(NULL AS " + column->type + ")";
        break;
      }
    }
    if (taken == 0) {
      out += split.tokens[i].text;
      taken = 1;
    }
    i += taken;
  }
  return out;
}

bool database_has_column(db::Connection& connection, const OptionalColumn& column) {
  // Both names were checked to be plain names when the definition was read.
  try {
    auto probe = connection.prepare("SELECT " + column.column + " FROM " + column.table + " WHERE 1 = 0");
    (void)probe->step();
    return true;
  } catch (const db::DatabaseError& error) {
    if (names_missing_column(error)) return false;
    throw;
  }
}

std::string statement_for(const QueryDefinition& query, db::Connection& connection) {
  const std::string& sql = query.sql_for(connection);
  std::vector<const OptionalColumn*> absent;
  for (const auto& column : query.optional_columns) {
    if (!database_has_column(connection, column)) absent.push_back(&column);
  }
  return with_columns_absent(sql, absent, db::dialect_of_engine(connection.sql_engine()));
}

}  // namespace host::report
