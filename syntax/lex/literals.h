// Scanners for Rust literal tokens: numbers, characters, bytes and the
// string forms (plain, byte, C, and their raw variants), each with its
// optional suffix. They validate what rustc's lexer validates (escapes,
// digits, termination, UTF-8) and report the first fault with its offset.
#pragma once

#include <cstddef>

#include "syntax/base.h"

namespace tessera::lexing {

struct ScanError {
  Str message;
  std::size_t offset = 0;
};

// Source text with a position and the first error met.
struct Source {
  Str text;
  std::size_t pos = 0;
  const ScanError* error = nullptr;

  // The byte at pos + ahead, or -1 past the end.
  int peek(std::size_t ahead = 0) const {
    std::size_t i = pos + ahead;
    return i < text.size() ? static_cast<unsigned char>(text[i]) : -1;
  }
  bool fail(Str message, std::size_t offset) {
    if (error == nullptr) {
      ScanError* e = make<ScanError>();
      e->message = message;
      e->offset = offset;
      error = e;
    }
    return false;
  }
};

// Each scanner starts with `pos` at the literal's first byte (its prefix
// included) and leaves it one past the literal and its suffix. On a fault it
// records the error and returns false.
bool scan_number(Source& s);        // `1`, `0x1F_u8`, `1.5e-3f64`, ...
bool scan_char_literal(Source& s);  // `'x'`, `b'x'`
bool scan_string(Source& s);        // `"..."`, `b"..."`, `c"..."`
bool scan_raw_string(Source& s);    // `r#"..."#`, `br"..."`, `cr"..."`

}  // namespace tessera::lexing
