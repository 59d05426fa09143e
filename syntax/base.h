// The core's foundations: text slices, the per-expansion arena, arena-backed
// arrays and message buffers, and internal aborts. Everything an expansion
// builds lives in its arena and is freed at once when the expansion ends, so
// nodes and tokens are plain trivially-copyable values without destructors.
#pragma once

#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 202002L
#error "the tessera-derive core needs C++20"
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>

namespace tessera {

// Text that points into the input, a template or the arena; never owned.
struct Str {
  const char* ptr = nullptr;
  std::uint32_t len = 0;

  constexpr Str() = default;
  // A string literal, measured by the compiler: one constructor for every
  // length, as a template per length costs more to compile than all its uses.
  consteval Str(const char* literal)
      : ptr(literal), len(static_cast<std::uint32_t>(__builtin_strlen(literal))) {}  // NOLINT
  constexpr Str(const char* p, std::size_t n) : ptr(p), len(static_cast<std::uint32_t>(n)) {}
  static Str of(const char* c_string) { return Str(c_string, std::strlen(c_string)); }

  std::size_t size() const { return len; }
  bool empty() const { return len == 0; }
  char operator[](std::size_t i) const { return ptr[i]; }
  const char* begin() const { return ptr; }
  const char* end() const { return ptr + len; }
  char front() const { return ptr[0]; }
  char back() const { return ptr[len - 1]; }
  Str substr(std::size_t from, std::size_t n = ~std::size_t{0}) const {
    if (from > len) from = len;
    if (n > len - from) n = len - from;
    return Str(ptr + from, n);
  }
  bool starts_with(Str prefix) const { return prefix.len <= len && substr(0, prefix.len) == prefix; }
  bool ends_with(Str suffix) const { return suffix.len <= len && substr(len - suffix.len) == suffix; }
  // The index of the first `c`, or size() when there is none.
  std::size_t find(char c) const {
    for (std::uint32_t i = 0; i < len; ++i)
      if (ptr[i] == c) return i;
    return len;
  }

  // Token texts are short: a plain loop beats calling memcmp.
  friend bool operator==(Str a, Str b) {
    if (a.len != b.len) return false;
    for (std::uint32_t i = 0; i < a.len; ++i)
      if (a.ptr[i] != b.ptr[i]) return false;
    return true;
  }
};

// A bump allocator: blocks from malloc, freed together by release().
class Arena {
 public:
  // `bytes` of uninitialised memory aligned to `align` (a power of two, at most 16).
  void* alloc(std::size_t bytes, std::size_t align = 8) {
    const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(cur_) + align - 1) & ~(std::uintptr_t{align} - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(end_);
    if (cur_ == nullptr || at > end || bytes > end - at) return alloc_slow(bytes, align);
    cur_ = reinterpret_cast<char*>(at + bytes);
    return reinterpret_cast<char*>(at);
  }
  // Frees every block; the arena can be used again afterwards.
  void release();
  // Bytes taken from malloc so far (for tests and benchmarks).
  std::size_t reserved() const { return reserved_; }

 private:
  struct Block {
    Block* prev;
    std::size_t size;
  };
  void* alloc_slow(std::size_t bytes, std::size_t align);

  Block* head_ = nullptr;
  char* cur_ = nullptr;
  char* end_ = nullptr;
  std::size_t reserved_ = 0;
};

// The arena this thread's allocations go to: the current expansion's, set
// by an ArenaScope. Outside any scope, a thread-local arena that lives as
// long as the thread (never freed; templates keep their tokens there).
Arena& arena();

// Makes a fresh arena current for its lifetime and frees it at the end.
class ArenaScope {
 public:
  ArenaScope();
  ~ArenaScope();
  ArenaScope(const ArenaScope&) = delete;
  ArenaScope& operator=(const ArenaScope&) = delete;

 private:
  Arena own_;
  Arena* saved_;
};

// Makes the permanent (never freed) arena current for its lifetime: for
// data that outlives every expansion, such as compiled templates.
class PermanentScope {
 public:
  PermanentScope();
  ~PermanentScope();
  PermanentScope(const PermanentScope&) = delete;
  PermanentScope& operator=(const PermanentScope&) = delete;

 private:
  Arena* saved_;
};

// make_raw and make are forced inline: at -Og nothing this size is inlined
// on its own, and a copy of each for every element type costs more to compile
// than the arena call each of their call sites keeps.
#define TESSERA_INLINE [[gnu::always_inline]] inline

// Room for `n` values of T in the current arena, uninitialised: for arrays
// that are filled by copying before they are read.
template <class T>
TESSERA_INLINE T* make_raw(std::size_t n) {
  static_assert(__is_trivially_copyable(T) && __has_trivial_destructor(T), "arena values have no destructor");
  return static_cast<T*>(arena().alloc(sizeof(T) * n, alignof(T) < 16 ? alignof(T) : 16));
}

// `n` default-constructed values of T in the current arena.
template <class T>
TESSERA_INLINE T* make(std::size_t n = 1) {
  T* p = make_raw<T>(n);
  for (std::size_t i = 0; i < n; ++i) new (p + i) T();
  return p;
}

// A copy of `text` in the current arena.
Str copy_str(Str text);

// A growable array in the current arena. A handle: copies share the
// elements, so grow an array through one handle only. Growing moves the
// elements to a larger block (the old one stays until the arena is freed).
template <class T>
struct Vec {
  T* ptr = nullptr;
  std::uint32_t len = 0;
  std::uint32_t cap = 0;

  std::size_t size() const { return len; }
  bool empty() const { return len == 0; }
  T& operator[](std::size_t i) { return ptr[i]; }
  const T& operator[](std::size_t i) const { return ptr[i]; }
  T* begin() { return ptr; }
  T* end() { return ptr + len; }
  const T* begin() const { return ptr; }
  const T* end() const { return ptr + len; }
  T& front() { return ptr[0]; }
  T& back() { return ptr[len - 1]; }
  const T& front() const { return ptr[0]; }
  const T& back() const { return ptr[len - 1]; }

  void reserve(std::size_t n) {
    if (n <= cap) return;
    T* grown = make_raw<T>(n);
    if (len != 0) std::memcpy(static_cast<void*>(grown), ptr, sizeof(T) * len);
    ptr = grown;
    cap = static_cast<std::uint32_t>(n);
  }
  T& push(const T& value) {
    if (len == cap) reserve(cap < 4 ? 4 : 2 * std::size_t{cap});
    ptr[len] = value;
    return ptr[len++];
  }
  void pop() { --len; }
  void clear() { len = 0; }
  // Removes the element at `i`, keeping the order of the others.
  void erase(std::size_t i) {
    std::memmove(static_cast<void*>(ptr + i), ptr + i + 1, sizeof(T) * (len - i - 1));
    --len;
  }
};

// A message or other text built piece by piece in the current arena.
class StrBuf {
 public:
  StrBuf& add(Str text);
  StrBuf& add(char c);
  StrBuf& add_uint(std::uint64_t value);
  // Room for `n` characters in all, so that adding up to them does not regrow.
  StrBuf& reserve(std::size_t n) {
    chars_.reserve(n);
    return *this;
  }
  Str str() const { return Str(chars_.ptr, chars_.len); }
  std::size_t size() const { return chars_.len; }

 private:
  Vec<char> chars_;
};

// The pieces one after the other, in the current arena.
Str cat(std::initializer_list<Str> pieces);

// Ends the current expansion with an internal error (a state user input
// cannot reach): control returns to the innermost run_guarded() of the C ABI,
// which reports `message`. Nothing is unwound; everything lives in the arena.
[[noreturn]] void internal_abort(Str message);
// Rust `unreachable!(msg)` wording: "internal error: entered unreachable code: msg".
[[noreturn]] void unreachable_abort(Str message);

// Where internal_abort() returns to: installed by a guard around one expansion.
struct AbortHandler {
  void (*jump)(AbortHandler* self);  // does not return
  Str message;                       // set before jump is called
  AbortHandler* outer;
};
// Installs `handler` for this thread until pop_abort_handler().
void push_abort_handler(AbortHandler* handler);
void pop_abort_handler(AbortHandler* handler);

}  // namespace tessera
