// Token builders and the join helpers; templates are in syntax/quote/template.cpp.
#include "syntax/quote.h"

#include "syntax/diagnostics.h"
#include "syntax/lex/chars.h"

namespace tessera {
namespace {

bool is_identifier(Str text) { return !text.empty() && lexing::ident_end(text, 0) == text.size(); }

// The spacing before a separator is that of the text as usually written:
// `,` and `;` right after the item (`Vec<u8>,` is joint), others spaced. The
// list starts at `start` in `out`.
void space_before_separator(TokenBuf& out, char sep, std::uint32_t start = 0) {
  if (out.size() == start || !out.back().is_punct() || out.back().ch == '\'') return;
  out.back().spacing = sep == ',' || sep == ';' ? Spacing::Joint : Spacing::Alone;
}

void check_separator(char sep) {
  if (!lexing::is_punct_char(sep) || sep == '\'')
    internal_abort(cat({"separator `", Str(&sep, 1), "` is not a punctuation character"}));
}

// The number of tokens of all items plus one separator each.
std::uint32_t joined_size(const Vec<Tokens>& items) {
  std::uint32_t size = items.len;
  for (const Tokens& item : items) size += item.len;
  return size;
}

}  // namespace

Token make_ident(Str text, SpanId span) {
  const bool raw = text.substr(0, 2) == "r#";
  if (raw) text = text.substr(2);
  if (!is_identifier(text)) internal_abort(cat({"`", text, "` is not an identifier"}));
  return ident_token(text, span, raw);
}

Token lit_str(Str text, SpanId span) { return literal_token(string_literal(text), span); }

namespace {

// `value` in decimal followed by `suffix`, in the arena. The first few
// numbers, which generators write for field positions, come from a table.
Token integer_literal(std::uint64_t value, Str suffix, SpanId span) {
  static constexpr char kSmall[] = "0123456789";
  if (value < 10 && suffix.empty()) return literal_token(Str(&kSmall[value], 1), span);
  if (value < 10 && suffix == "usize") {
    static constexpr Str kUsize[10] = {"0usize", "1usize", "2usize", "3usize", "4usize",
                                       "5usize", "6usize", "7usize", "8usize", "9usize"};
    return literal_token(kUsize[value], span);
  }
  StrBuf text;
  text.add_uint(value).add(suffix);
  return literal_token(text.str(), span);
}

}  // namespace

Token lit_int(std::uint64_t value, SpanId span) { return integer_literal(value, "", span); }

Token lit_usize(std::uint64_t value, SpanId span) { return integer_literal(value, "usize", span); }

Token lit_u8(std::uint64_t value, SpanId span) {
  if (value > 255) {
    StrBuf message;
    message.add("lit_u8: ").add_uint(value).add(" does not fit in u8");
    internal_abort(message.str());
  }
  return integer_literal(value, "u8", span);
}

Tokens punct_seq(Str chars, SpanId span) {
  TokenBuf out;
  out.reserve(chars.len);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (!lexing::is_punct_char(chars[i]) || chars[i] == '\'')
      internal_abort(cat({"punct_seq: `", chars, "` is not a run of punctuation characters"}));
    out.push(punct_token(chars[i], i + 1 < chars.size() ? Spacing::Joint : Spacing::Alone, span));
  }
  return out.view();
}

Tokens lifetime(Str name, SpanId span) {
  if (!name.empty() && name.front() == '\'') name = name.substr(1);
  TokenBuf out;
  out.reserve(2);
  out.push(punct_token('\'', Spacing::Joint, span));
  out.push(make_ident(name, span));
  return out.view();
}

Tokens join(const Vec<Tokens>& items, char sep) {
  TokenBuf out;
  join_into(out, items, sep);
  return out.view();
}

void join_into(TokenBuf& out, const Vec<Tokens>& items, char sep) {
  check_separator(sep);
  out.reserve(joined_size(items));
  const std::uint32_t start = out.size();
  for (std::uint32_t i = 0; i < items.len; ++i) {
    if (i > 0) {
      space_before_separator(out, sep, start);
      out.push(punct_token(sep));
    }
    out.append(items[i]);
  }
}

Tokens tuple_elems(const Vec<Tokens>& items) {
  if (items.size() == 1) return join_terminated(items, ',');
  return join(items, ',');
}

Tokens join_terminated(const Vec<Tokens>& items, char sep) {
  check_separator(sep);
  TokenBuf out;
  out.reserve(joined_size(items));
  for (const Tokens& item : items) {
    out.append(item);
    space_before_separator(out, sep);
    out.push(punct_token(sep));
  }
  return out.view();
}

}  // namespace tessera
