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

}  // namespace tessera
