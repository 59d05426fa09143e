/*
 * Reads identifier lists out of attributes, sums up an item's `repr` from them, and picks the
 * `repr` and terminator tokens for generated structs. ReprInfo::compute relies on
 * IdentListAttribute::parse and treats its failure as nothing said, not as an error.
 */
#include "src/utils/repr.h"

#include "host/parse.h"
#include "host/quote.h"

namespace tessera {

Result<IdentListAttribute> IdentListAttribute::parse(const Attribute& attr) {
  if (attr.args_kind != Attribute::ArgsKind::Delimited) {
    return Error{"expected attribute arguments in parentheses", attr.span};
  }
  Result<std::vector<Ident>> idents = parse_ident_list(attr.args);
  if (!idents) return idents.take_error();
  return IdentListAttribute{std::move(idents).value()};
}

ReprInfo ReprInfo::compute(const std::vector<Attribute>& attrs) {
  // Flags add up over several attributes: `#[repr(C)]` and `#[repr(packed)]` together count as
  // packed C.
  ReprInfo info;
  for (const Attribute& attr : attrs) {
    if (!attr.path.is_ident("repr")) continue;
    // Lists we cannot read (`#[repr]`, `packed(2)`, `align(8)`) set nothing.
    Result<IdentListAttribute> list = IdentListAttribute::parse(attr);
    // One unreadable entry discards its whole list: `repr(C, packed(2))` leaves `c` false too.
    if (!list) continue;
    for (const Ident& ident : list->idents) {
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

TokenStream repr_for(const Fields& fields) {
  if (fields.size() == 1) return {make_ident("transparent")};
  static const Template tpl(R"(C, packed)");
  return tpl.expand({});
}

TokenStream semi_for(const Fields& fields) {
  // Rust requires the semicolon after `struct A(u8)` but not after a braced body.
  if (fields.kind == Fields::Kind::Unnamed) return {TokenTree::punct(';')};
  return {};
}

}  // namespace tessera
