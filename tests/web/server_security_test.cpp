// The server's refusals, through real requests on loopback: every answer
// carries the security headers, nothing changes state without the
// session's token, and logins are limited.
#include <gtest/gtest.h>

#include <regex>

#include "web_fixture.h"

namespace {

using web_test::Browser;
using web_test::Reply;
using web_test::request;
using web_test::ServerSetup;
using web_test::TestServer;

// A missing header reads as an empty string, so the first two checks fail on it; the third alone
// would pass. unsafe-inline must be absent because it would let inline scripts run in spite of
// script-src 'self'.
void expect_security_headers(const Reply& reply) {
  const std::string policy = reply.header("content-security-policy");
  EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << policy;
  EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << policy;
  EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << policy;
  EXPECT_EQ(reply.header("x-content-type-options"), "nosniff");
}

TEST(WebSecurity, EveryAnswerCarriesTheSecurityHeaders) {
  TestServer server;
  Browser browser(server.port());
  for (const std::string path : {"/", "/static/app.js", "/static/app.css", "/static/missing.js", "/nothing"}) {
    SCOPED_TRACE(path);
    expect_security_headers(browser.get(path));
  }
  // Refusals must carry the headers too: here an event from a browser that has not logged in, and
  // below a method the pages do not use.
  expect_security_headers(browser.post("/event", "{}", false));
  expect_security_headers(request(server.port(), {"DELETE", "/", {}, {}}));
}

TEST(WebSecurity, NoPathTheClientNamesReachesTheFileSystem) {
  TestServer server;
  Browser browser(server.port());
  // A file that is served comes first, to show that /static/ works and that the refusals below are
  // about the paths.
  EXPECT_EQ(browser.get("/static/app.js").status, 200);
  EXPECT_EQ(browser.get("/static/app.js").header("content-type"), "text/javascript; charset=utf-8");
  // Parent folders are tried both plain and percent-encoded, since a check made before decoding
  // would miss the second form. The two HTML pages are not to be had as static files either.
  for (const std::string path :
       {"/static/../../../../etc/passwd", "/static/%2e%2e/%2e%2e/etc/passwd", "/static/login.html",
        "/static/screen.html", "/static/", "/download/../etc/passwd", "/preview/x/1.png", "/etc/passwd"}) {
    SCOPED_TRACE(path);
    const Reply reply = browser.get(path);
    EXPECT_NE(reply.status, 200);
    // The account file has a line that starts with root:, so its text would show up here even in
    // an answer with an error status.
    EXPECT_EQ(reply.body.find("root:"), std::string::npos);
  }
}

TEST(WebSecurity, ALoginGivesAnHttpOnlyStrictCookieOfARandomId) {
  TestServer server;
  Browser first(server.port());
  Browser second(server.port());
  ASSERT_EQ(first.login("ana", "x"), 303);
  ASSERT_EQ(second.login("ana", "x"), 303);
  // 64 hexadecimal digits are 32 bytes. regex_match needs the whole cookie to fit, so nothing may
  // come before or after the id.
  EXPECT_TRUE(std::regex_match(first.cookie(), std::regex("[0-9a-f]{64}"))) << first.cookie();
  EXPECT_NE(first.cookie(), second.cookie());
  EXPECT_NE(first.csrf(), second.csrf());
  // The token is handed to the page, while HttpOnly keeps the cookie from its scripts. If the two
  // were equal, the page would give away the session id.
  EXPECT_NE(first.cookie(), first.csrf());
  EXPECT_NE(first.set_cookie.find("; HttpOnly"), std::string::npos) << first.set_cookie;
  EXPECT_NE(first.set_cookie.find("; SameSite=Strict"), std::string::npos) << first.set_cookie;
  // Plain HTTP on loopback: a Secure cookie would never come back.
  EXPECT_EQ(first.set_cookie.find("Secure"), std::string::npos) << first.set_cookie;
}

// The proxy speaks HTTPS with the browser and plain HTTP with this server, so the attribute has to
// follow the setting and not the connection the request came in on.
TEST(WebSecurity, BehindAProxyTheCookieIsSecure) {
  ServerSetup setup;
  setup.web.behind_proxy = true;
  TestServer server(setup);
  Browser browser(server.port());
  ASSERT_EQ(browser.login("ana", "x"), 303);
  EXPECT_NE(browser.set_cookie.find("; Secure"), std::string::npos) << browser.set_cookie;
}

TEST(WebSecurity, EventsNeedTheSessionItsTokenAndOurOrigin) {
  TestServer server;
  Browser browser(server.port());
  ASSERT_EQ(browser.login("ana", "x"), 303);
  const std::string open = R"({"kind":"open"})";
  // An empty value leaves its header out altogether, so those rows test a missing header and not
  // an empty one.
  const auto headers_of = [&](std::string cookie, std::string token, std::string origin) {
    std::vector<std::pair<std::string, std::string>> list{{"Content-Type", "application/json"}};
    if (!cookie.empty()) list.emplace_back("Cookie", "vmq_session=" + cookie);
    if (!token.empty()) list.emplace_back("X-CSRF-Token", token);
    if (!origin.empty()) list.emplace_back("Origin", origin);
    return list;
  };
  // The port is part of an origin, so it has to be the one this server listens on.
  const std::string own = "http://127.0.0.1:" + std::to_string(server.port());
  struct Case {
    const char* what;
    std::string cookie, token, origin;
    int status;
  };
  // Each refused row spoils one thing and keeps the rest right. Without a known session the answer
  // is 401; with one, a wrong token or a foreign origin gives 403. The made-up values are 64
  // characters long, so it is not their length that refuses them. A request with no Origin header
  // is accepted on its session and token.
  const Case cases[] = {
      {"no session", "", browser.csrf(), "", 401},
      {"a made-up session", std::string(64, 'a'), browser.csrf(), "", 401},
      {"no token", browser.cookie(), "", "", 403},
      {"another token", browser.cookie(), std::string(64, '0'), "", 403},
      {"the session id as token", browser.cookie(), browser.cookie(), "", 403},
      {"a foreign origin", browser.cookie(), browser.csrf(), "https://evil.example", 403},
      {"our origin", browser.cookie(), browser.csrf(), own, 200},
      {"no origin", browser.cookie(), browser.csrf(), "", 200},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.what);
    // Sent with request and not through Browser, so that the cookie, token and origin are just the
    // ones in the row.
    EXPECT_EQ(request(server.port(), {"POST", "/event", headers_of(item.cookie, item.token, item.origin), open}).status,
              item.status);
  }
}

TEST(WebSecurity, MalformedAndOversizedEventsAreRefused) {
  TestServer server;
  Browser browser(server.port());
  ASSERT_EQ(browser.login("ana", "x"), 303);
  // Sound JSON with a key the event does not have gets the same 400 as text that is no JSON at
  // all.
  EXPECT_EQ(browser.post_event(R"({"kind":"open","x":1})").status, 400);
  EXPECT_EQ(browser.post_event("not json").status, 400);
  // The text alone is 65536 bytes, and the JSON around it takes the body past 64 KiB. Size has a
  // status of its own, 413 instead of 400.
  EXPECT_EQ(
      browser.post_event(R"({"kind":"type","name":"depIni","text":")" + std::string(64 * 1024, 'a') + "\"}").status,
      413);
  // The session is still there and takes the next good event.
  EXPECT_EQ(browser.post_event(R"({"kind":"open"})").status, 200);
}

TEST(WebSecurity, ASlowClientIsCutOff) {
  ServerSetup setup;
  // The test waits for the server to close the connection, so this limit is about how long it
  // takes.
  setup.slow_client_seconds = 1;
  TestServer server(setup);
  // Half a request, then silence: the server closes without an answer,
  // and goes on serving others.
  EXPECT_EQ(web_test::send_and_wait_for_close(server.port(), "GET / HTTP/1.1\r\nHost: 127"), "");
  EXPECT_EQ(Browser(server.port()).get("/").status, 200);
}

TEST(WebSecurity, OversizedHeadersAreRefused) {
  TestServer server;
  const std::string cookie(100 * 1024, 'a');
  const std::string answer = web_test::send_and_wait_for_close(
      server.port(), "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: vmq_session=" + cookie + "\r\n\r\n");
  // Only a success is ruled out: an error status and a connection closed without an answer both
  // pass.
  EXPECT_FALSE(answer.starts_with("HTTP/1.1 200")) << answer.substr(0, 200);
}

TEST(WebSecurity, LogoutNeedsTheTokenAndEndsTheSession) {
  TestServer server;
  Browser browser(server.port());
  ASSERT_EQ(browser.login("ana", "x"), 303);
  // Logged in but without the token, the logout is refused, and the count below shows that the
  // session lives on. Otherwise another site could log the user out.
  EXPECT_EQ(browser.post("/logout", "", false).status, 403);
  EXPECT_EQ(server.server().session_count(), 1u);
  // The logout takes its token from a form field, where the events take it from the X-CSRF-Token
  // header.
  const Reply out = browser.post("/logout", "csrf=" + browser.csrf(), false);
  EXPECT_EQ(out.status, 303);
  // Max-Age=0 makes the browser drop its cookie. The server forgets the session as well, so the
  // old id gets 401 even if it is sent again.
  EXPECT_NE(out.header("set-cookie").find("Max-Age=0"), std::string::npos);
  EXPECT_EQ(server.server().session_count(), 0u);
  EXPECT_EQ(browser.post_event(R"({"kind":"open"})").status, 401);
}

TEST(WebSecurity, AnIdleSessionIsClosedAndItsWorkerFreed) {
  ServerSetup setup;
  setup.web.idle_minutes = 10;
  TestServer server(setup);
  Browser browser(server.port());
  ASSERT_EQ(browser.login("ana", "x"), 303);
  ASSERT_EQ(browser.post_event(R"({"kind":"open"})").status, 200);
  // Time moves only on the test server's clock, and close_idle is called by hand with it, so
  // nothing here waits. Nine minutes is under the limit of ten and the session must survive.
  server.advance(std::chrono::minutes(9));
  server.server().close_idle(server.now());
  EXPECT_EQ(browser.post_event(R"({"kind":"state"})").status, 200);
  // Ten minutes after the last event and nineteen after the first one: the session is gone, and
  // its cookie is answered with 401.
  server.advance(std::chrono::minutes(10));
  server.server().close_idle(server.now());
  EXPECT_EQ(server.server().session_count(), 0u);
  EXPECT_EQ(browser.post_event(R"({"kind":"state"})").status, 401);
}

// The second login is another user's, so the limit is on the sessions of the whole server and not
// per user. It is answered 503, not 401: the login is not called wrong.
TEST(WebSecurity, SessionsStopAtTheirLimit) {
  ServerSetup setup;
  setup.web.max_sessions = 1;
  TestServer server(setup);
  Browser first(server.port());
  Browser second(server.port());
  EXPECT_EQ(first.login("ana", "x"), 303);
  EXPECT_EQ(second.login("bia", "x"), 503);
}

TEST(WebSecurity, LoginsAreLimitedPerUserAndPerAddress) {
  ServerSetup setup;
  setup.database = "/nonexistent/vmq35000-web-test.db";  // every login fails
  TestServer server(setup);
  Browser browser(server.port());
  // Five failures are answered 401 and the sixth try gets 429. All of them count for both ana and
  // the loopback address, which is why bia is refused below without a failure of her own.
  for (int attempt = 0; attempt < 5; ++attempt) EXPECT_EQ(browser.login("ana", "wrong"), 401) << attempt;
  EXPECT_EQ(browser.login("ana", "wrong"), 429);
  // The same address, another name: still this address's failures.
  EXPECT_EQ(browser.login("bia", "wrong"), 429);
  // Once the window has passed, the login is tried again.
  server.advance(std::chrono::minutes(16));
  // 401 and not 429: the login was tried again and failed on the database, which shows that the
  // limiter let it through.
  EXPECT_EQ(browser.login("ana", "wrong"), 401);
}

TEST(WebSecurity, ARefusedLoginDoesNotSayWhy) {
  ServerSetup setup;
  setup.database = "/nonexistent/vmq35000-web-test.db";
  TestServer server(setup);
  Browser browser(server.port());
  // Kept in a variable because the last request sends the same list with only an Origin added, so
  // its 403 can come from nothing else.
  auto list = std::vector<std::pair<std::string, std::string>>{{"Content-Type", "application/x-www-form-urlencoded"}};
  const Reply reply = request(server.port(), {"POST", "/login", list, "user=ana&password=x"});
  EXPECT_EQ(reply.status, 401);
  EXPECT_NE(reply.body.find("Usuário ou senha inválidos."), std::string::npos);
  // The word is part of the database's path, so finding it would mean that the connection's error
  // had reached the page.
  EXPECT_EQ(reply.body.find("nonexistent"), std::string::npos);
  // A login form from another site is refused before any attempt.
  list.emplace_back("Origin", "https://evil.example");
  EXPECT_EQ(request(server.port(), {"POST", "/login", list, "user=ana&password=x"}).status, 403);
}

}  // namespace
