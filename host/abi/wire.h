// Binary wire format for token streams crossing the C ABI between the Rust
// adapter and the C++ core. Integers are little-endian.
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
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/tokens.h"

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
inline constexpr std::size_t kMaxDepth = 512;

std::vector<std::uint8_t> encode(const TokenStream& stream);

struct Decoded {
  TokenStream tokens;
  std::optional<std::string> error;  // set when the buffer was refused

  bool ok() const { return !error.has_value(); }
};

Decoded decode(std::span<const std::uint8_t> bytes);

}  // namespace tessera::wire
