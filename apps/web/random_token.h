#pragma once
#include <string>

namespace web {

// 256 random bits from the kernel as 64 hexadecimal digits: session ids,
// CSRF tokens, download and preview tokens. Throws when the kernel gives
// none (nothing guessable is ever handed out instead).
std::string random_token();

// Compares in a time that does not depend on where they differ.
bool same_token(const std::string& a, const std::string& b);

}  // namespace web
