// `vmq35000 serve` as an administrator starts it: its help names the
// settings, and an address the settings do not allow is refused before
// anything listens.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct Outcome {
  int status{-1};
  std::string output;
};

// The program with fixed arguments (no word comes from outside the test),
// its standard error with its output.
Outcome run(const std::string& arguments) {
  Outcome result;
  FILE* pipe = ::popen((std::string(VMQ35000_EXECUTABLE) + " " + arguments + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer{};
  while (const auto n = std::fread(buffer.data(), 1, buffer.size(), pipe)) result.output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(ServeCommand, HelpNamesTheWebSettings) {
  const Outcome help = run("serve --help");
  EXPECT_EQ(help.status, 0);
  for (const char* key :
       {"--listen ADDRESS:PORT", "tls_certificate", "idle_minutes", "max_sessions", "report_workers", "behind_proxy"})
    EXPECT_NE(help.output.find(key), std::string::npos) << key << "\n" << help.output;
}

TEST(ServeCommand, RefusesWhatTheSettingsDoNotAllow) {
  struct Case {
    const char* arguments;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"serve --db " VMQ_TEST_SAMPLE_DB " --listen 0.0.0.0:8350", 1, "loopback"},
      {"serve --db " VMQ_TEST_SAMPLE_DB " --listen [::]:8350", 1, "loopback"},
      {"serve --db " VMQ_TEST_SAMPLE_DB " --listen localhost:8350", 1, "names are not looked up"},
      {"serve --db " VMQ_TEST_SAMPLE_DB " --listen 127.0.0.1", 2, "ADDRESS:PORT"},
      {"serve --db " VMQ_TEST_SAMPLE_DB " --listen 127.0.0.1:99999", 2, "port"},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.arguments);
    const Outcome refused = run(item.arguments);
    EXPECT_EQ(refused.status, item.status) << refused.output;
    EXPECT_NE(refused.output.find(item.says), std::string::npos) << refused.output;
  }
}

}  // namespace
