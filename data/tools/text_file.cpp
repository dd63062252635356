/*
 * Reads a file into a string in binary mode, so line ends arrive unchanged.
 */
#include "text_file.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vmq::data {

std::string read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  // An empty file sets failbit on text, not badbit on in, so it yields an empty string.
  text << in.rdbuf();
  if (in.bad()) throw std::runtime_error("cannot read " + path.string());
  return std::move(text).str();
}

}  // namespace vmq::data
