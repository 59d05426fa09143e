// Token-level edits of an item, driven by the fuzzer's bytes: the input is
// read as a small program of edit operations (insert, delete, swap,
// duplicate, move, wrap and unwrap groups, replace identifiers, punctuation
// and literals from dictionaries of interesting ones, graft a tree from
// another item). The edits work on a tree form of the tokens, so every edit
// keeps them well-formed; the result is flat tokens in the current arena.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "syntax/tokens.h"

namespace tessera::fuzz {

// Reads the program; past its end every read is 0.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool done() const { return pos_ >= bytes_.size(); }
  std::uint8_t next() { return done() ? 0 : bytes_[pos_++]; }
  // A value in [0, n), n > 0.
  std::size_t below(std::size_t n) {
    const std::size_t v = static_cast<std::size_t>(next()) << 8 | next();
    return v % n;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// At most this many edits are applied per program.
inline constexpr std::size_t kMaxEdits = 48;

// Applies edits read from `program` until it ends: `stream` is set to the
// edited tokens (the tokens it pointed to are left as they were). `donor`
// supplies trees for grafting.
void apply_edits(Tokens& stream, Tokens donor, ByteReader& program);

// An identifier, lifetime, punctuation or literal from the dictionaries.
Tokens dictionary_token(ByteReader& program);

}  // namespace tessera::fuzz
