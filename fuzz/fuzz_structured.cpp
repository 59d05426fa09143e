// Valid items from the built-in seeds, edited at the token level by a
// program read from the input, then run through all four macros. The first
// byte picks the seed, the second a donor seed for grafts, the third the
// attribute argument; the rest is the edit program.
#include <cstddef>
#include <cstdint>

#include "fuzz/check.h"
#include "fuzz/mutate.h"
#include "fuzz/seeds.h"
#include "syntax/base.h"

using namespace tessera;
using namespace tessera::fuzz;

namespace {

// Mostly the seed's own name, sometimes an empty, malformed or odd one.
Tokens attribute_for(const LexedSeed& seed, ByteReader& in) {
  const std::uint8_t choice = in.next() % 16;
  if (choice == 0) return {};
  if (choice == 1) return dictionary_token(in);
  TokenBuf name;
  if (seed.attr.empty())
    name.push(ident_token("FooULE"));
  else
    name.append(seed.attr);
  if (choice == 2) {
    name.push(punct_token(','));
    name.append(dictionary_token(in));
  }
  return name.view();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lexed_seeds();  // refuses to start when a seed no longer expands
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& seeds = lexed_seeds();
  // Everything one input makes is freed when it is done.
  ArenaScope arena;
  ByteReader in({data, size});
  const LexedSeed& seed = seeds[in.next() % seeds.size()];
  const LexedSeed& donor = seeds[in.next() % seeds.size()];
  const Tokens attr = attribute_for(seed, in);
  Tokens item = seed.item;
  apply_edits(item, donor.item, in);
  const Case c(attr, item);
  for (Macro macro : kAllMacros) c.expand(macro);
  check_seed_unchanged(seed);
  check_seed_unchanged(donor);
  return 0;
}
