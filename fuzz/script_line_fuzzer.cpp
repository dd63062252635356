// The driver's script language: any line either splits into words or is
// refused as a usage error; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "apps/command_options.h"
#include "apps/headless/script_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  try {
    (void)app::split_script_line(line);
  } catch (const app::UsageError&) {
  }
  return 0;
}
