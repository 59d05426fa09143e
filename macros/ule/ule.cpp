#include "macros/ule/ule.h"

#include "macros/utils/offsets.h"
#include "macros/utils/repr.h"
#include "syntax/diagnostics.h"
#include "syntax/quote.h"

namespace tessera::ule {
namespace {

// The first reason the item cannot derive ULE, if any.
const Error* check_item(const Item& item) {
  if (!ReprInfo::compute(item.attrs).cpacked_or_transparent()) {
    return error_at("derive(ULE) must be applied to a #[repr(C, packed)] or #[repr(transparent)] type", item.span);
  }
  const Generics& generics = item.generics;
  if (generics.type_params() > 0 || generics.lifetimes() > 0 || generics.const_params() > 0) {
    return error_at("derive(ULE) must be applied to a struct without any generics", generics.span);
  }
  if (!item.is_struct()) return error_at("derive(ULE) must be applied to a struct", item.span);
  if (item.fields.empty()) return error_at("derive(ULE) must be applied to a non-empty struct", item.span);
  return nullptr;
}

// Whether `ty` is one of the primitive types the runtime implements `trait`
// for, so that its check could never fail (a check only places an error).
bool runtime_implements(Tokens ty, FieldTrait trait) {
  if (!ty.single()) return false;
  static constexpr Str kAsULE[] = {"u8",  "i8",  "bool", "u16",  "i16", "u32", "i32",
                                   "u64", "i64", "u128", "i128", "f32", "f64", "char"};
  static constexpr Str kULE[] = {"u8", "i8", "bool"};
  static constexpr Str kVarULE[] = {"str"};
  const auto in = [&ty](const Str* names, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
      if (ty[0].is_ident(names[i])) return true;
    return false;
  };
  switch (trait) {
    case FieldTrait::AsULE:
      return in(kAsULE, sizeof kAsULE / sizeof kAsULE[0]);
    case FieldTrait::ULE:
      return in(kULE, sizeof kULE / sizeof kULE[0]);
    case FieldTrait::VarULE:
      return in(kVarULE, sizeof kVarULE / sizeof kVarULE[0]);
  }
  return false;
}

// Whether the field is known to take at least one byte: a primitive ULE type,
// or the ULE form of a primitive (`<u32 as tessera::ule::AsULE>::ULE`, as in
// a #[make_ule] companion). A struct with such a field is not zero-sized.
bool takes_a_byte(const Field& field) {
  const Tokens ty = field.ty.tokens;
  if (runtime_implements(ty, FieldTrait::ULE)) return true;
  if (ty.trees() < 2 || !ty[0].is_punct('<')) return false;
  const Tokens primitive = ty.tree(1);
  static const Template form("<#ty as tessera::ule::AsULE>::ULE");
  return runtime_implements(primitive, FieldTrait::AsULE) && tokens_equal(ty, form.expand({{"ty", primitive}}));
}

// A zero-sized type would divide by its size: refused at compile time, unless
// a field is known to take a byte (the check costs rustc as much as a method).
void zst_check(const Ident& name, const Vec<Field>& fields, TokenBuf& out) {
  for (const Field& field : fields)
    if (takes_a_byte(field)) return;
  static const Template tpl(R"(
      const _: () = ::core::assert!(::core::mem::size_of::<#name>() != 0, #zst_message);
  )");
  const Token message = literal_token(R"("derive(ULE) must be applied to a struct that is not zero-sized")");
  tpl.expand_into(out, {{"name", name}, {"zst_message", message}});
}

// The struct is #[repr(C, packed)] or #[repr(transparent)] over ULE fields
// (checked above; every field must implement ULE to be validated): size is
// the sum of the fields' sizes, alignment 1, no padding.
void ule_impl(const Ident& name, Tokens field_tys, TokenBuf& out) {
  static const Template tpl(R"(
      // SAFETY: alignment 1 and no padding (the representation above); the
      // length must be a multiple of the size, and each field of each chunk
      // is checked at its offset by its own validator.
      #[automatically_derived]
      unsafe impl tessera::ule::ULE for #name {
          #[inline]
          fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
              tessera::__derive::validate_ule::<Self, (#field_tys)>(bytes)
          }
      }
  )");
  tpl.expand_into(out, {{"name", name}, {"field_tys", field_tys}});
}

// The same, spelt out field by field: for more fields than the runtime's
// tuples hold.
void ule_impl_by_field(const Ident& name, Tokens validators, const Ident& remaining_offset, TokenBuf& out) {
  static const Template tpl(R"(
      // SAFETY: alignment 1 and no padding (the representation above); the
      // length must be a multiple of the size, and each field of each chunk
      // is checked at its offset by its own validator.
      #[automatically_derived]
      unsafe impl tessera::ule::ULE for #name {
          #[inline]
          fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
              const SIZE: usize = ::core::mem::size_of::<#name>();
              #[allow(clippy::modulo_one)]
              if bytes.len() % SIZE != 0 {
                  return Err(tessera::TesseraError::length::<Self>(bytes.len()));
              }
              #[allow(clippy::indexing_slicing)]
              for chunk in bytes.chunks_exact(SIZE) {
                  #validators
                  debug_assert_eq!(#remaining_offset, SIZE);
              }
              Ok(())
          }
      }
  )");
  tpl.expand_into(out, {{"name", name}, {"validators", validators}, {"remaining_offset", remaining_offset}});
}

// One field's validator over the slice that `context` (an Ident) names.
Tokens validator(const void* context, const FieldInfo& field, const Ident& prev_offset, const Ident& size) {
  const Ident& slice = *static_cast<const Ident*>(context);
  static const Template tpl(R"(
        #[allow(clippy::indexing_slicing)]
        <#ty as tessera::ule::ULE>::validate_byte_slice(&#slice[#prev_offset .. #prev_offset + #size])?;
    )");
  return tpl.expand({{"ty", field.field->ty}, {"slice", slice}, {"prev_offset", prev_offset}, {"size", size}});
}

}  // namespace

Tokens derive_impl(const Item& item) {
  if (const Error* error = check_item(item)) return to_compile_error(*error);
  const Vec<Field>& fields = item.fields.fields;
  bool fits = false;
  const Tokens tys = sized_fields_tuple(fields, fits);
  // The impl, then the check (most structs need none), written where they end up.
  TokenBuf out;
  if (fits) {
    ule_impl(item.name, tys, out);
  } else {
    const FieldOffsets validators =
        generate_ule_validators(FieldInfo::make_list(fields), Ident{"chunk", false, kCallSite});
    ule_impl_by_field(item.name, validators.code, validators.end, out);
  }
  zst_check(item.name, fields, out);
  return out.view();
}

Tokens sized_fields_tuple(const Vec<Field>& fields, bool& fits) {
  fits = fields.size() <= kMaxSizedFields;
  if (!fits) return {};
  Vec<Tokens> tys;
  tys.reserve(fields.size());
  for (const Field& field : fields) tys.push(field.ty.tokens);
  return tuple_elems(tys);
}

FieldOffsets generate_ule_validators(const Vec<FieldInfo>& fields, const Ident& slice) {
  return generate_per_field_offsets(fields, false, validator, &slice);
}

std::uint32_t write_ule_field(const FieldInfo& field, TokenBuf& out) {
  static const Template tpl(R"(#vis #setter <#ty as tessera::ule::AsULE>::ULE)");
  const Tokens setter = field.setter();
  const std::uint32_t type_start = out.size() + field.field->vis.tokens.len + setter.len;
  tpl.expand_into(out, {{"vis", field.field->vis}, {"setter", setter}, {"ty", field.field->ty}});
  return type_start;
}

// Types no crate can implement AsULE for: the runtime implements it for none
// of these kinds (of tuples, only those of kMinTupleArity to kMaxTupleArity
// elements), and a user crate may not implement it for them either.
bool never_as_ule(const Type& ty) {
  switch (ty.kind) {
    case Type::Kind::Tuple:
      return ty.elems.size() < kMinTupleArity || ty.elems.size() > kMaxTupleArity;
    case Type::Kind::Slice:
    case Type::Kind::Ptr:
    case Type::Kind::BareFn:
    case Type::Kind::TraitObject:
    case Type::Kind::ImplTrait:
    case Type::Kind::Never:
      return true;
    case Type::Kind::Paren:
      return never_as_ule(*ty.elem);
    default:
      return false;
  }
}

Tokens field_check(Tokens ty, FieldTrait trait, Tokens generics) {
  if (runtime_implements(ty, trait)) return {};
  static const Template as_ule_tpl(
      "const _: () = { trait _Check: tessera::ule::AsULE {} impl #generics _Check for #ty {} };");
  static const Template ule_tpl(
      "const _: () = { trait _Check: tessera::ule::ULE {} impl #generics _Check for #ty {} };");
  static const Template varule_tpl(
      "const _: () = { trait _Check: tessera::ule::VarULE {} impl #generics _Check for #ty {} };");
  const Template& tpl = trait == FieldTrait::AsULE ? as_ule_tpl : trait == FieldTrait::ULE ? ule_tpl : varule_tpl;
  return tpl.expand({{"generics", generics}, {"ty", ty}});
}

Tokens distinct_checks(const Vec<Tokens>& checks) {
  TokenBuf out;
  Vec<Str> seen;
  for (const Tokens& check : checks) {
    if (check.empty()) continue;
    const Str text = to_string(check);
    bool repeated = false;
    for (const Str& s : seen)
      if (s == text) repeated = true;
    if (repeated) continue;
    seen.push(text);
    out.append(check);
  }
  return out.view();
}

}  // namespace tessera::ule
