// Built-in seed items for the structured fuzzer: one or more for every main
// path of each macro, each with the macro it is written for and the
// attribute argument to pass.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "syntax/tokens.h"

namespace tessera::fuzz {

struct Seed {
  Macro macro;            // the macro whose success path the item takes
  std::string_view attr;  // attribute argument (the companion's name)
  std::string_view item;  // Rust source of the item
};

struct LexedSeed {
  Macro macro;
  Tokens attr;  // in the permanent arena
  Tokens item;
  std::vector<std::uint8_t> snapshot;  // wire encoding of attr and item when lexed
};

// Aborts when the seed's tokens changed: neither the edits, which start from
// the seed's tokens, nor the macros, which read them, may write to them.
void check_seed_unchanged(const LexedSeed& seed);

// The seeds lexed once, every token with its own span id, into the
// permanent arena (they outlive every input's arena). Aborts when a seed
// does not lex or does not expand without a compile error under its own
// macro: a seed that fails early would only fuzz the refusals.
const std::vector<LexedSeed>& lexed_seeds();

}  // namespace tessera::fuzz
