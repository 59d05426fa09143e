// Binary wire format for tokens crossing the C ABI between the Rust adapter
// and the C++ core. Integers are little-endian.
//
//   stream  := tree* END
//   tree    := IDENT   span:u32 raw:u8 len:u32 utf8[len]
//            | PUNCT   span:u32 char:u8 spacing:u8
//            | LITERAL span:u32 len:u32 utf8[len]
//            | OPEN    delimiter:u8 span:u32 tree* CLOSE
//
// delimiter: 0 parenthesis, 1 brace, 2 bracket, 3 none; spacing: 0 alone,
// 1 joint. A span is an id into the adapter's span table (0 = call site).
// The decoder trusts nothing: every malformed buffer is refused with a
// message, never read out of bounds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/tokens.h"

namespace tessera::wire {

enum Tag : std::uint8_t {
  kEnd = 0,
  kIdent = 1,
  kPunct = 2,
  kLiteral = 3,
  kGroupOpen = 4,
  kGroupClose = 5,
};

// Groups nested deeper than this are refused by the decoder.
inline constexpr std::uint32_t kMaxDepth = 512;

struct Bytes {
  const std::uint8_t* ptr = nullptr;
  std::size_t len = 0;
};

// The encoding, in the current arena.
Bytes encode(Tokens tokens);

// Decodes `bytes` into `out` (texts point into `bytes`, which must outlive
// the tokens). Returns null on success, else why the buffer was refused.
const Str* decode(Bytes bytes, Tokens& out);

}  // namespace tessera::wire
