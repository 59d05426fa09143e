#include "host/quote.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "host/diagnostics.h"
#include "host/lex/chars.h"
#include "host/lexer.h"

namespace tessera {

// A template's tokens, kept for the rest of the process. Placeholders are
// Punct('#') tokens whose text is the name and whose span is its index in
// `names`; a group holding a placeholder somewhere inside carries the text
// `#`, every other group is copied as it is.
struct Template::Compiled {
  TokenStream tokens;
  std::vector<std::string> names;  // distinct placeholder names
};

namespace {

// Placeholders per template; expand() resolves them into a fixed array.
constexpr std::size_t kMaxPlaceholders = 32;

struct Value {
  const TokenTree* first = nullptr;
  const TokenTree* last = nullptr;
  bool given = false;
};
using Values = std::array<Value, kMaxPlaceholders>;

bool is_placeholder(const TokenTree& t) { return t.kind == TokenTree::Kind::Punct && t.ch == '#' && !t.text.empty(); }
bool holds_placeholder(const TokenTree& group) { return !group.text.empty(); }

bool is_identifier(std::string_view text) { return !text.empty() && lexing::ident_end(text, 0) == text.size(); }

// Turns `#name` into placeholder tokens and sets every other span to the
// call site. A placeholder's spacing records whether a punctuation character
// follows its name directly in the source, so that expand() can join the
// interpolated stream's last token to it as lexing the substituted text would.
class PlaceholderMarker {
 public:
  PlaceholderMarker(const SpanTable& spans, std::vector<std::string>& names) : spans_(spans), names_(names) {}

  // The marked stream, and whether it holds a placeholder.
  std::pair<TokenStream, bool> mark(TokenStream&& in) {
    TokenStream out;
    out.reserve(in.size());
    bool any = false;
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
        any = true;
        ++i;
        continue;
      }
      if (t.is_group()) {
        auto [inner, inner_any] = mark(std::move(t.stream));
        t.stream = std::move(inner);
        if (inner_any) t.text = "#";
        any = any || inner_any;
      }
      t.span = kCallSite;
      out.push_back(std::move(t));
    }
    return {std::move(out), any};
  }

 private:
  SpanId index_of(std::string_view name) {
    for (std::size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == name) return static_cast<SpanId>(i);
    if (names_.size() == kMaxPlaceholders) internal_abort("template has more than 32 distinct placeholders");
    names_.emplace_back(name);
    return static_cast<SpanId>(names_.size() - 1);
  }

  const SpanTable& spans_;
  std::vector<std::string>& names_;
};

Template::Compiled* compile(std::string_view source) {
  SpanTable spans;
  LexResult lexed = lex(source, &spans);
  if (!lexed.ok()) {
    std::string message = "template does not lex: ";
    message += lexed.error->message;
    message += " at line " + std::to_string(lexed.error->line) + ", column " + std::to_string(lexed.error->column);
    message += " of:\n";
    message += source;
    internal_abort(std::move(message));
  }
  auto compiled = std::make_unique<Template::Compiled>();
  compiled->tokens = PlaceholderMarker(spans, compiled->names).mark(std::move(lexed.tokens)).first;
  compiled->tokens.make_permanent();
  return compiled.release();
}

// Every template's compiled form by source text. Deliberately never freed:
// expansions share its permanent tokens for the rest of the process.
const Template::Compiled* compiled_template(std::string_view source) {
  static std::mutex mutex;
  static auto* registry = new std::unordered_map<std::string, const Template::Compiled*>();
  std::lock_guard<std::mutex> lock(mutex);
  auto [it, inserted] = registry->try_emplace(std::string(source), nullptr);
  if (inserted) {
    try {
      it->second = compile(source);
    } catch (...) {
      registry->erase(it);
      throw;
    }
  }
  return it->second;
}

// Room for `extra` more tokens in `out`, growing geometrically so that
// expanding into the same stream again and again stays linear.
void reserve_more(TokenStream& out, std::size_t extra) {
  const std::size_t needed = out.size() + extra;
  if (needed <= out.capacity() && out.unique()) return;
  out.reserve(std::max(needed, 2 * out.capacity()));
}

// Copies a template stream into `out`, replacing placeholders. Where template
// and interpolated tokens meet, the left token's spacing is set as lexing the
// substituted text would set it: joint only when the two were written
// without a space and both sides are punctuation (`&#lt` gives `&'a`,
// `#ty>` gives `Vec<u8>>`, `#ty = x` keeps `>` and `=` apart).
void expand_stream(const TokenStream& tpl, TokenStream& out, const Values& values) {
  std::size_t needed = tpl.size();
  for (const TokenTree& t : tpl)
    if (is_placeholder(t)) needed += static_cast<std::size_t>(values[t.span].last - values[t.span].first);
  reserve_more(out, needed);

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
      if (t.is_group() && holds_placeholder(t)) {
        TokenTree g = TokenTree::group(t.delimiter, {}, t.span);
        expand_stream(t.stream, g.stream, values);
        out.push_back(std::move(g));
      } else {
        out.push_back(t);
      }
      last_from_template = true;
      continue;
    }
    const Value& value = values[t.span];
    if (last_from_template) {
      pending = out.size() - 1, has_pending = true;
      pending_joined = std::as_const(out).back().spacing == Spacing::Joint;
    }
    last_from_template = false;
    if (value.first == value.last) {
      pending_joined = pending_joined && t.spacing == Spacing::Joint;
      continue;
    }
    settle(value.first);
    out.insert(std::as_const(out).end(), value.first, value.last);
    pending = out.size() - 1, has_pending = true;
    pending_joined = t.spacing == Spacing::Joint;
  }
  settle(nullptr);
}

// The spacing before a separator is that of the text as usually written:
// `,` and `;` right after the item (`Vec<u8>,` is joint), others spaced.
void space_before_separator(TokenStream& out, char sep) {
  if (out.empty() || !std::as_const(out).back().is_punct() || std::as_const(out).back().ch == '\'') return;
  out.back().spacing = sep == ',' || sep == ';' ? Spacing::Joint : Spacing::Alone;
}

void check_separator(char sep) {
  if (!lexing::is_punct_char(sep) || sep == '\'')
    internal_abort(std::string("separator `") + sep + "` is not a punctuation character");
}

}  // namespace

Template::Template(std::string_view source) : compiled_(compiled_template(source)) {}

TokenStream Template::expand(std::initializer_list<Arg> args) const {
  TokenStream out;
  expand_into(out, args);
  return out;
}

void Template::expand_into(TokenStream& out, std::initializer_list<Arg> args) const {
  const std::vector<std::string>& names = compiled_->names;
  Values values{};
  for (const Arg& arg : args) {
    std::size_t i = 0;
    while (i < names.size() && names[i] != arg.name) ++i;
    if (i == names.size()) internal_abort("template has no placeholder `#" + std::string(arg.name) + "`");
    if (values[i].given) internal_abort("template argument `" + std::string(arg.name) + "` is given twice");
    values[i] = Value{arg.value.begin(), arg.value.end(), true};
  }
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!values[i].given) internal_abort("template argument `" + names[i] + "` is missing");
  expand_stream(compiled_->tokens, out, values);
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
