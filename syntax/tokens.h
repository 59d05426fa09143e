// The token model, a mirror of rustc's proc_macro in flat form: identifiers,
// punctuation characters and literals, and delimited groups written as an
// Open token, the group's contents and a Close token. Open and Close carry
// the group's delimiter and span and the distance to each other, so a slice
// of tokens is self-contained: copying one is a memcpy, and interpolating
// one is appending it.
#pragma once

#include <cstdint>

#include "syntax/base.h"

namespace tessera {

// Index into the host's span table. 0 is the macro call site.
using SpanId = std::uint32_t;
inline constexpr SpanId kCallSite = 0;

enum class Delimiter : std::uint8_t { Parenthesis, Brace, Bracket, None };
enum class Spacing : std::uint8_t { Alone, Joint };
enum class TokenKind : std::uint8_t { Ident, Punct, Literal, Open, Close };

struct Token {
  TokenKind kind = TokenKind::Punct;
  Delimiter delimiter = Delimiter::None;  // Open, Close
  Spacing spacing = Spacing::Alone;       // Punct
  bool raw = false;                       // Ident: written `r#text`
  char ch = 0;                            // Punct
  SpanId span = kCallSite;                // Open, Close: the whole group's
  std::uint32_t match = 0;                // Open: this + match is its Close; Close: this - match is its Open
  Str text;                               // Ident (without `r#`), Literal (verbatim)

  bool is_ident() const { return kind == TokenKind::Ident; }
  bool is_ident(Str t) const { return kind == TokenKind::Ident && !raw && text == t; }
  bool is_punct() const { return kind == TokenKind::Punct; }
  bool is_punct(char c) const { return kind == TokenKind::Punct && ch == c; }
  bool is_literal() const { return kind == TokenKind::Literal; }
  bool is_open() const { return kind == TokenKind::Open; }
  bool is_open(Delimiter d) const { return kind == TokenKind::Open && delimiter == d; }
  bool is_close() const { return kind == TokenKind::Close; }
};

Token ident_token(Str text, SpanId span = kCallSite, bool raw = false);
Token punct_token(char ch, Spacing spacing = Spacing::Alone, SpanId span = kCallSite);
Token literal_token(Str text, SpanId span = kCallSite);

// A slice of whole token trees: every Open in it has its Close in it. The
// trees of the top level start at 0 and at each next(i).
struct Tokens {
  const Token* ptr = nullptr;
  std::uint32_t len = 0;

  constexpr Tokens() = default;
  constexpr Tokens(const Token* p, std::uint32_t n) : ptr(p), len(n) {}

  std::uint32_t size() const { return len; }
  bool empty() const { return len == 0; }
  const Token& operator[](std::uint32_t i) const { return ptr[i]; }
  const Token* begin() const { return ptr; }
  const Token* end() const { return ptr + len; }
  const Token& front() const { return ptr[0]; }
  const Token& back() const { return ptr[len - 1]; }

  // The start of the tree after the one starting at `i`.
  std::uint32_t next(std::uint32_t i) const { return ptr[i].is_open() ? i + ptr[i].match + 1 : i + 1; }
  // The tree starting at `i`: one token, or a group from its Open to its Close.
  Tokens tree(std::uint32_t i) const { return Tokens(ptr + i, next(i) - i); }
  // The contents of the group whose Open is at `i`.
  Tokens inner(std::uint32_t i) const { return Tokens(ptr + i + 1, ptr[i].match - 1); }
  // Tokens [from, to); both must be tree boundaries.
  Tokens slice(std::uint32_t from, std::uint32_t to) const { return Tokens(ptr + from, to - from); }
  // The number of top-level trees.
  std::uint32_t trees() const;
  // Whether the slice is exactly one tree.
  bool single() const { return len != 0 && next(0) == len; }
};

// Copies `n` tokens to `to`. Most runs are a few tokens long, where a
// plain loop beats calling memcpy.
inline void copy_tokens(Token* to, const Token* from, std::uint32_t n) {
  if (n > 8) {
    std::memcpy(static_cast<void*>(to), from, sizeof(Token) * n);
    return;
  }
  for (std::uint32_t i = 0; i < n; ++i) to[i] = from[i];
}

// The Open and Close tokens of a group `distance` tokens apart, with the call-site span.
inline Token group_open(Delimiter delimiter, std::uint32_t distance = 0) {
  Token t;
  t.kind = TokenKind::Open;
  t.delimiter = delimiter;
  t.match = distance;
  return t;
}
inline Token group_close(Delimiter delimiter, std::uint32_t distance) {
  Token t;
  t.kind = TokenKind::Close;
  t.delimiter = delimiter;
  t.match = distance;
  return t;
}

// The tokens of one token held elsewhere (a one-token slice).
inline Tokens one(const Token& t) { return Tokens(&t, 1); }
// A copy of one token in the current arena, as a one-token slice.
Tokens copy_one(const Token& t);

// Tokens built in the current arena. Groups are built with open()/close();
// view() is a slice of whole trees once every group is closed.
class TokenBuf {
 public:
  void push(const Token& t) {
    if (len_ == cap_) grow(1);
    ptr_[len_++] = t;
  }
  void append(Tokens tokens) {
    if (tokens.len > cap_ - len_) grow(tokens.len);
    copy_tokens(ptr_ + len_, tokens.ptr, tokens.len);
    len_ += tokens.len;
  }
  void open(Delimiter delimiter, SpanId span = kCallSite);
  void close();
  // A group around `inner`.
  void group(Delimiter delimiter, Tokens inner, SpanId span = kCallSite) {
    open(delimiter, span);
    append(inner);
    close();
  }
  void reserve(std::uint32_t extra) {
    if (extra > cap_ - len_) grow(extra);
  }
  // Room for `n` more tokens at the end, which the caller fills (whole trees).
  Token* extend(std::uint32_t n) {
    reserve(n);
    Token* at = ptr_ + len_;
    len_ += n;
    return at;
  }

  std::uint32_t size() const { return len_; }
  bool empty() const { return len_ == 0; }
  Token& operator[](std::uint32_t i) { return ptr_[i]; }
  Token& back() { return ptr_[len_ - 1]; }
  // Drops the tokens from `size` on (which must leave whole trees).
  void truncate(std::uint32_t size) { len_ = size; }
  Tokens view() const;

 private:
  // Moves the tokens to room for at least `extra` more.
  void grow(std::uint32_t extra);

  Token* ptr_ = nullptr;
  std::uint32_t len_ = 0;
  std::uint32_t cap_ = 0;
  std::uint32_t open_ = kNoOpen;  // the innermost unclosed Open; its `match` links to the one around it
  static constexpr std::uint32_t kNoOpen = ~std::uint32_t{0};
};

// The slices one after the other.
Tokens concat(std::initializer_list<Tokens> parts);
// A group around `inner`: `(inner)`, `{inner}`, ...
Tokens group(Delimiter delimiter, Tokens inner, SpanId span = kCallSite);
// A copy of `tokens` with every span set to `span`.
Tokens respan(Tokens tokens, SpanId span);

// Structural equality ignoring spans. Spacing is compared only where it is
// observable: on a punctuation character followed by another one, and on `'`.
bool tokens_equal(Tokens a, Tokens b);

// Source text that lexes back to exactly these tokens: tokens separated by
// single spaces, except after a joint punctuation character.
Str to_string(Tokens tokens);

}  // namespace tessera
