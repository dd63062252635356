#pragma once
// A stand-in for the network between the program and a database server: it
// listens on a loopback port of its own and passes every connection's bytes
// on to the server. Stopping it drops every connection through it and
// refuses new ones, as a server that went away would; starting it again
// listens on the same port, as the server coming back.
#include <atomic>
#include <string>
#include <thread>

namespace host::db::testing {

class LoopbackForwarder {
 public:
  // Listens at once on a free port.
  LoopbackForwarder(std::string server_host, int server_port);
  ~LoopbackForwarder();
  LoopbackForwarder(const LoopbackForwarder&) = delete;
  LoopbackForwarder& operator=(const LoopbackForwarder&) = delete;

  int port() const { return port_; }
  void stop();
  void start();

 private:
  void run(int listener, int wake);

  std::string server_host_;
  int server_port_;
  int port_{0};
  int wake_write_{-1};
  std::thread thread_;
};

}  // namespace host::db::testing
