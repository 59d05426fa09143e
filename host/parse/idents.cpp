// Identifiers: the keyword table, names, and the public identifier parsers.
#include <algorithm>
#include <array>

#include "host/parse.h"
#include "host/parse/grammar.h"

namespace tessera {

bool is_keyword(std::string_view text) {
  // Strict and reserved keywords of Rust 2021, in byte order for binary search.
  static constexpr std::array<std::string_view, 51> kKeywords = {
      "Self",   "abstract", "as",   "async",   "await",  "become", "box",   "break", "const",    "continue", "crate",
      "do",     "dyn",      "else", "enum",    "extern", "false",  "final", "fn",    "for",      "if",       "impl",
      "in",     "let",      "loop", "macro",   "match",  "mod",    "move",  "mut",   "override", "priv",     "pub",
      "ref",    "return",   "self", "static",  "struct", "super",  "trait", "true",  "try",      "type",     "typeof",
      "unsafe", "unsized",  "use",  "virtual", "where",  "while",  "yield",
  };
  static_assert(std::is_sorted(kKeywords.begin(), kKeywords.end()));
  return std::binary_search(kKeywords.begin(), kKeywords.end(), text);
}

namespace parse {

Ident ident_of(const TokenTree& token) { return Ident{token.text, token.raw, token.span}; }

Status parse_name(Cursor& c, Ident& out) {
  const TokenTree* t = c.peek();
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
    if (c.eof()) break;
    if (!c.eat_punct(',')) return c.error("expected `,`");
  }
  return idents;
}

}  // namespace tessera
