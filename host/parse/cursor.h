// A cursor over one level of token trees. Groups are atomic: entering a group
// gives a new cursor over its contents whose end-of-input span is the group's
// span. The parser's rules take a cursor, consume what they recognise and
// report failures as Error values positioned at the offending token.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "host/diagnostics.h"
#include "host/tokens.h"

namespace tessera::parse {

// The outcome of a rule that fills an output parameter: no value means success.
using Status = std::optional<Error>;

// Returns from the enclosing function when `expr` yields an error.
#define TESSERA_TRY(expr)                         \
  do {                                            \
    if (::tessera::parse::Status err_ = (expr)) { \
      return std::move(*err_);                    \
    }                                             \
  } while (0)

class Cursor {
 public:
  Cursor(const TokenStream& stream, SpanId eof_span)
      : pos_(stream.data()), end_(stream.data() + stream.size()), eof_span_(eof_span) {}

  // A cursor over the contents of `group`, at this cursor's nesting depth.
  Cursor enter(const TokenTree& group) const {
    Cursor inner(group.stream, group.span);
    inner.depth_ = depth_;
    return inner;
  }

  // Recursive rules call descend() on entry, so that absurdly nested input
  // is an error rather than a stack overflow; false when too deep. A failed
  // parse is abandoned, so only successful rules call ascend().
  bool descend() { return ++depth_ <= kMaxDepth; }
  void ascend() { --depth_; }

  bool eof() const { return pos_ == end_; }
  std::size_t remaining() const { return static_cast<std::size_t>(end_ - pos_); }
  const TokenTree* peek(std::size_t ahead = 0) const { return ahead < remaining() ? pos_ + ahead : nullptr; }
  // Consumes the current token; the cursor must not be at the end.
  const TokenTree& bump() { return *pos_++; }
  void bump(std::size_t n) { pos_ += n; }

  // Positions, for copying a node's tokens and for cheap backtracking.
  const TokenTree* position() const { return pos_; }
  void reset(const TokenTree* position) { pos_ = position; }
  TokenStream since(const TokenTree* start) const { return TokenStream(start, pos_); }
  // The span of the tokens consumed since `start`, which must be at least one.
  SpanRange range_since(const TokenTree* start) const { return {start->span, (pos_ - 1)->span}; }
  TokenStream rest() const { return TokenStream(pos_, end_); }

  bool is_punct(char c, std::size_t ahead = 0) const;
  bool is_ident(std::string_view text, std::size_t ahead = 0) const;  // not raw
  bool is_group(Delimiter d, std::size_t ahead = 0) const;
  bool is_literal(std::size_t ahead = 0) const;
  // `'a`: a joint quote followed by an identifier.
  bool is_lifetime(std::size_t ahead = 0) const;
  // `::` as two joint colons, and a lone `:` that does not start one.
  bool is_path_sep(std::size_t ahead = 0) const;
  bool is_single_colon(std::size_t ahead = 0) const;
  // `->`, `...`
  bool is_arrow(std::size_t ahead = 0) const;
  bool is_ellipsis(std::size_t ahead = 0) const;

  // Consumes `c` when it is next.
  bool eat_punct(char c);
  bool eat_ident(std::string_view text);

  // "expected X" at the current token, or "unexpected end of input, expected X"
  // at the end-of-input span.
  Error error(std::string_view message) const;
  // `message` as it is, at the current token (or the end-of-input span).
  Error error_here(std::string message) const;
  SpanId span() const { return eof() ? eof_span_ : pos_->span; }

 private:
  const TokenTree* pos_;
  const TokenTree* end_;
  SpanId eof_span_;
  unsigned depth_ = 0;
  static constexpr unsigned kMaxDepth = 256;
};

}  // namespace tessera::parse
