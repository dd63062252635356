#pragma once
// The host's text routines, handed to the window-free rules.
#include "host/fw/text_routines.h"
#include "rules/time_of_day.h"

namespace Cli_Vmq35000 {

inline const rules::TextRoutines& host_text_routines() {
  static const rules::TextRoutines routines{
      [](const std::string& t) { return host::EmptyString(t); },
      [](const std::string& t) { return host::AllTrim(t); },
      [](const std::string& t, int w) { return host::Ajusta(t, w); },
      [](long double v, int d) { return host::RoundDec(v, d); },
  };
  return routines;
}

}  // namespace Cli_Vmq35000
