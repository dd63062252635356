// make_sample_db OUT.db SCRIPT.sql...
// Builds the bundled sample database from its schema and seed scripts; a
// seed row that points nowhere fails the build instead of shipping.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <vector>

#include "sample_database_builder.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_sample_db OUT.db SCRIPT.sql...\n");
    return 2;
  }
  try {
    vmq::data::build_sample_database(argv[1], std::vector<std::filesystem::path>(argv + 2, argv + argc));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_sample_db: %s\n", error.what());
    return 1;
  }
  return 0;
}
