// derive(ULE), plus the per-field validators and companion field declarations
// that other generators reuse.
#pragma once

#include <utility>
#include <vector>

#include "host/syntax.h"
#include "host/tokens.h"
#include "src/utils/field_info.h"

namespace tessera::ule {

TokenStream derive_impl(const Item& item);

// Validation of each field over `slice`; returns the code and the offset
// identifier just past the last field.
std::pair<TokenStream, Ident> generate_ule_validators(const std::vector<FieldInfo>& fields, const Ident& slice);

// `#vis #setter <#ty as tessera::ule::AsULE>::ULE` per field.
std::vector<TokenStream> make_ule_fields(const std::vector<FieldInfo>& fields);

}  // namespace tessera::ule
