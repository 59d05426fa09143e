// Reading an integer literal's value: `42`, `0x2A`, `0o52`, `0b101010`,
// `1_000`, with an integer type suffix ignored.
#include "syntax/parse.h"

namespace tessera {
namespace {

// Gives 99 for a character that is no hex digit, above every base used here, so the single test `d
// >= base` in integer_value stops at a foreign character and at a digit too big for the base.
int digit_value(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return 99;
}

bool is_integer_suffix(Str suffix) {
  static constexpr Str kSuffixes[] = {"",   "u8",  "u16", "u32", "u64",  "u128", "usize",
                                      "i8", "i16", "i32", "i64", "i128", "isize"};
  for (Str s : kSuffixes) {
    if (s == suffix) return true;
  }
  return false;
}

bool integer_value(Str text, std::uint64_t& out) {
  unsigned base = 10;
  if (text.size() >= 2 && text[0] == '0') {
    switch (text[1]) {
      case 'x':
        base = 16;
        break;
      case 'o':
        base = 8;
        break;
      case 'b':
        base = 2;
        break;
      default:
        break;
    }
  }
  std::size_t i = base == 10 ? 0 : 2;
  // A decimal literal must open with a digit, which refuses empty text, strings and characters; a
  // bare `0x` is refused as well.
  if (i >= text.size() || (base == 10 && digit_value(text[0]) > 9)) return false;
  std::uint64_t value = 0;
  bool any_digit = false;
  for (; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '_') continue;
    const int d = digit_value(ch);
    if (d >= static_cast<int>(base)) break;
    // Tests for overflow before multiplying. In base 10 with value 1844674407370955161, the digit
    // 5 just fits in 64 bits, while for 6 the quotient is one lower and the literal is refused.
    if (value > (~std::uint64_t{0} - static_cast<std::uint64_t>(d)) / base) return false;
    value = value * base + static_cast<std::uint64_t>(d);
    any_digit = true;
  }
  // What follows the digits must be a suffix from the table or nothing: `1.5` leaves `.5` and
  // `0b12` leaves `2`, so both fail.
  if (!any_digit || !is_integer_suffix(text.substr(i))) return false;
  out = value;
  return true;
}

}  // namespace

bool parse_int_literal(Tokens tokens, std::uint64_t& out) {
  // A macro_rules `$lit` fragment arrives wrapped in an invisible group.
  while (tokens.single() && tokens[0].is_open(Delimiter::None)) tokens = tokens.inner(0);
  if (tokens.size() != 1 || !tokens[0].is_literal()) return false;
  return integer_value(tokens[0].text, out);
}

}  // namespace tessera
