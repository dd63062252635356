// The [web] section of the settings: each key read into its value, and a
// value out of its range refused naming the file and line.
#include <gtest/gtest.h>

#include <sstream>

#include "apps/settings.h"

namespace {

app::WebSettings read(const std::string& text) {
  app::Settings settings;
  std::istringstream in("[web]\n" + text);
  app::apply_ini(settings, in, "web.ini");
  return settings.web;
}

TEST(WebSettings, DefaultsServeLoopbackOnly) {
  const app::WebSettings web = read("");
  EXPECT_EQ(web.listen, "127.0.0.1:8350");
  EXPECT_EQ(web.idle_minutes, 30);
  EXPECT_EQ(web.max_sessions, 200);
  EXPECT_EQ(web.report_workers, 4);
  EXPECT_FALSE(web.behind_proxy);
  EXPECT_TRUE(web.tls_certificate.empty());
}

TEST(WebSettings, ReadsEachKey) {
  // Each value differs from its default, so a key that was read but not stored would fail.
  const app::WebSettings web = read(
      "listen = [::1]:9000\ntls_certificate = /etc/vmq35000/web.crt\ntls_key = /etc/vmq35000/web.key\n"
      "idle_minutes = 5\nmax_sessions = 20\nreport_workers = 2\nbehind_proxy = yes\n");
  EXPECT_EQ(web.listen, "[::1]:9000");
  EXPECT_EQ(web.tls_certificate, "/etc/vmq35000/web.crt");
  EXPECT_EQ(web.tls_key, "/etc/vmq35000/web.key");
  EXPECT_EQ(web.idle_minutes, 5);
  EXPECT_EQ(web.max_sessions, 20);
  EXPECT_EQ(web.report_workers, 2);
  EXPECT_TRUE(web.behind_proxy);
}

TEST(WebSettings, RefusesValuesOutOfRange) {
  // Covers a missing host or port, ports on both sides of 1 to 65535, numbers out of range, words
  // where a number or a yes is due, and a key the section does not take.
  for (const char* line : {"listen = 8350", "listen = :8350", "listen = 127.0.0.1:0", "listen = 127.0.0.1:65536",
                           "idle_minutes = 0", "idle_minutes = 1441", "max_sessions = 0", "report_workers = 0",
                           "report_workers = many", "behind_proxy = maybe", "password = x"}) {
    SCOPED_TRACE(line);
    try {
      read(std::string(line) + "\n");
      // Reached only when the value was accepted, since read() throws otherwise.
      ADD_FAILURE() << "taken";
    } catch (const app::SettingsError& error) {
      EXPECT_NE(std::string(error.what()).find("web.ini:2"), std::string::npos) << error.what();
    }
  }
}

}  // namespace
