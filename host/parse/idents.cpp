// Identifiers: the keyword table, names, and the public identifier parsers.
#include <array>
#include <cstdint>

#include "host/parse.h"
#include "host/parse/grammar.h"

namespace tessera {

bool is_keyword(std::string_view text) {
  // Strict and reserved keywords of Rust 2021, by first character: most
  // identifiers are refused after one or two comparisons.
  static constexpr std::array<std::string_view, 51> kKeywords = {
      "Self",   "abstract", "as",   "async",   "await",  "become", "box",   "break", "const",    "continue", "crate",
      "do",     "dyn",      "else", "enum",    "extern", "false",  "final", "fn",    "for",      "if",       "impl",
      "in",     "let",      "loop", "macro",   "match",  "mod",    "move",  "mut",   "override", "priv",     "pub",
      "ref",    "return",   "self", "static",  "struct", "super",  "trait", "true",  "try",      "type",     "typeof",
      "unsafe", "unsized",  "use",  "virtual", "where",  "while",  "yield",
  };
  // The lookup scans one slice per first character, so words that share a first character must be
  // adjacent; an unsorted edit of the table stops the build.
  static_assert([] {
    for (std::size_t k = 1; k < kKeywords.size(); ++k) {
      if (kKeywords[k] < kKeywords[k - 1]) return false;
    }
    return true;
  }());
  // The keywords starting with character c are kKeywords[kFirst[c], kFirst[c + 1]).
  static constexpr std::array<std::uint8_t, 129> kFirst = [] {
    std::array<std::uint8_t, 129> first{};
    // k carries over from one character to the next because the table is sorted. For `a` it stops
    // at 1, after `Self`, and for `b` at 5, so the words in `a` are entries 1 to 4. The entry for
    // 128 exists so that c + 1 is valid for c = 127.
    std::size_t k = 0;
    for (std::size_t c = 0; c <= 128; ++c) {
      while (k < kKeywords.size() && static_cast<unsigned char>(kKeywords[k][0]) < c) ++k;
      first[c] = static_cast<std::uint8_t>(k);
    }
    return first;
  }();
  // The shortest keywords have 2 characters and the longest 8, as in `abstract`. This also keeps
  // text[0] from being read on empty text, and a longer keyword would need the limit raised.
  if (text.size() < 2 || text.size() > 8) return false;
  const auto c = static_cast<unsigned char>(text[0]);
  if (c >= 128) return false;
  for (std::size_t k = kFirst[c]; k < kFirst[c + 1]; ++k)
    if (kKeywords[k] == text) return true;
  return false;
}

namespace parse {

Ident ident_of(const TokenTree& token) { return Ident{token.text, token.raw, token.span}; }

Status parse_name(Cursor& c, Ident& out) {
  const TokenTree* t = c.peek();
  // A lone `_` is refused although it is an identifier token. Raw identifiers skip this test and
  // the keyword test, so `r#type` is a valid name.
  if (!t || !t->is_ident() || (!t->raw && t->text == "_")) return c.error(kExpectedIdent);
  if (!t->raw && is_keyword(t->text)) {
    return c.error_here(std::string(kExpectedIdent) + ", found keyword `" + t->text + "`");
  }
  out = ident_of(c.bump());
  return std::nullopt;
}

}  // namespace parse

Result<Ident> parse_ident(const TokenStream& tokens) {
  parse::Cursor c(tokens, kCallSite);
  Ident ident;
  if (parse::Status err = parse::parse_name(c, ident)) return std::move(*err);
  // One name must use up the input: `a b` fails at `b`.
  if (!c.eof()) return c.error_here(std::string(kUnexpectedToken));
  return ident;
}

Result<std::vector<Ident>> parse_ident_list(const TokenStream& tokens) {
  parse::Cursor c(tokens, kCallSite);
  std::vector<Ident> idents;
  while (!c.eof()) {
    Ident ident;
    if (parse::Status err = parse::parse_name(c, ident)) return std::move(*err);
    idents.push_back(std::move(ident));
    // A trailing comma is accepted because the loop condition sees the end after it; empty input
    // gives an empty list.
    if (c.eof()) break;
    if (!c.eat_punct(',')) return c.error("expected `,`");
  }
  return idents;
}

}  // namespace tessera
