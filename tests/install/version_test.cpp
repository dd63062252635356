// vmq35000 --version: the package version, made of the project's version,
// the commits since it and the revision it was built from when the source
// tree is a checkout.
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

TEST(Version, EverySubcommandAnswersWithThePackageVersion) {
  const std::string program = std::string("'") + VMQ35000_EXECUTABLE + "'";
  const Output plain = run(program + " --version");
  ASSERT_EQ(plain.status, 0);
  std::smatch match;
  ASSERT_TRUE(std::regex_match(
      plain.text, match,
      std::regex(R"(vmq35000 (\S+?)(?:\+([0-9]+)\.g([0-9a-f]{12})|~nogit)?( \(com alterações locais\))?)"
                 R"(( \(construído fora de um checkout git\))?\n)")))
      << plain.text;
  EXPECT_EQ(match[1], VMQ_PROJECT_VERSION);
  const auto git = [](const std::string& arguments) { return run("git -C '" VMQ_SOURCE_DIR "' " + arguments); };
  const bool checkout = git("rev-parse --git-dir >/dev/null 2>&1").status == 0;
  if (checkout) {
    ASSERT_TRUE(match[3].matched) << "built from a checkout, but no revision: " << plain.text;
    EXPECT_FALSE(match[5].matched) << plain.text;
    EXPECT_EQ(git("cat-file -e " + match[3].str() + "^{commit}").status, 0)
        << match[3] << " is no commit of the source tree";
    // The count: commits since the version line last changed, so the next
    // commit's build sorts after this one's.
    // (or since the tag of the version, when there is one).
    const Output tag =
        git("describe --tags --long --match v" VMQ_PROJECT_VERSION " " + match[3].str() + " 2>/dev/null");
    if (tag.status == 0) {
      EXPECT_NE(tag.text.find("-" + match[2].str() + "-g"), std::string::npos) << tag.text;
    } else {
      const Output since = git("log -1 --format=%H '-Gproject\\(VMQ35000 VERSION' -- CMakeLists.txt");
      ASSERT_EQ(since.status, 0);
      const Output count = git("rev-list --count " + since.text.substr(0, 40) + ".." + match[3].str());
      EXPECT_EQ(match[2].str() + "\n", count.text) << plain.text;
    }
  }
  for (const char* subcommand : {"drive", "report", "gui"}) {
    const Output answer = run(program + " " + subcommand + " --version </dev/null");
    EXPECT_EQ(answer.status, 0) << subcommand;
    EXPECT_EQ(answer.text, plain.text) << subcommand;
  }
}

}  // namespace
