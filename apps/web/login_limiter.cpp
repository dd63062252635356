/*
 * Keeps the times of recent failures per user name and per address, and refuses a login while
 * either list holds the limit. One mutex guards both tables.
 */
#include "apps/web/login_limiter.h"

namespace web {

// Call with mutex_ held. Times are appended, so expired ones leave from the front; a key with none
// left is dropped.
bool LoginLimiter::over(std::map<std::string, std::deque<Clock::time_point>>& table, const std::string& key,
                        Clock::time_point now) {
  const auto found = table.find(key);
  if (found == table.end()) return false;
  auto& times = found->second;
  while (!times.empty() && now - times.front() >= window_) times.pop_front();
  if (times.empty()) {
    table.erase(found);
    return false;
  }
  return static_cast<int>(times.size()) >= failures_;
}

bool LoginLimiter::allowed(const std::string& user, const std::string& address, Clock::time_point now) {
  const std::lock_guard lock(mutex_);
  // Both lookups run before the test, so each table is pruned even when the other refuses.
  const bool user_over = over(by_user_, user, now);
  const bool address_over = over(by_address_, address, now);
  return !user_over && !address_over;
}

void LoginLimiter::failed(const std::string& user, const std::string& address, Clock::time_point now) {
  const std::lock_guard lock(mutex_);
  // Made-up names by the thousand must not grow the tables without end:
  // failures that left the window go first.
  constexpr std::size_t kSweepAt = 10000;
  for (auto* table : {&by_user_, &by_address_}) {
    if (table->size() < kSweepAt) continue;
    // The last time is the newest: once it has expired, so has the whole entry.
    for (auto it = table->begin(); it != table->end();)
      it = !it->second.empty() && now - it->second.back() >= window_ ? table->erase(it) : std::next(it);
  }
  by_user_[user].push_back(now);
  by_address_[address].push_back(now);
}

void LoginLimiter::succeeded(const std::string& user) {
  const std::lock_guard lock(mutex_);
  by_user_.erase(user);
}

}  // namespace web
