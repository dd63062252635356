#pragma once
// The HTTP side of the web host (libmicrohttpd): the login, the sessions,
// the page's events and its downloads. Every answer carries the security
// headers; every state-changing request needs the session's CSRF token and,
// when the browser names one, this server's own Origin.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/settings.h"
#include "apps/web/login_limiter.h"
#include "apps/web/web_session.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace web {

struct ServerError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ServerOptions {
  app::WebSettings web;
  // The embedded engine has no login: loopback only, and the login page
  // opens the site's own connection.
  bool embedded_engine{true};
  // The worker: this program, and the words that make it one (the
  // subcommand and the settings options serve was given).
  std::string worker_program;
  std::vector<std::string> worker_arguments;
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
  // A client that sends nothing for this long is cut off.
  unsigned slow_client_seconds{30};
  int login_failures{5};
  std::chrono::steady_clock::duration login_window{std::chrono::minutes(15)};
};

// Where to listen: "127.0.0.1:8350", "[::1]:8350", "0.0.0.0:443". Throws
// ServerError for anything else (names are not looked up).
struct ListenAddress {
  std::string host;
  int port{0};
  bool ipv6{false};
  bool loopback{false};
};
ListenAddress parse_listen(const std::string& text);

// Whether the settings may serve on that address; throws ServerError
// saying why not.
void check_exposure(const ListenAddress& address, const ServerOptions& options);

class WebServer {
 public:
  explicit WebServer(ServerOptions options);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Binds and starts serving; throws ServerError.
  void start();
  int port() const { return port_; }
  // Closes the sessions idle for idle_minutes at `now`; the server's own
  // sweeper calls it every few seconds.
  void close_idle(std::chrono::steady_clock::time_point now);
  std::size_t session_count() const;

  // For libmicrohttpd's callbacks.
  struct Request;
  int handle(MHD_Connection* connection, const char* url, const char* method, const char* upload, std::size_t* size,
             void** state);
  void finished(void** state);

 private:
  std::shared_ptr<WebSession> session_of(MHD_Connection* connection) const;
  int serve_login(MHD_Connection* connection, Request& request);
  int serve_logout(MHD_Connection* connection, Request& request);
  int serve_event(MHD_Connection* connection, Request& request);
  int serve_cancel(MHD_Connection* connection, Request& request);
  int serve_events(MHD_Connection* connection, Request& request);
  int serve_page(MHD_Connection* connection);
  int serve_download(MHD_Connection* connection, const std::string& url);
  int serve_preview(MHD_Connection* connection, const std::string& url);
  bool origin_allowed(MHD_Connection* connection) const;
  bool csrf_allowed(MHD_Connection* connection, const WebSession& session, const std::string& form_token) const;
  std::string remote_address(MHD_Connection* connection) const;
  std::string session_cookie(const std::string& id, bool clear) const;
  void sweep();

  ServerOptions options_;
  ListenAddress address_;
  LoginLimiter limiter_;
  ReportSlots slots_;
  MHD_Daemon* daemon_{nullptr};
  int port_{0};
  std::string tls_certificate_;
  std::string tls_key_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<WebSession>> sessions_;
  bool stopping_{false};
  std::condition_variable sweeper_wake_;
  std::thread sweeper_;
};

}  // namespace web
