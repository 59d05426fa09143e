/*
 * Builds, compares and prints token sequences in which a group is a flat run from an Open to a
 * Close. TokenBuf collects tokens in arena memory; each open() must be matched by a close() before
 * view() hands the result out as a slice. Since the links between Open and Close are relative
 * distances, concat, group and respan can copy runs anywhere without adjusting them.
 */
#include "syntax/tokens.h"

namespace tessera {

Token ident_token(Str text, SpanId span, bool raw) {
  Token t;
  t.kind = TokenKind::Ident;
  t.text = text;
  t.span = span;
  t.raw = raw;
  return t;
}

Token punct_token(char ch, Spacing spacing, SpanId span) {
  Token t;
  t.kind = TokenKind::Punct;
  t.ch = ch;
  t.spacing = spacing;
  t.span = span;
  return t;
}

Token literal_token(Str text, SpanId span) {
  Token t;
  t.kind = TokenKind::Literal;
  t.text = text;
  t.span = span;
  return t;
}

Tokens copy_one(const Token& t) {
  Token* p = make_raw<Token>(1);
  *p = t;
  return Tokens(p, 1);
}

std::uint32_t Tokens::trees() const {
  // Steps over whole groups: in `a (b c) d` the Open at 1 has match 3, so i goes 0, 1, 5 and the
  // count is 3.
  std::uint32_t n = 0;
  for (std::uint32_t i = 0; i < len; i = next(i)) ++n;
  return n;
}

void TokenBuf::grow(std::uint32_t extra) {
  std::uint32_t cap = cap_ < 16 ? 16 : 2 * cap_;
  // Doubling may fall short of a large append: with 16 tokens held and 40 more wanted, 32 is
  // raised to 56.
  if (cap < len_ + extra) cap = len_ + extra;
  Token* grown = make_raw<Token>(cap);
  // A new buffer has a null ptr_, which memcpy must not be given even for zero bytes.
  if (len_ != 0) std::memcpy(static_cast<void*>(grown), ptr_, sizeof(Token) * len_);
  ptr_ = grown;
  cap_ = cap;
}

void TokenBuf::open(Delimiter delimiter, SpanId span) {
  Token t;
  t.kind = TokenKind::Open;
  t.delimiter = delimiter;
  t.span = span;
  // Until the group closes, match holds the index of the enclosing Open, or kNoOpen at top level,
  // so unclosed groups form a stack without extra storage.
  t.match = open_;
  open_ = len_;
  push(t);
}

void TokenBuf::close() {
  if (open_ == kNoOpen) unreachable_abort("closing a group that was not opened");
  const std::uint32_t at = open_;
  Token& opener = ptr_[at];
  // Pop the enclosing index before the next line overwrites it with the distance. For `(a)`, at is
  // 0 and len_ is 2, so both ends get match 2.
  open_ = opener.match;
  opener.match = len_ - at;
  Token t;
  t.kind = TokenKind::Close;
  t.delimiter = opener.delimiter;
  t.span = opener.span;
  t.match = len_ - at;
  // push may move the array, so opener must not be used after this.
  push(t);
}

Tokens TokenBuf::view() const {
  // An unclosed Open still holds a stack link in match, which next() would misread as a distance.
  if (open_ != kNoOpen) unreachable_abort("token group left open");
  return Tokens(ptr_, len_);
}

Tokens concat(std::initializer_list<Tokens> parts) {
  std::uint32_t total = 0;
  for (Tokens part : parts) total += part.len;
  if (total == 0) return {};
  Token* out = make_raw<Token>(total);
  Token* at = out;
  for (Tokens part : parts) {
    if (part.len != 0) std::memcpy(static_cast<void*>(at), part.ptr, sizeof(Token) * part.len);
    at += part.len;
  }
  return Tokens(out, total);
}

Tokens group(Delimiter delimiter, Tokens inner, SpanId span) {
  TokenBuf out;
  // Room for the contents and both delimiters up front, so the buffer is allocated only once.
  out.reserve(inner.len + 2);
  out.group(delimiter, inner, span);
  return out.view();
}

Tokens respan(Tokens tokens, SpanId span) {
  if (tokens.empty()) return {};
  Token* out = make_raw<Token>(tokens.len);
  for (std::uint32_t i = 0; i < tokens.len; ++i) {
    out[i] = tokens[i];
    out[i].span = span;
  }
  return Tokens(out, tokens.len);
}

bool tokens_equal(Tokens a, Tokens b) {
  if (a.len != b.len) return false;
  for (std::uint32_t i = 0; i < a.len; ++i) {
    const Token& x = a[i];
    const Token& y = b[i];
    if (x.kind != y.kind) return false;
    switch (x.kind) {
      case TokenKind::Ident:
        if (x.text != y.text || x.raw != y.raw) return false;
        break;
      case TokenKind::Literal:
        if (x.text != y.text) return false;
        break;
      case TokenKind::Punct: {
        if (x.ch != y.ch) return false;
        // Indexing b is in range because the lengths are equal. If only one side has punctuation
        // next, the following iteration fails on kind.
        const bool next_is_punct = i + 1 < a.len && a[i + 1].is_punct() && b[i + 1].is_punct();
        if ((next_is_punct || x.ch == '\'') && x.spacing != y.spacing) return false;
        break;
      }
      case TokenKind::Open:
      case TokenKind::Close:
        // Equal distances mean that both groups end at the same index.
        if (x.delimiter != y.delimiter || x.match != y.match) return false;
        break;
    }
  }
  return true;
}

namespace {

Str open_text(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis:
      return "(";
    case Delimiter::Brace:
      return "{";
    case Delimiter::Bracket:
      return "[";
    case Delimiter::None:
      break;
  }
  return "";
}

Str close_text(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis:
      return ")";
    case Delimiter::Brace:
      return "}";
    case Delimiter::Bracket:
      return "]";
    case Delimiter::None:
      break;
  }
  return "";
}

}  // namespace

Str to_string(Tokens tokens) {
  StrBuf out;
  // A space goes between two trees of one level, except after a joint
  // punctuation character; none after an Open or before a Close.
  bool after_tree = false;
  bool last_joint = false;
  for (const Token& t : tokens) {
    if (t.kind == TokenKind::Close) {
      out.add(close_text(t.delimiter));
      after_tree = true;
      last_joint = false;
      continue;
    }
    // `a::b` prints as `a :: b`: the first colon is joint, the second is not.
    if (after_tree && !last_joint) out.add(' ');
    switch (t.kind) {
      case TokenKind::Ident:
        if (t.raw) out.add("r#");
        out.add(t.text);
        break;
      case TokenKind::Literal:
        out.add(t.text);
        break;
      case TokenKind::Punct:
        out.add(t.ch);
        break;
      case TokenKind::Open:
        out.add(open_text(t.delimiter));
        after_tree = false;
        last_joint = false;
        continue;
      case TokenKind::Close:
        break;
    }
    after_tree = true;
    last_joint = t.kind == TokenKind::Punct && t.spacing == Spacing::Joint;
  }
  Str text = out.str();
  // Text starting with `#!` not followed by `[` would lex as a shebang line.
  if (text.starts_with("#!")) {
    // Spaces are skipped because `#! [x]` still reads as an attribute; otherwise a leading space
    // keeps `#!` off the start of the text.
    std::size_t next = 2;
    while (next < text.len && text[next] == ' ') ++next;
    if (next == text.len || text[next] != '[') return cat({" ", text});
  }
  return text;
}

}  // namespace tessera
