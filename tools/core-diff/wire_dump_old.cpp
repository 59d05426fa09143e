// Decodes and re-encodes every buffer of wire_inputs.h with the current
// core's codec; wire_dump_new does the same with the new core's, and the two
// outputs are diffed. The token count is of flat tokens (a group counts its
// Open and its Close), as the new core counts them.
#include <cstdio>
#include <span>

#include "host/abi/wire.h"
#include "tools/core-diff/wire_inputs.h"

namespace {

std::size_t flat_count(const tessera::TokenStream& s) {
  std::size_t n = 0;
  for (const tessera::TokenTree& t : s) n += t.is_group() ? 2 + flat_count(t.stream) : 1;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t accepted = 0, refused = 0;
  for (const core_diff::WireInput& in : core_diff::read_wire_inputs(argc, argv)) {
    tessera::wire::Decoded d = tessera::wire::decode(std::span<const std::uint8_t>(in.bytes));
    if (!d.ok()) {
      ++refused;
      core_diff::print_answer(in, false, nullptr, 0, 0, *d.error);
      continue;
    }
    ++accepted;
    const std::vector<std::uint8_t> again = tessera::wire::encode(d.tokens);
    core_diff::print_answer(in, true, again.data(), again.size(), flat_count(d.tokens), "");
  }
  std::printf("buffers %zu accepted %zu refused %zu\n", accepted + refused, accepted, refused);
}
