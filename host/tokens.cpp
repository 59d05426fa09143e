/*
 * Builds token trees and joins, respans, compares and prints streams of them. Respanning,
 * comparing and printing recurse into each group's own stream, so nesting depth becomes call
 * depth. Streams share storage until changed, so the readers take const references, which never
 * detach a block, while the code that changes tokens needs storage of its own.
 */
#include "host/tokens.h"

#include <iterator>
#include <utility>

namespace tessera {

TokenTree TokenTree::ident(Text text, SpanId span, bool raw) {
  TokenTree t;
  t.kind = Kind::Ident;
  t.text = std::move(text);
  t.span = span;
  t.raw = raw;
  return t;
}

TokenTree TokenTree::punct(char ch, Spacing spacing, SpanId span) {
  TokenTree t;
  t.kind = Kind::Punct;
  t.ch = ch;
  t.spacing = spacing;
  t.span = span;
  return t;
}

TokenTree TokenTree::literal(Text text, SpanId span) {
  TokenTree t;
  t.kind = Kind::Literal;
  t.text = std::move(text);
  t.span = span;
  return t;
}

TokenTree TokenTree::group(Delimiter delimiter, TokenStream stream, SpanId span) {
  TokenTree t;
  t.kind = Kind::Group;
  t.delimiter = delimiter;
  t.stream = std::move(stream);
  t.span = span;
  return t;
}

// Also holds when both are the same stream: with room nothing moves, otherwise insert copies an
// overlapping source out first.
void append(TokenStream& to, const TokenStream& from) { to.append_copies(from.begin(), from.end()); }

void append(TokenStream& to, TokenStream&& from) {
  // Take over the storage only if the target's is too small. After concat reserves 10 slots, a
  // first piece of 4 is moved in token by token, keeping the reservation for the pieces that
  // follow.
  if (to.empty() && to.capacity() < from.size()) {
    to = std::move(from);
    return;
  }
  // Moving out of shared or permanent storage would first duplicate it through the non-const
  // begin().
  if (!from.unique()) return append(to, std::as_const(from));
  // No exact reserve here: appending many pieces in a row must stay linear.
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

void respan(TokenStream& stream, SpanId span) {
  // Non-const iteration detaches shared storage at each level, so other copies of the stream keep
  // their spans.
  for (auto& t : stream) {
    t.span = span;
    if (t.is_group()) respan(t.stream, span);
  }
}

bool tokens_equal(const TokenStream& a, const TokenStream& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const TokenTree& x = a[i];
    const TokenTree& y = b[i];
    if (x.kind != y.kind) return false;
    switch (x.kind) {
      case TokenTree::Kind::Ident:
        if (x.text != y.text || x.raw != y.raw) return false;
        break;
      case TokenTree::Kind::Literal:
        if (x.text != y.text) return false;
        break;
      case TokenTree::Kind::Punct: {
        if (x.ch != y.ch) return false;
        bool next_is_punct = i + 1 < a.size() && a[i + 1].is_punct() && b[i + 1].is_punct();
        bool lifetime = x.ch == '\'';
        // A joint `+` equals an alone one before `x`, but not before `=`. After `'` spacing counts
        // whatever follows.
        if ((next_is_punct || lifetime) && x.spacing != y.spacing) return false;
        break;
      }
      case TokenTree::Kind::Group:
        if (x.delimiter != y.delimiter || !tokens_equal(x.stream, y.stream)) return false;
        break;
    }
  }
  return true;
}

namespace {

void write(std::string& out, const TokenStream& stream);

// Whether a space must separate `prev` from what follows it.
bool space_after(const TokenTree& prev) { return !(prev.is_punct() && prev.spacing == Spacing::Joint); }

void write(std::string& out, const TokenTree& t) {
  switch (t.kind) {
    case TokenTree::Kind::Ident:
      if (t.raw) out += "r#";
      out += t.text;
      break;
    case TokenTree::Kind::Literal:
      out += t.text;
      break;
    case TokenTree::Kind::Punct:
      out += t.ch;
      break;
    case TokenTree::Kind::Group: {
      const char* open = "";
      const char* close = "";
      switch (t.delimiter) {
        case Delimiter::Parenthesis:
          open = "(";
          close = ")";
          break;
        case Delimiter::Brace:
          open = "{";
          close = "}";
          break;
        case Delimiter::Bracket:
          open = "[";
          close = "]";
          break;
        case Delimiter::None:
          break;
      }
      out += open;
      write(out, t.stream);
      out += close;
      break;
    }
  }
}

void write(std::string& out, const TokenStream& stream) {
  for (std::size_t i = 0; i < stream.size(); ++i) {
    // Only the direct predecessor in this stream counts: joint `-`, alone `>`, `x` gives `-> x`,
    // and a group is followed by a space even if it ends in joint punctuation.
    if (i > 0 && space_after(stream[i - 1])) out += ' ';
    write(out, stream[i]);
  }
}

}  // namespace

std::string to_string(const TokenStream& stream) {
  std::string out;
  write(out, stream);
  // Text starting with `#!` not followed by `[` would lex as a shebang line.
  if (out.starts_with("#!")) {
    std::size_t next = out.find_first_not_of(' ', 2);
    // For `#! [x]` next is 3 and the text stays as it is; a bare `#!` gives npos and gains the
    // space.
    if (next == std::string::npos || out[next] != '[') out.insert(out.begin(), ' ');
  }
  return out;
}

std::string to_string(const TokenTree& tree) {
  std::string out;
  write(out, tree);
  return out;
}

}  // namespace tessera
