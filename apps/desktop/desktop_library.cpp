// The entry of vmq35000_desktop.so, the desktop front-end as the executable
// loads it for `gui`; everything else of the library stays hidden.
#include <exception>
#include <iostream>

#include "apps/desktop_entry.h"

extern "C" __attribute__((visibility("default"))) int vmq35000_run_desktop(const app::Settings* settings, int argc,
                                                                           char** argv) {
  try {
    return app::run_desktop(*settings, argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "vmq35000: " << error.what() << "\n";
    return 1;
  }
}
