/*
 * Starts a real web server for a test and plays the browser against it. TestServer turns a
 * ServerSetup into the server's options and the command line of its worker program, then starts
 * it. Browser logs in, keeps the session cookie and the CSRF token found in the screen page, and
 * adds them to later requests; an event sent before a successful login therefore goes out without
 * them.
 */
#include "web_fixture.h"

#include <stdexcept>

namespace web_test {

TestServer::TestServer(ServerSetup setup) {
  web::ServerOptions options;
  options.web = setup.web;
  // Replaces any address in the setup: port 0 lets the system choose a free one, which port() then
  // tells.
  options.web.listen = "127.0.0.1:0";
  options.embedded_engine = setup.embedded_engine;
  options.worker_program = VMQ35000_EXECUTABLE;
  options.worker_arguments = {"web-session", "--reports", setup.reports.string()};
  // Engine arguments take the place of --db altogether, so the setup's database is ignored when
  // they are given.
  if (setup.engine_arguments.empty())
    options.worker_arguments.insert(options.worker_arguments.end(),
                                    {"--db", setup.database.empty() ? VMQ_TEST_SAMPLE_DB : setup.database});
  else
    options.worker_arguments.insert(options.worker_arguments.end(), setup.engine_arguments.begin(),
                                    setup.engine_arguments.end());
  if (!setup.config.empty())
    options.worker_arguments.insert(options.worker_arguments.end(), {"--config", setup.config.string()});
  options.worker_arguments.insert(options.worker_arguments.end(), setup.extra_arguments.begin(),
                                  setup.extra_arguments.end());
  // The server keeps a pointer to this object. offset_ is declared before server_, so the clock
  // outlives the server that reads it.
  options.now = [this] { return now(); };
  options.slow_client_seconds = setup.slow_client_seconds;
  server_ = std::make_unique<web::WebServer>(std::move(options));
  server_->start();
}

// Nothing is percent-encoded, so names and passwords with &, + or % would arrive changed.
std::string login_form(const std::string& user, const std::string& password) {
  return "user=" + user + "&password=" + password;
}

std::vector<std::pair<std::string, std::string>> Browser::headers(bool with_token) const {
  std::vector<std::pair<std::string, std::string>> list;
  if (!cookie_.empty()) list.emplace_back("Cookie", "vmq_session=" + cookie_);
  if (with_token && !csrf_.empty()) list.emplace_back("X-CSRF-Token", csrf_);
  if (!origin_.empty()) list.emplace_back("Origin", origin_);
  return list;
}

int Browser::login(const std::string& user, const std::string& password) {
  auto list = headers(false);
  list.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  const Reply reply = request(port_, {"POST", "/login", list, login_form(user, password)});
  set_cookie = reply.header("set-cookie");
  if (reply.status == 303 && set_cookie.starts_with("vmq_session=")) {
    // "vmq_session=" has 12 characters; the value runs from there to the first semicolon.
    cookie_ = set_cookie.substr(12, set_cookie.find(';') - 12);
    // The cookie must be stored before this request, because get() sends it and the token is in
    // the page of a logged-in session.
    const Reply page = get("/");
    const auto at = page.body.find("name=\"csrf-token\" content=\"");
    if (at == std::string::npos) throw std::runtime_error("the screen page has no CSRF token");
    // The text searched for is 27 characters long, and the token is the 64 after it.
    csrf_ = page.body.substr(at + 27, 64);
  }
  return reply.status;
}

Reply Browser::post_event(const std::string& json) {
  auto list = headers(true);
  list.emplace_back("Content-Type", "application/json");
  return request(port_, {"POST", "/event", list, json});
}

// For events that should succeed; a test that expects a refusal uses post_event and looks at the
// status.
apps_test::Json Browser::event(const std::string& json) {
  const Reply reply = post_event(json);
  if (reply.status != 200)
    throw std::runtime_error("event refused: " + std::to_string(reply.status) + " " + reply.body);
  return apps_test::parse_json(reply.body);
}

Reply Browser::get(const std::string& path) { return request(port_, {"GET", path, headers(false), {}}); }

Reply Browser::post(const std::string& path, const std::string& body, bool with_token) {
  auto list = headers(with_token);
  list.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  const Reply reply = request(port_, {"POST", path, list, body});
  // Only the header is kept: the browser's own cookie and token stay as they were, so a test can
  // go on using them after a logout.
  set_cookie = reply.header("set-cookie");
  return reply;
}

}  // namespace web_test
