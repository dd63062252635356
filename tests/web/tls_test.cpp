// The server speaking TLS itself, with the certificate and key the
// settings name: HTTPS answers with the same headers, the session cookie
// is Secure, and plain HTTP on that port gets no page.
#include <gtest/gtest.h>

#include <filesystem>

#include "temp_folder.h"
#include "tls_client.h"
#include "web_fixture.h"

namespace {

namespace fs = std::filesystem;
using web_test::ServerSetup;
using web_test::TestServer;

TEST(WebTls, ServesHttpsWithASecureCookie) {
  const fs::path dir = test_support::make_temp_folder("vmq-web-tls-");
  const auto files = web_test::make_self_signed(dir);
  ServerSetup setup;
  setup.web.tls_certificate = files.certificate;
  setup.web.tls_key = files.key;
  TestServer server(setup);

  const auto page = web_test::tls_request(server.port(), {"GET", "/", {}, {}});
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.header("content-security-policy").find("frame-ancestors 'none'"), std::string::npos);
  EXPECT_NE(page.body.find("action=\"/login\""), std::string::npos);

  const auto login = web_test::tls_request(
      server.port(),
      {"POST", "/login", {{"Content-Type", "application/x-www-form-urlencoded"}}, "user=ana&password=x"});
  EXPECT_EQ(login.status, 303);
  EXPECT_NE(login.header("set-cookie").find("; Secure"), std::string::npos) << login.header("set-cookie");

  const std::string plain = web_test::send_and_wait_for_close(server.port(), "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_FALSE(plain.starts_with("HTTP/1.1 200"));
  fs::remove_all(dir);
}

TEST(WebTls, AKeyWithoutItsCertificateIsRefused) {
  web::ServerOptions options;
  options.web.listen = "127.0.0.1:0";
  options.web.tls_key = "/nonexistent/web.key";
  web::WebServer server(options);
  EXPECT_THROW(server.start(), web::ServerError);
  options.web.tls_certificate = "/nonexistent/web.crt";
  web::WebServer unreadable(options);
  EXPECT_THROW(unreadable.start(), web::ServerError);
}

}  // namespace
