#include "syntax/parse/cursor.h"

#include "syntax/parse.h"

namespace tessera::parse {

bool Cursor::is_arrow(std::uint32_t ahead) const {
  const Token* t = peek(ahead);
  return t && t->is_punct('-') && t->spacing == Spacing::Joint && is_punct('>', ahead + 1);
}

bool Cursor::is_ellipsis(std::uint32_t ahead) const {
  const Token* a = peek(ahead);
  const Token* b = peek(ahead + 1);
  return a && b && a->is_punct('.') && a->spacing == Spacing::Joint && b->is_punct('.') &&
         b->spacing == Spacing::Joint && is_punct('.', ahead + 2);
}

const Error* Cursor::error(Str message) const {
  if (eof()) return error_at(cat({kUnexpectedEnd, message}), SpanRange::of(eof_span_));
  return error_at(message, SpanRange::of(tokens_[pos_].span));
}

const Error* Cursor::error_here(Str message) const { return error_at(message, SpanRange::of(span())); }

}  // namespace tessera::parse
