/*
 * Turns UTF-8 bytes into validated code points and classifies them as whitespace, identifier
 * characters or punctuation. Decoding signals failure by size 0 rather than by an error, which
 * leaves the wording and the offset to the caller. Identifier scanning tests ASCII bytes directly
 * and decodes only from 0x80 up, where a short sorted table of excluded ranges decides. Nothing
 * here keeps state between calls; only the printable form of a character allocates, in the current
 * arena.
 */
#include "syntax/lex/chars.h"

namespace tessera::lexing {

// Takes the length from the lead byte, then shifts in six bits per continuation byte. For `é` (C3
// A9), 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 gives 0xE9 with size 2.
CodePoint decode_utf8(Str s, std::size_t pos) {
  if (pos >= s.size()) return {};
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) return {b0, 1};
  std::size_t size = 0;
  char32_t value = 0;
  // The smallest value that needs this many bytes. C0 AF would decode to 0x2F, below 0x80, and is
  // refused.
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    size = 2, value = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    size = 3, value = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    size = 4, value = b0 & 0x07, min = 0x10000;
  } else {
    // A continuation byte with no lead before it (0x80 to 0xBF), or a byte of 0xF8 or more.
    return {};
  }
  // Must come before the loop: indexing a Str has no bounds check.
  if (pos + size > s.size()) return {};
  for (std::size_t i = 1; i < size; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    value = (value << 6) | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if (value < min || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return {};
  return {value, size};
}

bool is_whitespace(char32_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0x200E || c == 0x200F || c == 0x2028 || c == 0x2029;
}

namespace {

struct Range {
  char32_t lo, hi;
};

// Punctuation, symbol, control and private-use blocks above ASCII that never
// form identifiers. Sorted; the few connector and letter-like code points
// inside them are let through by `is_unicode_ident` below.
constexpr Range kNonIdentRanges[] = {
    {0x0080, 0x00BF}, {0x00D7, 0x00D7}, {0x00F7, 0x00F7}, {0x2000, 0x206F},   {0x20A0, 0x20CF},
    {0x2190, 0x2BFF}, {0x2E00, 0x2E7F}, {0x3000, 0x3004}, {0x3008, 0x3020},   {0xD800, 0xF8FF},
    {0xFE10, 0xFE1F}, {0xFE30, 0xFE6F}, {0xFEFF, 0xFEFF}, {0xFF01, 0xFF0F},   {0xFF1A, 0xFF20},
    {0xFF3B, 0xFF40}, {0xFF5B, 0xFF65}, {0xFFF0, 0xFFFF}, {0x1F000, 0x1FAFF}, {0xF0000, 0x10FFFF},
};

bool is_unicode_ident(char32_t c) {
  // Letters and connectors that sit inside the excluded blocks.
  if (c == 0xAA || c == 0xB5 || c == 0xB7 || c == 0xBA || c == 0x203F || c == 0x2040 || c == 0x2054 || c == 0xFF3F)
    return true;
  // The table must stay sorted: the first range that starts above `c` proves that no later one
  // holds it. 0xE9 lies past 0xBF and 0xD7 and below 0xF7, so it is accepted at the third entry.
  for (const Range& r : kNonIdentRanges) {
    if (c < r.lo) return true;
    if (c <= r.hi) return false;
  }
  return true;
}

bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool is_ident_start(char32_t c) {
  if (c < 0x80) return is_ascii_alpha(c) || c == '_';
  return is_unicode_ident(c);
}

bool is_ident_continue(char32_t c) {
  if (c < 0x80) return is_ascii_alpha(c) || c == '_' || (c >= '0' && c <= '9');
  return is_unicode_ident(c);
}

// `_` is absent because it belongs to identifiers; `'` is present because a lifetime is a `'`
// punct followed by an identifier.
bool is_punct_char(char c) {
  switch (c) {
    case '=':
    case '<':
    case '>':
    case '!':
    case '~':
    case '+':
    case '-':
    case '*':
    case '/':
    case '%':
    case '^':
    case '&':
    case '|':
    case '@':
    case '.':
    case ',':
    case ';':
    case ':':
    case '#':
    case '$':
    case '?':
    case '\'':
      return true;
    default:
      return false;
  }
}

// Stops without an error at the first byte that cannot continue the identifier, invalid UTF-8
// included, so the caller meets that byte on its next step. A `pos` at or past the end comes back
// unchanged, through decode_utf8's size 0.
std::size_t ident_end(Str s, std::size_t pos) {
  if (pos < s.size() && static_cast<unsigned char>(s[pos]) < 0x80) {
    if (!is_ident_start(static_cast<unsigned char>(s[pos]))) return pos;
    ++pos;
  } else {
    CodePoint first = decode_utf8(s, pos);
    if (first.size == 0 || !is_ident_start(first.value)) return pos;
    pos += first.size;
  }
  while (pos < s.size()) {
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b < 0x80) {
      // ASCII, nearly every identifier character: no decoding, no call.
      if (!(is_ascii_alpha(b) || b == '_' || (b >= '0' && b <= '9'))) break;
      ++pos;
      continue;
    }
    CodePoint cp = decode_utf8(s, pos);
    if (cp.size == 0 || !is_ident_continue(cp.value)) break;
    pos += cp.size;
  }
  return pos;
}

namespace {

// Controls, spaces and format characters, which a message cannot show as they are.
bool is_invisible(char32_t c) {
  return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD || (c >= 0x2000 && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x206F) || c == 0x3000 || c == 0xFEFF;
}

}  // namespace

Str describe_char(char32_t c) {
  if (!is_invisible(c)) {
    char out[4];
    std::size_t n = 0;
    if (c < 0x80) {
      out[n++] = static_cast<char>(c);
    } else if (c < 0x800) {
      out[n++] = static_cast<char>(0xC0 | (c >> 6));
      out[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out[n++] = static_cast<char>(0xE0 | (c >> 12));
      out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out[n++] = static_cast<char>(0xF0 | (c >> 18));
      out[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out[n++] = static_cast<char>(0x80 | (c & 0x3F));
    }
    // `out` is on the stack, so the bytes are copied to the arena to outlive the call.
    return copy_str(Str(out, n));
  }
  // `\u{` and the value in lowercase hex without leading zeros.
  char hex[8];
  std::size_t n = 0;
  auto value = static_cast<unsigned>(c);
  do {
    hex[n++] = "0123456789abcdef"[value & 0xF];
    value >>= 4;
  } while (value != 0);
  StrBuf out;
  out.add("\\u{");
  while (n > 0) out.add(hex[--n]);
  out.add('}');
  return out.str();
}

}  // namespace tessera::lexing
