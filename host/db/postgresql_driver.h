#pragma once
// PostgreSQL through libpq, opened at run time (postgresql_client.h).
// Statements go through the extended protocol, one prepared statement per
// text (the server refuses a prepared text holding two commands), and rows
// arrive one at a time in libpq's single-row mode, so memory stays flat
// however long the result. Values are read as the server's text, straight
// into the engine's cells. A run is one READ ONLY transaction, rolled back
// at its end, then DISCARD ALL, so nothing a run did to its session
// (advisory locks, settings, prepared statements, temporary tables) is
// there for the next.
#include <memory>

#include "host/db/driver.h"

namespace host::db {

std::unique_ptr<Connection> open_postgresql(const ConnectionSettings& settings);

}  // namespace host::db
