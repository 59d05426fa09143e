// What an item's #[repr(...)] attributes say, and the representation and
// terminator tokens of generated structs.
#pragma once

#include <vector>

#include "host/diagnostics.h"
#include "host/syntax.h"

namespace tessera {

// The identifiers of a parenthesised comma-separated list, e.g. `(C, packed)`.
struct IdentListAttribute {
  std::vector<Ident> idents;

  // Parses an attribute's delimited arguments; `#[x]`, `#[x = v]` and lists
  // holding anything but plain identifiers fail.
  static Result<IdentListAttribute> parse(const Attribute& attr);
};

struct ReprInfo {
  bool c = false;
  bool transparent = false;
  bool u8 = false;
  bool packed = false;

  static ReprInfo compute(const std::vector<Attribute>& attrs);
  bool cpacked_or_transparent() const { return (c && packed) || transparent; }
};

// `transparent` for exactly one field, `C, packed` otherwise.
TokenStream repr_for(const Fields& fields);
// `;` for tuple fields, nothing otherwise.
TokenStream semi_for(const Fields& fields);

}  // namespace tessera
