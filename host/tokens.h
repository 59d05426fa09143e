// Token model mirroring rustc's proc_macro: identifiers, punctuation, literals
// and delimited groups, each carrying a span id into the host's span table.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "host/text.h"

namespace tessera {

// Index into the host's span table. 0 is the macro call site.
using SpanId = std::uint32_t;
inline constexpr SpanId kCallSite = 0;

enum class Delimiter : std::uint8_t { Parenthesis, Brace, Bracket, None };
enum class Spacing : std::uint8_t { Alone, Joint };

struct TokenTree;

// An ordered sequence of token trees with value semantics and the interface
// of a vector. Copies share their storage until one of them is changed
// (copy-on-write), so copying a stream, or a group token, costs a reference
// count instead of a deep copy. The tokens of templates are permanent: copied
// without even that.
//
// Any non-const access (operator[], begin(), back(), push_back, ...) first
// makes the storage this stream's own. A reference or iterator obtained that
// way belongs to this stream until the stream is next copied: write through
// it before copying the stream, not after.
class TokenStream {
 public:
  using value_type = TokenTree;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = TokenTree&;
  using const_reference = const TokenTree&;
  using pointer = TokenTree*;
  using const_pointer = const TokenTree*;
  using iterator = TokenTree*;
  using const_iterator = const TokenTree*;

  TokenStream() noexcept = default;
  TokenStream(std::initializer_list<TokenTree> trees);
  template <std::input_iterator It>
  TokenStream(It first, It last) {
    assign(first, last);
  }
  TokenStream(const TokenStream& other) noexcept : bits_(other.bits_) { retain(); }
  TokenStream(TokenStream&& other) noexcept : bits_(std::exchange(other.bits_, 0)) {}
  TokenStream& operator=(const TokenStream& other) noexcept {
    other.retain();
    release();
    bits_ = other.bits_;
    return *this;
  }
  TokenStream& operator=(TokenStream&& other) noexcept {
    if (this != &other) {
      release();
      bits_ = std::exchange(other.bits_, 0);
    }
    return *this;
  }
  TokenStream& operator=(std::initializer_list<TokenTree> trees);
  ~TokenStream() { release(); }

  size_type size() const noexcept { return block() ? block()->size : 0; }
  bool empty() const noexcept { return size() == 0; }
  size_type capacity() const noexcept { return block() ? block()->capacity : 0; }

  const TokenTree* data() const noexcept;
  const TokenTree* begin() const noexcept { return data(); }
  const TokenTree* end() const noexcept;
  const TokenTree* cbegin() const noexcept { return begin(); }
  const TokenTree* cend() const noexcept { return end(); }
  const TokenTree& operator[](size_type i) const noexcept;
  const TokenTree& front() const noexcept;
  const TokenTree& back() const noexcept;

  TokenTree* data();
  TokenTree* begin() { return data(); }
  TokenTree* end();
  TokenTree& operator[](size_type i);
  TokenTree& front();
  TokenTree& back();

  void reserve(size_type n);
  void clear() noexcept;
  void push_back(const TokenTree& tree);
  void push_back(TokenTree&& tree);
  template <class... Args>
  TokenTree& emplace_back(Args&&... args);
  void pop_back();

  // Appends copies of [first, last), as insert(end(), first, last).
  void append_copies(const TokenTree* first, const TokenTree* last);

  iterator insert(const_iterator pos, const TokenTree& tree);
  iterator insert(const_iterator pos, TokenTree&& tree);
  template <std::input_iterator It>
  iterator insert(const_iterator pos, It first, It last);
  iterator erase(const_iterator pos);
  iterator erase(const_iterator first, const_iterator last);
  template <std::input_iterator It>
  void assign(It first, It last);

  // Makes the storage, and that of every group inside, permanent: never freed
  // and shared without counting. Only for the tokens of process-lifetime
  // templates, which every expansion copies.
  void make_permanent();
  // Whether the storage is this stream's alone, so that changing it copies nothing.
  bool unique() const noexcept { return own(); }
  // Whether both streams use the same storage (for tests of the sharing).
  bool shares_storage_with(const TokenStream& other) const noexcept {
    return block() != nullptr && block() == other.block();
  }

 private:
  // The shared storage: a header followed by `capacity` token slots, the
  // first `size` of them constructed.
  struct Block {
    std::atomic<std::uint32_t> refs;
    std::uint32_t size;
    std::uint32_t capacity;
    std::uint32_t unused;
    TokenTree* items() noexcept;
  };
  static constexpr std::uintptr_t kPermanent = 1;  // low bit of bits_

  Block* block() const noexcept { return reinterpret_cast<Block*>(bits_ & ~kPermanent); }
  bool permanent() const noexcept { return (bits_ & kPermanent) != 0; }
  bool own() const noexcept {
    return !permanent() && (block() == nullptr || block()->refs.load(std::memory_order_acquire) == 1);
  }
  void retain() const noexcept {
    if (bits_ != 0 && !permanent()) block()->refs.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept {
    if (bits_ != 0 && !permanent()) release_block();
  }
  void release_block() noexcept;
  // Copies shared storage into storage of this stream's own with room for
  // at least `capacity` tokens.
  void make_own(size_type capacity = 0) {
    if (!own() || capacity > this->capacity()) reallocate(capacity);
  }
  void reallocate(size_type capacity);
  // Room for `extra` more tokens, growing geometrically.
  void grow_for(size_type extra);
  // Opens a gap of `count` unconstructed slots at `index` (which the caller
  // fills at once; constructing a token cannot fail) and returns its start.
  TokenTree* open_gap(size_type index, size_type count);
  bool overlaps_storage(const TokenTree* p) const noexcept;

  std::uintptr_t bits_ = 0;  // Block address, tagged with kPermanent
};

struct TokenTree {
  enum class Kind : std::uint8_t { Ident, Punct, Literal, Group };

  // Defaults are set by the default constructor, so that copies can take
  // these fields in one piece instead of setting them twice.
  Kind kind;            // default Punct
  Spacing spacing;      // Punct only; default Alone
  Delimiter delimiter;  // Group only; default None
  bool raw;             // Ident only: written `r#text`
  char ch;              // Punct only; default 0
  SpanId span;          // Group: the whole group; default the call site
  Text text;            // Ident (without `r#`), Literal (verbatim)
  TokenStream stream;   // Group contents

  TokenTree() noexcept
      : kind(Kind::Punct), spacing(Spacing::Alone), delimiter(Delimiter::None), raw(false), ch(0), span(kCallSite) {}
  TokenTree(const TokenTree& other) noexcept : text(other.text), stream(other.stream) { copy_fields(other); }
  TokenTree(TokenTree&& other) noexcept : text(std::move(other.text)), stream(std::move(other.stream)) {
    copy_fields(other);
  }
  TokenTree& operator=(const TokenTree& other) noexcept {
    if (this != &other) {
      text = other.text;
      stream = other.stream;
      copy_fields(other);
    }
    return *this;
  }
  TokenTree& operator=(TokenTree&& other) noexcept {
    if (this != &other) {
      text = std::move(other.text);
      stream = std::move(other.stream);
      copy_fields(other);
    }
    return *this;
  }
  ~TokenTree() = default;

  static TokenTree ident(Text text, SpanId span = kCallSite, bool raw = false);
  static TokenTree punct(char ch, Spacing spacing = Spacing::Alone, SpanId span = kCallSite);
  static TokenTree literal(Text text, SpanId span = kCallSite);
  static TokenTree group(Delimiter delimiter, TokenStream stream, SpanId span = kCallSite);

  bool is_ident() const { return kind == Kind::Ident; }
  bool is_ident(std::string_view t) const { return kind == Kind::Ident && !raw && text == t; }
  bool is_punct() const { return kind == Kind::Punct; }
  bool is_punct(char c) const { return kind == Kind::Punct && ch == c; }
  bool is_literal() const { return kind == Kind::Literal; }
  bool is_group() const { return kind == Kind::Group; }
  bool is_group(Delimiter d) const { return kind == Kind::Group && delimiter == d; }

 private:
  // Tokens are copied by the thousand: take the fields before `text` in one piece.
  void copy_fields(const TokenTree& other) noexcept {
    std::memcpy(static_cast<void*>(this), &other, offsetof(TokenTree, text));
  }
};

static_assert(std::is_nothrow_copy_constructible_v<TokenTree> && std::is_nothrow_move_constructible_v<TokenTree>);

// --- TokenStream members that need a complete TokenTree ---

inline TokenTree* TokenStream::Block::items() noexcept { return reinterpret_cast<TokenTree*>(this + 1); }
inline const TokenTree* TokenStream::data() const noexcept { return block() ? block()->items() : nullptr; }
inline const TokenTree* TokenStream::end() const noexcept { return data() + size(); }
inline const TokenTree& TokenStream::operator[](size_type i) const noexcept { return data()[i]; }
inline const TokenTree& TokenStream::front() const noexcept { return data()[0]; }
inline const TokenTree& TokenStream::back() const noexcept { return data()[size() - 1]; }

inline TokenTree* TokenStream::data() {
  make_own();
  return block() ? block()->items() : nullptr;
}
inline TokenTree* TokenStream::end() { return data() + size(); }
inline TokenTree& TokenStream::operator[](size_type i) { return data()[i]; }
inline TokenTree& TokenStream::front() { return data()[0]; }
inline TokenTree& TokenStream::back() { return data()[size() - 1]; }
inline TokenStream::iterator TokenStream::erase(const_iterator pos) { return erase(pos, pos + 1); }

inline void TokenStream::push_back(const TokenTree& tree) {
  if (own() && size() < capacity()) {
    new (block()->items() + block()->size) TokenTree(tree);
    ++block()->size;
    return;
  }
  TokenTree copy(tree);  // `tree` may live in this stream's storage
  push_back(std::move(copy));
}

inline void TokenStream::push_back(TokenTree&& tree) {
  if (!own() || size() == capacity()) grow_for(1);
  new (block()->items() + block()->size) TokenTree(std::move(tree));
  ++block()->size;
}

inline void TokenStream::append_copies(const TokenTree* first, const TokenTree* last) {
  Block* b = block();
  const auto count = static_cast<size_type>(last - first);
  if (b != nullptr && own() && count <= b->capacity - b->size) {
    // Within the capacity nothing moves, so the source stays valid even if it is this stream.
    TokenTree* to = b->items() + b->size;
    for (; first != last; ++first, ++to) new (to) TokenTree(*first);
    b->size += static_cast<std::uint32_t>(count);
    return;
  }
  insert(std::as_const(*this).end(), first, last);
}

template <class... Args>
TokenTree& TokenStream::emplace_back(Args&&... args) {
  TokenTree tree(std::forward<Args>(args)...);
  push_back(std::move(tree));
  return block()->items()[block()->size - 1];
}

template <std::input_iterator It>
TokenStream::iterator TokenStream::insert(const_iterator pos, It first, It last) {
  const auto index = static_cast<size_type>(pos - std::as_const(*this).begin());
  if constexpr (std::forward_iterator<It>) {
    const auto count = static_cast<size_type>(std::distance(first, last));
    if (count == 0) return data() + index;
    if (index == size() && own() && count <= capacity() - size()) {
      // Appending within the capacity: nothing moves, the source stays valid.
      TokenTree* const gap = block()->items() + index;
      for (TokenTree* slot = gap; first != last; ++first, ++slot) new (slot) TokenTree(*first);
      block()->size += static_cast<std::uint32_t>(count);
      return gap;
    }
    if (overlaps_storage(&static_cast<const TokenTree&>(*first))) {
      // Inserting part of this stream into itself: copy the part out first.
      TokenStream source(first, last);
      return insert(std::as_const(*this).begin() + index, source.begin(), source.end());
    }
    TokenTree* gap = open_gap(index, count);
    for (TokenTree* slot = gap; first != last; ++first, ++slot) new (slot) TokenTree(*first);
    return gap;
  } else {
    TokenStream rest(std::as_const(*this).begin() + index, std::as_const(*this).end());
    while (size() > index) pop_back();
    for (; first != last; ++first) push_back(*first);
    for (const TokenTree& t : rest) push_back(t);
    return data() + index;
  }
}

template <std::input_iterator It>
void TokenStream::assign(It first, It last) {
  TokenStream fresh;
  if constexpr (std::forward_iterator<It>) fresh.reserve(static_cast<size_type>(std::distance(first, last)));
  for (; first != last; ++first) fresh.push_back(*first);
  *this = std::move(fresh);
}

// Appends `from` to `to`.
void append(TokenStream& to, const TokenStream& from);
void append(TokenStream& to, TokenStream&& from);

// The streams one after the other, stored once at their total size.
template <class... Streams>
TokenStream concat(Streams&&... streams) {
  TokenStream out;
  out.reserve((std::size_t{0} + ... + streams.size()));
  (append(out, std::forward<Streams>(streams)), ...);
  return out;
}

// Sets every span in the stream (recursively) to `span`.
void respan(TokenStream& stream, SpanId span);

// Structural equality ignoring spans. Spacing is compared only where it is
// observable: on a punctuation character followed by another one.
bool tokens_equal(const TokenStream& a, const TokenStream& b);

// Source text that lexes back to exactly these tokens: tokens separated by
// single spaces, except after a joint punctuation character.
std::string to_string(const TokenStream& stream);
std::string to_string(const TokenTree& tree);

}  // namespace tessera
