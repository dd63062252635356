#pragma once
// What the window's thread does while a statement with no handler of its
// caller's waits off that thread: `busy` now and then (false cancels the
// statement), then `done` once the wait is over, however. Empty: wait
// without a window.
#include <functional>

namespace desktop {

struct DatabaseWait {
  std::function<bool()> busy;
  std::function<void()> done;
};
void set_database_wait(DatabaseWait wait);
const DatabaseWait& database_wait();

// The message of a wait the user cancelled.
inline constexpr const char* kDatabaseWaitCancelled = "Consulta ao banco de dados cancelada.";

}  // namespace desktop
