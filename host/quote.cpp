// Token builders and the join helpers; templates are in host/quote/template.cpp.
#include "host/quote.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "host/diagnostics.h"
#include "host/lex/chars.h"

namespace tessera {
namespace {

// The scan from the start must reach the end of the text, so a valid beginning followed by other
// characters is refused.
bool is_identifier(std::string_view text) { return !text.empty() && lexing::ident_end(text, 0) == text.size(); }

// The spacing before a separator is that of the text as usually written:
// `,` and `;` right after the item (`Vec<u8>,` is joint), others spaced.
void space_before_separator(TokenStream& out, char sep) {
  // Only a punctuation token has a spacing to adjust here. A quote is left alone because it must
  // stay joint with the name of its lifetime. The const back() is used for the reads, and the
  // mutable one only for the write below.
  if (out.empty() || !std::as_const(out).back().is_punct() || std::as_const(out).back().ch == '\'') return;
  // Alone keeps the last character of an item from running into the separator, such as `>` before
  // `=` reading as `>=`.
  out.back().spacing = sep == ',' || sep == ';' ? Spacing::Joint : Spacing::Alone;
}

void check_separator(char sep) {
  // The quote is refused although it is punctuation, because it would start a lifetime with the
  // next item.
  if (!lexing::is_punct_char(sep) || sep == '\'')
    internal_abort(std::string("separator `") + sep + "` is not a punctuation character");
}

}  // namespace

TokenTree make_ident(std::string_view text, SpanId span) {
  // The prefix becomes a flag: `r#type` is stored as `type` with raw set. The check below sees the
  // text without it, so `r#` alone is refused as empty.
  const bool raw = text.substr(0, 2) == "r#";
  if (raw) text.remove_prefix(2);
  if (!is_identifier(text)) internal_abort("`" + std::string(text) + "` is not an identifier");
  return TokenTree::ident(text, span, raw);
}

std::string string_literal(std::string_view text) {
  std::string out;
  // Room for the text and its two quotes; escapes may make the string grow further.
  out.reserve(text.size() + 2);
  out += '"';
  // Printable ASCII other than `\` and `"` is copied as it is, in one go.
  std::size_t plain = 0;
  while (plain < text.size()) {
    const auto c = static_cast<unsigned char>(text[plain]);
    if (c < 0x20 || c >= 0x7F || c == '\\' || c == '"') break;
    ++plain;
  }
  out.append(text.substr(0, plain));
  // Starts at the first byte that needs care, so text that is plain throughout never enters this
  // loop.
  for (std::size_t i = plain; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // Non-ASCII stays as UTF-8; a byte that is not UTF-8 becomes U+FFFD.
      lexing::CodePoint cp = lexing::decode_utf8(text, i);
      // A size of 0 marks a byte that does not decode. Only that byte is skipped, so decoding
      // resumes at the next one and valid text after it is kept.
      if (cp.size == 0) {
        out += "\\u{fffd}";
        ++i;
      } else {
        out.append(text.substr(i, cp.size));
        i += cp.size;
      }
      // i has already moved past the character, so the increment at the end of the loop must be
      // skipped.
      continue;
    }
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
  return out;
}

TokenTree lit_str(std::string_view text, SpanId span) { return TokenTree::literal(string_literal(text), span); }

namespace {

// `value` in decimal followed by `suffix`, built without a heap string.
TokenTree integer_literal(std::uint64_t value, std::string_view suffix, SpanId span) {
  // The largest 64-bit value has 20 digits, which leaves 12 bytes for the suffix. The longest one
  // used here, `usize`, takes 5; a suffix of more than 12 could overrun the buffer.
  char buf[32];
  char* end = std::to_chars(buf, buf + 20, value).ptr;
  std::memcpy(end, suffix.data(), suffix.size());
  // The text is not null-terminated, so its length is passed: for 3 and `usize` it is 1 + 5 = 6.
  return TokenTree::literal(std::string_view(buf, static_cast<std::size_t>(end - buf) + suffix.size()), span);
}

}  // namespace

TokenTree lit_int(std::uint64_t value, SpanId span) { return integer_literal(value, "", span); }

TokenTree lit_usize(std::uint64_t value, SpanId span) { return integer_literal(value, "usize", span); }

TokenTree lit_u8(std::uint64_t value, SpanId span) {
  // The parameter is 64 bits wide so that a value such as 256 arrives here intact and is refused,
  // instead of being cut to 0 at the call.
  if (value > 255) internal_abort("lit_u8: " + std::to_string(value) + " does not fit in u8");
  return integer_literal(value, "u8", span);
}

TokenStream punct_seq(std::string_view chars, SpanId span) {
  TokenStream out;
  out.reserve(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (!lexing::is_punct_char(chars[i]) || chars[i] == '\'')
      internal_abort("punct_seq: `" + std::string(chars) + "` is not a run of punctuation characters");
    // The last character is Alone, so the run does not merge with what follows it: `..=` becomes
    // Joint, Joint, Alone.
    out.push_back(TokenTree::punct(chars[i], i + 1 < chars.size() ? Spacing::Joint : Spacing::Alone, span));
  }
  return out;
}

TokenStream lifetime(std::string_view name, SpanId span) {
  // The quote is optional, so `'a` and `a` give the same two tokens. An empty name or a lone quote
  // is stopped by make_ident.
  if (!name.empty() && name.front() == '\'') name.remove_prefix(1);
  TokenStream out;
  out.reserve(2);
  out.push_back(TokenTree::punct('\'', Spacing::Joint, span));
  out.push_back(make_ident(name, span));
  return out;
}

TokenTree group(Delimiter delimiter, TokenStream stream, SpanId span) {
  return TokenTree::group(delimiter, std::move(stream), span);
}

TokenStream join(const std::vector<TokenStream>& items, char sep) {
  check_separator(sep);
  // Counts one separator per item, one more than is written; this avoids subtracting from zero for
  // an empty list.
  std::size_t size = items.size();
  for (const TokenStream& item : items) size += item.size();
  TokenStream out;
  out.reserve(size);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      // Must run before the separator is pushed, because it changes the last token of the output,
      // which is still the end of the previous item.
      space_before_separator(out, sep);
      out.push_back(TokenTree::punct(sep));
    }
    append(out, items[i]);
  }
  return out;
}

TokenStream tuple_elems(const std::vector<TokenStream>& items) {
  // Rust reads `(A)` as A in parentheses and `(A,)` as a tuple, so a single element needs its
  // comma. No elements give an empty stream.
  if (items.size() == 1) return join_terminated(items, ',');
  return join(items, ',');
}

TokenStream join_terminated(const std::vector<TokenStream>& items, char sep) {
  check_separator(sep);
  std::size_t size = items.size();
  for (const TokenStream& item : items) size += item.size();
  TokenStream out;
  out.reserve(size);
  for (const TokenStream& item : items) {
    append(out, item);
    // The separator follows the last item too, so the spacing is adjusted for each item and not
    // only between them.
    space_before_separator(out, sep);
    out.push_back(TokenTree::punct(sep));
  }
  return out;
}

}  // namespace tessera
