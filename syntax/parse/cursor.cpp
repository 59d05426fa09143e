/*
 * Multi-token punctuation tests and error construction for the cursor; the tests only peek, so
 * position never changes.
 */
#include "syntax/parse/cursor.h"

#include "syntax/parse.h"

namespace tessera::parse {

bool Cursor::is_arrow(std::uint32_t ahead) const {
  const Token* t = peek(ahead);
  return t && t->is_punct('-') && t->spacing == Spacing::Joint && is_punct('>', ahead + 1);
}

bool Cursor::is_ellipsis(std::uint32_t ahead) const {
  // The first two dots must be joint, so `. ..` fails; the third dot's spacing is ignored.
  for (std::uint32_t i = 0; i < 2; ++i) {
    const Token* t = peek(ahead + i);
    if (!t || !t->is_punct('.') || t->spacing != Spacing::Joint) return false;
  }
  return is_punct('.', ahead + 2);
}

const Error* Cursor::error(Str message) const {
  // Tested first because at the end `tokens_[pos_]` does not exist.
  if (eof()) return error_at(cat({kUnexpectedEnd, message}), SpanRange::of(eof_span_));
  return error_at(message, SpanRange::of(tokens_[pos_].span));
}

const Error* Cursor::error_here(Str message) const { return error_at(message, SpanRange::of(span())); }

}  // namespace tessera::parse
