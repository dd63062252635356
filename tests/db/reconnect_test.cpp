// After a lost connection the next action connects once more; when the
// server is still not there, its message gives the driver's own reason, and
// once the server is back the action after that works again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "base/ascii_text.h"
#include "loopback_forwarder.h"
#include "server_fixture.h"

namespace host::db::testing {
namespace {

std::string probe(Connection& connection) {
  const auto statement = connection.prepare("SELECT COUNT(*) AS C FROM VMQ_WRITE_PROBE");
  if (!statement->step()) return "no row";
  return std::string(statement->column_text(0));
}

using base::to_lower_ascii;

struct Server {
  const char* engine;
  const char* reason;  // what the client library says of a server that is not there
};

class Reconnect : public ::testing::TestWithParam<Server> {};

TEST_P(Reconnect, AFailedAttemptGivesTheDriversReasonAndTheServerComingBackIsUsed) {
  const std::string engine = GetParam().engine;
  auto settings = server_settings(engine);
  if (!settings) GTEST_SKIP() << server_variable(engine) << " is not set";
  LoopbackForwarder network(settings->host.empty() ? "127.0.0.1" : settings->host, settings->port);
  settings->host = "127.0.0.1";
  settings->port = network.port();
  settings->connect_timeout = 5;
  const auto connection = open_connection(*settings);
  ASSERT_EQ(probe(*connection), "1");

  network.stop();
  // The action that finds the connection gone may already be the one that
  // tries again; by the second, the attempt has been made and refused.
  std::string message;
  for (int action = 0; action < 2 && message.find("could not be made again") == std::string::npos; ++action) {
    try {
      (void)probe(*connection);
      ADD_FAILURE() << "a statement ran with the server gone";
    } catch (const DatabaseError& error) {
      message = error.what();
    }
  }
  EXPECT_NE(message.find(engine + ": the connection to the database was lost and could not be made again: "),
            std::string::npos)
      << message;
  EXPECT_NE(to_lower_ascii(message).find(GetParam().reason), std::string::npos) << message;
  EXPECT_EQ(message.find(settings->password), std::string::npos);

  network.start();
  EXPECT_EQ(probe(*connection), "1");
}

std::string engine_name(const ::testing::TestParamInfo<Server>& param) { return param.param.engine; }

INSTANTIATE_TEST_SUITE_P(Servers, Reconnect,
                         ::testing::Values(Server{"postgresql", "connection refused"},
                                           Server{"firebird", "unable to complete network request"}),
                         engine_name);

}  // namespace
}  // namespace host::db::testing
