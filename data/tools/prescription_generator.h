#pragma once
// Writes a database with the full schema, the lookup rows and a chosen
// number of synthetic administrations, for measuring the report on volumes
// the sample database does not have. The same options give the same rows.
#include <string_view>

#include "generator_options.h"

namespace vmq::data {

struct GeneratorSummary {
  long long administrations{0};
  long long prescriptions{0};
  long long admissions{0};
  long long patients{0};
  int branches{0};
};

// Replaces options.out only once the whole database is written; throws
// std::runtime_error (the file untouched) otherwise.
GeneratorSummary write_prescription_database(const GeneratorOptions& options, std::string_view schema_sql,
                                             std::string_view lookup_sql);

}  // namespace vmq::data
