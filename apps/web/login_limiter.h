#pragma once
// Failed logins counted per user name and per address over a window: past
// the limit for either, further attempts are refused until the oldest
// failure leaves the window, whether the password is right or not.
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace web {

class LoginLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  LoginLimiter(int failures, Clock::duration window) : failures_(failures), window_(window) {}

  bool allowed(const std::string& user, const std::string& address, Clock::time_point now);
  void failed(const std::string& user, const std::string& address, Clock::time_point now);
  // A right login forgets the user's failures (not the address's).
  void succeeded(const std::string& user);

 private:
  bool over(std::map<std::string, std::deque<Clock::time_point>>& table, const std::string& key, Clock::time_point now);
  int failures_;
  Clock::duration window_;
  std::mutex mutex_;
  std::map<std::string, std::deque<Clock::time_point>> by_user_;
  std::map<std::string, std::deque<Clock::time_point>> by_address_;
};

}  // namespace web
