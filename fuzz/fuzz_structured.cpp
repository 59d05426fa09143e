// Valid items from the built-in seeds, edited at the token level by a
// program read from the input, then run through all four macros. The first
// byte picks the seed, the second a donor seed for grafts, the third the
// attribute argument; the rest is the edit program.
#include <cstddef>
#include <cstdint>

#include "fuzz/check.h"
#include "fuzz/mutate.h"
#include "fuzz/seeds.h"

using namespace tessera;
using namespace tessera::fuzz;

namespace {

// Mostly the seed's own name, sometimes an empty, malformed or odd one.
TokenStream attribute_for(const LexedSeed& seed, ByteReader& in) {
  const std::uint8_t choice = in.next() % 16;
  if (choice == 0) return {};
  if (choice == 1) return dictionary_token(in);
  TokenStream name = seed.attr.empty() ? TokenStream{TokenTree::ident("FooULE")} : seed.attr;
  if (choice == 2) {
    name.push_back(TokenTree::punct(','));
    append(name, dictionary_token(in));
  }
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lexed_seeds();  // refuses to start when a seed no longer expands
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& seeds = lexed_seeds();
  ByteReader in({data, size});
  const LexedSeed& seed = seeds[in.next() % seeds.size()];
  const LexedSeed& donor = seeds[in.next() % seeds.size()];
  const TokenStream attr = attribute_for(seed, in);
  TokenStream item = seed.item;
  apply_edits(item, donor.item, in);
  const Case c(attr, item);
  for (Macro macro : kAllMacros) c.expand(macro);
  check_seed_unchanged(seed);
  check_seed_unchanged(donor);
  return 0;
}
