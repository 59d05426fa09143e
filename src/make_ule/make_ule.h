// #[make_ule(FooULE)]: fixed-size companions for structs and one-byte enums.
#pragma once

#include <cstdint>
#include <optional>

#include "host/syntax.h"
#include "host/tokens.h"
#include "src/utils/attrs.h"

namespace tessera::make_ule {

TokenStream make_ule_impl(Ident ule_name, Item input);

TokenStream make_ule_struct_impl(const Ident& name, const Ident& ule_name, const Item& item, const Fields& data,
                                 TesseraAttrs flags);
TokenStream make_ule_enum_impl(const Ident& name, const Ident& ule_name, const Item& item,
                               const std::vector<Variant>& data, TesseraAttrs flags);

// A discriminant expression read as a plain unsigned number.
std::optional<std::uint64_t> get_expr_int(const Expr& expr);

}  // namespace tessera::make_ule
