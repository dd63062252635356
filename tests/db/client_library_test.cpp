#include "host/db/client_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/db/driver.h"

namespace host::db {
namespace {

std::string message_of(void (*attempt)()) {
  try {
    attempt();
  } catch (const DatabaseError& error) {
    return error.what();
  }
  return "(nothing thrown)";
}

TEST(ClientLibrary, GivesTheFunctionsOfALibraryFoundByItsRunTimeName) {
  const ClientLibrary library("sqlite", "libc.so.6", "libc6");
  auto* length = library.function<decltype(std::strlen)>("strlen");
  EXPECT_EQ(length("client"), 6U);
}

// What the user reads when a server engine's client is not installed or too
// old: the engine first, the library, and the package to install.
TEST(ClientLibrary, NamesTheLibraryAndItsPackageWhenMissingOrIncomplete) {
  const std::string missing = message_of([] { ClientLibrary("postgresql", "libvmq-absent.so.5", "libvmq-absent5"); });
  EXPECT_EQ(missing.rfind("postgresql: the client library libvmq-absent.so.5 can not be loaded (", 0), 0U) << missing;
  EXPECT_NE(missing.find("); it comes with the package libvmq-absent5"), std::string::npos) << missing;

  const std::string incomplete = message_of([] {
    const ClientLibrary library("odbc", "libc.so.6", "libc6");
    library.function<void()>("vmq_no_such_function");
  });
  EXPECT_EQ(incomplete.rfind("odbc: the client library libc.so.6 has no function vmq_no_such_function (", 0), 0U)
      << incomplete;
  EXPECT_NE(incomplete.find("install a newer libc6"), std::string::npos) << incomplete;
}

}  // namespace
}  // namespace host::db
