#pragma once
// A bounded map of what was used lately, by text key. Entries go into the
// newer of two generations; when it is full, the older generation is
// dropped and the newer becomes the older, and an entry found in the older
// moves back into the newer. So texts that come back (a sheet's names, its
// diets, its fixed lines) stay however many texts pass through once (every
// label's own number), where a map emptied when full lost them all again
// and again.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace host::report::detail {

template <typename Value>
class RecentMap {
 public:
  explicit RecentMap(std::size_t per_generation) : limit_(per_generation) {}

  // The entry under `key`, or nullptr. Valid until the next find or insert.
  Value* find(std::string_view key) {
    if (const auto found = newer_.find(key); found != newer_.end()) return &found->second;
    const auto found = older_.find(key);
    if (found == older_.end()) return nullptr;
    auto node = older_.extract(found);
    make_room();
    return &newer_.insert(std::move(node)).position->second;
  }

  // `value` under `key`, which find has just not found. Valid until the
  // next find or insert.
  Value& insert(std::string_view key, Value value) {
    make_room();
    return newer_.emplace(std::string(key), std::move(value)).first->second;
  }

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
    if (newer_.size() < limit_) return;
    std::swap(older_, newer_);
    newer_.clear();
    ++rotations_;
  }

  std::size_t limit_;
  std::size_t rotations_{0};
  Map newer_, older_;
};

}  // namespace host::report::detail
