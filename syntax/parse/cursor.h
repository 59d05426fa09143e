// A cursor over one level of token trees in a flat token slice. Groups are
// atomic: entering a group (its Open token) gives a new cursor over its
// contents whose end-of-input span is the group's span. The parser's rules
// take a cursor, consume what they recognise and report failures as errors
// positioned at the offending token.
#pragma once

#include <cstdint>

#include "syntax/diagnostics.h"
#include "syntax/tokens.h"

namespace tessera::parse {

// Returns from the enclosing function when `expr` yields an error.
#define TESSERA_TRY(expr)                        \
  do {                                           \
    if (const ::tessera::Error* err_ = (expr)) { \
      return err_;                               \
    }                                            \
  } while (0)

// The contents of the group whose Open token is `open` (a token of a slice
// that holds the whole group).
inline Tokens group_contents(const Token& open) { return Tokens(&open + 1, open.match - 1); }

class Cursor {
 public:
  Cursor(Tokens tokens, SpanId eof_span) : tokens_(tokens), eof_span_(eof_span) {}

  // A cursor over the contents of `group` (an Open token), at this cursor's nesting depth.
  Cursor enter(const Token& group) const {
    Cursor inner(group_contents(group), group.span);
    inner.depth_ = depth_;
    return inner;
  }

  // Recursive rules call descend() on entry, so that absurdly nested input
  // is an error rather than a stack overflow; false when too deep. A failed
  // parse is abandoned, so only successful rules call ascend().
  bool descend() { return ++depth_ <= kMaxDepth; }
  void ascend() { --depth_; }

  bool eof() const { return pos_ == tokens_.len; }
  // The number of trees left.
  std::uint32_t remaining() const { return rest().trees(); }
  // The first token of the tree `ahead` trees on, or null past the end.
  const Token* peek(std::uint32_t ahead = 0) const {
    std::uint32_t at = pos_;
    for (; ahead != 0 && at < tokens_.len; --ahead) at = tokens_.next(at);
    return at < tokens_.len ? &tokens_[at] : nullptr;
  }
  // Consumes the current tree; the cursor must not be at the end. Returns its
  // first token (for a group, the Open token: see enter()).
  const Token& bump() {
    const Token& t = tokens_[pos_];
    pos_ = tokens_.next(pos_);
    return t;
  }
  void bump(std::uint32_t n) {
    for (; n != 0; --n) pos_ = tokens_.next(pos_);
  }

  // Positions, for slicing a node's tokens and for cheap backtracking.
  std::uint32_t position() const { return pos_; }
  void reset(std::uint32_t position) { pos_ = position; }
  Tokens since(std::uint32_t start) const { return tokens_.slice(start, pos_); }
  // The span of the trees consumed since `start`, which must be at least one
  // (a group's Close token carries the group's span).
  SpanRange range_since(std::uint32_t start) const { return {tokens_[start].span, tokens_[pos_ - 1].span}; }
  Tokens rest() const { return tokens_.slice(pos_, tokens_.len); }

  // The predicates the rules ask most often are inline.
  bool is_punct(char c, std::uint32_t ahead = 0) const {
    const Token* t = peek(ahead);
    return t && t->is_punct(c);
  }
  bool is_ident(Str text, std::uint32_t ahead = 0) const {  // not raw
    const Token* t = peek(ahead);
    return t && t->is_ident(text);
  }
  bool is_group(Delimiter d, std::uint32_t ahead = 0) const {
    const Token* t = peek(ahead);
    return t && t->is_open(d);
  }
  bool is_literal(std::uint32_t ahead = 0) const {
    const Token* t = peek(ahead);
    return t && t->is_literal();
  }
  // `'a`: a joint quote followed by an identifier.
  bool is_lifetime(std::uint32_t ahead = 0) const {
    const Token* t = peek(ahead);
    if (!t || !t->is_punct('\'') || t->spacing != Spacing::Joint) return false;
    const Token* name = peek(ahead + 1);
    return name && name->is_ident();
  }
  // `::` as two joint colons, and a lone `:` that does not start one.
  bool is_path_sep(std::uint32_t ahead = 0) const {
    const Token* t = peek(ahead);
    return t && t->is_punct(':') && t->spacing == Spacing::Joint && is_punct(':', ahead + 1);
  }
  bool is_single_colon(std::uint32_t ahead = 0) const {
    const Token* t = peek(ahead);
    if (!t || !t->is_punct(':')) return false;
    return t->spacing != Spacing::Joint || !is_punct(':', ahead + 1);
  }
  // `->`, `...`
  bool is_arrow(std::uint32_t ahead = 0) const;
  bool is_ellipsis(std::uint32_t ahead = 0) const;

  // Consumes `c` when it is next (one token: not a group).
  bool eat_punct(char c) {
    if (!is_punct(c)) return false;
    ++pos_;
    return true;
  }
  bool eat_ident(Str text) {
    if (!is_ident(text)) return false;
    ++pos_;
    return true;
  }

  // "expected X" at the current token, or "unexpected end of input, expected X"
  // at the end-of-input span.
  const Error* error(Str message) const;
  // `message` as it is, at the current token (or the end-of-input span).
  const Error* error_here(Str message) const;
  SpanId span() const { return eof() ? eof_span_ : tokens_[pos_].span; }

 private:
  Tokens tokens_;
  std::uint32_t pos_ = 0;
  SpanId eof_span_;
  unsigned depth_ = 0;
  static constexpr unsigned kMaxDepth = 256;
};

}  // namespace tessera::parse
