#pragma once
// The desktop's connections: every call that may wait on the network (the
// connect again after a loss, the run's transaction, preparing, running a
// statement up to its first row, closing it) runs off the window's thread
// while that thread waits through a busy handler, so a server that stops
// answering never stops the window. The handler is the one the caller
// installed (a report run's progress) or, for every other statement (the
// lookups, the branch check, the designer's data), the desktop's own wait
// (database_wait.h): the same progress window with Cancelar after a short
// delay. A cancel asks the engine to stop and, when the server does not
// answer, cuts the connection, which the next statement makes again.
// PostgreSQL's client may be called from any thread: each call moves to a
// helper thread of its own. Qt SQL's engines (Firebird, ODBC) refuse a
// connection outside the thread that opened it: theirs is opened and kept
// on a thread of its own (threaded_connection.h). The SQLite engine reads
// a local file and is left as it is.
#include <functional>
#include <memory>

#include "apps/desktop/database_wait.h"
#include "host/db/driver.h"

namespace desktop {

// The wrapped connection (SQLite's as it is).
std::unique_ptr<host::db::Connection> off_window_thread(std::unique_ptr<host::db::Connection> connection);

// From now on, every connection of the shared data module is opened or
// wrapped so.
void keep_database_off_window_thread();

}  // namespace desktop
