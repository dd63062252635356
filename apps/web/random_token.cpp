/*
 * Draws tokens from the kernel's random source and compares them without stopping at the first
 * difference.
 */
#include "apps/web/random_token.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace web {

std::string random_token() {
  unsigned char bytes[32];
  std::size_t got = 0;
  // The kernel may hand over fewer bytes than asked, or be interrupted by a signal.
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("no random bytes from the kernel");
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(64);
  for (const unsigned char byte : bytes) {
    // High half first: byte 0xA7 becomes "a7".
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

bool same_token(const std::string& a, const std::string& b) {
  // Two empty tokens do not match.
  if (a.size() != b.size() || a.empty()) return false;
  unsigned char differ = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

}  // namespace web
