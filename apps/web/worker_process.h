#pragma once
// The server's end of one session worker (apps/web/session_worker.h): the
// program itself started again as `web-session`, with pipes to its
// standard input and to the descriptor it answers on.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace web {

class WorkerProcess {
 public:
  // `program` with `arguments` (argv[1]...); the worker's standard error
  // is the server's.
  WorkerProcess(const std::string& program, const std::vector<std::string>& arguments);
  // Closes its input (the worker closes the screen and ends), then waits
  // for it a moment and kills it if it has not ended.
  ~WorkerProcess();
  WorkerProcess(const WorkerProcess&) = delete;
  WorkerProcess& operator=(const WorkerProcess&) = delete;

  // False when the worker went away.
  bool send(const std::string& line);
  // The next line, without its end; nullopt when the worker went away.
  std::optional<std::string> receive();
  pid_t pid() const { return pid_; }
  // The worker reads the end of its input: it answers what it is doing,
  // closes the screen and ends.
  void close_input();
  // Asks the worker to cancel the report it runs (as Ctrl+C does in the
  // scripted driver).
  void interrupt() const;

 private:
  pid_t pid_{-1};
  int to_worker_{-1};
  int from_worker_{-1};
  std::string pending_;
};

}  // namespace web
