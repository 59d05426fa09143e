#include "host/quote.h"

#include <array>
#include <cstdio>
#include <string>

#include "host/diagnostics.h"
#include "host/lex/chars.h"
#include "host/lexer.h"

namespace tessera {
namespace {

// Placeholders per template; expand() resolves them into a fixed array.
constexpr std::size_t kMaxPlaceholders = 32;
using Values = std::array<const TokenStream*, kMaxPlaceholders>;

bool is_placeholder(const TokenTree& t) { return t.kind == TokenTree::Kind::Punct && t.ch == '#' && !t.text.empty(); }

bool is_identifier(std::string_view text) { return !text.empty() && lexing::ident_end(text, 0) == text.size(); }

// Turns `#name` into placeholder tokens and sets every other span to the
// call site. A placeholder's spacing records whether a punctuation character
// follows its name directly in the source, so that expand() can join the
// interpolated stream's last token to it as lexing the substituted text would.
class PlaceholderMarker {
 public:
  PlaceholderMarker(const SpanTable& spans, std::vector<std::string>& names) : spans_(spans), names_(names) {}

  TokenStream mark(TokenStream&& in) {
    TokenStream out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
      TokenTree& t = in[i];
      if (t.is_punct('#') && i + 1 < in.size() && in[i + 1].is_group(Delimiter::Parenthesis))
        internal_abort("template repetition `#(...)` is not supported; build the list with a loop and join()");
      if (t.is_punct('#') && i + 1 < in.size() && in[i + 1].is_ident()) {
        const TokenTree& name = in[i + 1];
        const bool joined =
            i + 2 < in.size() && in[i + 2].is_punct() && spans_.at(name.span).hi == spans_.at(in[i + 2].span).lo;
        TokenTree p = TokenTree::punct('#', joined ? Spacing::Joint : Spacing::Alone, index_of(name.text));
        p.text = name.text;
        out.push_back(std::move(p));
        ++i;
        continue;
      }
      if (t.is_group()) t.stream = mark(std::move(t.stream));
      t.span = kCallSite;
      out.push_back(std::move(t));
    }
    return out;
  }

 private:
  SpanId index_of(const std::string& name) {
    for (std::size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == name) return static_cast<SpanId>(i);
    if (names_.size() == kMaxPlaceholders) internal_abort("template has more than 32 distinct placeholders");
    names_.push_back(name);
    return static_cast<SpanId>(names_.size() - 1);
  }

  const SpanTable& spans_;
  std::vector<std::string>& names_;
};

// Copies a template stream into `out`, replacing placeholders. Where template
// and interpolated tokens meet, the left token's spacing is set as lexing the
// substituted text would set it: joint only when the two were written
// without a space and both sides are punctuation (`&#lt` gives `&'a`,
// `#ty>` gives `Vec<u8>>`, `#ty = x` keeps `>` and `=` apart).
void expand_stream(const TokenStream& tpl, TokenStream& out, const Values& values) {
  std::size_t needed = out.size() + tpl.size();
  for (const TokenTree& t : tpl)
    if (is_placeholder(t)) needed += values[t.span]->size();
  out.reserve(needed);

  std::size_t pending = 0;  // index in `out` of a token whose spacing waits for the next token
  bool has_pending = false;
  bool pending_joined = false;
  const auto settle = [&](const TokenTree* next) {
    if (!has_pending) return;
    TokenTree& t = out[pending];
    if (t.is_punct() && t.ch != '\'')
      t.spacing = pending_joined && next && next->is_punct() ? Spacing::Joint : Spacing::Alone;
    has_pending = false;
  };

  bool last_from_template = false;
  for (const TokenTree& t : tpl) {
    if (!is_placeholder(t)) {
      settle(&t);
      if (t.is_group()) {
        TokenTree g = TokenTree::group(t.delimiter, {}, t.span);
        expand_stream(t.stream, g.stream, values);
        out.push_back(std::move(g));
      } else {
        out.push_back(t);
      }
      last_from_template = true;
      continue;
    }
    const TokenStream& value = *values[t.span];
    if (last_from_template) {
      pending = out.size() - 1, has_pending = true;
      pending_joined = out.back().spacing == Spacing::Joint;
    }
    last_from_template = false;
    if (value.empty()) {
      pending_joined = pending_joined && t.spacing == Spacing::Joint;
      continue;
    }
    settle(&value.front());
    out.insert(out.end(), value.begin(), value.end());
    pending = out.size() - 1, has_pending = true;
    pending_joined = t.spacing == Spacing::Joint;
  }
  settle(nullptr);
}

// The spacing before a separator is that of the text as usually written:
// `,` and `;` right after the item (`Vec<u8>,` is joint), others spaced.
void space_before_separator(TokenStream& out, char sep) {
  if (out.empty() || !out.back().is_punct() || out.back().ch == '\'') return;
  out.back().spacing = sep == ',' || sep == ';' ? Spacing::Joint : Spacing::Alone;
}

void check_separator(char sep) {
  if (!lexing::is_punct_char(sep) || sep == '\'')
    internal_abort(std::string("separator `") + sep + "` is not a punctuation character");
}

}  // namespace

Template::Template(std::string_view source) {
  SpanTable spans;
  LexResult lexed = lex(source, &spans);
  if (!lexed.ok())
    internal_abort("template does not lex: " + lexed.error->message + " at line " + std::to_string(lexed.error->line) +
                   ", column " + std::to_string(lexed.error->column) + " of:\n" + std::string(source));
  tokens_ = PlaceholderMarker(spans, names_).mark(std::move(lexed.tokens));
}

TokenStream Template::expand(std::initializer_list<Arg> args) const {
  TokenStream out;
  expand_into(out, args);
  return out;
}

void Template::expand_into(TokenStream& out, std::initializer_list<Arg> args) const {
  Values values{};
  for (const Arg& arg : args) {
    std::size_t i = 0;
    while (i < names_.size() && names_[i] != arg.name) ++i;
    if (i == names_.size()) internal_abort("template has no placeholder `#" + std::string(arg.name) + "`");
    if (values[i]) internal_abort("template argument `" + std::string(arg.name) + "` is given twice");
    values[i] = &arg.value.tokens();
  }
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (!values[i]) internal_abort("template argument `" + names_[i] + "` is missing");
  expand_stream(tokens_, out, values);
}

TokenTree make_ident(std::string_view text, SpanId span) {
  const bool raw = text.substr(0, 2) == "r#";
  if (raw) text.remove_prefix(2);
  if (!is_identifier(text)) internal_abort("`" + std::string(text) + "` is not an identifier");
  return TokenTree::ident(std::string(text), span, raw);
}

std::string string_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // Non-ASCII stays as UTF-8; a byte that is not UTF-8 becomes U+FFFD.
      lexing::CodePoint cp = lexing::decode_utf8(text, i);
      if (cp.size == 0) {
        out += "\\u{fffd}";
        ++i;
      } else {
        out.append(text.substr(i, cp.size));
        i += cp.size;
      }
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

TokenTree lit_int(std::uint64_t value, SpanId span) { return TokenTree::literal(std::to_string(value), span); }

TokenTree lit_usize(std::uint64_t value, SpanId span) {
  return TokenTree::literal(std::to_string(value) + "usize", span);
}

TokenTree lit_u8(std::uint64_t value, SpanId span) {
  if (value > 255) internal_abort("lit_u8: " + std::to_string(value) + " does not fit in u8");
  return TokenTree::literal(std::to_string(value) + "u8", span);
}

TokenStream punct_seq(std::string_view chars, SpanId span) {
  TokenStream out;
  out.reserve(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (!lexing::is_punct_char(chars[i]) || chars[i] == '\'')
      internal_abort("punct_seq: `" + std::string(chars) + "` is not a run of punctuation characters");
    out.push_back(TokenTree::punct(chars[i], i + 1 < chars.size() ? Spacing::Joint : Spacing::Alone, span));
  }
  return out;
}

TokenStream lifetime(std::string_view name, SpanId span) {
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
  std::size_t size = items.size();
  for (const TokenStream& item : items) size += item.size();
  TokenStream out;
  out.reserve(size);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      space_before_separator(out, sep);
      out.push_back(TokenTree::punct(sep));
    }
    append(out, items[i]);
  }
  return out;
}

TokenStream join_terminated(const std::vector<TokenStream>& items, char sep) {
  check_separator(sep);
  std::size_t size = items.size();
  for (const TokenStream& item : items) size += item.size();
  TokenStream out;
  out.reserve(size);
  for (const TokenStream& item : items) {
    append(out, item);
    space_before_separator(out, sep);
    out.push_back(TokenTree::punct(sep));
  }
  return out;
}

}  // namespace tessera
