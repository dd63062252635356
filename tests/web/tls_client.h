#pragma once
// HTTPS on loopback for the tests: a self-signed certificate made for the
// test, and one request over TLS (the certificate is not checked: the
// test made it).
#include <filesystem>
#include <string>

#include "http_client.h"

namespace web_test {

struct TlsFiles {
  std::filesystem::path certificate;
  std::filesystem::path key;
};

// A new key and a certificate for 127.0.0.1, as PEM files in `folder`.
TlsFiles make_self_signed(const std::filesystem::path& folder);

Reply tls_request(int port, const Call& call);

}  // namespace web_test
