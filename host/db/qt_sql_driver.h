#pragma once
// Server engines through Qt SQL: "firebird" (QIBASE), "odbc" (QODBC). Qt loads its SQL drivers as plugins, which needs
// the application object: the host creates its QCoreApplication (or QApplication) before it connects; without one this
// fails with a clear message instead of Qt's warning.
#include <memory>

#include "host/db/driver.h"

namespace host::db {

// Read-only: each run is a transaction rolled back at its end, and the next
// run gets a fresh attachment; ODBC asks the driver for read-only access (SQL_ATTR_ACCESS_MODE), which a
// driver may treat as a hint; Firebird has no such switch in Qt's driver,
// so the configured user must be one with SELECT rights only.
std::unique_ptr<Connection> open_qt_sql(const ConnectionSettings& settings);

}  // namespace host::db
