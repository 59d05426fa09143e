// Expressions are kept as tokens; the parser only needs to find where one
// ends. `<` and `>` are operators except in turbofish arguments `::<A, B>`,
// in the type after `as`, and in a qualified path `<T as Tr>::X`, whose
// commas do not end the expression.
#include "syntax/parse/grammar.h"

namespace tessera::parse {

const Error* parse_expr_until_comma(Cursor& c, Expr& out) {
  const std::uint32_t start = c.position();
  bool operand_expected = true;  // a `<` here opens a qualified path, not a comparison
  while (!c.eof() && !c.is_punct(',')) {
    if (c.is_path_sep() && c.is_punct('<', 2)) {
      c.bump(2);
      Vec<GenericArgument> args;
      TESSERA_TRY(parse_angle_args(c, args));
      operand_expected = false;
    } else if (c.is_ident("as")) {
      c.bump();
      TESSERA_TRY(skip_type(c, false));
      operand_expected = false;
    } else if (operand_expected && c.is_punct('<')) {
      TypePath path;
      TESSERA_TRY(parse_qualified_path(c, PathStyle::Expr, path));
      operand_expected = false;
    } else if (c.peek()->is_punct()) {
      // A whole operator such as `<<`, `<=` or `->` is one run of joint characters.
      while (c.peek()->spacing == Spacing::Joint && c.peek(1) && c.peek(1)->is_punct() && !c.is_punct(',', 1)) c.bump();
      c.bump();
      operand_expected = true;
    } else {
      c.bump();
      operand_expected = false;
    }
  }
  if (c.position() == start) return c.error("expected expression");
  out.tokens = c.since(start);
  out.span = c.range_since(start);
  return nullptr;
}

}  // namespace tessera::parse
