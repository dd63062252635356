/*
 * Reserves a uniquely named hidden file beside the target, lets the caller fill it by path, and
 * then either renames it into place or deletes it. The destructor decides by the committed flag,
 * so an exception between construction and commit cleans up by itself.
 */
#include "pending_file.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace vmq::data {

namespace {

// Errors are swallowed because this runs in the destructor and just before another error is
// thrown.
void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

PendingFile::PendingFile(std::filesystem::path target) : target_(std::move(target)) {
  if (target_.filename().empty()) throw std::runtime_error("no output file name given");
  const auto folder = target_.has_parent_path() ? target_.parent_path() : std::filesystem::path(".");
  if (!std::filesystem::is_directory(folder)) {
    throw std::runtime_error("the folder of " + target_.string() + " does not exist");
  }
  // mkstemp gives a name no one else holds; SQLite takes the empty file as
  // an empty database.
  std::string pattern = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    throw std::system_error(errno, std::generic_category(), "cannot create a temporary file in " + folder.string());
  }
  // mkstemp makes the file private; the result is plain data for everyone.
  const int mode_error = fchmod(fd, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH) == 0 ? 0 : errno;
  ::close(fd);
  temporary_ = name.data();
  // The destructor does not run for a constructor that throws, so the file is removed here.
  if (mode_error != 0) {
    remove_quietly(temporary_);
    throw std::system_error(mode_error, std::generic_category(), "cannot set the mode of " + temporary_.string());
  }
}

PendingFile::~PendingFile() {
  if (committed_) return;
  remove_quietly(temporary_);
  remove_quietly(temporary_.string() + "-journal");
}

void PendingFile::commit() {
  std::filesystem::rename(temporary_, target_);
  // Set only after the rename succeeded; if that throws, the destructor still removes the
  // temporary file.
  committed_ = true;
}

}  // namespace vmq::data
