/*
 * Makes a throwaway certificate with GnuTLS and sends one HTTP request over TLS on loopback. A
 * test first writes the key and certificate to a folder, starts a server with those files, and
 * then calls tls_request, which opens a new connection each time, reads until the server ends it
 * and hands the whole text to parse_reply. Nothing is shared between calls, and failures come out
 * as std::runtime_error.
 */
#include "tls_client.h"

#include <arpa/inet.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <stdexcept>

namespace web_test {

namespace {

// GnuTLS reports errors as negative codes; zero and positive results, such as a count of bytes
// sent, pass.
void check(int result, const char* what) {
  if (result < 0) throw std::runtime_error(std::string(what) + ": " + gnutls_strerror(result));
}

// A datum carries its own length, so exactly that many bytes are written and no terminator is
// looked for.
void write_datum(const std::filesystem::path& file, const gnutls_datum_t& datum) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(datum.data), datum.size);
}

}  // namespace

// The folder must exist already. Files of the same names in it are overwritten.
TlsFiles make_self_signed(const std::filesystem::path& folder) {
  gnutls_x509_privkey_t key = nullptr;
  gnutls_x509_crt_t crt = nullptr;
  check(gnutls_x509_privkey_init(&key), "key");
  // For ECDSA the size argument can hold a curve instead of a number of bits, which is what the
  // macro packs into it.
  check(gnutls_x509_privkey_generate(key, GNUTLS_PK_ECDSA, GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1), 0), "key");
  check(gnutls_x509_crt_init(&crt), "certificate");
  const std::time_t now = std::time(nullptr);
  const unsigned char serial[] = {1};
  check(gnutls_x509_crt_set_version(crt, 3), "version");
  check(gnutls_x509_crt_set_serial(crt, serial, sizeof serial), "serial");
  // Valid around whenever the test runs.
  check(gnutls_x509_crt_set_activation_time(crt, now - 86400), "activation");
  // With 86400 seconds on each side, the certificate is valid from a day ago until a day ahead.
  check(gnutls_x509_crt_set_expiration_time(crt, now + 86400), "expiration");
  check(gnutls_x509_crt_set_key(crt, key), "public key");
  const char* error = nullptr;
  check(gnutls_x509_crt_set_dn(crt, "CN=127.0.0.1", &error), "name");
  // The certificate is its own issuer, which makes it self-signed. Signing comes after all the
  // fields are set, because the signature covers them.
  check(gnutls_x509_crt_sign2(crt, crt, key, GNUTLS_DIG_SHA256, 0), "signature");
  gnutls_datum_t pem{};
  TlsFiles files{folder / "web.crt", folder / "web.key"};
  check(gnutls_x509_crt_export2(crt, GNUTLS_X509_FMT_PEM, &pem), "export");
  write_datum(files.certificate, pem);
  gnutls_free(pem.data);
  // The export allocates new memory for each call, so the datum is freed above before it is used
  // again for the key.
  check(gnutls_x509_privkey_export2(key, GNUTLS_X509_FMT_PEM, &pem), "export");
  write_datum(files.key, pem);
  gnutls_free(pem.data);
  gnutls_x509_crt_deinit(crt);
  gnutls_x509_privkey_deinit(key);
  return files;
}

Reply tls_request(int port, const Call& call) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    throw std::runtime_error("can not connect to the server");
  }
  // Both start as null so that the handler below can tell which of them were made before a
  // failure.
  gnutls_certificate_credentials_t credentials = nullptr;
  gnutls_session_t session = nullptr;
  std::string text;
  try {
    check(gnutls_certificate_allocate_credentials(&credentials), "credentials");
    check(gnutls_init(&session, GNUTLS_CLIENT), "session");
    check(gnutls_set_default_priority(session), "priority");
    check(gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, credentials), "credentials");
    gnutls_transport_set_int(session, fd);
    int result;
    // Codes that are not fatal, such as a warning alert or an interrupted call, only mean the
    // handshake must be called again.
    do {
      result = gnutls_handshake(session);
    } while (result < 0 && gnutls_error_is_fatal(result) == 0);
    check(result, "handshake");
    // The read loop ends only when the connection does, so the request asks the server to close it
    // after the reply.
    std::string request = call.method + " " + call.path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nConnection: close\r\n";
    for (const auto& [name, value] : call.headers) request += name + ": " + value + "\r\n";
    if (call.method == "POST") request += "Content-Length: " + std::to_string(call.body.size()) + "\r\n";
    request += "\r\n" + call.body;
    check(static_cast<int>(gnutls_record_send(session, request.data(), request.size())), "send");
    char buffer[16384];
    while (true) {
      const auto n = gnutls_record_recv(session, buffer, sizeof buffer);
      if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) continue;
      if (n <= 0) break;  // the end, or the server closing without a goodbye
      text.append(buffer, static_cast<std::size_t>(n));
    }
  } catch (...) {
    // The session goes first, since it refers to the credentials and GnuTLS does not copy them.
    if (session != nullptr) gnutls_deinit(session);
    if (credentials != nullptr) gnutls_certificate_free_credentials(credentials);
    ::close(fd);
    throw;
  }
  gnutls_deinit(session);
  gnutls_certificate_free_credentials(credentials);
  ::close(fd);
  return parse_reply(text);
}

}  // namespace web_test
