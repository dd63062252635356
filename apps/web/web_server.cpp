/*
 * Serves the browser front end over HTTP or HTTPS with libmicrohttpd and ties each login to a
 * worker process of its own. A request enters through handle(), which gathers the body over
 * several calls and then picks a serve_ method by HTTP method and path. A login starts a worker
 * and, once it reports ready, stores a WebSession in sessions_ under the id the cookie carries;
 * later requests find it there. Events and progress polls suspend their connection, and a callback
 * from the session leaves the reply in the Request and resumes it, so handle() runs again and
 * sends it. Pool threads and the sweeper share sessions_, which mutex_ guards.
 */
#include "apps/web/web_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "apps/web/event_decoder.h"
#include "apps/web/random_token.h"
#include "apps/web/static_assets.h"
#include "base/json_quote.h"
#include "base/markup_escape.h"
#include "base/utf8.h"
#include "host/fw/messages.h"

namespace web {

namespace {

// Applies to the body of every path but /event, which has its own limit; handle() picks between
// them.
constexpr std::size_t kMaxLoginBytes = 4 * 1024;
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;  // a connection's whole memory for headers
constexpr const char* kCookie = "vmq_session";

// The tool buttons: a click on one runs a report (or the designer's data),
// and waits for a free report worker first.
bool runs_report(const Event& event) {
  // A File event counts only while its none flag is unset; with the flag set it is posted as an
  // ordinary command.
  if (event.kind == EventKind::File && !event.none) return true;
  return event.kind == EventKind::Click &&
         (event.name == "sbtPrint" || event.name == "sbtPreview" || event.name == "sbtReportEdit");
}

// Decodes form encoding: "a%2Bb+c" becomes "a+b c". On a bad escape ok becomes false and the
// result is empty; ok is never set to true here, so a caller can pass one flag through several
// calls and test it once.
std::string url_decode(std::string_view text, bool& ok) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%') {
      unsigned value = 0;
      // Both digits must lie inside the text: "%4" at the end has size 2 and i + 2 = 2, so it is
      // refused before from_chars could read past the end.
      if (i + 2 >= text.size()) {
        ok = false;
        return {};
      }
      // The end pointer is the real check: from_chars is content with one digit, so "%4G" gives 4
      // but stops before the G and is refused.
      const auto result = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
      if (result.ptr != text.data() + i + 3) {
        ok = false;
        return {};
      }
      out += static_cast<char>(value);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// name=value&... of a form; a field given twice, bytes that are not UTF-8
// or control characters make the whole form unreadable.
std::map<std::string, std::string> form_fields(std::string_view body, bool& ok) {
  std::map<std::string, std::string> fields;
  ok = true;
  std::size_t start = 0;
  // The bound is <= so that a trailing '&' is seen: "a=1&" leaves start at 4, equal to the size,
  // and the empty last pair has no '=' and fails the form. Without it, "a=1" moves start to 4,
  // past the size of 3, and the loop ends. An empty body gives no fields and stays ok.
  while (start <= body.size() && !body.empty()) {
    const auto end = std::min(body.find('&', start), body.size());
    const auto pair = body.substr(start, end - start);
    const auto equals = pair.find('=');
    if (equals == std::string_view::npos) {
      ok = false;
      return {};
    }
    std::string name = url_decode(pair.substr(0, equals), ok);
    std::string value = url_decode(pair.substr(equals + 1), ok);
    // emplace reports false when the name is already there, which is how a repeated field is
    // caught.
    if (!ok || !base::is_valid_utf8(value) || !fields.emplace(std::move(name), std::move(value)).second) {
      ok = false;
      return {};
    }
    start = end + 1;
  }
  // The worker reads user, password and address as one line each, so a line break inside a value
  // would shift the lines after it. The cast matters where char is signed: UTF-8 bytes from 0x80
  // up would otherwise be negative and count as control characters.
  for (const auto& [name, value] : fields)
    for (const char c : value)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ok = false;
  return fields;
}

// An absent header and an empty one both come back as "", so callers can not tell them apart.
std::string header(MHD_Connection* connection, const char* name) {
  const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  return value != nullptr ? value : "";
}

std::string cookie(MHD_Connection* connection, const char* name) {
  const char* value = MHD_lookup_connection_value(connection, MHD_COOKIE_KIND, name);
  return value != nullptr ? value : "";
}

// Goes on the pages, JSON, files and static assets alike. The policy allows scripts and styles
// only from this server's own files, so inline script or style written into a page would be
// blocked by the browser. no-store keeps session pages and downloaded data out of the browser's
// cache.
void security_headers(MHD_Response* response) {
  MHD_add_response_header(response, "Content-Security-Policy",
                          "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
                          "connect-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'");
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
  MHD_add_response_header(response, "X-Frame-Options", "DENY");
  MHD_add_response_header(response, "Referrer-Policy", "same-origin");
  MHD_add_response_header(response, "Cache-Control", "no-store");
}

int send(MHD_Connection* connection, unsigned status, std::string body, const char* type,
         const std::vector<std::pair<std::string, std::string>>& headers = {}) {
  // The copy is needed because body ends with this call while the response is sent later.
  MHD_Response* response = MHD_create_response_from_buffer(body.size(), body.data(), MHD_RESPMEM_MUST_COPY);
  if (response == nullptr) return MHD_NO;
  security_headers(response);
  MHD_add_response_header(response, "Content-Type", type);
  for (const auto& [name, value] : headers) MHD_add_response_header(response, name.c_str(), value.c_str());
  const auto result = MHD_queue_response(connection, status, response);
  // Drops only our reference; a queued response is kept by libmicrohttpd until it has been sent.
  MHD_destroy_response(response);
  return result;
}

int send_json(MHD_Connection* connection, unsigned status, const std::string& body) {
  return send(connection, status, body, "application/json; charset=utf-8");
}

// The shape the refusals of the data paths share: a JSON object with the text under "refused",
// beside the HTTP status. Login errors are shown as a page instead.
int refuse(MHD_Connection* connection, unsigned status, const std::string& text) {
  return send(connection, status, "{\"refused\":" + base::json_quote(text) + "}", "application/json; charset=utf-8");
}

// Replaces each {{name}} mark of a page. Values go in as they stand, so text that came from a user
// must be escaped for HTML by the caller.
std::string fill(std::string_view page, const std::map<std::string, std::string>& values) {
  std::string out(page);
  for (const auto& [name, value] : values) {
    const std::string mark = "{{" + name + "}}";
    // The search goes on behind the inserted value, so a value that contains its own mark is not
    // expanded again and can not loop for ever.
    for (auto at = out.find(mark); at != std::string::npos; at = out.find(mark, at + value.size()))
      out.replace(at, mark.size(), value);
  }
  return out;
}

// Throws ServerError when the file can not be opened; start() lets that end the start, while the
// download and preview paths turn it into a 404. An empty file gives an empty string.
std::string read_whole(const std::filesystem::path& file, const char* what) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ServerError(std::string("can not read the ") + what + " '" + file.string() + "'");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

MHD_Result as_result(int value) { return value == MHD_YES ? MHD_YES : MHD_NO; }

// libmicrohttpd calls plain functions; self is the WebServer that start() passed along with this
// pointer.
MHD_Result on_request(void* self, MHD_Connection* connection, const char* url, const char* method, const char*,
                      const char* upload, std::size_t* size, void** state) {
  return as_result(static_cast<WebServer*>(self)->handle(connection, url, method, upload, size, state));
}

void on_finished(void* self, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
  static_cast<WebServer*>(self)->finished(state);
}

}  // namespace

// What one HTTP request keeps between the calls of handle(). The pool thread alone fills body,
// too_large and limit; reply is written from a session's callback and so is touched only under
// mutex.
struct WebServer::Request {
  std::string body;
  bool too_large{false};
  std::size_t limit{0};
  bool suspended{false};
  std::mutex mutex;
  std::optional<std::string> reply;  // set by the session's thread
};

ListenAddress parse_listen(const std::string& text) {
  ListenAddress address;
  // The last colon divides address and port, since an IPv6 address has colons of its own:
  // "[::1]:8080" gives the host "[::1]" and the port "8080".
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) throw ServerError("listen must be ADDRESS:PORT, got '" + text + "'");
  std::string host = text.substr(0, colon);
  const std::string port = text.substr(colon + 1);
  // The whole text must be a number from 0 to 65535; an empty port, "80x" and "70000" are refused.
  // Port 0 is allowed: the system then picks a free one, which start() reads back into port_.
  const auto result = std::from_chars(port.data(), port.data() + port.size(), address.port);
  if (result.ec != std::errc{} || result.ptr != port.data() + port.size() || address.port < 0 || address.port > 65535)
    throw ServerError("listen: '" + port + "' is not a port number");
  // Only a bracketed host is taken as IPv6. "::1:80" without brackets goes to the IPv4 branch and
  // is refused there.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    in6_addr v6{};
    if (::inet_pton(AF_INET6, host.c_str(), &v6) != 1)
      throw ServerError("listen: '" + host + "' is not an IPv6 address");
    address.ipv6 = true;
    address.loopback = IN6_IS_ADDR_LOOPBACK(&v6);
  } else {
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) != 1)
      throw ServerError("listen: '" + host + "' is not an address (names are not looked up)");
    address.loopback = (ntohl(v4.s_addr) >> 24) == 127;
  }
  address.host = host;
  return address;
}

// The order carries the rule: loopback passes with any options, and the embedded engine is refused
// on other addresses before TLS is looked at, so neither a certificate nor a proxy lifts that.
void check_exposure(const ListenAddress& address, const ServerOptions& options) {
  if (address.loopback) return;
  if (options.embedded_engine)
    throw ServerError(
        "the embedded database has no login: serve listens only on a loopback address (127.0.0.1 or [::1])");
  const bool tls = !options.web.tls_certificate.empty() && !options.web.tls_key.empty();
  if (!tls && !options.web.behind_proxy)
    throw ServerError(
        "a non-loopback address needs tls_certificate and tls_key, or behind_proxy = 1 with a proxy that speaks TLS");
}

// limiter_ and slots_ are built from options_, as the parameter has been moved from by then;
// options_ must therefore stay declared before them in the class.
WebServer::WebServer(ServerOptions options)
    : options_(std::move(options)),
      limiter_(options_.login_failures, options_.login_window),
      slots_(options_.web.report_workers) {}

// The order matters: first the sweeper ends, so nothing walks the sessions any more, then the
// sessions go, and the daemon stops last, because libmicrohttpd must not be stopped while
// connections are still suspended.
WebServer::~WebServer() {
  {
    const std::lock_guard lock(mutex_);
    // Set under the mutex, so the sweeper can not test the flag, miss the notification and then
    // sleep on.
    stopping_ = true;
  }
  sweeper_wake_.notify_all();
  if (sweeper_.joinable()) sweeper_.join();
  decltype(sessions_) sessions;
  {
    const std::lock_guard lock(mutex_);
    // The map is emptied by a swap so that the sessions end after the lock is released; ending one
    // can wait for its worker.
    sessions.swap(sessions_);
  }
  sessions.clear();  // their replies resume any suspended request
  if (daemon_ != nullptr) MHD_stop_daemon(daemon_);
}

// Opens the listening socket and starts the threads. Address, exposure rule and TLS files are
// checked first, so a bad setting throws ServerError before a port is opened.
void WebServer::start() {
  address_ = parse_listen(options_.web.listen);
  check_exposure(address_, options_);
  // One of the two settings is enough to ask for TLS, so a forgotten key or certificate stops the
  // start instead of quietly serving plain HTTP.
  const bool tls = !options_.web.tls_certificate.empty() || !options_.web.tls_key.empty();
  if (tls) {
    if (options_.web.tls_certificate.empty() || options_.web.tls_key.empty())
      throw ServerError("TLS needs both tls_certificate and tls_key");
    tls_certificate_ = read_whole(options_.web.tls_certificate, "TLS certificate");
    tls_key_ = read_whole(options_.web.tls_key, "TLS key");
  }
  sockaddr_storage storage{};
  if (address_.ipv6) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(address_.port));
    ::inet_pton(AF_INET6, address_.host.c_str(), &v6->sin6_addr);
  } else {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(address_.port));
    ::inet_pton(AF_INET, address_.host.c_str(), &v4->sin_addr);
  }
  // serve_event and serve_events depend on MHD_ALLOW_SUSPEND_RESUME; without it their connections
  // can not be suspended.
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
  if (address_.ipv6) flags |= MHD_USE_IPv6;
  if (tls) flags |= MHD_USE_TLS;
  // The pool of 4 threads means handle() can run for several requests at once, which is why shared
  // state needs mutex_. The connection limit grows with the sessions, four for each and 64 to
  // spare: with max_sessions at 50 it is 264. The array must end with MHD_OPTION_END, added last
  // below.
  std::vector<MHD_OptionItem> items{
      {MHD_OPTION_SOCK_ADDR, 0, &storage},
      {MHD_OPTION_THREAD_POOL_SIZE, 4, nullptr},
      {MHD_OPTION_CONNECTION_TIMEOUT, options_.slow_client_seconds, nullptr},
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(kMaxHeaderBytes), nullptr},
      {MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(options_.web.max_sessions) * 4 + 64, nullptr},
      {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&on_finished), this},
  };
  // Behind a proxy every browser comes from the proxy's address.
  if (!options_.web.behind_proxy) items.push_back({MHD_OPTION_PER_IP_CONNECTION_LIMIT, 64, nullptr});
  if (tls) {
    items.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, tls_certificate_.data()});
    items.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, tls_key_.data()});
  }
  items.push_back({MHD_OPTION_END, 0, nullptr});
  // The port argument is 0 because MHD_OPTION_SOCK_ADDR already carries both address and port.
  daemon_ =
      MHD_start_daemon(flags, 0, nullptr, nullptr, &on_request, this, MHD_OPTION_ARRAY, items.data(), MHD_OPTION_END);
  if (daemon_ == nullptr)
    throw ServerError("can not listen on " + options_.web.listen + " (in use, or not this machine's address)");
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  port_ = info != nullptr ? info->port : address_.port;
  // Started last, so a start that throws leaves no thread behind.
  sweeper_ = std::thread([this] { sweep(); });
}

// Runs in its own thread, a round about every five seconds. Each round answers the waiting
// progress polls, which bounds how long a long poll stays open, and then drops idle and closed
// sessions.
void WebServer::sweep() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // There is no predicate: an early wake only brings the next round forward, and stopping_ is
    // tested again right after.
    sweeper_wake_.wait_for(lock, std::chrono::seconds(5));
    if (stopping_) break;
    // The copied pointers keep each session alive during the walk even if a logout erases it from
    // the map meanwhile. The lock has to be given up before close_idle, which takes mutex_ itself.
    const auto sessions = sessions_;
    lock.unlock();
    for (const auto& [id, session] : sessions) session->release_waiters();
    close_idle(options_.now());
    lock.lock();
  }
}

void WebServer::close_idle(std::chrono::steady_clock::time_point now) {
  std::vector<std::shared_ptr<WebSession>> closing;
  {
    const std::lock_guard lock(mutex_);
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      // A busy session is never idle, however long its report runs. The limit is inclusive: with
      // idle_minutes at 30, a session last active exactly 30 minutes ago goes.
      const bool idle =
          !it->second->busy() && now - it->second->last_activity() >= std::chrono::minutes(options_.web.idle_minutes);
      // A session that has closed by itself is dropped here too, whatever its last activity. erase
      // gives the next position, so only the other branch advances the iterator.
      if (idle || it->second->closed()) {
        closing.push_back(it->second);
        it = sessions_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Outside the lock: closing waits for the worker to end.
}

std::size_t WebServer::session_count() const {
  const std::lock_guard lock(mutex_);
  return sessions_.size();
}

// The browser's session, or null when the cookie is absent, has a length other than 64, or names
// an unknown or closed session. A closed one thus counts as gone before the sweeper has removed
// it. The returned pointer keeps the session alive for the handler even if it leaves the map
// meanwhile.
std::shared_ptr<WebSession> WebServer::session_of(MHD_Connection* connection) const {
  const std::string id = cookie(connection, kCookie);
  if (id.size() != 64) return nullptr;
  const std::lock_guard lock(mutex_);
  const auto found = sessions_.find(id);
  if (found == sessions_.end() || found->second->closed()) return nullptr;
  return found->second;
}

// The client's address as text, used for the login limit, the log and the worker's third login
// line. It is empty when libmicrohttpd knows no address.
std::string WebServer::remote_address(MHD_Connection* connection) const {
  if (options_.web.behind_proxy) {
    // The proxy says who its client was (proxy_set_header X-Real-IP).
    const std::string forwarded = header(connection, "X-Real-IP");
    // Only the parse result counts: a header that is not a plain IPv4 or IPv6 address is passed
    // over and the connection's own address is used. The IPv6 buffer is large enough for both
    // kinds.
    in6_addr ignored{};
    if (::inet_pton(AF_INET, forwarded.c_str(), &ignored) == 1 ||
        ::inet_pton(AF_INET6, forwarded.c_str(), &ignored) == 1)
      return forwarded;
  }
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (info == nullptr || info->client_addr == nullptr) return "";
  char text[INET6_ADDRSTRLEN] = {};
  if (info->client_addr->sa_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(info->client_addr)->sin6_addr, text, sizeof text);
  else
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(info->client_addr)->sin_addr, text, sizeof text);
  return text;
}

// Clearing sends the same name and path with an empty value and Max-Age=0, which makes the browser
// delete the cookie it holds.
std::string WebServer::session_cookie(const std::string& id, bool clear) const {
  std::string text = std::string(kCookie) + "=" + (clear ? "" : id) + "; Path=/; HttpOnly; SameSite=Strict";
  // Secure is left out on plain HTTP, where a browser may refuse to keep or return such a cookie
  // and the login would not stick. Behind a proxy the browser's side is taken to be TLS.
  if (!options_.web.tls_certificate.empty() || options_.web.behind_proxy) text += "; Secure";
  if (clear) text += "; Max-Age=0";
  return text;
}

// A browser names the page a request comes from; one of another site is
// refused. No Origin (an older browser, a script) leaves the CSRF token as
// the check.
bool WebServer::origin_allowed(MHD_Connection* connection) const {
  const std::string origin = header(connection, "Origin");
  if (origin.empty()) return true;
  const std::string host = header(connection, "Host");
  return !host.empty() && (origin == "http://" + host || origin == "https://" + host);
}

// An HTML form sends the token as a field and the page's script sends it in a header; an empty
// form_token means the header is looked at. Both the origin and the token must pass.
bool WebServer::csrf_allowed(MHD_Connection* connection, const WebSession& session,
                             const std::string& form_token) const {
  const std::string given = form_token.empty() ? header(connection, "X-CSRF-Token") : form_token;
  return origin_allowed(connection) && same_token(given, session.csrf());
}

// libmicrohttpd keeps each request's state as a void*: it is owned there
// from the first call to the end of the request.
void WebServer::finished(void** state) {
  const std::unique_ptr<Request> request(static_cast<Request*>(*state));
  *state = nullptr;
}

// libmicrohttpd calls this several times for one request: once with the headers, once for each
// piece of body, then with a size of 0 when the body is complete. A suspended request comes
// through here once more after it is resumed.
int WebServer::handle(MHD_Connection* connection, const char* url_text, const char* method_text, const char* upload,
                      std::size_t* size, void** state) {
  const std::string url = url_text;
  const std::string method = method_text;
  if (*state == nullptr) {
    auto request = std::make_unique<Request>();
    request->limit = url == "/event" ? kMaxEventBytes : kMaxLoginBytes;
    *state = request.release();
    // The first call only sets up the state; answering waits until the body has been read.
    return MHD_YES;
  }
  auto& request = *static_cast<Request*>(*state);
  // Bytes over the limit are thrown away but still reported as taken by setting *size to 0, so the
  // upload runs to its end and the refusal can be sent. With a limit of 4096 and 4000 bytes held,
  // a piece of 200 sets too_large.
  if (*size != 0) {
    if (request.body.size() + *size > request.limit)
      request.too_large = true;
    else
      request.body.append(upload, *size);
    *size = 0;
    return MHD_YES;
  }
  {
    // A resumed request arrives here with its reply set. This test must come before the routing,
    // or the same event would be posted to the session a second time.
    const std::lock_guard lock(request.mutex);
    if (request.reply) return send_json(connection, MHD_HTTP_OK, *request.reply);
  }
  if (request.too_large) return refuse(connection, MHD_HTTP_CONTENT_TOO_LARGE, "O pedido é grande demais.");

  if (method == "GET" || method == "HEAD") {
    if (url == "/") return serve_page(connection);
    if (url.starts_with("/static/")) {
      // 8 is the length of "/static/", so "/static/app.js" looks up "app.js".
      const Asset* asset = find_asset(std::string_view(url).substr(8));
      // The HTML assets are templates with unfilled marks; they go out only through the page and
      // login handlers.
      if (asset == nullptr || asset->name.ends_with(".html"))
        return refuse(connection, MHD_HTTP_NOT_FOUND, "Não encontrado.");
      // Assets are part of the program and outlive any response, so they are sent without a copy.
      // The const_cast only suits the library's parameter type.
      MHD_Response* response = MHD_create_response_from_buffer(
          asset->body.size(), const_cast<char*>(asset->body.data()), MHD_RESPMEM_PERSISTENT);
      security_headers(response);
      // A string_view need not end in a zero byte, which the header call requires, hence the
      // std::string.
      MHD_add_response_header(response, "Content-Type", std::string(asset->content_type).c_str());
      const auto result = MHD_queue_response(connection, MHD_HTTP_OK, response);
      MHD_destroy_response(response);
      return result;
    }
    if (url == "/events") return serve_events(connection, request);
    // Browsers ask for it on their own; the page has none.
    if (url == "/favicon.ico") return send(connection, MHD_HTTP_NO_CONTENT, "", "image/x-icon");
    // A download is handed out once: only to a GET, never to a HEAD.
    if (url.starts_with("/download/") && method == "GET") return serve_download(connection, url);
    if (url.starts_with("/preview/")) return serve_preview(connection, url);
    return refuse(connection, MHD_HTTP_NOT_FOUND, "Não encontrado.");
  }
  if (method == "POST") {
    if (url == "/login") return serve_login(connection, request);
    if (url == "/logout") return serve_logout(connection, request);
    if (url == "/event") return serve_event(connection, request);
    if (url == "/cancel") return serve_cancel(connection, request);
    return refuse(connection, MHD_HTTP_NOT_FOUND, "Não encontrado.");
  }
  return send(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "", "text/plain", {{"Allow", "GET, HEAD, POST"}});
}

// "/" is the screen for a browser with a live session and the login page for any other, so login
// and logout both simply redirect here.
int WebServer::serve_page(MHD_Connection* connection) {
  if (auto session = session_of(connection)) {
    const Asset* page = find_asset("screen.html");
    return send(connection, MHD_HTTP_OK,
                fill(page->body, {{"csrf", session->csrf()}, {"user", base::markup_escaped(session->user())}}),
                "text/html; charset=utf-8");
  }
  const Asset* page = find_asset("login.html");
  return send(connection, MHD_HTTP_OK, fill(page->body, {{"error", ""}}), "text/html; charset=utf-8");
}

// The cheap checks come first: origin, form, login limit and session count are all settled before
// a worker process is started.
int WebServer::serve_login(MHD_Connection* connection, Request& request) {
  const auto login_page = [&](unsigned status, const std::string& error) {
    const Asset* page = find_asset("login.html");
    return send(connection, status,
                fill(page->body,
                     {{"error", "<p class=\"login-error\" role=\"alert\">" + base::markup_escaped(error) + "</p>"}}),
                "text/html; charset=utf-8");
  };
  if (!origin_allowed(connection)) return refuse(connection, MHD_HTTP_FORBIDDEN, "Origem recusada.");
  bool ok = false;
  auto fields = form_fields(request.body, ok);
  // Exactly the two expected fields are accepted; an extra one is refused like a missing one.
  if (!ok || !fields.contains("user") || !fields.contains("password") || fields.size() != 2)
    return login_page(MHD_HTTP_BAD_REQUEST, "Informe o usuário e a senha.");
  const std::string user = fields["user"];
  std::string password = std::move(fields["password"]);
  const std::string address = remote_address(connection);
  const auto now = options_.now();
  if (!limiter_.allowed(user, address, now))
    return login_page(MHD_HTTP_TOO_MANY_REQUESTS, "Muitas tentativas de entrada. Tente novamente mais tarde.");
  // An empty user is accepted only with the embedded engine, which has no login.
  if (user.empty() && !options_.embedded_engine)
    return login_page(MHD_HTTP_BAD_REQUEST, "Informe o usuário e a senha.");
  if (session_count() >= static_cast<std::size_t>(options_.web.max_sessions))
    return login_page(MHD_HTTP_SERVICE_UNAVAILABLE, "O servidor atingiu o número máximo de sessões. Tente mais tarde.");

  // The worker connects with the login; a wrong one is told apart only in
  // the server's log, so the page does not say which part was wrong.
  std::unique_ptr<WorkerProcess> worker;
  // Stays empty when the worker can not be started, a line can not be sent or no answer comes; all
  // of these end like a refused login. The three lines must go in the order the worker reads them:
  // user, password, address.
  std::optional<std::string> answer;
  try {
    worker = std::make_unique<WorkerProcess>(options_.worker_program, options_.worker_arguments);
    if (worker->send(user) && worker->send(password) && worker->send(address)) answer = worker->receive();
  } catch (const std::exception& error) {
    std::cerr << "vmq35000 serve: " << error.what() << "\n";
  }
  password.assign(password.size(), '\0');
  if (!answer || *answer != R"({"ready":true})") {
    if (answer)
      std::cerr << "vmq35000 serve: login of '" << host::EchoText(user) << "' from " << address
                << " refused: " << host::EchoText(*answer) << "\n";
    limiter_.failed(user, address, now);
    return login_page(MHD_HTTP_UNAUTHORIZED, "Usuário ou senha inválidos.");
  }
  limiter_.succeeded(user);
  auto session =
      std::make_shared<WebSession>(random_token(), random_token(), user, address, std::move(worker), slots_, now);
  // Taken as a copy now, because the pointer is moved into the map below and the cookie still
  // needs the id.
  const std::string id = session->id();
  {
    const std::lock_guard lock(mutex_);
    sessions_.emplace(id, std::move(session));
  }
  // 303 makes the browser fetch "/" with a GET, so reloading the page does not send the password
  // again.
  return send(connection, MHD_HTTP_SEE_OTHER, "", "text/plain",
              {{"Location", "/"}, {"Set-Cookie", session_cookie(id, false)}});
}

int WebServer::serve_logout(MHD_Connection* connection, Request& request) {
  auto session = session_of(connection);
  if (session == nullptr) return send(connection, MHD_HTTP_SEE_OTHER, "", "text/plain", {{"Location", "/"}});
  bool ok = false;
  auto fields = form_fields(request.body, ok);
  // An unreadable form passes an empty token, which makes csrf_allowed look at the header instead.
  if (!csrf_allowed(connection, *session, ok ? fields["csrf"] : std::string()))
    return refuse(connection, MHD_HTTP_FORBIDDEN, "Pedido recusado (token ausente ou inválido).");
  {
    // The local pointer still holds the session while it is erased, so its worker is not closed
    // under the lock; the reset below lets go of it.
    const std::lock_guard lock(mutex_);
    sessions_.erase(session->id());
  }
  session.reset();  // the last holder closes the worker
  return send(connection, MHD_HTTP_SEE_OTHER, "", "text/plain",
              {{"Location", "/"}, {"Set-Cookie", session_cookie("", true)}});
}

int WebServer::serve_cancel(MHD_Connection* connection, Request&) {
  auto session = session_of(connection);
  if (session == nullptr) return refuse(connection, MHD_HTTP_UNAUTHORIZED, "A sessão terminou. Entre novamente.");
  if (!csrf_allowed(connection, *session, {}))
    return refuse(connection, MHD_HTTP_FORBIDDEN, "Pedido recusado (token ausente ou inválido).");
  // Goes straight to the session and is answered at once, without suspending the connection. The
  // reply says that the request was passed on, not that the report has ended.
  session->cancel_report();
  return send_json(connection, MHD_HTTP_OK, R"({"cancelled":true})");
}

int WebServer::serve_event(MHD_Connection* connection, Request& request) {
  auto session = session_of(connection);
  if (session == nullptr) return refuse(connection, MHD_HTTP_UNAUTHORIZED, "A sessão terminou. Entre novamente.");
  if (!csrf_allowed(connection, *session, {}))
    return refuse(connection, MHD_HTTP_FORBIDDEN, "Pedido recusado (token ausente ou inválido).");
  Event event;
  // Decoding comes before the suspend, so a malformed event can still be refused directly with a
  // 400.
  try {
    event = decode_event(request.body);
  } catch (const EventError& error) {
    return refuse(connection, MHD_HTTP_BAD_REQUEST, std::string("Evento recusado: ") + error.what());
  }
  // The answer comes from the session's thread; until then the request
  // holds no thread of the server's.
  MHD_suspend_connection(connection);
  // The connection must already be suspended here, since the reply can come from the session's
  // thread before post() returns. The callback may hold request by reference because the request
  // is not finished while its connection is suspended.
  const bool posted = session->post(
      command_line(event), runs_report(event),
      [&request, connection](std::string reply) {
        {
          const std::lock_guard lock(request.mutex);
          request.reply = std::move(reply);
        }
        // Called after the lock is released: once resumed, another thread may send the reply and
        // free the request, mutex included, so nothing here may touch request afterwards.
        MHD_resume_connection(connection);
      },
      options_.now());
  // When the session takes no more events, the reply is set here instead; otherwise the connection
  // would stay suspended.
  if (!posted) {
    {
      const std::lock_guard lock(request.mutex);
      request.reply = R"({"closed":true})";
    }
    MHD_resume_connection(connection);
  }
  return MHD_YES;
}

// A long poll: the answer waits (holding no thread) until the running
// report says something new, it ends, or the sweeper's next round.
int WebServer::serve_events(MHD_Connection* connection, Request& request) {
  auto session = session_of(connection);
  if (session == nullptr) return refuse(connection, MHD_HTTP_UNAUTHORIZED, "A sessão terminou. Entre novamente.");
  const char* after_text = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "after");
  std::uint64_t after = 0;
  // The number after which progress counts as new; without the parameter it is 0. "after=7" gives
  // 7, while "7x" or an empty value is refused.
  if (after_text != nullptr) {
    const std::string_view text(after_text);
    const auto result = std::from_chars(text.data(), text.data() + text.size(), after);
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size())
      return refuse(connection, MHD_HTTP_BAD_REQUEST, "Pedido recusado.");
  }
  MHD_suspend_connection(connection);
  // The same hand-over as in serve_event: suspend first, store the reply under the lock, resume
  // last.
  const bool waiting = session->wait_progress(after, [&request, connection](std::string reply) {
    {
      const std::lock_guard lock(request.mutex);
      request.reply = std::move(reply);
    }
    MHD_resume_connection(connection);
  });
  if (!waiting) {
    {
      const std::lock_guard lock(request.mutex);
      request.reply = R"({"closed":true})";
    }
    MHD_resume_connection(connection);
  }
  return MHD_YES;
}

int WebServer::serve_download(MHD_Connection* connection, const std::string& url) {
  auto session = session_of(connection);
  if (session == nullptr) return refuse(connection, MHD_HTTP_UNAUTHORIZED, "A sessão terminou. Entre novamente.");
  // Taking the download uses up its token before the file is read, so a file that can not be read
  // is not offered again under the same address.
  const auto download = session->take_download(url.substr(std::strlen("/download/")));
  if (!download) return refuse(connection, MHD_HTTP_NOT_FOUND, "Este arquivo já foi baixado ou não existe.");
  std::string body;
  try {
    body = read_whole(download->path, "download");
  } catch (const ServerError&) {
    return refuse(connection, MHD_HTTP_NOT_FOUND, "Este arquivo não existe mais.");
  }
  // The name is ours (apps/web/session_worker.cpp); ASCII for the plain
  // parameter, UTF-8 in the extended one.
  std::string ascii;
  std::string encoded;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const unsigned char c : download->name) {
    // Quotes and backslashes would break the quoted parameter, so they become '_' like every byte
    // outside printable ASCII. "relatório.pdf" gives "relat__rio.pdf" here, as ó is two bytes in
    // UTF-8, and "relat%C3%B3rio.pdf" in the extended parameter.
    ascii += (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') ? static_cast<char>(c) : '_';
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  // The type follows the stored file's extension, not the name shown to the user; an unlisted
  // extension goes out as plain bytes.
  const auto extension = std::filesystem::path(download->path).extension().string();
  const char* type = extension == ".pdf"    ? "application/pdf"
                     : extension == ".xlsx" ? "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"
                     : extension == ".csv"  ? "text/csv; charset=utf-8"
                     : extension == ".html" ? "text/html; charset=utf-8"
                                            : "application/octet-stream";
  return send(connection, MHD_HTTP_OK, std::move(body), type,
              {{"Content-Disposition", "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + encoded}});
}

int WebServer::serve_preview(MHD_Connection* connection, const std::string& url) {
  auto session = session_of(connection);
  if (session == nullptr) return refuse(connection, MHD_HTTP_UNAUTHORIZED, "A sessão terminou. Entre novamente.");
  // /preview/<token>/<n>.png
  const std::string rest = url.substr(std::strlen("/preview/"));
  const auto slash = rest.find('/');
  if (slash == std::string::npos || !rest.ends_with(".png"))
    return refuse(connection, MHD_HTTP_NOT_FOUND, "Não encontrado.");
  // The 4 is the length of ".png". For "ab12/3.png" the size is 10 and the slash is at 4, so one
  // character, "3", is left. The length can not go below zero, because ".png" has no slash and so
  // lies wholly behind it.
  const std::string number = rest.substr(slash + 1, rest.size() - slash - 1 - 4);
  int page = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), page);
  // The whole text must be a number, so "/preview/ab12/.png" and a second slash in the path are
  // both refused.
  if (result.ec != std::errc{} || result.ptr != number.data() + number.size())
    return refuse(connection, MHD_HTTP_NOT_FOUND, "Não encontrado.");
  const auto path = session->preview_page(rest.substr(0, slash), page);
  if (!path) return refuse(connection, MHD_HTTP_NOT_FOUND, "Não encontrado.");
  std::string body;
  try {
    body = read_whole(*path, "preview page");
  } catch (const ServerError&) {
    return refuse(connection, MHD_HTTP_NOT_FOUND, "Não encontrado.");
  }
  return send(connection, MHD_HTTP_OK, std::move(body), "image/png");
}

}  // namespace web
