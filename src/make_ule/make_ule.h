// #[make_ule(FooULE)]: fixed-size companions for structs and one-byte enums.
#pragma once

#include <cstdint>
#include <optional>

#include "host/syntax.h"
#include "host/tokens.h"
#include "src/utils/attrs.h"

namespace tessera::make_ule {

TokenStream make_ule_impl(Ident ule_name, Item input);

// Sets `known_invalid` when a field's type can never have a byte form (a
// tuple, a slice, a pointer, ...): the code is then only the per-field checks,
// whose error at that type is the one rustc reports, and the caller emits no
// implementation that would repeat it.
TokenStream make_ule_struct_impl(const Ident& name, const Ident& ule_name, const Item& item, const Fields& data,
                                 TesseraAttrs flags, bool& known_invalid);
TokenStream make_ule_enum_impl(const Ident& name, const Ident& ule_name, const Item& item,
                               const std::vector<Variant>& data, TesseraAttrs flags);

// A discriminant expression read as a plain unsigned number.
std::optional<std::uint64_t> get_expr_int(const Expr& expr);

}  // namespace tessera::make_ule
