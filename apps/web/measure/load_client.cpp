// Throwaway load client for choosing the HTTP library: `clients` keep-alive
// connections on loopback each send a small POST in a loop for `seconds`;
// prints requests/s and the 50th/99th percentile round trip. Then opens
// `idle` connections that send nothing and prints the server's RSS growth.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {
// Exits the whole process when the connection is refused, so callers need not test the descriptor.
int connect_to(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::exit(1);
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}
// Resident memory in KiB, or -1 when there is no such line, as when the process has gone. For
// "VmRSS:  1234 kB" the offset 6 skips the label, and atol skips the blanks and stops at the unit.
long rss_kib(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}
}  // namespace

// Arguments in order: port, clients, seconds, idle connections, server process id.
int main(int argc, char** argv) {
  const int port = std::atoi(argv[1]);
  const int clients = std::atoi(argv[2]);
  const int seconds = std::atoi(argv[3]);
  const int idle = std::atoi(argv[4]);
  const int server_pid = std::atoi(argv[5]);
  const std::string body = R"({"event":"type","name":"edtDataIni","text":"01/02/2027"})";
  // Built once and only read by the threads, so they share it without a lock.
  const std::string request =
      "POST /event HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
      "Content-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body;
  // One list per thread, sized before any thread starts, so each appends to its own without
  // locking.
  std::vector<std::vector<double>> latencies(clients);
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c)
    threads.emplace_back([&, c] {
      int fd = connect_to(port);
      char buffer[8192];
      // The flag is tested only between round trips, so a request under way is still read to its
      // end and counted.
      while (!stop) {
        auto start = std::chrono::steady_clock::now();
        if (::write(fd, request.data(), request.size()) < 0) return;
        std::string reply;
        // Stays npos until the blank line ending the headers arrives, then holds the full reply
        // size. With that blank line at offset 100 and a body of 51 bytes, it is 100 + 4 + 51 =
        // 155.
        std::size_t need = std::string::npos;
        while (need == std::string::npos || reply.size() < need) {
          ssize_t n = ::read(fd, buffer, sizeof buffer);
          if (n <= 0) return;
          reply.append(buffer, static_cast<std::size_t>(n));
          auto end = reply.find("\r\n\r\n");
          if (end != std::string::npos && need == std::string::npos) {
            auto length = reply.find("Content-Length: ");
            // Header names may come in either case; both spellings are 16 characters long, the
            // offset used below.
            if (length == std::string::npos) length = reply.find("content-length: ");
            need = end + 4 + std::strtoul(reply.c_str() + length + 16, nullptr, 10);
          }
        }
        latencies[c].push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      }
      ::close(fd);
    });
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  stop = true;
  // The lists may be merged only once no thread can still append to them.
  for (auto& t : threads) t.join();
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  // Percentiles by index into the sorted list: of 1000 samples, entries 500 and 990.
  std::printf("requests/s %.0f  p50 %.3f ms  p99 %.3f ms\n", all.size() / double(seconds), all[all.size() / 2],
              all[all.size() * 99 / 100]);
  // Taken after the load, so memory the server grew during it is not charged to the idle
  // connections.
  const long before = rss_kib(server_pid);
  std::vector<int> held;
  for (int i = 0; i < idle; ++i) held.push_back(connect_to(port));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const long after = rss_kib(server_pid);
  std::printf("idle connections %d: RSS +%ld KiB (%.1f KiB each)\n", idle, after - before,
              (after - before) / double(idle));
  // Closed only now, since the second reading must see them open.
  for (int fd : held) ::close(fd);
}
