#pragma once
// The desktop's connections: every call that may wait on the network (the
// connect again after a loss, the run's transaction, preparing, running a
// statement up to its first row, closing it) runs on a helper thread while
// the window's thread waits through a busy handler, so a server that stops
// answering never stops the window. The handler is the one the caller
// installed (a report run's progress) or, for every other statement (the
// lookups, the branch check, the designer's data), the desktop's own wait:
// the same progress window with Cancelar after a short delay. A cancel asks
// the engine to stop and, when the server does not answer, cuts the
// connection, which the next statement makes again. On the engines Qt SQL
// drives (Firebird, ODBC) only the run up to the first row leaves the
// window's thread: their client must stay on the thread that connected.
// The SQLite engine reads a local file and is left as it is.
#include <functional>
#include <memory>

#include "host/db/driver.h"

namespace desktop {

// What the window's thread does while a statement with no handler of its
// caller's waits: `busy` now and then (false cancels the statement), then
// `done` once the wait is over, however. Empty: wait without a window.
struct DatabaseWait {
  std::function<bool()> busy;
  std::function<void()> done;
};
void set_database_wait(DatabaseWait wait);

// The wrapped connection (SQLite's as it is).
std::unique_ptr<host::db::Connection> off_window_thread(std::unique_ptr<host::db::Connection> connection);

// From now on, every connection of the shared data module is wrapped so.
void keep_database_off_window_thread();

}  // namespace desktop
