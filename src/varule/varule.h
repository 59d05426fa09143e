// derive(VarULE): validation and unchecked conversion for a struct whose last
// field is a dynamically sized byte-form type.
#pragma once

#include <optional>

#include "host/syntax.h"
#include "host/tokens.h"

namespace tessera::varule {

// `custom_validator`, when given, replaces the default check of the tail; it
// reads the tail's bytes from `last_field_bytes` and returns early through `?`.
// `multi_tail`, when given, names the fields of a MultiFieldsULE tail as
// `&A, &B` (see UnsizedFields::multi_tys): the whole validation is then one
// runtime call, and `custom_validator` is used only when the sized fields are
// too many for that call.
TokenStream derive_impl(const Item& input, std::optional<TokenStream> custom_validator,
                        const std::optional<TokenStream>& multi_tail = std::nullopt);

// `__IMPL_VarULE_FOR_<Name>_ULE_SIZE`, the constant derive_impl emits: the
// sized fields' total size.
Ident size_const_name(const Ident& name);

}  // namespace tessera::varule
