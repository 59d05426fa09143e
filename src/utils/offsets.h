// The chain of ZERO / SIZE_<n> / OFFSET_<n> constants that locates each field
// of a gap-free byte layout, with caller code after each field's constants.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "host/syntax.h"
#include "host/tokens.h"
#include "src/utils/field_info.h"

namespace tessera {

// Called once per field, in order, with (field, start offset ident, size ident).
using PerFieldCode = std::function<TokenStream(const FieldInfo&, const Ident&, const Ident&)>;

// Returns the code and the identifier of the offset just past the last field
// (`ZERO` for an empty list). With `fields_are_asule` each field is sized by
// `<T as tessera::ule::AsULE>::ULE` instead of its declared type.
std::pair<TokenStream, Ident> generate_per_field_offsets(const std::vector<FieldInfo>& fields, bool fields_are_asule,
                                                         const PerFieldCode& per_field_code);

}  // namespace tessera
