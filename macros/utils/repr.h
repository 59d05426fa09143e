// What an item's #[repr(...)] attributes say, and the representation and
// terminator tokens of generated structs.
#pragma once

#include "syntax/diagnostics.h"
#include "syntax/syntax.h"

namespace tessera {

// The identifiers of a parenthesised comma-separated list, e.g. `(C, packed)`.
struct IdentListAttribute {
  Vec<Ident> idents;

  // Parses an attribute's delimited arguments; `#[x]`, `#[x = v]` and lists
  // holding anything but plain identifiers fail.
  static const Error* parse(const Attribute& attr, IdentListAttribute& out);
};

struct ReprInfo {
  bool c = false;
  bool transparent = false;
  bool u8 = false;
  bool packed = false;

  static ReprInfo compute(const Vec<Attribute>& attrs);
  bool cpacked_or_transparent() const { return (c && packed) || transparent; }
};

// `transparent` for exactly one field, `C, packed` otherwise.
Tokens repr_for(const Fields& fields);
// `;` for tuple fields, nothing otherwise.
Tokens semi_for(const Fields& fields);

}  // namespace tessera
