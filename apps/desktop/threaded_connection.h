#pragma once
// The connections of the engines Qt SQL drives (Firebird, ODBC), kept on a
// thread of their own (connection_thread.h): connecting, preparing,
// binding, the run up to the first row, reset, the run's transaction and
// closing all happen there while the window's thread runs the busy handler
// (the caller's, or the desktop's own wait, database_wait.h). A cancel the
// server does not answer gives the connection up: the next statement
// outside a run connects again, on a fresh thread. The rows after the
// first and the column values are read on the caller's thread, while that
// thread is idle, at the engine's own pace.
#include <memory>

#include "host/db/driver.h"

namespace desktop {

// Opens the connection the settings name on a thread of its own.
std::unique_ptr<host::db::Connection> open_on_own_thread(const host::db::ConnectionSettings& settings);

// Whether `connection` is one of these (wrapping it again would be wrong).
bool is_on_own_thread(const host::db::Connection& connection);

}  // namespace desktop
