#include "macros/varule/varule.h"

#include "macros/ule/ule.h"
#include "macros/utils/field_info.h"
#include "macros/utils/repr.h"
#include "syntax/diagnostics.h"
#include "syntax/quote.h"

namespace tessera::varule {
namespace {

// The first reason the item cannot derive VarULE, if any.
const Error* check_item(const Item& input) {
  if (!ReprInfo::compute(input.attrs).cpacked_or_transparent()) {
    return error_at("derive(VarULE) must be applied to a #[repr(C, packed)] or #[repr(transparent)] type", input.span);
  }
  const Generics& generics = input.generics;
  if (generics.type_params() > 0 || generics.lifetimes() > 0 || generics.const_params() > 0) {
    return error_at("derive(VarULE) must be applied to a struct without any generics", generics.span);
  }
  if (!input.is_struct()) return error_at("derive(VarULE) must be applied to a struct", input.span);
  if (input.fields.empty()) return error_at("derive(VarULE) must be applied to a non-empty struct", input.span);
  return nullptr;
}

// The sized fields' total size when they fit the runtime's tuples: the
// SizedFields sum of their tuple `tys` (the tuple that validation names
// too), `0` for none.
Tokens tuple_prefix_len(std::uint32_t count, Tokens tys) {
  if (count == 0) return copy_one(lit_int(0));
  static const Template tpl(R"(<(#tys) as tessera::__derive::SizedFields>::SIZE)");
  return tpl.expand({{"tys", tys}});
}

// Past the runtime's tuples: `::core::mem::size_of::<A>() + ...`.
Tokens field_by_field_prefix_len(const Vec<FieldInfo>& sized) {
  static const Template first(R"(::core::mem::size_of::<#ty>())");
  static const Template next(R"(+ ::core::mem::size_of::<#ty>())");
  TokenBuf sum;
  for (const FieldInfo& field : sized) (sum.empty() ? first : next).expand_into(sum, {{"ty", field.field->ty}});
  return sum.view();
}

Tokens default_tail_validator(Tokens tail_ty) {
  static const Template tpl(R"(<#tail_ty as tessera::ule::VarULE>::validate_byte_slice(last_field_bytes)?;)");
  return tpl.expand({{"tail_ty", tail_ty}});
}

// The body of validate_byte_slice when the sized fields fit the runtime's
// tuples (`tys`, their tuple): one runtime call over the tuple and the tail's
// type (or its fields'), or, with a custom validator, the sized fields
// through one call and the custom statements.
Tokens tuple_validation(Tokens tys, Tokens tail_ty, Tokens custom_validator, Tokens multi_tail) {
  if (!multi_tail.empty()) {
    static const Template tpl(R"(
        tessera::__derive::validate_var_multi::<Self, (#tys), (#multi_tail)>(bytes)
    )");
    return tpl.expand({{"tys", tys}, {"multi_tail", multi_tail}});
  }
  if (custom_validator.empty()) {
    static const Template tpl(R"(
        tessera::__derive::validate_var::<Self, (#tys), #tail_ty>(bytes)
    )");
    return tpl.expand({{"tys", tys}, {"tail_ty", tail_ty}});
  }
  static const Template tpl(R"(
      let last_field_bytes = tessera::__derive::validate_sized_prefix::<Self, (#tys)>(bytes)?;
      #tail_validator
      Ok(())
  )");
  return tpl.expand({{"tys", tys}, {"tail_validator", custom_validator}});
}

// More sized fields than the runtime's tuples hold: field by field.
Tokens field_by_field_validation(const Vec<FieldInfo>& sized, const Ident& size_const, Tokens tail_ty,
                                 Tokens custom_validator) {
  const Tokens tail_validator = !custom_validator.empty() ? custom_validator : default_tail_validator(tail_ty);
  const FieldOffsets validators = ule::generate_ule_validators(sized, Ident{"bytes", false, kCallSite});
  static const Template tpl(R"(
      if bytes.len() < #size_const {
          return Err(tessera::TesseraError::parse::<Self>());
      }
      #validators
      #[allow(clippy::indexing_slicing)]
      let last_field_bytes = &bytes[#remaining_offset..];
      #tail_validator
      Ok(())
  )");
  return tpl.expand({{"size_const", size_const},
                     {"validators", validators.code},
                     {"remaining_offset", validators.end},
                     {"tail_validator", tail_validator}});
}

// The struct is #[repr(C, packed)] or #[repr(transparent)] (checked before):
// alignment 1 and no padding, its sized fields first and back to back, so
// the tail starts #size_const bytes in and the struct's pointer metadata is
// the tail's. `from_byte_slice_unchecked` is the trait's own, a reference to
// what `cast_byte_ptr` makes.
void varule_impl(const Ident& name, const Ident& size_const, Tokens field_sizes, Tokens validate, Tokens tail_ty,
                 TokenBuf& out) {
  static const Template tpl(R"(
      const #size_const: usize = #field_sizes;
      // SAFETY: alignment 1 and no padding (the representation above).
      // Validation checks every sized field and then the tail with their own
      // validators and refuses input shorter than the sized fields; the
      // pointer is made from the bytes' own pointer with the tail's metadata.
      #[automatically_derived]
      unsafe impl tessera::ule::VarULE for #name {
          #[inline]
          fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
              #validate
          }
          #[inline]
          fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
              tessera::__derive::with_tail_len(bytes, tessera::__derive::tail_ptr::<#tail_ty>(bytes, #size_const) as *mut [()]) as *mut Self
          }
      }
  )");
  tpl.expand_into(out, {{"size_const", size_const},
                        {"field_sizes", field_sizes},
                        {"name", name},
                        {"validate", validate},
                        {"tail_ty", tail_ty}});
}

}  // namespace

// `__IMPL_VarULE_FOR_<Name>_ULE_SIZE`. The name's text never carries `r#`, so
// a raw struct name still yields a plain identifier.
Ident size_const_name(const Ident& name) {
  return Ident{cat({"__IMPL_VarULE_FOR_", name.text, "_ULE_SIZE"}), false, kCallSite};
}

Tokens derive_impl(const Item& input, Tokens custom_validator, Tokens multi_tail) {
  TokenBuf out;
  derive_impl(input, custom_validator, multi_tail, out);
  return out.view();
}

void derive_impl(const Item& input, Tokens custom_validator, Tokens multi_tail, TokenBuf& out) {
  if (const Error* error = check_item(input)) {
    out.append(to_compile_error(*error));
    return;
  }
  const Vec<Field>& fields = input.fields.fields;
  if (fields.empty()) internal_abort("Already verified that struct is not empty");
  const Tokens tail_ty = fields.back().ty.tokens;
  const std::uint32_t sized_count = fields.len - 1;
  if (sized_count <= ule::kMaxSizedFields) {
    Vec<Tokens> sized_tys;
    sized_tys.reserve(sized_count);
    for (std::uint32_t i = 0; i < sized_count; ++i) sized_tys.push(fields[i].ty.tokens);
    derive_impl_from_types(input.name, sized_tys, tail_ty, custom_validator, multi_tail, out);
    return;
  }
  const Vec<FieldInfo> sized = FieldInfo::make_list(fields.begin(), fields.end() - 1);
  const Ident size_const = size_const_name(input.name);
  varule_impl(input.name, size_const, field_by_field_prefix_len(sized),
              field_by_field_validation(sized, size_const, tail_ty, custom_validator), tail_ty, out);
}

void derive_impl_from_types(const Ident& name, const Vec<Tokens>& sized_tys, Tokens tail_ty, Tokens custom_validator,
                            Tokens multi_tail, TokenBuf& out) {
  if (sized_tys.size() > ule::kMaxSizedFields) internal_abort("derive_impl_from_types: too many sized fields");
  const Tokens tys = tuple_elems(sized_tys);
  varule_impl(name, size_const_name(name), tuple_prefix_len(sized_tys.size(), tys),
              tuple_validation(tys, tail_ty, custom_validator, multi_tail), tail_ty, out);
}

}  // namespace tessera::varule
