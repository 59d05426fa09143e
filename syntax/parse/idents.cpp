// Identifiers: the keyword table, names, and the public identifier parsers.
#include <cstdint>

#include "syntax/parse.h"
#include "syntax/parse/grammar.h"

namespace tessera {
namespace {

constexpr std::uint32_t kKeywordCount = 51;

// Strict and reserved keywords of Rust 2021, in byte order.
constexpr Str kKeywords[kKeywordCount] = {
    "Self",   "abstract", "as",   "async",   "await",  "become", "box",   "break", "const",    "continue", "crate",
    "do",     "dyn",      "else", "enum",    "extern", "false",  "final", "fn",    "for",      "if",       "impl",
    "in",     "let",      "loop", "macro",   "match",  "mod",    "move",  "mut",   "override", "priv",     "pub",
    "ref",    "return",   "self", "static",  "struct", "super",  "trait", "true",  "try",      "type",     "typeof",
    "unsafe", "unsized",  "use",  "virtual", "where",  "while",  "yield",
};

constexpr bool byte_less(Str a, Str b) {
  for (std::uint32_t i = 0; i < a.len && i < b.len; ++i) {
    if (a.ptr[i] != b.ptr[i]) return static_cast<unsigned char>(a.ptr[i]) < static_cast<unsigned char>(b.ptr[i]);
  }
  return a.len < b.len;
}

constexpr bool keywords_sorted() {
  for (std::uint32_t k = 1; k < kKeywordCount; ++k) {
    if (byte_less(kKeywords[k], kKeywords[k - 1])) return false;
  }
  return true;
}
static_assert(keywords_sorted());

// The keywords starting with character c are kKeywords[first[c], first[c + 1]).
struct FirstIndex {
  std::uint8_t first[129];
};

constexpr FirstIndex first_index() {
  FirstIndex index{};
  std::uint32_t k = 0;
  for (std::uint32_t c = 0; c <= 128; ++c) {
    while (k < kKeywordCount && static_cast<unsigned char>(kKeywords[k].ptr[0]) < c) ++k;
    index.first[c] = static_cast<std::uint8_t>(k);
  }
  return index;
}
constexpr FirstIndex kFirst = first_index();

}  // namespace

bool is_keyword(Str text) {
  // By first character: most identifiers are refused after one or two comparisons.
  if (text.size() < 2 || text.size() > 8) return false;
  const auto c = static_cast<unsigned char>(text[0]);
  if (c >= 128) return false;
  for (std::uint32_t k = kFirst.first[c]; k < kFirst.first[c + 1]; ++k)
    if (kKeywords[k] == text) return true;
  return false;
}

namespace parse {

Ident ident_of(const Token& token) { return Ident{token.text, token.raw, token.span}; }

const Error* parse_name(Cursor& c, Ident& out) {
  const Token* t = c.peek();
  if (!t || !t->is_ident() || (!t->raw && t->text == "_")) return c.error(kExpectedIdent);
  if (!t->raw && is_keyword(t->text)) return c.error_here(cat({kExpectedIdent, ", found keyword `", t->text, "`"}));
  out = ident_of(c.bump());
  return nullptr;
}

}  // namespace parse

const Error* parse_ident(Tokens tokens, Ident& out) {
  parse::Cursor c(tokens, kCallSite);
  Ident ident;
  TESSERA_TRY(parse::parse_name(c, ident));
  if (!c.eof()) return c.error_here(kUnexpectedToken);
  out = ident;
  return nullptr;
}

const Error* parse_ident_list(Tokens tokens, Vec<Ident>& out) {
  parse::Cursor c(tokens, kCallSite);
  Vec<Ident> idents;
  while (!c.eof()) {
    Ident ident;
    TESSERA_TRY(parse::parse_name(c, ident));
    idents.push(ident);
    if (c.eof()) break;
    if (!c.eat_punct(',')) return c.error("expected `,`");
  }
  out = idents;
  return nullptr;
}

}  // namespace tessera
