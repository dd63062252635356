#pragma once
// Plain HTTP/1.1 requests to a server on this machine's loopback, one
// connection each, as a browser's would arrive.
#include <map>
#include <string>
#include <vector>

namespace web_test {

struct Reply {
  int status{0};
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string header(const std::string& name) const;
};

struct Call {
  std::string method{"GET"};
  std::string path{"/"};
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// The reply in `text`, as read off the connection; throws std::runtime_error
// when it is not HTTP.
Reply parse_reply(const std::string& text);

// Throws std::runtime_error when the server can not be reached or answers
// something that is not HTTP.
Reply request(int port, const Call& call);

// The bytes as sent, for requests a browser would never make.
Reply raw_request(int port, const std::string& bytes);

// Sends `bytes` and then nothing more; returns what the server sent before
// it closed the connection (it waits for the close, however long it takes).
std::string send_and_wait_for_close(int port, const std::string& bytes);

}  // namespace web_test
