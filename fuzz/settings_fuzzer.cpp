// The settings file: any text is applied or refused with a SettingsError
// naming the file and line.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "apps/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  app::Settings settings;
  try {
    app::apply_ini(settings, in, "fuzz.ini");
  } catch (const app::SettingsError&) {
  }
  return 0;
}
