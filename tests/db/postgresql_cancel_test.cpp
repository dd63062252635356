// A PostgreSQL cancel request to a server that takes the connection and
// never answers (a stopped server) is given up after its bound: its thread
// ends, and the object that sent it is destroyed without waiting longer.
#include "host/db/postgresql_cancel.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "loopback_forwarder.h"
#include "server_fixture.h"

namespace host::db::testing {
namespace {

using namespace std::chrono_literals;

// Listens on the port and never accepts: the kernel takes connections into
// the backlog, so a client's connect and send succeed and its read waits.
int silent_listener(int port) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 8) != 0) {
    ::close(listener);
    return -1;
  }
  return listener;
}

TEST(PostgresqlCancel, ARequestNobodyAnswersEndsAfterItsBoundAndIsJoined) {
  const auto settings = server_settings("postgresql");
  if (!settings) GTEST_SKIP() << server_variable("postgresql") << " is not set";
  LoopbackForwarder network(settings->host.empty() ? "127.0.0.1" : settings->host, settings->port);
  const PostgresqlClient& pq = postgresql_client();
  const std::string port = std::to_string(network.port());
  const char* keys[] = {"host", "port", "dbname", "user", "password", nullptr};
  const char* values[] = {
      "127.0.0.1", port.c_str(), settings->database.c_str(), settings->user.c_str(), settings->password.c_str(),
      nullptr};
  PGconn* connection = pq.connectdb_params(keys, values, 0);
  ASSERT_EQ(pq.status(connection), CONNECTION_OK) << pq.error_message(connection);
  network.stop();
  const int listener = silent_listener(network.port());
  ASSERT_GE(listener, 0);
  {
    PostgresqlCancel cancel(300ms);
    cancel.arm(pq, connection);
    cancel.request();
    EXPECT_TRUE(cancel.pending());
    cancel.request();  // one at a time: nothing more is started
    // A guard against a hang, not a timing.
    const auto start = std::chrono::steady_clock::now();
    while (cancel.pending() && std::chrono::steady_clock::now() - start < 10s) std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(cancel.pending());
    cancel.request();  // a new one after the last ended
    EXPECT_TRUE(cancel.pending());
  }  // joined here, within the bound
  ::close(listener);
  pq.finish(connection);
}

}  // namespace
}  // namespace host::db::testing
