// Lexer from Rust source text to tokens, with an optional span table that
// records where every token came from (for the command-line tool's
// diagnostics and the tests). Doc comments become `#[doc = r"..."]`
// attributes as rustc hands them to macros; ordinary comments are dropped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/base.h"
#include "syntax/tokens.h"

namespace tessera {

// Where a span id points in the source: byte range and 1-based line/column
// (column counted in characters) of its first byte, plus the last byte's.
struct SourceSpan {
  std::size_t lo = 0;                        // byte offset of the first byte
  std::size_t hi = 0;                        // byte offset one past the last byte
  std::size_t line = 0, column = 0;          // of lo, 1-based
  std::size_t end_line = 0, end_column = 0;  // of hi, 1-based
};

// Span id -> source position, in the current arena. Id 0 is the call site
// and has no position.
class SpanTable {
 public:
  SpanTable() { spans_.push(SourceSpan{}); }
  SpanId add(const SourceSpan& s) {
    spans_.push(s);
    return static_cast<SpanId>(spans_.len - 1);
  }
  // An id the table does not hold is an internal error.
  const SourceSpan& at(SpanId id) const;
  std::size_t size() const { return spans_.len; }

 private:
  Vec<SourceSpan> spans_;
};

struct LexError {
  Str message;
  std::size_t offset = 0;  // byte offset in the source
  std::size_t line = 0, column = 0;
};

// Lexes `source` into tokens (texts point into `source` or the arena). With a
// span table, every token gets a fresh span id recorded there (a group's span
// covers its delimiters); without one, every span is the call site. Returns
// null on success; malformed text gives a LexError.
const LexError* lex(Str source, Tokens& out, SpanTable* spans = nullptr);

}  // namespace tessera
