// Decodes and re-encodes every buffer of wire_inputs.h with the new core's
// codec, in wire_dump_old's format, for the two to be diffed.
#include <cstdio>

#include "adapters/abi/wire.h"
#include "tools/core-diff/wire_inputs.h"

int main(int argc, char** argv) {
  std::size_t accepted = 0, refused = 0;
  for (const core_diff::WireInput& in : core_diff::read_wire_inputs(argc, argv)) {
    tessera::ArenaScope scope;
    tessera::Tokens tokens;
    if (const tessera::Str* error = tessera::wire::decode({in.bytes.data(), in.bytes.size()}, tokens)) {
      ++refused;
      core_diff::print_answer(in, false, nullptr, 0, 0, std::string(error->ptr, error->len));
      continue;
    }
    ++accepted;
    const tessera::wire::Bytes again = tessera::wire::encode(tokens);
    core_diff::print_answer(in, true, again.ptr, again.len, tokens.len, "");
  }
  std::printf("buffers %zu accepted %zu refused %zu\n", accepted + refused, accepted, refused);
}
