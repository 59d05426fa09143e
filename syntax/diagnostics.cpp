#include "syntax/diagnostics.h"

#include "syntax/lex/chars.h"

namespace tessera {

const Error* error_at(Str message, SpanRange span) {
  Error* error = make<Error>();
  error->message = message;
  error->span = span;
  return error;
}

Tokens to_compile_error(const Error& error) {
  const SpanId first = error.span.first;
  const SpanId last = error.span.last;
  TokenBuf out;
  out.reserve(10);
  out.push(punct_token(':', Spacing::Joint, first));
  out.push(punct_token(':', Spacing::Alone, first));
  out.push(ident_token("core", first));
  out.push(punct_token(':', Spacing::Joint, first));
  out.push(punct_token(':', Spacing::Alone, first));
  out.push(ident_token("compile_error", first));
  out.push(punct_token('!', Spacing::Alone, first));
  out.open(Delimiter::Brace, last);
  out.push(literal_token(string_literal(error.message), last));
  out.close();
  return out.view();
}

namespace {

// `\u{..}` with the code in lowercase hex, as Rust's escape_debug writes it.
void add_unicode_escape(StrBuf& out, unsigned value) {
  static const char kHex[] = "0123456789abcdef";
  char digits[8];
  std::size_t n = 0;
  do {
    digits[n++] = kHex[value & 0xF];
    value >>= 4;
  } while (value != 0);
  out.add("\\u{");
  while (n > 0) out.add(digits[--n]);
  out.add('}');
}

// Whether the 8 bytes at `p` are all printable ASCII other than `\` and
// `"`, tested on the whole word at once (doc strings are long and plain).
bool plain_word(const char* p) {
  constexpr std::uint64_t kOnes = 0x0101010101010101, kHigh = 0x8080808080808080;
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  const auto has_zero_byte = [](std::uint64_t v) { return ((v - kOnes) & ~v & kHigh) != 0; };
  const bool control = ((w - 0x20 * kOnes) & ~w & kHigh) != 0;  // a byte below 0x20
  const bool high = (((w + kOnes) | w) & kHigh) != 0;           // a byte of 0x7F or more
  return !control && !high && !has_zero_byte(w ^ ('\\' * kOnes)) && !has_zero_byte(w ^ ('"' * kOnes));
}

}  // namespace

Str string_literal(Str text) {
  StrBuf out;
  out.reserve(text.size() + 2);  // the quotes and the text, when nothing needs escaping
  out.add('"');
  // Printable ASCII other than `\` and `"` is copied as it is, in one go.
  std::size_t plain = 0;
  while (plain + 8 <= text.size() && plain_word(text.ptr + plain)) plain += 8;
  while (plain < text.size()) {
    const auto c = static_cast<unsigned char>(text[plain]);
    if (c < 0x20 || c >= 0x7F || c == '\\' || c == '"') break;
    ++plain;
  }
  out.add(text.substr(0, plain));
  for (std::size_t i = plain; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // Non-ASCII stays as UTF-8; a byte that is not UTF-8 becomes U+FFFD.
      lexing::CodePoint cp = lexing::decode_utf8(text, i);
      if (cp.size == 0) {
        out.add("\\u{fffd}");
        ++i;
      } else {
        out.add(text.substr(i, cp.size));
        i += cp.size;
      }
      continue;
    }
    switch (c) {
      case '\\':
        out.add("\\\\");
        break;
      case '"':
        out.add("\\\"");
        break;
      case '\n':
        out.add("\\n");
        break;
      case '\r':
        out.add("\\r");
        break;
      case '\t':
        out.add("\\t");
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          add_unicode_escape(out, c);
        } else {
          out.add(static_cast<char>(c));
        }
    }
    ++i;
  }
  out.add('"');
  return out.str();
}

}  // namespace tessera
