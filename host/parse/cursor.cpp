/*
 * Looks at the tokens at or after the cursor without moving it, consumes a single token on a
 * match, and builds errors that carry a position. The tests go through peek(), which gives null
 * past the end, so they answer false there. Operators of several characters are matched as
 * one-character punctuation tokens linked by Joint spacing.
 */
#include "host/parse/cursor.h"

#include "host/parse.h"

namespace tessera::parse {

bool Cursor::is_punct(char c, std::size_t ahead) const {
  const TokenTree* t = peek(ahead);
  return t && t->is_punct(c);
}

bool Cursor::is_ident(std::string_view text, std::size_t ahead) const {
  const TokenTree* t = peek(ahead);
  return t && t->is_ident(text);
}

bool Cursor::is_group(Delimiter d, std::size_t ahead) const {
  const TokenTree* t = peek(ahead);
  return t && t->is_group(d);
}

bool Cursor::is_literal(std::size_t ahead) const {
  const TokenTree* t = peek(ahead);
  return t && t->is_literal();
}

bool Cursor::is_lifetime(std::size_t ahead) const {
  const TokenTree* t = peek(ahead);
  const TokenTree* name = peek(ahead + 1);
  return t && t->is_punct('\'') && t->spacing == Spacing::Joint && name && name->is_ident();
}

// Only the first colon has to be Joint; the spacing of the second is not looked at.
bool Cursor::is_path_sep(std::size_t ahead) const {
  const TokenTree* t = peek(ahead);
  return t && t->is_punct(':') && t->spacing == Spacing::Joint && is_punct(':', ahead + 1);
}

// Ask this at the first colon: on the second colon of `a::b` it answers true, because no further
// colon follows.
bool Cursor::is_single_colon(std::size_t ahead) const { return is_punct(':', ahead) && !is_path_sep(ahead); }

bool Cursor::is_arrow(std::size_t ahead) const {
  const TokenTree* t = peek(ahead);
  return t && t->is_punct('-') && t->spacing == Spacing::Joint && is_punct('>', ahead + 1);
}

bool Cursor::is_ellipsis(std::size_t ahead) const {
  const TokenTree* a = peek(ahead);
  const TokenTree* b = peek(ahead + 1);
  return a && b && a->is_punct('.') && a->spacing == Spacing::Joint && b->is_punct('.') &&
         b->spacing == Spacing::Joint && is_punct('.', ahead + 2);
}

bool Cursor::eat_punct(char c) {
  if (!is_punct(c)) return false;
  ++pos_;
  return true;
}

bool Cursor::eat_ident(std::string_view text) {
  if (!is_ident(text)) return false;
  ++pos_;
  return true;
}

Error Cursor::error(std::string_view message) const {
  // At the end pos_ equals end_ and must not be dereferenced, so the stored span is used.
  if (eof()) return Error{std::string(kUnexpectedEnd) + std::string(message), SpanRange::of(eof_span_)};
  return Error{std::string(message), SpanRange::of(pos_->span)};
}

Error Cursor::error_here(std::string message) const { return Error{std::move(message), SpanRange::of(span())}; }

}  // namespace tessera::parse
