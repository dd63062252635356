// A definition whose statement for any engine is more than one read-only
// query is never saved, and the message names the query and its key.
#include <gtest/gtest.h>

#include "host/report/engine/read_only_queries.h"
#include "host/report/engine/report_error.h"
#include "report_fixture.h"

namespace report_test {
namespace {

struct Writing {
  const char* engine;  // "" : the fallback text
  const char* sql;
  const char* key;
};

TEST(ReadOnlyQueries, ADefinitionThatWouldWriteIsNotSaved) {
  const Writing cases[] = {
      {"", "UPDATE PRESCDIETA SET QTVOLUME = 0", "queries[0].sql"},
      {"postgresql", "WITH d AS (DELETE FROM PRESCDIETA RETURNING *) SELECT * FROM d", "queries[0].sql_postgresql"},
      {"sqlite", "VACUUM INTO '/tmp/vmq-copy.db'", "queries[0].sql_sqlite"},
      {"firebird", "SELECT 1 FROM RDB$DATABASE; DELETE FROM PRESCDIETA", "queries[0].sql_firebird"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    TempDir dir;
    auto definition = sample_definition();
    auto& query = definition.queries.front();
    if (*c.engine == '\0')
      query.sql = c.sql;
    else
      query.engine_sql[c.engine] = c.sql;
    try {
      host::report::save_definition(definition, dir / "VMQ350.json");
      ADD_FAILURE() << "saved";
    } catch (const host::report::DefinitionError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(c.key), std::string::npos) << message;
      EXPECT_NE(message.find("'" + query.name + "'"), std::string::npos) << message;
    }
    EXPECT_TRUE(dir.names().empty());
  }
  EXPECT_NO_THROW(host::report::require_read_only_queries(sample_definition(), "VMQ350.json"));
}

}  // namespace
}  // namespace report_test
