/*
 * Splits a line in a single pass, with one index shared by the blank skipping and the two word
 * readers, quoted and bare. A misplaced quote throws, and the words found before it are lost with
 * it.
 */
#include "apps/headless/script_line.h"

#include "apps/command_options.h"

namespace app {

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
}  // namespace

std::vector<std::string> split_script_line(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i >= line.size()) break;
    std::string word;
    if (line[i] == '"') {
      ++i;
      while (true) {
        if (i >= line.size()) throw UsageError("unbalanced quotes");
        if (line[i] == '"') {
          // Looks one character ahead to tell a doubled quote from the closing one: """" is a word
          // of one quote.
          if (i + 1 < line.size() && line[i + 1] == '"') {
            word += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        word += line[i++];
      }
      // Without this, "a"b would pass as two words.
      if (i < line.size() && !is_blank(line[i])) throw UsageError("a quoted word must be followed by a blank");
    } else {
      while (i < line.size() && !is_blank(line[i])) {
        if (line[i] == '"') throw UsageError("a quote in the middle of a word");
        word += line[i++];
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

}  // namespace app
