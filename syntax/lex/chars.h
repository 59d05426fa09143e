// Character-level helpers for the lexer: UTF-8 decoding with validation and
// the character classes of Rust source text.
#pragma once

#include <cstddef>

#include "syntax/base.h"

namespace tessera::lexing {

// A decoded code point; size 0 means the bytes at that offset are not valid
// UTF-8 (or the offset is at the end).
struct CodePoint {
  char32_t value = 0;
  std::size_t size = 0;
};

CodePoint decode_utf8(Str s, std::size_t pos);

// Pattern_White_Space, as rustc uses it between tokens.
bool is_whitespace(char32_t c);

// XID_Start / XID_Continue, exact for ASCII and approximated above it: every
// code point that is not whitespace, a control, or in a punctuation or symbol
// block counts as an identifier character.
bool is_ident_start(char32_t c);
bool is_ident_continue(char32_t c);

// The characters that form Punct tokens.
bool is_punct_char(char c);

// Offset one past the identifier starting at `pos`, or `pos` when none starts there.
std::size_t ident_end(Str s, std::size_t pos);

// The character as it should appear inside a message (in the arena): itself
// when visible, `\u{..}` for controls and whitespace.
Str describe_char(char32_t c);

}  // namespace tessera::lexing
