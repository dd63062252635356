// generate_prescriptions --rows N --out FILE.db [--branches K]
//                        [--from YYYY-MM-DD --to YYYY-MM-DD] [--seed S]
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "embedded_sql.h"
#include "generator_options.h"
#include "prescription_generator.h"

// Turns the arguments into options, passes them with the two compiled-in scripts to
// write_prescription_database and prints the counts it returns. Exit status 2 means the arguments
// were refused, 1 that writing failed and 0 that the database is in place.
int main(int argc, char** argv) {
  const auto parsed = vmq::data::parse_generator_options(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "generate_prescriptions: %s\n%s\n", error->c_str(), vmq::data::generator_usage);
    return 2;
  }
  const auto& options = std::get<vmq::data::GeneratorOptions>(parsed);
  try {
    const auto summary =
        vmq::data::write_prescription_database(options, vmq::data::schema_sql(), vmq::data::lookup_sql());
    // The counts printed with %lld are long long already, but uint64_t is a different type on some
    // platforms, so the seed is cast to match %llu.
    std::printf(
        "generate_prescriptions: wrote %s: %lld administrations in %lld prescriptions, %lld admissions, "
        "%lld patients, %d branches, %s to %s, seed %llu\n",
        options.out.c_str(), summary.administrations, summary.prescriptions, summary.admissions, summary.patients,
        summary.branches, options.from.c_str(), options.to.c_str(), static_cast<unsigned long long>(options.seed));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "generate_prescriptions: %s\n", error.what());
    return 1;
  }
  return 0;
}
