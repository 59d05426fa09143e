// Lexer from Rust source text to token trees, with an optional span table
// that records where every token came from (for the command-line tool's
// diagnostics). Doc comments become `#[doc = r"..."]` attributes as rustc
// hands them to macros; ordinary comments are dropped.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/diagnostics.h"
#include "host/tokens.h"

namespace tessera {

// Where a span id points in the source: byte range and 1-based line/column
// (column counted in characters) of its first byte, plus the last byte's.
struct SourceSpan {
  std::size_t lo = 0;                        // byte offset of the first byte
  std::size_t hi = 0;                        // byte offset one past the last byte
  std::size_t line = 0, column = 0;          // of lo, 1-based
  std::size_t end_line = 0, end_column = 0;  // of hi, 1-based
};

// Span id -> source position. Id 0 is the call site and has no position.
class SpanTable {
 public:
  SpanTable() : spans_(1) {}
  SpanId add(const SourceSpan& s) {
    spans_.push_back(s);
    return static_cast<SpanId>(spans_.size() - 1);
  }
  const SourceSpan& at(SpanId id) const { return spans_.at(id); }
  std::size_t size() const { return spans_.size(); }

 private:
  std::vector<SourceSpan> spans_;
};

struct LexError {
  std::string message;
  std::size_t offset = 0;  // byte offset in the source
  std::size_t line = 0, column = 0;
};

// Lexes `source` into token trees. With a span table, every token gets a fresh
// span id recorded there (a group's span covers its delimiters); without one,
// every span is the call site. Never throws; malformed text gives a LexError.
struct LexResult {
  TokenStream tokens;
  std::optional<LexError> error;
  bool ok() const { return !error.has_value(); }
};
LexResult lex(std::string_view source, SpanTable* spans = nullptr);

}  // namespace tessera
