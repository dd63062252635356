#pragma once
// A private (0700) folder of one run, removed with everything in it when the
// object goes, however the run ends: a cancel, an error, an interrupt that
// cancels the run. Files inside can be unlinked as soon as they are open, so
// not even a killed process leaves their bytes behind.
#include <filesystem>
#include <string>

namespace host::report {

class ScratchDirectory {
 public:
  // Under `parent` (the system's temporary folder when empty), named
  // `<prefix>XXXXXX`. Throws ReportError naming the parent.
  explicit ScratchDirectory(const std::filesystem::path& parent = {}, const std::string& prefix = ".vmq-run-");
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace host::report
