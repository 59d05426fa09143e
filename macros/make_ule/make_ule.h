// #[make_ule(FooULE)]: fixed-size companions for structs and one-byte enums.
#pragma once

#include <cstdint>

#include "macros/utils/attrs.h"
#include "syntax/syntax.h"
#include "syntax/tokens.h"

namespace tessera::make_ule {

// Removes the helper attributes from `input` in place.
Tokens make_ule_impl(const Ident& ule_name, Item& input);

// Sets `known_invalid` when a field's type can never have a byte form (a
// tuple, a slice, a pointer, ...): the code is then only the per-field checks,
// whose error at that type is the one rustc reports, and the caller emits no
// implementation that would repeat it.
Tokens make_ule_struct_impl(const Ident& name, const Ident& ule_name, const Item& item, const Fields& data,
                            TesseraAttrs flags, bool& known_invalid);
Tokens make_ule_enum_impl(const Ident& name, const Ident& ule_name, const Item& item, const Vec<Variant>& data,
                          TesseraAttrs flags);

// A discriminant expression read as a plain unsigned number; false when it is not one.
bool get_expr_int(const Expr& expr, std::uint64_t& out);

}  // namespace tessera::make_ule
