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

// Appends the UTF-8 encoding of `cp`.
void append_utf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::optional<unsigned> hex4(const std::string& s, std::size_t at) {
  if (at + 4 > s.size()) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char ch = s[i];
    const int digit = ch >= '0' && ch <= '9'   ? ch - '0'
                      : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                      : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                               : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

// The value of the JSON string member `key` of a one-line object.
std::optional<std::string> json_string(const std::string& line, const std::string& key) {
  std::size_t at = line.find("\"" + key + "\": \"");
  if (at == std::string::npos) return std::nullopt;
  std::string out;
  for (std::size_t i = at + key.size() + 5; i < line.size(); ++i) {
    char ch = line[i];
    if (ch == '"') return out;
    if (ch != '\\') {
      out += ch;
      continue;
    }
    if (++i >= line.size()) return std::nullopt;
    switch (line[i]) {
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'u': {
        std::optional<unsigned> cp = hex4(line, i + 1);
        if (!cp) return std::nullopt;
        i += 4;
        if (*cp >= 0xD800 && *cp < 0xDC00 && line.compare(i + 1, 2, "\\u") == 0) {
          std::optional<unsigned> low = hex4(line, i + 3);
          if (!low) return std::nullopt;
          *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
          i += 6;
        }
        append_utf8(out, *cp);
        break;
      }
      default:
        out += line[i];
        break;  // `"`, `\`, `/`
    }
  }
  return std::nullopt;
}

using ::tessera::testing::arena_str;
using ::tessera::testing::catch_abort;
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
      std::optional<std::string> source = json_string(line, key);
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
