// Every item of the real-world corpus parses, both as spaced token text and as
// lexed from its original source, prints back to exactly its tokens, and
// goes through each of the four macros without an internal abort.
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "macros/lib.h"
#include "syntax/lexer.h"
#include "syntax/parse.h"
#include "syntax/print.h"
#include "tests/cpp/shared_corpus.h"
#include "tests/cpp/test_util.h"

namespace tessera {
namespace {

using ::tessera::testing::arena_str;
using ::tessera::testing::catch_abort;
using ::tessera::testing::corpus_member;
using ::tessera::testing::str;

// Parses `source` as an item and checks that printing gives back its tokens.
// Returns a description of the failure, empty on success.
std::string check_item(const std::string& source) {
  Tokens tokens;
  if (const LexError* error = lex(arena_str(source), tokens)) return "lex: " + str(error->message);
  Item item;
  if (const Error* error = parse_item(tokens, item)) return "parse: " + str(error->message);
  Tokens printed = to_tokens(item);
  if (!tokens_equal(printed, tokens)) return "round trip: " + str(to_string(printed));
  return {};
}

struct Call {
  const MacroDescriptor* macro;
  Tokens attr;
  Tokens item;
};

void run_call(void* context) {
  const Call& call = *static_cast<const Call*>(context);
  if (call.macro->kind == MacroKind::Derive)
    call.macro->derive(call.item);
  else
    call.macro->attribute(call.attr, call.item);
}

// Each macro on the item (the attribute macros with `FooULE`); the first
// internal abort's message, empty when there is none.
std::string check_macros(const std::string& source) {
  Tokens item, attr;
  if (lex(arena_str(source), item) || lex("FooULE", attr)) return {};  // reported by check_item
  for (std::uint32_t i = 0; i < kMacroCount; ++i) {
    Call call{&macro_registry()[i], attr, item};
    if (std::optional<std::string> abort = catch_abort(&run_call, &call)) return str(call.macro->name) + ": " + *abort;
  }
  return {};
}

TEST(Corpus, EveryItemParsesPrintsBackAndExpandsWithoutAnAbort) {
  TESSERA_OPEN_CORPUS_OR_SKIP(in);
  std::size_t items = 0, failures = 0;
  std::string line;
  while (std::getline(in, line)) {
    ++items;
    for (const char* key : {"text", "raw"}) {
      std::optional<std::string> source = corpus_member(line, key);
      ASSERT_TRUE(source) << "line " << items << ": no `" << key << "` string";
      ArenaScope scope;
      std::string failure = check_item(*source);
      if (failure.empty()) failure = check_macros(*source);
      if (failure.empty()) continue;
      if (++failures <= 20) ADD_FAILURE() << "line " << items << " (" << key << "): " << failure << "\n  " << *source;
    }
  }
  EXPECT_EQ(failures, 0u);
  EXPECT_EQ(items, 2000u);
  std::cout << "corpus: " << items << " items, " << failures << " failures\n";
}

}  // namespace
}  // namespace tessera
