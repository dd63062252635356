// vmq35000 --version: the project's version, and the revision it was built
// from when the source tree is a checkout.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>

namespace {

// The status is what pclose() returns, a wait status rather than a bare exit code; 0 means the
// command ended normally with 0.
struct Output {
  std::string text;
  int status{-1};
};

Output run(const std::string& command) {
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
  Output out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) out.text.append(buffer, n);
  // release() takes the pipe away from its owner first, or the deleter would close it a second
  // time. pclose() waits for the command to end.
  out.status = pclose(pipe.release());
  return out;
}

TEST(Version, EverySubcommandAnswersWithTheProjectVersionAndRevision) {
  const std::string program = std::string("'") + VMQ35000_EXECUTABLE + "'";
  const Output plain = run(program + " --version");
  ASSERT_EQ(plain.status, 0);
  std::smatch match;
  // Group 1 is the version, group 2 the revision's 12 hex digits, group 3 the mark of a changed
  // tree. The whole part in brackets may be missing.
  ASSERT_TRUE(std::regex_match(plain.text, match, std::regex(R"(vmq35000 (\S+)(?: \(git ([0-9a-f]{12})(-dirty)?\))?\n)")))
      << plain.text;
  EXPECT_EQ(match[1], VMQ_PROJECT_VERSION);
  const bool checkout = run("git -C '" VMQ_SOURCE_DIR "' rev-parse --git-dir >/dev/null 2>&1").status == 0;
  if (checkout) {
    ASSERT_TRUE(match[2].matched) << "built from a checkout, but no revision: " << plain.text;
    // "^{commit}" makes git resolve the name to a commit, so a revision that names some other
    // object fails too.
    EXPECT_EQ(run("git -C '" VMQ_SOURCE_DIR "' cat-file -e " + match[2].str() + "^{commit}").status, 0)
        << match[2] << " is no commit of the source tree";
  }
  for (const char* subcommand : {"drive", "report", "gui"}) {
    // An empty standard input keeps a subcommand that reads from it from waiting.
    const Output answer = run(program + " " + subcommand + " --version </dev/null");
    EXPECT_EQ(answer.status, 0) << subcommand;
    EXPECT_EQ(answer.text, plain.text) << subcommand;
  }
}

}  // namespace
