// The sample build replaces its output only with a complete database.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "data_test_support.h"
#include "sample_database_builder.h"

namespace vmq::data::testing {
namespace {

using Strings = std::vector<std::string>;

// The unnamed stream is destroyed at the end of its statement, which flushes and closes the file,
// so the script is on disk before its path is handed to a build.
std::filesystem::path write_script(const ScratchFolder& folder, const std::string& name, const std::string& text) {
  const auto path = folder.path() / name;
  std::ofstream(path) << text;
  return path;
}

TEST(SampleDatabaseBuilder, RefusesABrokenSeedAndKeepsThePreviousDatabase) {
  ScratchFolder folder;
  const auto schema = write_script(folder, "schema.sql",
                                   "CREATE TABLE A (K TEXT PRIMARY KEY);"
                                   "CREATE TABLE B (K TEXT PRIMARY KEY, A TEXT NOT NULL REFERENCES A (K));");
  const auto good = write_script(folder, "good.sql", "INSERT INTO A VALUES ('1'); INSERT INTO B VALUES ('x', '1');");
  // Valid SQL whose B row names A '9' while the script inserts just '2': it fails through the
  // foreign key, not the parser.
  const auto orphan =
      write_script(folder, "orphan.sql", "INSERT INTO A VALUES ('2'); INSERT INTO B VALUES ('y', '9');");
  // The good INSERT comes first, so the build fails after it has work to discard.
  const auto syntax = write_script(folder, "syntax.sql", "INSERT INTO A VALUES ('3'); INSERTX;");
  const auto out = folder.path() / "sample.db";

  build_sample_database(out, {schema, good});
  // Key and reference joined into one text: 'x' and '1' give "x1".
  const auto before = column_values(open_read_only(out), "SELECT K || A FROM B");
  EXPECT_EQ(before, Strings{"x1"});

  // missing.sql is never written, which makes the third case an unreadable script.
  for (const auto& broken : {orphan, syntax, folder.path() / "missing.sql"}) {
    SCOPED_TRACE(broken.string());
    EXPECT_THROW(build_sample_database(out, {schema, broken}), std::runtime_error);
    EXPECT_EQ(column_values(open_read_only(out), "SELECT K || A FROM B"), before);
    // An exact listing: a temporary file left behind by a refused build would fail here.
    EXPECT_EQ(folder.file_names(), (Strings{"good.sql", "orphan.sql", "sample.db", "schema.sql", "syntax.sql"}));
  }
}

TEST(SampleDatabaseBuilder, RefusesAnOutputFolderThatDoesNotExist) {
  ScratchFolder folder;
  // With no scripts given, a script error cannot be what throws.
  EXPECT_THROW(build_sample_database(folder.path() / "nowhere" / "sample.db", {}), std::runtime_error);
}

}  // namespace
}  // namespace vmq::data::testing
