// The chain of ZERO / SIZE_<n> / OFFSET_<n> constants that locates each field
// of a gap-free byte layout, with caller code after each field's constants.
#pragma once

#include "macros/utils/field_info.h"
#include "syntax/syntax.h"
#include "syntax/tokens.h"

namespace tessera {

// Called once per field, in order, with (context, field, start offset ident, size ident).
using PerFieldCode = Tokens (*)(const void* context, const FieldInfo& field, const Ident& offset, const Ident& size);

struct FieldOffsets {
  Tokens code;
  Ident end;  // the offset just past the last field (`ZERO` for no fields)
};

// With `fields_are_asule` each field is sized by `<T as tessera::ule::AsULE>::ULE`
// instead of its declared type.
FieldOffsets generate_per_field_offsets(const Vec<FieldInfo>& fields, bool fields_are_asule,
                                        PerFieldCode per_field_code, const void* context);

}  // namespace tessera
