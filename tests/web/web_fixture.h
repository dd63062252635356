#pragma once
// A web server of the test's own on a free loopback port, its sessions run
// by the built program on the build's sample database, with a clock the
// test moves; and a browser that keeps its cookie and CSRF token.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../apps/json_reader.h"
#include "apps/web/web_server.h"
#include "http_client.h"

namespace web_test {

struct ServerSetup {
  app::WebSettings web;
  bool embedded_engine{true};
  // Replaces the sample database (a missing file makes every login fail).
  std::string database;
  std::filesystem::path config;  // --config, when given
  std::filesystem::path reports{VMQ_TEST_REPORTS_DIR};
  // In place of --db: a server engine's --engine, --host, --port and --db
  // (the login comes from the page).
  std::vector<std::string> engine_arguments;
  unsigned slow_client_seconds{30};
  std::vector<std::string> extra_arguments;  // more settings options for the workers
};

class TestServer {
 public:
  explicit TestServer(ServerSetup setup = {});
  int port() const { return server_->port(); }
  web::WebServer& server() { return *server_; }
  // The clock the server reads, moved by the test only.
  void advance(std::chrono::steady_clock::duration by) { offset_ += by.count(); }
  std::chrono::steady_clock::time_point now() const {
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(offset_.load()));
  }

 private:
  std::atomic<std::chrono::steady_clock::rep> offset_{std::chrono::hours(1).count()};
  std::unique_ptr<web::WebServer> server_;
};

class Browser {
 public:
  explicit Browser(int port, std::string origin = {}) : port_(port), origin_(std::move(origin)) {}
  // The login form as the page posts it; the status of the answer.
  int login(const std::string& user, const std::string& password);
  // POST /event with the session's cookie and token.
  Reply post_event(const std::string& json);
  apps_test::Json event(const std::string& json);
  Reply get(const std::string& path);
  Reply post(const std::string& path, const std::string& body, bool with_token);
  const std::string& cookie() const { return cookie_; }
  const std::string& csrf() const { return csrf_; }
  std::string set_cookie;  // as the last login or logout gave it

 private:
  std::vector<std::pair<std::string, std::string>> headers(bool with_token) const;
  int port_;
  std::string origin_;
  std::string cookie_;
  std::string csrf_;
};

// The form body of a login.
std::string login_form(const std::string& user, const std::string& password);

}  // namespace web_test
