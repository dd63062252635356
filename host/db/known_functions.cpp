#include "host/db/known_functions.h"

#include <algorithm>
#include <span>

#include "host/db/text_util.h"

namespace host::db {
namespace {

// In every engine here, with one meaning.
// clang-format off
constexpr std::string_view kCommon[] = {
    "abs", "avg", "cast", "coalesce", "count", "lower", "ltrim", "max", "min", "nullif", "replace", "round", "rtrim",
    "sum", "trim", "upper",
};
// clang-format on

// SQLite's core, date and math functions, as SQLite names them to its
// authorizer. Not here: load_extension, fts3_tokenizer (a library's
// address), randomblob and zeroblob (memory as large as asked), the
// pragma_* tables, and anything an extension or the application adds.
// clang-format off
constexpr std::string_view kSqlite[] = {
    "abs", "acos", "acosh", "asin", "asinh", "atan", "atan2", "atanh", "avg", "ceil", "ceiling", "char", "coalesce",
    "concat", "concat_ws", "cos", "cosh", "count", "cume_dist", "date", "datetime", "degrees", "dense_rank", "exp",
    "first_value", "floor", "format", "glob", "group_concat", "hex", "ifnull", "iif", "instr", "julianday", "lag",
    "last_value", "lead", "length", "like", "likelihood", "likely", "ln", "log", "log10", "log2", "lower", "ltrim",
    "max", "min", "mod", "nth_value", "ntile", "nullif", "percent_rank", "pi", "pow", "power", "printf", "quote",
    "radians", "rank", "replace", "round", "row_number", "rtrim", "sign", "sin", "sinh", "sqrt", "strftime",
    "substr", "substring", "sum", "tan", "tanh", "time", "total", "trim", "trunc", "typeof", "unicode", "unixepoch",
    "unlikely", "upper",
};
// clang-format on

// PostgreSQL's, by the name the parser gives (EXTRACT is extract, TRIM
// btrim, SUBSTRING substring, AT TIME ZONE timezone). pg_sleep waits, which
// the cancel and the statement's time limit bound; pg_backend_pid and
// current_setting read the session's own state.
// clang-format off
constexpr std::string_view kPostgresql[] = {
    "abs", "age", "array_agg", "array_length", "array_lower", "array_position", "array_to_string", "array_upper",
    "ascii", "avg", "bit_and", "bit_length", "bit_or", "bool_and", "bool_or", "btrim", "cardinality", "cbrt", "ceil",
    "ceiling", "char_length", "character_length", "chr", "clock_timestamp", "coalesce", "concat", "concat_ws",
    "corr", "count", "cume_dist", "current_setting", "date_part", "date_trunc", "degrees", "dense_rank", "div",
    "every", "exp", "extract", "first_value", "floor", "format", "gcd", "generate_series", "greatest", "initcap",
    "is_normalized", "isfinite", "justify_days", "justify_hours", "justify_interval", "lag", "last_value", "lcm",
    "lead", "least", "left", "length", "like_escape", "ln", "log", "log10", "lower", "lpad", "ltrim", "make_date",
    "make_interval", "make_time", "make_timestamp", "max", "md5", "min", "mod", "normalize", "now", "nth_value",
    "ntile", "nullif", "octet_length", "overlaps", "overlay", "percent_rank", "percentile_cont", "percentile_disc",
    "pg_backend_pid", "pg_sleep", "pi", "position", "power", "quote_ident", "quote_literal", "quote_nullable",
    "radians", "rank", "regexp_match", "regexp_matches", "regexp_replace", "regexp_split_to_array", "repeat",
    "replace", "reverse", "right", "round", "row_number", "rpad", "rtrim", "scale", "sign", "similar_to_escape",
    "split_part", "sqrt", "starts_with", "statement_timestamp", "stddev", "stddev_pop", "stddev_samp", "string_agg",
    "string_to_array", "strpos", "substr", "substring", "sum", "timezone", "to_char", "to_date", "to_number",
    "to_timestamp", "transaction_timestamp", "translate", "trim", "trim_scale", "trunc", "unnest", "upper",
    "var_pop", "var_samp", "variance", "width_bucket",
};
// clang-format on

// Firebird's built-in functions and aggregates. Not here: GEN_ID (advances
// a generator outside the transaction), RDB$SET_CONTEXT (a session's
// context), GEN_UUID and RAND (harmless, but no report needs them), and
// every UDF or PSQL function a database declares.
// clang-format off
constexpr std::string_view kFirebird[] = {
    "abs", "acos", "acosh", "ascii_char", "ascii_val", "asin", "asinh", "atan", "atan2", "atanh", "avg", "bin_and",
    "bin_not", "bin_or", "bin_shl", "bin_shr", "bin_xor", "bit_length", "cast", "ceil", "ceiling", "char_length",
    "character_length", "char_to_uuid", "coalesce", "cos", "cosh", "cot", "count", "dateadd", "datediff", "decode",
    "dense_rank", "exp", "extract", "first_value", "floor", "hash", "iif", "lag", "last_value", "lead", "left",
    "list", "ln", "log", "log10", "lower", "lpad", "max", "maxvalue", "min", "minvalue", "mod", "nth_value",
    "nullif", "octet_length", "overlay", "pi", "position", "power", "rank", "rdb$get_context", "replace", "reverse",
    "right", "round", "row_number", "rpad", "sign", "sin", "sinh", "sqrt", "substring", "sum", "tan", "tanh", "trim",
    "trunc", "upper", "uuid_to_char",
};
// clang-format on

bool holds(std::span<const std::string_view> list, std::string_view name, bool exact) {
  return std::any_of(list.begin(), list.end(),
                     [&](std::string_view known) { return exact ? known == name : iequals(known, name); });
}

}  // namespace

bool is_known_function(SqlDialect dialect, std::string_view name) {
  switch (dialect) {
    case SqlDialect::Sqlite:
      return holds(kSqlite, name, false);
    case SqlDialect::Postgresql:
      return holds(kPostgresql, name, true);
    case SqlDialect::Firebird:
      return holds(kFirebird, name, false);
    case SqlDialect::Standard:
    case SqlDialect::Strict:
      return holds(kCommon, name, false);
  }
  return false;
}

bool is_listed(const std::vector<std::string>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& listed) { return iequals(listed, name); });
}

}  // namespace host::db
