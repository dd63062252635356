/*
 * Finds the :NAME markers of a statement and rewrites them for engines that bind by position or by
 * number. Each entry point tokenizes the text once and walks the tokens, changing only markers
 * and, for positional text, comments, so a colon in a literal or a quoted name passes through as
 * it is.
 */
#include "host/db/sql_markers.h"

#include "host/db/sql_tokens.h"
#include "host/db/text_util.h"

namespace host::db {
namespace {

// A name not found gives names.size(), which is also the place it takes when appended.
std::size_t index_of(const std::vector<std::string>& names, std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (iequals(names[i], name)) return i;
  }
  return names.size();
}

}  // namespace

std::vector<std::string> parameter_markers(std::string_view sql, SqlDialect dialect) {
  std::vector<std::string> names;
  for (const SqlToken& token : tokenize_sql(sql, dialect).tokens) {
    if (token.kind != SqlToken::Kind::Marker) continue;
    const std::string_view name = token.text.substr(1);
    if (index_of(names, name) == names.size()) names.emplace_back(name);
  }
  return names;
}

std::string to_positional(std::string_view sql, std::vector<std::string>& order, SqlDialect dialect) {
  order.clear();
  std::string result;
  result.reserve(sql.size());
  for (const SqlToken& token : tokenize_sql(sql, dialect).tokens) {
    switch (token.kind) {
      case SqlToken::Kind::Marker:
        order.emplace_back(token.text.substr(1));
        result += '?';
        break;
      case SqlToken::Kind::Comment:
        result += ' ';
        break;
      default:
        result += token.text;
        break;
    }
  }
  return result;
}

std::string to_numbered(std::string_view sql, SqlDialect dialect) {
  std::vector<std::string> names;
  std::string result;
  result.reserve(sql.size());
  for (const SqlToken& token : tokenize_sql(sql, dialect).tokens) {
    if (token.kind != SqlToken::Kind::Marker) {
      result += token.text;
      continue;
    }
    const std::string_view name = token.text.substr(1);
    // Taken before the append, so a new name already has its final place: :a, :b, :A become $1,
    // $2, $1.
    std::size_t index = index_of(names, name);
    if (index == names.size()) names.emplace_back(name);
    result += '$';
    result += std::to_string(index + 1);
  }
  return result;
}

}  // namespace host::db
