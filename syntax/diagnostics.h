// User-facing compile errors. Errors are values: a rule that can fail
// returns `const Error*`, null on success.
#pragma once

#include "syntax/tokens.h"

namespace tessera {

// The span of a syntax node: its first and last token.
struct SpanRange {
  SpanId first = kCallSite;
  SpanId last = kCallSite;

  static SpanRange of(SpanId s) { return {s, s}; }
};

struct Error {
  Str message;
  SpanRange span;
};

// An error in the current arena.
const Error* error_at(Str message, SpanRange span);

// `::core::compile_error! { "message" }`, the leading tokens at the error's
// first span and the brace group and literal at its last span, so that rustc
// underlines the whole node.
Tokens to_compile_error(const Error& error);

// `"text"` with Rust escapes.
Str string_literal(Str text);

// A piece of a string literal's text: a C++ string literal, of which the
// compiler finds whether it needs escapes, or any text.
struct LiteralPiece {
  Str text;
  bool plain = false;  // known to be printable ASCII other than `\` and `"`

  consteval LiteralPiece(const char* literal) : text(literal), plain(true) {  // NOLINT: string literals
    for (std::uint32_t i = 0; i < text.len; ++i) {
      const char c = text.ptr[i];
      plain = plain && c >= 0x20 && c < 0x7F && c != '\\' && c != '"';
    }
  }
  LiteralPiece(Str t) : text(t) {}  // NOLINT: any text
};

// The same for the pieces one after the other: written at once when none
// needs an escape (docs naming identifiers), which only the pieces not known
// to be plain are searched for.
Str string_literal(std::initializer_list<LiteralPiece> pieces);

}  // namespace tessera
