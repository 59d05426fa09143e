// Arbitrary bytes as Rust source: whatever lexes goes through all four
// macros. A NUL byte splits the input into the attribute argument (before)
// and the item (after); without one the attribute macros get an empty
// argument and `FooULE`.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/check.h"
#include "syntax/base.h"
#include "syntax/lexer.h"

using namespace tessera;
using namespace tessera::fuzz;

namespace {

void expand_all(Tokens attr, Tokens item, bool derives) {
  const Case c(attr, item);
  for (Macro macro : kAllMacros)
    if (derives || is_attribute(macro)) c.expand(macro);
}

const LexError* lex_text(std::string_view text, Tokens& out, SpanTable& spans) {
  return lex(Str(text.data(), text.size()), out, &spans);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Everything one input makes is freed when it is done.
  ArenaScope arena;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t marker = text.find('\0');
  SpanTable spans;
  Tokens item;
  if (lex_text(marker == std::string_view::npos ? text : text.substr(marker + 1), item, spans) != nullptr) return 0;
  check_round_trip(item, "lexed item");

  const Token name = ident_token("FooULE");
  expand_all({}, item, true);
  expand_all(one(name), item, false);
  if (marker != std::string_view::npos) {
    Tokens attr;
    if (lex_text(text.substr(0, marker), attr, spans) == nullptr) expand_all(attr, item, false);
  }
  return 0;
}
