// Immutable token text: identifiers and literals. Short text (up to 15 bytes,
// nearly every identifier) is stored inline; longer text lives in one heap
// block shared by every copy, so copying a token never allocates.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tessera {

class Text {
 public:
  // Text of at most this many bytes is stored inline; its data() then points
  // at 16 readable bytes, so it can be copied with one fixed-size memcpy.
  static constexpr std::size_t kInlineCapacity = 15;

  Text() noexcept { clear_rep(); }
  Text(std::string_view text);                                     // NOLINT: implicit by design
  Text(const char* text) : Text(std::string_view(text)) {}         // NOLINT
  Text(const std::string& text) : Text(std::string_view(text)) {}  // NOLINT

  Text(const Text& other) noexcept {
    copy_rep(other);
    retain();
  }
  Text(Text&& other) noexcept {
    copy_rep(other);
    other.clear_rep();
  }
  Text& operator=(const Text& other) noexcept {
    if (this != &other) {
      other.retain();
      release();
      copy_rep(other);
    }
    return *this;
  }
  Text& operator=(Text&& other) noexcept {
    if (this != &other) {
      release();
      copy_rep(other);
      other.clear_rep();
    }
    return *this;
  }
  ~Text() { release(); }

  // Makes this text's heap block (if any) permanent: never freed, copied
  // without touching its count. Only for the text of process-lifetime
  // templates, whose tokens every expansion copies.
  void make_permanent();

  std::string_view view() const noexcept {
    return is_inline() ? std::string_view(inline_data(), tag()) : std::string_view(heap_data(), heap_size());
  }
  operator std::string_view() const noexcept { return view(); }  // NOLINT: implicit by design
  operator std::string() const { return std::string(view()); }   // NOLINT
  std::string str() const { return std::string(view()); }

  const char* data() const noexcept { return view().data(); }
  std::size_t size() const noexcept { return is_inline() ? tag() : heap_size(); }
  bool empty() const noexcept { return size() == 0; }
  char operator[](std::size_t i) const noexcept { return data()[i]; }
  char front() const noexcept { return data()[0]; }
  char back() const noexcept { return data()[size() - 1]; }
  const char* begin() const noexcept { return data(); }
  const char* end() const noexcept { return data() + size(); }
  bool starts_with(std::string_view prefix) const noexcept { return view().starts_with(prefix); }
  bool ends_with(std::string_view suffix) const noexcept { return view().ends_with(suffix); }

  friend bool operator==(const Text& a, const Text& b) noexcept { return same(a.view(), b.view()); }
  friend bool operator==(const Text& a, std::string_view b) noexcept { return same(a.view(), b); }
  friend bool operator==(const Text& a, const char* b) noexcept { return same(a.view(), b); }
  friend bool operator==(const Text& a, const std::string& b) noexcept { return same(a.view(), b); }

 private:
  // Token texts are short: a plain loop beats calling memcmp.
  static bool same(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) return false;
    return true;
  }

  // Inline: bytes_[0..15) hold the text and bytes_[kTag] its length (0..15).
  // Heap: bytes_[0..8) hold the block's address, bytes_[8..12) the length,
  // and bytes_[kTag] is kShared (counted) or kPermanent (never freed).
  struct Heap {
    std::atomic<std::uint32_t> refs;
    std::uint32_t size;
    char* data() { return reinterpret_cast<char*>(this + 1); }
  };
  static constexpr std::size_t kTag = 15;
  static constexpr unsigned char kShared = 16;
  static constexpr unsigned char kPermanent = 17;

  unsigned char tag() const noexcept { return bytes_[kTag]; }
  bool is_inline() const noexcept { return tag() < kShared; }
  Heap* heap() const noexcept {
    Heap* h;
    std::memcpy(&h, bytes_, sizeof h);
    return h;
  }
  std::size_t heap_size() const noexcept {
    std::uint32_t n;
    std::memcpy(&n, bytes_ + 8, sizeof n);
    return n;
  }
  const char* inline_data() const noexcept { return reinterpret_cast<const char*>(bytes_); }
  const char* heap_data() const noexcept { return heap()->data(); }
  void clear_rep() noexcept { std::memset(bytes_, 0, sizeof bytes_); }
  void copy_rep(const Text& other) noexcept { std::memcpy(bytes_, other.bytes_, sizeof bytes_); }

  void retain() const noexcept {
    if (tag() == kShared) heap()->refs.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept {
    if (tag() == kShared) release_heap();
  }
  void release_heap() noexcept;

  alignas(8) unsigned char bytes_[16];
};

std::string operator+(const Text& a, std::string_view b);
std::string operator+(std::string_view a, const Text& b);
inline std::string operator+(const Text& a, const char* b) { return a + std::string_view(b); }
inline std::string operator+(const char* a, const Text& b) { return std::string_view(a) + b; }
inline std::string operator+(const Text& a, const std::string& b) { return a + std::string_view(b); }
inline std::string operator+(const std::string& a, const Text& b) { return std::string_view(a) + b; }
std::ostream& operator<<(std::ostream& os, const Text& text);

}  // namespace tessera
