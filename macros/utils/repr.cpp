/*
 * Reads `repr` attributes into flags and picks the representation and ending tokens for generated
 * structs. Flags add up over all the attributes, so `#[repr(C)]` and `#[repr(packed)]` written
 * apart count the same as `#[repr(C, packed)]`.
 */
#include "macros/utils/repr.h"

#include "syntax/parse.h"
#include "syntax/quote.h"

namespace tessera {
namespace {

// `t` copied into the arena, as a one-token slice.
Tokens owned(const Token& t) {
  Token* p = make_raw<Token>(1);
  *p = t;
  return Tokens(p, 1);
}

}  // namespace

// On failure `out` keeps its old identifiers, since it is assigned only after the whole list has
// parsed.
const Error* IdentListAttribute::parse(const Attribute& attr, IdentListAttribute& out) {
  if (attr.args_kind != Attribute::ArgsKind::Delimited) {
    return error_at("expected attribute arguments in parentheses", attr.span);
  }
  Vec<Ident> idents;
  if (const Error* error = parse_ident_list(attr.args, idents)) return error;
  out.idents = idents;
  return nullptr;
}

ReprInfo ReprInfo::compute(const Vec<Attribute>& attrs) {
  ReprInfo info;
  for (const Attribute& attr : attrs) {
    if (!attr.path.is_ident("repr")) continue;
    // Lists we cannot read (`#[repr]`, `packed(2)`, `align(8)`) set nothing.
    IdentListAttribute list;
    // A non-null result is a failure and drops the whole list: `repr(C, packed(2))` does not even
    // set `c`.
    if (IdentListAttribute::parse(attr, list)) continue;
    for (const Ident& ident : list.idents) {
      if (ident == "C" || ident == "c") {
        info.c = true;
      } else if (ident == "transparent") {
        info.transparent = true;
      } else if (ident == "packed") {
        info.packed = true;
      } else if (ident == "u8") {
        info.u8 = true;
      }
    }
  }
  return info;
}

Tokens repr_for(const Fields& fields) {
  if (fields.size() == 1) return owned(ident_token("transparent"));
  static const Template tpl(R"(C, packed)");
  return tpl.expand({});
}

// Rust ends `struct A(B);` with a semicolon, while a braced struct takes none.
Tokens semi_for(const Fields& fields) {
  if (fields.kind == Fields::Kind::Unnamed) return owned(punct_token(';'));
  return {};
}

}  // namespace tessera
