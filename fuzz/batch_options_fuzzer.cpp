// The batch run's command line, one argument a line: parsed and checked as
// `vmq35000 report` does, or refused as a usage or settings error.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "apps/command_options.h"
#include "apps/headless/batch_report.h"
#include "apps/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<std::string> args;
  for (std::string line; std::getline(lines, line);) args.push_back(line);
  std::vector<app::OptionDeclaration> declarations = app::settings_options();
  const auto& batch = app::batch_options();
  declarations.insert(declarations.end(), batch.begin(), batch.end());
  try {
    const auto options = app::parse_options(args, declarations);
    (void)app::parse_batch_request(options);
  } catch (const app::UsageError&) {
  } catch (const app::SettingsError&) {
  }
  return 0;
}
