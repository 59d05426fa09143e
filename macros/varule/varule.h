// derive(VarULE): validation and unchecked conversion for a struct whose last
// field is a dynamically sized byte-form type.
#pragma once

#include "syntax/syntax.h"
#include "syntax/tokens.h"

namespace tessera::varule {

// `custom_validator`, when not empty, replaces the default check of the
// tail; it reads the tail's bytes from `last_field_bytes` and returns early
// through `?`. `multi_tail`, when not empty, names the fields of a
// MultiFieldsULE tail as `&A, &B` (see UnsizedFields::multi_tys): the whole
// validation is then one runtime call, and `custom_validator` is used only
// when the sized fields are too many for that call.
Tokens derive_impl(const Item& input, Tokens custom_validator = {}, Tokens multi_tail = {});
// The same, appended to `out`.
void derive_impl(const Item& input, Tokens custom_validator, Tokens multi_tail, TokenBuf& out);

// The same for a struct `name` known to pass derive(VarULE)'s checks, from
// its sized fields' types (at most ule::kMaxSizedFields) and its last
// field's type: make_varule's companion, which it has not parsed.
void derive_impl_from_types(const Ident& name, const Vec<Tokens>& sized_tys, Tokens tail_ty, Tokens custom_validator,
                            Tokens multi_tail, TokenBuf& out);

// `__IMPL_VarULE_FOR_<Name>_ULE_SIZE`, the constant derive_impl emits: the
// sized fields' total size.
Ident size_const_name(const Ident& name);

}  // namespace tessera::varule
