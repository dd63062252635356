#pragma once
// The embedded engine, through SQLite's own C API: no conversion layer
// between the engine's row buffer and the column views handed out.
#include <memory>

#include "host/db/driver.h"

namespace host::db {

// settings.database is the file. It is never created: a missing file is an
// error. With read_only (the default) the file is opened read-only and any
// write fails in the engine.
std::unique_ptr<Connection> open_sqlite(const ConnectionSettings& settings);

}  // namespace host::db
