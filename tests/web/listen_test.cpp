// Where the server may listen, and the login limiter's counting, on their
// own (the limiter through HTTP is in server_security_test.cpp).
#include <gtest/gtest.h>

#include "apps/web/login_limiter.h"
#include "apps/web/web_server.h"

namespace {

using web::ServerError;

TEST(WebListen, ReadsAddressesNotNames) {
  struct Case {
    const char* text;
    const char* host;
    int port;
    bool ipv6;
    bool loopback;
  };
  const Case cases[] = {
      {"127.0.0.1:8350", "127.0.0.1", 8350, false, true},
      {"127.1.2.3:80", "127.1.2.3", 80, false, true},
      {"[::1]:8350", "::1", 8350, true, true},
      {"0.0.0.0:443", "0.0.0.0", 443, false, false},
      {"10.0.0.5:8350", "10.0.0.5", 8350, false, false},
      {"[::]:8350", "::", 8350, true, false},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.text);
    const auto address = web::parse_listen(item.text);
    EXPECT_EQ(address.host, item.host);
    EXPECT_EQ(address.port, item.port);
    EXPECT_EQ(address.ipv6, item.ipv6);
    EXPECT_EQ(address.loopback, item.loopback);
  }
  // Each text breaks one rule: a name, a missing address or port, a port above 65535, an IPv6
  // address without brackets (whose port could not be told from its last group), or letters after
  // the port.
  for (const char* text :
       {"localhost:8350", "8350", "127.0.0.1", "127.0.0.1:", "127.0.0.1:70000", "::1:8350", "[::1]", "127.0.0.1:80x"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(web::parse_listen(text), ServerError);
  }
}

// Off loopback two things are needed together: an engine that is not embedded, and encryption by
// the server's own TLS or by a proxy in front. TLS does not make up for an embedded engine, as the
// second row shows.
TEST(WebListen, OffLoopbackNeedsALoginEngineAndTls) {
  const auto exposed = web::parse_listen("0.0.0.0:8350");
  const auto loopback = web::parse_listen("127.0.0.1:8350");
  struct Case {
    const char* what;
    bool embedded;
    bool tls;
    bool proxy;
    bool allowed_exposed;
  };
  const Case cases[] = {
      {"embedded engine", true, false, false, false},
      {"embedded engine with TLS", true, true, false, false},
      {"embedded engine behind a proxy", true, false, true, false},
      {"server engine, plain", false, false, false, false},
      {"server engine with TLS", false, true, false, true},
      {"server engine behind a proxy", false, false, true, true},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.what);
    web::ServerOptions options;
    options.embedded_engine = item.embedded;
    options.web.behind_proxy = item.proxy;
    if (item.tls) {
      options.web.tls_certificate = "cert.pem";
      options.web.tls_key = "key.pem";
    }
    // Loopback passes in every row, so a refusal below comes from the address together with the
    // options, not from the options alone.
    EXPECT_NO_THROW(web::check_exposure(loopback, options));
    if (item.allowed_exposed)
      EXPECT_NO_THROW(web::check_exposure(exposed, options));
    else
      EXPECT_THROW(web::check_exposure(exposed, options), ServerError);
  }
}

TEST(WebLoginLimiter, CountsFailuresPerUserAndPerAddressInTheWindow) {
  using Clock = web::LoginLimiter::Clock;
  web::LoginLimiter limiter(3, std::chrono::minutes(10));
  // An hour past the clock's epoch, so that start minus the ten minute window is still a positive
  // time.
  const Clock::time_point start{std::chrono::hours(1)};
  // The failures fall at 0, 1 and 2 seconds, and each try is still allowed beforehand because
  // fewer than three are counted by then.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(limiter.allowed("ana", "10.0.0.1", start));
    limiter.failed("ana", "10.0.0.1", start + std::chrono::seconds(i));
  }
  EXPECT_FALSE(limiter.allowed("ana", "10.0.0.2", start));  // the user, from elsewhere
  EXPECT_FALSE(limiter.allowed("bia", "10.0.0.1", start));  // the address, another user
  EXPECT_TRUE(limiter.allowed("bia", "10.0.0.2", start));
  // The first failure leaves the window: one more try.
  EXPECT_TRUE(limiter.allowed("ana", "10.0.0.3", start + std::chrono::minutes(10)));
  // A right login forgets the user's failures, not the address's.
  limiter.succeeded("ana");
  // Five seconds in, all three failures are still inside the window, so it is the right login that
  // frees ana and not the passing of time.
  EXPECT_TRUE(limiter.allowed("ana", "10.0.0.2", start + std::chrono::seconds(5)));
  EXPECT_FALSE(limiter.allowed("carla", "10.0.0.1", start + std::chrono::seconds(5)));
}

}  // namespace
