#pragma once
// The Qt application object of the headless host, made the first time
// something is about to paint (a report output) rather than at start: the
// screen itself and its lookups need no Qt, and the application object
// costs a platform plugin, the font configuration and their teardown, as
// much as a good part of a long lookup.
#include <memory>
#include <string>

class QCoreApplication;

namespace app {

class GuiOnDemand {
 public:
  GuiOnDemand();
  ~GuiOnDemand();
  GuiOnDemand(const GuiOnDemand&) = delete;
  GuiOnDemand& operator=(const GuiOnDemand&) = delete;

  // Makes the application object if there is none yet, then pins the
  // locale again (Qt resets it from the environment).
  void ensure();
  bool made() const { return application_ != nullptr; }

 private:
  // Qt keeps a reference to the argument count for the object's lifetime.
  int argc_{1};
  char program_[9] = "vmq35000";
  char* argv_[2] = {program_, nullptr};
  std::unique_ptr<QCoreApplication> application_;  // a QGuiApplication
};

// Whether saving under `name` paints pages (a PDF), and so needs the
// application object; false for the flat formats and for a name the
// engine refuses anyway.
bool saves_paged_output(const std::string& name);

}  // namespace app
