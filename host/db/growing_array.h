#pragma once
// A growing array of plain items (characters, offsets) in one block of the
// C heap, grown with realloc. A large block then grows where it lies (the C
// library moves its pages rather than its bytes) instead of being copied
// into fresh memory at every doubling, which for a lookup of a hundred
// thousand rows was most of what filling a data set cost.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace host::db {

template <class T>
requires std::is_trivially_copyable_v<T>
class GrowingArray {
 public:
  GrowingArray() = default;
  GrowingArray(const GrowingArray& other) { append(other.data(), other.size()); }
  GrowingArray& operator=(const GrowingArray& other) {
    if (this != &other) {
      size_ = 0;
      append(other.data(), other.size());
    }
    return *this;
  }
  GrowingArray(GrowingArray&& other) noexcept
      : items_(std::move(other.items_)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  GrowingArray& operator=(GrowingArray&& other) noexcept {
    items_ = std::move(other.items_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T* data() const { return items_.get(); }
  const T& operator[](std::size_t index) const { return items_.get()[index]; }
  T& back() { return items_.get()[size_ - 1]; }

  void push_back(T item) {
    if (size_ == capacity_) grow(size_ + 1);
    items_.get()[size_++] = item;
  }
  void append(const T* items, std::size_t count) {
    if (count == 0) return;
    if (capacity_ - size_ < count) grow(size_ + count);
    std::memcpy(items_.get() + size_, items, count * sizeof(T));
    size_ += count;
  }

 private:
  struct Free {
    void operator()(T* items) const { std::free(items); }
  };

  void grow(std::size_t at_least) {
    std::size_t capacity = capacity_ < 64 ? 64 : capacity_ * 2;
    while (capacity < at_least) capacity *= 2;
    // On failure realloc leaves the block as it was: nothing is lost.
    void* grown = std::realloc(items_.get(), capacity * sizeof(T));
    if (grown == nullptr) throw std::bad_alloc();
    (void)items_.release();
    items_.reset(static_cast<T*>(grown));
    capacity_ = capacity;
  }

  std::unique_ptr<T, Free> items_;
  std::size_t size_{0};
  std::size_t capacity_{0};
};

}  // namespace host::db
