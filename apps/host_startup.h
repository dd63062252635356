#pragma once
// What every front-end does before the first screen opens.
#include <filesystem>

#include "apps/settings.h"

namespace app {

// A private 0700 directory for Qt's runtime files, removed with this
// object; made only when XDG_RUNTIME_DIR is unset.
class RuntimeDirectory {
 public:
  RuntimeDirectory();
  ~RuntimeDirectory();
  RuntimeDirectory(const RuntimeDirectory&) = delete;
  RuntimeDirectory& operator=(const RuntimeDirectory&) = delete;

 private:
  std::filesystem::path made_;
};

// Before the Qt application object exists: the offscreen platform when no
// other is asked for (`headless`: always; otherwise only without a display).
void choose_qt_platform(bool headless);

// After the Qt application object exists (it resets the C locale from the
// environment): our own formatting uses C.UTF-8, whatever the user's
// locale; the time zone is the user's.
void pin_locale();

// Connects the shared data module, fills the host's session (the branch
// name read from FILIAL, the operator the database authenticated) and the
// report settings. Throws with a message for the user (the password never
// in it); host::EOperatorRefused when the settings name an operator the
// login is not.
void start_host(const Settings& settings);

// Destroys what is left of the screens and drops the front-ends, while the
// module's code and the Qt application are still there.
void stop_host();

}  // namespace app
