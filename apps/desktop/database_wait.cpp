/*
 * Keeps one process-wide DatabaseWait in a function-local static, built on first use; setting it
 * replaces both callbacks together.
 */
#include "apps/desktop/database_wait.h"

#include <utility>

namespace desktop {

namespace {
DatabaseWait& current() {
  static DatabaseWait wait;
  return wait;
}
}  // namespace

void set_database_wait(DatabaseWait wait) { current() = std::move(wait); }

const DatabaseWait& database_wait() { return current(); }

}  // namespace desktop
