// The implementations that #[make_varule] emits beside the companion type:
// encoding of the user's struct, the borrowing conversion back, and the
// comparison, formatting, map, serialisation and hashing impls.
#pragma once

#include <optional>
#include <vector>

#include "host/diagnostics.h"
#include "host/syntax.h"
#include "host/tokens.h"
#include "src/make_varule/unsized.h"
#include "src/utils/attrs.h"
#include "src/utils/field_info.h"

namespace tessera::make_varule {

// `EncodeAsVarULE<UleName>` for the struct and for a reference to it.
// `lt_params` is `<'a>` or empty.
TokenStream make_encode_impl(const std::vector<FieldInfo>& sized, const UnsizedFields& unsized, const Ident& name,
                             const Ident& ule_name, const TokenStream& lt_params);

// `TesseraFrom<'a, UleName> for Name<'a>`; empty when some unsized field cannot
// be borrowed; a compile error at `span` when the struct has no lifetime.
TokenStream make_zf_impl(const std::vector<FieldInfo>& sized, const UnsizedFields& unsized, const Fields& fields,
                         const Ident& name, const Ident& ule_name, const std::optional<TokenStream>& lt,
                         SpanRange span);

// Each stream is empty when its flag leaves the impl out.
struct OptionalImpls {
  TokenStream ord;
  TokenStream eq;
  TokenStream map;
  TokenStream serialize;
  TokenStream deserialize;
  TokenStream debug;
  TokenStream hash;
};

OptionalImpls make_optional_impls(const Ident& name, const Ident& ule_name, const TesseraAttrs& flags);

}  // namespace tessera::make_varule
