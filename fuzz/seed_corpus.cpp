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

#include "adapters/abi/wire.h"
#include "syntax/base.h"
#include "syntax/lexer.h"

using namespace tessera;

namespace {

// A slice split into its top-level trees, one entry a tree, so that trees
// are counted, indexed and erased one by one.
using TreeList = std::vector<Tokens>;

TreeList trees_of(Tokens tokens) {
  TreeList trees;
  for (std::uint32_t i = 0; i < tokens.size(); i = tokens.next(i)) trees.push_back(tokens.tree(i));
  return trees;
}

Tokens joined(const TreeList& trees) {
  TokenBuf out;
  for (Tokens tree : trees) out.append(tree);
  return out.view();
}

std::string text(Str s) { return std::string(s.ptr, s.len); }

struct SeedItem {
  std::uint8_t macro_index;
  Tokens attr;
  Tokens item;
};

bool is_attribute_at(const TreeList& s, std::size_t i) {
  return i + 1 < s.size() && s[i].front().is_punct('#') && s[i + 1].front().is_open(Delimiter::Bracket);
}

bool names_derive(const TreeList& attr_body, Str name) {
  if (attr_body.size() != 2 || !attr_body[0].front().is_ident("derive") || !attr_body[1].front().is_open())
    return false;
  for (Tokens t : trees_of(attr_body[1].inner(0)))
    if (t.front().is_ident(name)) return true;
  return false;
}

// Reads the macro from the item's attributes, taking off an attribute macro's own.
SeedItem classify(TreeList tokens) {
  SeedItem seed{0, copy_one(ident_token("FooULE")), {}};
  bool found = false, is_enum = false;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].front().is_ident("enum")) is_enum = true;
    if (found || !is_attribute_at(tokens, i)) continue;
    const TreeList body = trees_of(tokens[i + 1].inner(0));
    if (body.size() == 2 && (body[0].front().is_ident("make_ule") || body[0].front().is_ident("make_varule")) &&
        body[1].front().is_open(Delimiter::Parenthesis)) {
      seed.macro_index = body[0].front().is_ident("make_ule") ? 2 : 3;
      seed.attr = body[1].inner(0);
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
  seed.item = joined(tokens);
  return seed;
}

bool declares_type(const TreeList& item) {
  for (Tokens t : item)
    if (t.front().is_ident("struct") || t.front().is_ident("enum") || t.front().is_ident("union")) return true;
  return false;
}

// Top-level items: attributes and tokens up to a `;` or a brace group (and a `;` after it).
std::vector<TreeList> split_items(const TreeList& tokens) {
  std::vector<TreeList> items;
  TreeList current;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    current.push_back(tokens[i]);
    const bool ends = tokens[i].front().is_punct(';') ||
                      (tokens[i].front().is_open(Delimiter::Brace) && !is_attribute_at(current, current.size() - 2));
    if (!ends) continue;
    if (tokens[i].front().is_open() && i + 1 < tokens.size() && tokens[i + 1].front().is_punct(';'))
      current.push_back(tokens[++i]);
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
  const wire::Bytes attr = wire::encode(seed.attr), item = wire::encode(seed.item);
  std::string out{static_cast<char>(seed.macro_index), static_cast<char>(attr.len & 0xff),
                  static_cast<char>(attr.len >> 8)};
  out.append(reinterpret_cast<const char*>(attr.ptr), attr.len);
  out.append(reinterpret_cast<const char*>(item.ptr), item.len);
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
    // One arena a file.
    ArenaScope arena;
    SpanTable spans;
    Tokens lexed;
    if (lex(Str(source.data(), source.size()), lexed, &spans) != nullptr) continue;
    for (TreeList& item : split_items(trees_of(lexed))) {
      const SeedItem seed = classify(std::move(item));
      std::string prefix = seed.macro_index >= 2 ? text(to_string(seed.attr)) + '\0' : std::string();
      write_file(argv[1], prefix + text(to_string(seed.item)));
      write_file(argv[2], wire_seed(seed));
      ++written;
    }
  }
  std::printf("%d seeds\n", written);
  return 0;
}
