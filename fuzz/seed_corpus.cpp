// Writes seed inputs for fuzz_source and fuzz_wire from Rust files: every
// top-level struct, enum or union becomes one seed. A `#[make_ule(X)]` or
// `#[make_varule(X)]` attribute on it is taken off and X becomes the
// attribute argument; a `#[derive(..ULE..)]` selects that derive. Items
// without either go to make_ule (enums) or make_varule (structs) with
// `FooULE`. Files are named by a hash of their content, so reruns dedupe.
//
//   fuzz_seed_corpus SOURCE_DIR WIRE_DIR FILE.rs...
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "host/abi/wire.h"
#include "host/lexer.h"

using namespace tessera;

namespace {

struct SeedItem {
  std::uint8_t macro_index;
  TokenStream attr;
  TokenStream item;
};

bool is_attribute_at(const TokenStream& s, std::size_t i) {
  return i + 1 < s.size() && s[i].is_punct('#') && s[i + 1].is_group(Delimiter::Bracket);
}

bool names_derive(const TokenStream& attr_body, std::string_view name) {
  if (attr_body.size() != 2 || !attr_body[0].is_ident("derive") || !attr_body[1].is_group()) return false;
  for (const TokenTree& t : attr_body[1].stream)
    if (t.is_ident(name)) return true;
  return false;
}

// Reads the macro from the item's attributes, taking off an attribute macro's own.
SeedItem classify(TokenStream tokens) {
  SeedItem seed{0, {TokenTree::ident("FooULE")}, {}};
  bool found = false, is_enum = false;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].is_ident("enum")) is_enum = true;
    if (found || !is_attribute_at(tokens, i)) continue;
    const TokenStream& body = tokens[i + 1].stream;
    if (body.size() == 2 && (body[0].is_ident("make_ule") || body[0].is_ident("make_varule")) &&
        body[1].is_group(Delimiter::Parenthesis)) {
      seed.macro_index = body[0].is_ident("make_ule") ? 2 : 3;
      seed.attr = body[1].stream;
      tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i),
                   tokens.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      found = true;
      --i;
    } else if (names_derive(body, "VarULE") || names_derive(body, "ULE")) {
      seed.macro_index = names_derive(body, "VarULE") ? 1 : 0;
      found = true;
    }
  }
  if (!found) seed.macro_index = is_enum ? 2 : 3;
  seed.item = std::move(tokens);
  return seed;
}

bool declares_type(const TokenStream& item) {
  for (const TokenTree& t : item)
    if (t.is_ident("struct") || t.is_ident("enum") || t.is_ident("union")) return true;
  return false;
}

// Top-level items: attributes and tokens up to a `;` or a brace group (and a `;` after it).
std::vector<TokenStream> split_items(const TokenStream& tokens) {
  std::vector<TokenStream> items;
  TokenStream current;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    current.push_back(tokens[i]);
    const bool ends = tokens[i].is_punct(';') ||
                      (tokens[i].is_group(Delimiter::Brace) && !is_attribute_at(current, current.size() - 2));
    if (!ends) continue;
    if (tokens[i].is_group() && i + 1 < tokens.size() && tokens[i + 1].is_punct(';')) current.push_back(tokens[++i]);
    if (declares_type(current)) items.push_back(std::move(current));
    current.clear();
  }
  return items;
}

std::string hex_hash(const std::string& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

void write_file(const std::string& dir, const std::string& bytes) {
  std::ofstream(dir + "/" + hex_hash(bytes), std::ios::binary) << bytes;
}

std::string wire_seed(const SeedItem& seed) {
  const std::vector<std::uint8_t> attr = wire::encode(seed.attr), item = wire::encode(seed.item);
  std::string out{static_cast<char>(seed.macro_index), static_cast<char>(attr.size() & 0xff),
                  static_cast<char>(attr.size() >> 8)};
  out.append(attr.begin(), attr.end());
  out.append(item.begin(), item.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SOURCE_DIR WIRE_DIR FILE.rs...\n", argv[0]);
    return 2;
  }
  int written = 0;
  for (int f = 3; f < argc; ++f) {
    std::ifstream in(argv[f], std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SpanTable spans;
    const LexResult lexed = lex(source, &spans);
    if (!lexed.ok()) continue;
    for (TokenStream& item : split_items(lexed.tokens)) {
      const SeedItem seed = classify(std::move(item));
      std::string text = seed.macro_index >= 2 ? to_string(seed.attr) + '\0' : std::string();
      write_file(argv[1], text + to_string(seed.item));
      write_file(argv[2], wire_seed(seed));
      ++written;
    }
  }
  std::printf("%d seeds\n", written);
  return 0;
}
