// Internal to platform/win: the objects one wait (or one held call return)
// is about, each held by a reference for as long as the wait lasts, so that a
// handle closed meanwhile leaves its object alive. Most waits name one or two
// objects: up to kInPlace are kept in the list itself, so that a wait does not
// allocate; longer lists move to the heap.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>

namespace platform::win::detail {

struct KernelObject;

class ObjectList {
 public:
  using Ref = std::shared_ptr<KernelObject>;
  static constexpr std::size_t kInPlace = 4;

  ObjectList() = default;
  ObjectList(std::initializer_list<Ref> refs) {
    reserve(refs.size());
    for (const Ref& ref : refs) push_back(ref);
  }
  // Not copied or moved: the list may point into itself.
  ObjectList(const ObjectList&) = delete;
  ObjectList& operator=(const ObjectList&) = delete;

  void reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    auto bigger = std::make_unique<Ref[]>(capacity);
    for (std::size_t i = 0; i < size_; ++i) bigger[i] = std::move(data_[i]);
    heap_ = std::move(bigger);
    data_ = heap_.get();
    capacity_ = capacity;
  }
  void push_back(Ref ref) {
    if (size_ == capacity_) reserve(capacity_ * 2);
    data_[size_++] = std::move(ref);
  }
  // Drops the references (with the platform's lock released: a last
  // reference destroys its object).
  void clear() {
    for (std::size_t i = 0; i < size_; ++i) data_[i].reset();
    size_ = 0;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Ref& operator[](std::size_t i) const { return data_[i]; }
  const Ref* begin() const { return data_; }
  const Ref* end() const { return data_ + size_; }

 private:
  Ref inPlace_[kInPlace];
  std::unique_ptr<Ref[]> heap_;
  Ref* data_ = inPlace_;
  std::size_t size_ = 0;
  std::size_t capacity_ = kInPlace;
};

}  // namespace platform::win::detail
