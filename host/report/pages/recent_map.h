#pragma once
// A bounded map of what was used lately, by text key. Entries go into the
// newer of two generations; when it is full (its entries' cost reaches the
// bound: one an entry, or what the caller's cost gives, such as bytes), the
// older generation is dropped and the newer becomes the older, and an
// entry found in the older moves back into the newer. So texts that come back (a sheet's names, its
// diets, its fixed lines) stay however many texts pass through once (every
// label's own number), where a map emptied when full lost them all again
// and again.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace host::report::detail {

// Every entry costs one: the bound is a number of entries.
struct OneEach {
  template <typename Value>
  std::size_t operator()(std::string_view, const Value&) const {
    return 1;
  }
};

// `share` (0 .. 1) of `bound`, where several maps of one kind work side by
// side under one bound; never below a sixteenth of it.
inline std::size_t shared_bound(std::size_t bound, double share) {
  const double part = static_cast<double>(bound) * std::clamp(share, 1.0 / 16, 1.0);
  return std::max<std::size_t>(1, static_cast<std::size_t>(part));
}

template <typename Value, typename Cost = OneEach>
class RecentMap {
 public:
  explicit RecentMap(std::size_t per_generation, Cost cost = {}) : limit_(per_generation), cost_(std::move(cost)) {}

  // The entry under `key`, or nullptr. Valid until the next find or insert.
  Value* find(std::string_view key) {
    if (const auto found = newer_.find(key); found != newer_.end()) return &found->second;
    const auto found = older_.find(key);
    if (found == older_.end()) return nullptr;
    auto node = older_.extract(found);
    make_room();
    newer_cost_ += cost_(node.key(), node.mapped());
    return &newer_.insert(std::move(node)).position->second;
  }

  // `value` under `key`, which find has just not found. Valid until the
  // next find or insert.
  Value& insert(std::string_view key, Value value) {
    make_room();
    newer_cost_ += cost_(key, value);
    return newer_.emplace(std::string(key), std::move(value)).first->second;
  }

  // While held, no generation goes, however far past its bound the newer
  // grows: what was found or inserted stays where it is until released.
  void hold(bool held) { held_ = held; }

  std::size_t size() const { return newer_.size() + older_.size(); }
  // How often the older generation was dropped: an entry found or
  // inserted stays where it is (its address too) until this changes
  // twice, so a caller may keep its address while this stays the same.
  std::size_t rotations() const { return rotations_; }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  using Map = std::unordered_map<std::string, Value, Hash, std::equal_to<>>;

  void make_room() {
    if (newer_cost_ < limit_ || held_) return;
    std::swap(older_, newer_);
    newer_.clear();
    newer_cost_ = 0;
    ++rotations_;
  }

  std::size_t limit_;
  Cost cost_;
  std::size_t newer_cost_{0};
  bool held_{false};
  std::size_t rotations_{0};
  Map newer_, older_;
};

}  // namespace host::report::detail
