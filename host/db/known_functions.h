#pragma once
// The functions each engine offers that act on their arguments alone: the
// aggregates, window, string, number, date and conversion functions a
// report's query reads with. A query may call these and what the site
// lists in `[database] allowed_functions`; any other name, including one
// nobody here knows, is refused, since what it does can not be read from
// the text.
#include <string>
#include <string_view>
#include <vector>

#include "host/db/sql_dialect.h"

namespace host::db {

// `name` as the engine parsed it. PostgreSQL's names are compared as the
// server folds them (lower case: a quoted "UPPER" is another function);
// the other engines' in any case. Strict and Standard know only the
// functions every engine here shares under one meaning.
bool is_known_function(SqlDialect dialect, std::string_view name);

// Whether a site's list holds `name`, in any case.
bool is_listed(const std::vector<std::string>& names, std::string_view name);

}  // namespace host::db
