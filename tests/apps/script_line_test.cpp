/*
 * Checks app::split_script_line from both sides: lines it must split, compared word for word, and
 * lines it must refuse with UsageError.
 */
#include <gtest/gtest.h>

#include "apps/command_options.h"
#include "apps/headless/script_line.h"

namespace {

struct SplitCase {
  const char* line;
  std::vector<std::string> words;
};

TEST(ScriptLine, SplitsWordsAndQuotedArguments) {
  // Inside quotes a doubled quote stands for one, so four quotes in a row are an opening one, a
  // pair and a closing one: a word of one quote.
  const SplitCase cases[] = {
      {"", {}},
      {"   \t  ", {}},
      {"open", {"open"}},
      {"  type   medFilial  0002  ", {"type", "medFilial", "0002"}},
      {"type medHoraIni \"\"", {"type", "medHoraIni", ""}},
      {"type edtX \"two words\"", {"type", "edtX", "two words"}},
      {"type edtX \"say \"\"hi\"\"\"", {"type", "edtX", "say \"hi\""}},
      {"type edtX \"\"\"\"", {"type", "edtX", "\""}},
      {"state\r", {"state"}},
      {"choose \"A,B\" C", {"choose", "A,B", "C"}},
      {"type edtX \"Ipê São\"", {"type", "edtX", "Ipê São"}},
  };
  for (const auto& c : cases) EXPECT_EQ(app::split_script_line(c.line), c.words) << "line: " << c.line;
}

// Three quotes alone open, hold one pair and do not close.
TEST(ScriptLine, RefusesUnbalancedOrStrayQuotes) {
  for (const char* line : {"type medFilial \"0002", "\"", "type a\"b c", "type \"a\"b", "\"\"\""})
    EXPECT_THROW(app::split_script_line(line), app::UsageError) << "line: " << line;
}

}  // namespace
