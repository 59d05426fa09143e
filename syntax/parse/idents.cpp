// Identifiers: the keyword table, names, and the public identifier parsers.
#include <cstdint>

#include "syntax/parse.h"
#include "syntax/parse/grammar.h"

namespace tessera {
namespace {

constexpr std::uint32_t kKeywordCount = 51;

// Strict and reserved keywords of Rust 2021.
constexpr Str kKeywords[kKeywordCount] = {
    "Self",   "abstract", "as",   "async",   "await",  "become", "box",   "break", "const",    "continue", "crate",
    "do",     "dyn",      "else", "enum",    "extern", "false",  "final", "fn",    "for",      "if",       "impl",
    "in",     "let",      "loop", "macro",   "match",  "mod",    "move",  "mut",   "override", "priv",     "pub",
    "ref",    "return",   "self", "static",  "struct", "super",  "trait", "true",  "try",      "type",     "typeof",
    "unsafe", "unsized",  "use",  "virtual", "where",  "while",  "yield",
};

// A perfect hash of the keywords: the first, middle and last characters and
// the length, mixed by one multiplication, pick one of 128 slots, so a word
// is compared with at most one keyword. (The multiplier was found by search.)
constexpr std::uint32_t kSlotBits = 7;

constexpr std::uint32_t slot_of(Str text) {
  const std::uint32_t mixed = static_cast<unsigned char>(text.ptr[0]) |
                              static_cast<unsigned char>(text.ptr[text.len / 2]) << 8 |
                              static_cast<unsigned char>(text.ptr[text.len - 1]) << 16 | text.len << 24;
  return (mixed * 0x97b8d321u) >> (32 - kSlotBits);
}

// Each keyword in its slot; empty slots hold the empty text, which no word of
// two characters or more equals.
struct Slots {
  Str slot[1u << kSlotBits];
  bool collision = false;
};

constexpr Slots keyword_slots() {
  Slots slots{};
  for (const Str& keyword : kKeywords) {
    Str& at = slots.slot[slot_of(keyword)];
    if (at.len != 0) slots.collision = true;
    at = keyword;
  }
  return slots;
}
constexpr Slots kSlots = keyword_slots();
static_assert(!kSlots.collision, "every keyword has a slot of its own");

}  // namespace

bool is_keyword(Str text) {
  if (text.len < 2 || text.len > 8) return false;
  return kSlots.slot[slot_of(text)] == text;
}

namespace parse {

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
