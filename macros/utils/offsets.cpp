/*
 * Emits Rust constants that add up the field sizes one by one, so each field starts where the one
 * before it ends. For two fields the chain is ZERO, then OFFSET_0 = ZERO + SIZE_0, then OFFSET_1 =
 * OFFSET_0 + SIZE_1, and OFFSET_1 is returned as `end`. A callback supplies the code that goes
 * with each field.
 */
#include "macros/utils/offsets.h"

#include "syntax/quote.h"

namespace tessera {
namespace {

// The type whose size the field occupies in the byte layout.
Tokens layout_type(const FieldInfo& field, bool fields_are_asule) {
  if (!fields_are_asule) return field.field->ty.tokens;
  static const Template tpl(R"(<#ty as tessera::ule::AsULE>::ULE)");
  return tpl.expand({{"ty", field.field->ty}});
}

}  // namespace

FieldOffsets generate_per_field_offsets(const Vec<FieldInfo>& fields, bool fields_are_asule,
                                        PerFieldCode per_field_code, const void* context) {
  static const Template zero_tpl(R"(const ZERO: usize = 0;)");
  static const Template field_tpl(R"(
      ;
      const #size: usize = ::core::mem::size_of::<#ty>();
      const #offset: usize = #prev + #size;
      #per_field
      ;
  )");

  TokenBuf code;
  zero_tpl.expand_into(code, {});
  Ident prev{"ZERO", false, kCallSite};
  for (std::uint32_t i = 0; i < fields.size(); ++i) {
    const FieldInfo& field = fields[i];
    const SpanId span = field.field->span.first;
    Ident offset = suffixed_ident("OFFSET", i, span);
    Ident size = suffixed_ident("SIZE", i, span);
    // The callback is given `prev` because the field starts there; OFFSET_i is already its end.
    // Its code lands after both constants, so it can use SIZE_i.
    Tokens per_field = per_field_code(context, field, prev, size);
    field_tpl.expand_into(code, {{"size", size},
                                 {"ty", layout_type(field, fields_are_asule)},
                                 {"offset", offset},
                                 {"prev", prev},
                                 {"per_field", per_field}});
    prev = offset;
  }
  return {code.view(), prev};
}

}  // namespace tessera
