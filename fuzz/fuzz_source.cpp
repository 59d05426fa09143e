// Arbitrary bytes as Rust source: whatever lexes goes through all four
// macros. A NUL byte splits the input into the attribute argument (before)
// and the item (after); without one the attribute macros get an empty
// argument and `FooULE`.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/check.h"
#include "host/lexer.h"

using namespace tessera;
using namespace tessera::fuzz;

namespace {

void expand_all(const TokenStream& attr, const TokenStream& item, bool derives) {
  const Case c(attr, item);
  for (Macro macro : kAllMacros)
    if (derives || is_attribute(macro)) c.expand(macro);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t marker = text.find('\0');
  SpanTable spans;
  const LexResult item = lex(marker == std::string_view::npos ? text : text.substr(marker + 1), &spans);
  if (!item.ok()) return 0;
  check_round_trip(item.tokens, "lexed item");

  static const TokenStream kName{TokenTree::ident("FooULE")};
  expand_all({}, item.tokens, true);
  expand_all(kName, item.tokens, false);
  if (marker != std::string_view::npos) {
    const LexResult attr = lex(text.substr(0, marker), &spans);
    if (attr.ok()) expand_all(attr.tokens, item.tokens, false);
  }
  return 0;
}
