// Box<T>: the sole owner of one heap object, for the child nodes of the
// syntax tree. The subset of std::unique_ptr the tree needs, so that the
// headers every file includes do not pull in <memory>.
#pragma once

#include <cstddef>
#include <utility>

namespace tessera {

template <class T>
class Box {
 public:
  Box() noexcept = default;
  Box(std::nullptr_t) noexcept {}  // NOLINT: implicit like unique_ptr's
  Box(Box&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  Box& operator=(Box&& other) noexcept {
    if (this != &other) {
      delete ptr_;
      ptr_ = std::exchange(other.ptr_, nullptr);
    }
    return *this;
  }
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;
  ~Box() { delete ptr_; }

  // A new T built from `args`.
  template <class... Args>
  static Box make(Args&&... args) {
    Box box;
    box.ptr_ = new T(std::forward<Args>(args)...);
    return box;
  }

  T* get() const noexcept { return ptr_; }
  T& operator*() const noexcept { return *ptr_; }
  T* operator->() const noexcept { return ptr_; }
  explicit operator bool() const noexcept { return ptr_ != nullptr; }

 private:
  T* ptr_ = nullptr;
};

}  // namespace tessera
