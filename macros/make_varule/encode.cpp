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

// Checks dst's length (debug builds), writes the sized fields at its front
// and binds the rest to `out`.
Tokens sized_prefix_write(const Vec<FieldInfo>& sized, const Ident& ule_name) {
  if (sized.size() <= ule::kMaxSizedFields) {
    static const Template value_tpl("tessera::ule::AsULE::to_unaligned(self.#accessor)");
    Vec<Tokens> values;
    for (const FieldInfo& field : sized) values.push(value_tpl.expand({{"accessor", field.accessor}}));
    static const Template tpl(R"(
        let out = tessera::__derive::write_sized_prefix::<#ule_name, _, _>(self, dst, (#values));
    )");
    return tpl.expand({{"ule_name", ule_name}, {"values", tuple_elems(values)}});
  }
  // More sized fields than the runtime's tuples hold: field by field.
  FieldOffsets writes = generate_per_field_offsets(sized, true, field_write, nullptr);
  static const Template tpl(R"(
      tessera::__derive::debug_check_len::<#ule_name, Self>(self, dst);
      #field_writes
      #[allow(clippy::indexing_slicing)]
      let out = &mut dst[#tail_offset..];
  )");
  return tpl.expand({{"ule_name", ule_name}, {"field_writes", writes.code}, {"tail_offset", writes.end}});
}

}  // namespace

void make_encode_impl(const Vec<FieldInfo>& sized, const UnsizedFields& unsized, const Ident& name,
                      const Ident& ule_name, Tokens lt_params, TokenBuf& out) {
  Tokens sized_write = sized_prefix_write(sized, ule_name);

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
              tessera::__derive::encoded_len(#size_const, #tail_len)
          }
          #[inline]
          fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
              #sized_write
              #tail_write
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
  const Token out_ident = make_ident("out");
  tpl.expand_into(out, {{"lt_params", lt_params},
                        {"ule_name", ule_name},
                        {"name", name},
                        {"size_const", varule::size_const_name(ule_name)},
                        {"tail_len", unsized.encode_len()},
                        {"sized_write", sized_write},
                        {"tail_write", unsized.encode_write(one(out_ident))}});
}

}  // namespace tessera::make_varule
