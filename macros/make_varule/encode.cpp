// EncodeAsVarULE for the user's struct: the ULE forms of the sized fields
// back to back, followed by the unsized tail.
#include "macros/make_varule/impls.h"
#include "macros/ule/ule.h"
#include "macros/utils/offsets.h"
#include "macros/varule/varule.h"
#include "syntax/quote.h"

namespace tessera::make_varule {
namespace {

// Writes one sized field into its own range of `dst`.
Tokens field_write(const void* /*context*/, const FieldInfo& field, const Ident& prev_offset, const Ident& size) {
  static const Template tpl(R"(
      #[allow(clippy::indexing_slicing)]
      let out = &mut dst[#prev_offset .. #prev_offset + #size];
      let unaligned = tessera::ule::AsULE::to_unaligned(self.#accessor);
      let unaligned_slice = &[unaligned];
      let src = <<#ty as tessera::ule::AsULE>::ULE as tessera::ule::ULE>::as_byte_slice(unaligned_slice);
      out.copy_from_slice(src);
  )");
  return tpl.expand(
      {{"prev_offset", prev_offset}, {"size", size}, {"accessor", field.accessor}, {"ty", field.field->ty}});
}

// Room for one sized field's ULE value, about 15 tokens, and its comma.
constexpr std::uint32_t kValueTokens = 16;

// The sized fields' ULE values, as the elements of the tuple that
// tessera::__derive's functions take; false past the arity of those tuples.
bool sized_values(const Vec<FieldInfo>& sized, Tokens& out) {
  if (sized.size() > ule::kMaxSizedFields) return false;
  static const Template value_tpl("tessera::ule::AsULE::to_unaligned(self.#accessor)");
  TokenBuf values;
  values.reserve(kValueTokens * sized.size());
  ListWriter list(values);
  for (const FieldInfo& field : sized) value_tpl.expand_into(list.next(), {{"accessor", field.accessor}});
  if (sized.size() == 1) list.next();  // `(a,)`: a tuple
  out = values.view();
  return true;
}

// The body of encode_var_ule_write: one call of tessera::__derive when the
// fields fit its tuples, else the sized fields one by one (dst's length
// checked in debug builds) and the tail into the rest.
Tokens write_body(const Vec<FieldInfo>& sized, const UnsizedFields& unsized, const Ident& ule_name) {
  Tokens values;
  if (sized_values(sized, values)) {
    if (Tokens all = unsized.encode_all(ule_name, values); !all.empty()) return all;
    static const Template tpl(R"(
        let out = tessera::__derive::write_sized_prefix::<#ule_name, _, _>(self, dst, (#values));
        #tail_write
    )");
    const Token out = ident_token("out");
    return tpl.expand({{"ule_name", ule_name}, {"values", values}, {"tail_write", unsized.encode_write(one(out))}});
  }
  FieldOffsets writes = generate_per_field_offsets(sized, true, field_write, nullptr);
  static const Template tpl(R"(
      tessera::__derive::debug_check_len::<#ule_name, Self>(self, dst);
      #field_writes
      #[allow(clippy::indexing_slicing)]
      let out = &mut dst[#tail_offset..];
      #tail_write
  )");
  const Token out = ident_token("out");
  return tpl.expand({{"ule_name", ule_name},
                     {"field_writes", writes.code},
                     {"tail_offset", writes.end},
                     {"tail_write", unsized.encode_write(one(out))}});
}

}  // namespace

void make_encode_impl(const Vec<FieldInfo>& sized, const UnsizedFields& unsized, const Ident& name,
                      const Ident& ule_name, Tokens lt_params, TokenBuf& out) {
  // The encoding is written by encode_var_ule_write; encode_var_ule_as_slices
  // hands the callback one slice, written by it into a new box. The sized
  // fields' total is the constant beside the companion's VarULE impl, bounded
  // by the companion's size; only adding the tail's run-time length can
  // overflow.
  static const Template tpl(R"(
      // SAFETY: encode_var_ule_len is the sized fields' ULE sizes plus the
      // tail's encoded length, and encode_var_ule_write writes each sized
      // field's ULE bytes at its offset and the tail with the tail's own
      // EncodeAsVarULE: the companion's layout, valid by construction.
      #[automatically_derived]
      unsafe impl #lt_params tessera::ule::EncodeAsVarULE<#ule_name> for #name #lt_params {
          #[inline]
          fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
              tessera::__derive::encode_as_one_slice::<#ule_name, Self, R, _>(self, cb)
          }
          #[inline]
          fn encode_var_ule_len(&self) -> usize {
              #len_body
          }
          #[inline]
          fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
              #write_body
          }
      }
      // SAFETY: forwards every method to the impl above.
      #[automatically_derived]
      unsafe impl #lt_params tessera::ule::EncodeAsVarULE<#ule_name> for &'_ #name #lt_params {
          #[inline]
          fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
              (**self).encode_var_ule_as_slices(cb)
          }
          #[inline]
          fn encode_var_ule_len(&self) -> usize {
              (**self).encode_var_ule_len()
          }
          #[inline]
          fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
              (**self).encode_var_ule_write(dst)
          }
      }
  )");
  tpl.expand_into(out, {{"lt_params", lt_params},
                        {"ule_name", ule_name},
                        {"name", name},
                        {"len_body", unsized.encode_len(varule::size_const_name(ule_name))},
                        {"write_body", write_body(sized, unsized, ule_name)}});
}

}  // namespace tessera::make_varule
