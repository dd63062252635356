#pragma once
// The schema and lookup scripts of the sample database, compiled in at build
// time so the generator creates the same tables wherever it runs.
#include <string_view>

namespace vmq::data {

std::string_view schema_sql();
std::string_view lookup_sql();

}  // namespace vmq::data
