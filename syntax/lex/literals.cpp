/*
 * Validates one literal at a time and moves the shared Source position past it; no value is
 * computed, so the caller slices the text between the old and the new position. The public
 * scanners rely on the caller having recognised the opening bytes. Quoted forms derive a kind from
 * their prefix and pass it to the escape helpers, which allow or refuse by that kind. A fault is
 * recorded once in the Source and travels up as false, so each step has to return as soon as a
 * helper fails.
 */
#include "syntax/lex/literals.h"

#include <cstdint>

#include "syntax/lex/chars.h"

namespace tessera::lexing {
namespace {

// What a quoted literal holds; it decides which escapes and characters are allowed.
enum class Quoted { Char, Byte, Str, ByteStr, CStr };

bool holds_bytes(Quoted q) { return q == Quoted::Byte || q == Quoted::ByteStr; }
bool is_string(Quoted q) { return q == Quoted::Str || q == Quoted::ByteStr || q == Quoted::CStr; }

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Takes the int of Source::peek(), so the end of the text (-1) gives -1 like any other non-digit.
int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Fails with `message` followed by the character at `offset` in backquotes,
// or with the UTF-8 error when there is no valid character there.
bool fail_with_char(Source& s, Str message, std::size_t offset) {
  CodePoint cp = decode_utf8(s.text, offset);
  if (cp.size == 0) return s.fail("invalid UTF-8 in source", offset);
  return s.fail(cat({message, "`", describe_char(cp.value), "`"}), offset);
}

bool fail_null_in_c_string(Source& s, std::size_t offset) {
  return s.fail("null characters in C string literals are not supported", offset);
}

// A literal's suffix is an identifier written right after it (`1u8`, `"a"x`).
void skip_suffix(Source& s) { s.pos = ident_end(s.text, s.pos); }

// Advances over one non-ASCII character, refusing invalid UTF-8.
bool skip_non_ascii(Source& s, CodePoint& cp) {
  cp = decode_utf8(s.text, s.pos);
  if (cp.size == 0) return s.fail("invalid UTF-8 in source", s.pos);
  s.pos += cp.size;
  return true;
}

// `\x` and two hex digits; `pos` at the `x`.
bool scan_hex_escape(Source& s, Quoted q, int closing, std::size_t start) {
  int value = 0;
  // `pos` stays on the `x` until both digits and the range are accepted.
  for (std::size_t i = 1; i <= 2; ++i) {
    const int c = s.peek(i);
    const int h = hex_value(c);
    if (h < 0) {
      // A missing digit is reported at the backslash, a wrong character at its own place: `"\x4"`
      // is too short, while `"\x4g"` points at the `g`.
      if (c < 0 || c == closing) return s.fail("numeric character escape is too short", start);
      return fail_with_char(s, "invalid character in numeric character escape: ", s.pos + i);
    }
    value = value * 16 + h;
  }
  // Character and plain string literals stop at `\x7f`; byte and C strings go up to `\xff`.
  if (!holds_bytes(q) && q != Quoted::CStr && value > 0x7F)
    return s.fail("out of range hex escape: must be in the range [\\x00-\\x7f]", start);
  if (q == Quoted::CStr && value == 0) return fail_null_in_c_string(s, start);
  s.pos += 3;
  return true;
}

// `\u{...}` with one to six hex digits (underscores allowed after the first);
// `pos` at the `u`.
bool scan_unicode_escape(Source& s, Quoted q, int closing, std::size_t start) {
  if (holds_bytes(q)) return s.fail("unicode escape in byte string", start);
  if (s.peek(1) != '{') return s.fail("incorrect unicode escape sequence: expected `\\u{...}`", start);
  std::size_t i = s.pos + 2;
  if (s.peek(2) == '_') return s.fail("invalid start of unicode escape: `_`", i);
  std::uint32_t value = 0;
  int digits = 0;
  for (;; ++i) {
    // `i` runs ahead of `pos`, so the byte is read by absolute index, with -1 for the end as in
    // peek().
    const int c = i < s.text.size() ? static_cast<unsigned char>(s.text[i]) : -1;
    if (c == '}') break;
    if (c == '_') continue;
    const int h = hex_value(c);
    if (h < 0) {
      if (c < 0 || c == '\n' || c == closing) return s.fail("unterminated unicode escape", start);
      return fail_with_char(s, "invalid character in unicode escape: ", i);
    }
    // The limit also keeps `value` in range: six digits reach at most 0xFFFFFF, so 32 bits cannot
    // overflow before the checks below.
    if (++digits > 6) return s.fail("overlong unicode escape: must have at most 6 hex digits", start);
    value = value * 16 + static_cast<std::uint32_t>(h);
  }
  if (digits == 0) return s.fail("empty unicode escape: must have at least 1 hex digit", start);
  if (value > 0x10FFFF) return s.fail("invalid unicode character escape: must be at most 10FFFF", start);
  if (value >= 0xD800 && value <= 0xDFFF)
    return s.fail("invalid unicode character escape: must not be a surrogate", start);
  if (q == Quoted::CStr && value == 0) return fail_null_in_c_string(s, start);
  s.pos = i + 1;
  return true;
}

// A backslash escape; `pos` at the backslash. At the end of the source it
// stops there and lets the caller report the unterminated literal.
bool scan_escape(Source& s, Quoted q, int closing) {
  // Remembers the backslash, where faults that concern the whole escape are reported.
  const std::size_t start = s.pos;
  ++s.pos;
  const int c = s.peek();
  switch (c) {
    case -1:
      return true;
    case 'n':
    case 'r':
    case 't':
    case '\\':
    case '\'':
    case '"':
      ++s.pos;
      return true;
    case '0':
      if (q == Quoted::CStr) return fail_null_in_c_string(s, start);
      ++s.pos;
      return true;
    case 'x':
      return scan_hex_escape(s, q, closing, start);
    case 'u':
      return scan_unicode_escape(s, q, closing, start);
    case '\n':
    case '\r':
      // Line continuation: the newline and the whitespace after it are skipped.
      if (is_string(q) && (c == '\n' || s.peek(1) == '\n')) {
        while (s.peek() == ' ' || s.peek() == '\t' || s.peek() == '\n' || s.peek() == '\r') ++s.pos;
        return true;
      }
      // A character or byte literal cannot continue on the next line, and a CR without LF does not
      // start a continuation; both end as unknown escapes.
      break;
    default:
      break;
  }
  return fail_with_char(s, "unknown character escape: ", s.pos);
}

// Called only for `\n`, `\r` and `\t`, so the last arm needs no test.
Str escaped_name(int c) { return c == '\n' ? Str("\\n") : c == '\r' ? Str("\\r") : Str("\\t"); }

// Tells whether a real digit was seen, not whether `pos` moved: `__` is consumed and still gives
// false.
bool eat_decimal_digits(Source& s) {
  bool any = false;
  for (int c = s.peek(); c == '_' || is_digit(c); c = s.peek()) {
    any = any || c != '_';
    ++s.pos;
  }
  return any;
}

// `e`, optional sign, digits; `pos` at the `e`.
bool scan_exponent(Source& s) {
  const std::size_t start = s.pos;
  ++s.pos;
  if (s.peek() == '+' || s.peek() == '-') ++s.pos;
  // `1e+` and `1e_` both end here, reported at the `e`.
  if (!eat_decimal_digits(s)) return s.fail("expected at least one digit in exponent", start);
  return true;
}

// `pos` at the `0`. Bases 2 and 8 gather every decimal digit and remember the first one that is
// too large, so `0b102` is one literal with a fault at the `2` instead of `0b10` followed by a
// stray `2`.
bool scan_prefixed_integer(Source& s, int base) {
  const std::size_t start = s.pos;
  s.pos += 2;
  bool any = false;
  bool bad = false;
  std::size_t bad_digit = 0;
  for (int c = s.peek();; c = s.peek()) {
    if (c == '_') {
      ++s.pos;
      continue;
    }
    const int v = hex_value(c);
    if (base == 16 ? v < 0 : !is_digit(c)) break;
    if (v >= base && !bad) bad = true, bad_digit = s.pos;
    any = true;
    ++s.pos;
  }
  // `0x` alone and `0b__` end here, since underscores are not digits.
  if (!any) return s.fail("no valid digits found for number", start);
  if (bad) {
    StrBuf message;
    message.add("invalid digit for a base ").add_uint(static_cast<std::uint64_t>(base)).add(" literal");
    return s.fail(message.str(), bad_digit);
  }
  // In `0b11u8` the digits end at the `u`, which leaves `u8` to be taken as the suffix.
  skip_suffix(s);
  return true;
}

}  // namespace

bool scan_number(Source& s) {
  // Only lowercase base letters count: `0X1` is read as `0` with the suffix `X1`.
  if (s.peek() == '0') {
    switch (s.peek(1)) {
      case 'x':
        return scan_prefixed_integer(s, 16);
      case 'o':
        return scan_prefixed_integer(s, 8);
      case 'b':
        return scan_prefixed_integer(s, 2);
      default:
        break;
    }
  }
  eat_decimal_digits(s);
  const int c = s.peek();
  // `1.` is a float unless a field, method or range follows (`1.foo`, `1..2`).
  if (c == '.' && s.peek(1) != '.' && ident_end(s.text, s.pos + 1) == s.pos + 1) {
    ++s.pos;
    // Without a digit after the point the number ends, as in `1.`; an exponent is tried only after
    // a fraction digit. `2.5e-3f64` is taken as `2`, `.`, `5`, `e-3` and the suffix `f64`.
    if (is_digit(s.peek())) {
      eat_decimal_digits(s);
      if ((s.peek() == 'e' || s.peek() == 'E') && !scan_exponent(s)) return false;
    }
  } else if ((c == 'e' || c == 'E') && !scan_exponent(s)) {
    return false;
  }
  skip_suffix(s);
  return true;
}

// Reads exactly one character or escape and then insists on the closing quote; the `byte` flag
// selects both the rules and the wording of the messages.
bool scan_char_literal(Source& s) {
  const std::size_t start = s.pos;
  const bool byte = s.peek() == 'b';
  const Quoted q = byte ? Quoted::Byte : Quoted::Char;
  const Str what = byte ? Str("byte") : Str("character");
  s.pos += byte ? 2 : 1;
  const int c = s.peek();
  if (c < 0) return s.fail(byte ? Str("unterminated byte constant") : Str("unterminated character literal"), start);
  if (c == '\'') {
    // `'''` holds an unescaped quote and `''` holds nothing; the second quote tells them apart.
    if (s.peek(1) == '\'') return s.fail(cat({what, " constant must be escaped: `'`"}), s.pos);
    return s.fail(cat({"empty ", what, " literal"}), start);
  }
  if (c == '\\') {
    // A backslash that ends the source returns true here and is reported as unterminated by the
    // check for the closing quote.
    if (!scan_escape(s, q, '\'')) return false;
  } else if (c == '\n' || c == '\r' || c == '\t') {
    return s.fail(cat({what, " constant must be escaped: `", escaped_name(c), "`"}), s.pos);
  } else if (c < 0x80) {
    ++s.pos;
  } else {
    // Kept for the message, because skip_non_ascii() moves `pos` past the character.
    const std::size_t at = s.pos;
    CodePoint cp;
    if (!skip_non_ascii(s, cp)) return false;
    if (byte) return s.fail("non-ASCII character in byte literal", at);
  }
  if (s.peek() != '\'') {
    // A quote further along the same line means too much content, as in `'ab'`; none means the
    // literal was never closed.
    for (std::size_t i = s.pos; i < s.text.size() && s.text[i] != '\n'; ++i) {
      if (s.text[i] == '\'')
        return s.fail(byte ? Str("byte literal may only contain one byte")
                           : Str("character literal may only contain one codepoint"),
                      start);
    }
    return s.fail(byte ? Str("unterminated byte constant") : Str("unterminated character literal"), start);
  }
  ++s.pos;
  skip_suffix(s);
  return true;
}

bool scan_string(Source& s) {
  const std::size_t start = s.pos;
  Quoted q = Quoted::Str;
  Str unterminated = "unterminated double quote string";
  if (s.peek() == 'b') {
    q = Quoted::ByteStr, unterminated = "unterminated double quote byte string", ++s.pos;
  } else if (s.peek() == 'c') {
    q = Quoted::CStr, unterminated = "unterminated C string", ++s.pos;
  }
  // Steps over the opening quote; a prefix was already skipped above.
  ++s.pos;
  for (;;) {
    const int c = s.peek();
    if (c < 0) return s.fail(unterminated, start);
    if (c == '"') break;
    if (c == '\\') {
      // Takes the backslash and what it escapes together, so the quote of `\"` never reaches the
      // closing test above.
      if (!scan_escape(s, q, '"')) return false;
    } else if (c == '\r' && s.peek(1) != '\n') {
      return s.fail("bare CR not allowed in string, use `\\r` instead", s.pos);
    } else if (c < 0x80) {
      if (c == 0 && q == Quoted::CStr) return fail_null_in_c_string(s, s.pos);
      // A CR that gets here is the first half of a CRLF pair, which is allowed.
      ++s.pos;
    } else {
      const std::size_t at = s.pos;
      CodePoint cp;
      if (!skip_non_ascii(s, cp)) return false;
      if (q == Quoted::ByteStr) return s.fail("non-ASCII character in byte string literal", at);
    }
  }
  ++s.pos;
  skip_suffix(s);
  return true;
}

// A backslash is an ordinary character here; only a quote followed by as many `#`s as opened the
// literal ends it.
bool scan_raw_string(Source& s) {
  const std::size_t start = s.pos;
  Quoted q = Quoted::Str;
  if (s.peek() == 'b') {
    q = Quoted::ByteStr, ++s.pos;
  } else if (s.peek() == 'c') {
    q = Quoted::CStr, ++s.pos;
  }
  ++s.pos;  // the `r`
  std::size_t hashes = 0;
  while (s.peek() == '#') ++hashes, ++s.pos;
  if (hashes > 255) return s.fail("too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols", start);
  if (s.peek() != '"') {
    if (s.peek() < 0) return s.fail("unterminated raw string", start);
    return fail_with_char(s, "found invalid character; only `#` is allowed in raw string delimitation: ", s.pos);
  }
  ++s.pos;
  for (;;) {
    const int c = s.peek();
    if (c < 0) return s.fail("unterminated raw string", start);
    if (c == '"') {
      std::size_t closing = 0;
      while (closing < hashes && s.peek(1 + closing) == '#') ++closing;
      // The counted `#`s can be skipped even when they are too few, since none of them is a quote.
      // In `r##"a"#b"##` the first closing candidate has one `#` of two, so scanning resumes at
      // `b`. Counting stops at `hashes`, which leaves a surplus `#` to the next token.
      s.pos += 1 + closing;
      if (closing == hashes) break;
    } else if (c == '\r' && s.peek(1) != '\n') {
      return s.fail("bare CR not allowed in raw string", s.pos);
    } else if (c < 0x80) {
      if (c == 0 && q == Quoted::CStr) return fail_null_in_c_string(s, s.pos);
      ++s.pos;
    } else {
      const std::size_t at = s.pos;
      CodePoint cp;
      if (!skip_non_ascii(s, cp)) return false;
      if (q == Quoted::ByteStr) return s.fail("non-ASCII character in raw byte string literal", at);
    }
  }
  skip_suffix(s);
  return true;
}

}  // namespace tessera::lexing
