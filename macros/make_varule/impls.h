// The implementations that #[make_varule] emits beside the companion type:
// encoding of the user's struct, the borrowing conversion back, and the
// comparison, formatting, map, serialisation and hashing impls.
#pragma once

#include "macros/make_varule/unsized.h"
#include "macros/utils/attrs.h"
#include "macros/utils/field_info.h"
#include "syntax/diagnostics.h"
#include "syntax/syntax.h"
#include "syntax/tokens.h"

namespace tessera::make_varule {

// Each generator appends its impls to `out`.

// `EncodeAsVarULE<UleName>` for the struct and for a reference to it.
// `lt_params` is `<'a>` or empty.
void make_encode_impl(const Vec<FieldInfo>& sized, const UnsizedFields& unsized, const Ident& name,
                      const Ident& ule_name, Tokens lt_params, TokenBuf& out);

// `TesseraFrom<'a, UleName> for Name<'a>`; nothing when some unsized field
// cannot be borrowed; a compile error at `span` when the struct has no
// lifetime (`lt` empty).
void make_zf_impl(const Vec<FieldInfo>& sized, const UnsizedFields& unsized, const Fields& fields, const Ident& name,
                  const Ident& ule_name, Tokens lt, SpanRange span, TokenBuf& out);

// Ord, Eq, the map impl, Serialize, Deserialize, Debug and Hash, in that
// order, each where its flag asks for it.
void make_optional_impls(const Ident& name, const Ident& ule_name, const TesseraAttrs& flags, TokenBuf& out);

}  // namespace tessera::make_varule
