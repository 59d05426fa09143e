// Trait impls on the companion. Equality and hashing compare its bytes;
// ordering, Debug and Serialize convert it back to the user's type and
// delegate; Deserialize builds a boxed companion from a deserialised value.
#include "macros/make_varule/impls.h"
#include "syntax/quote.h"

namespace tessera::make_varule {
namespace {

// The borrowing conversion from the companion to the user's type.
Tokens conv(const Ident& name, const Ident& ule_name) {
  // Yields a bare qualified path, so each template that splices `#conv` adds
  // `::tessera_from(self)` itself. The impl it names is the one make_zf_impl emits, which exists
  // only when every unsized field can be borrowed back.
  static const Template tpl("<#name as tessera::__tessera_internal_reexport::TesseraFrom<#ule_name>>");
  return tpl.expand({{"name", name}, {"ule_name", ule_name}});
}

// Goes through the runtime's re-export, so the generated code does not need a serde dependency in
// the user's crate.
Tokens serde_path() {
  static const Template tpl("tessera::__tessera_internal_reexport::serde");
  return tpl.expand({});
}

// Needs only the companion's name, because comparing bytes involves no conversion to the user's
// type. That lets it work for structs that get no TesseraFrom impl.
void eq_impls(const Ident& ule_name, TokenBuf& out) {
  static const Template tpl(R"(
      #[automatically_derived]
      impl core::cmp::PartialEq for #ule_name {
          #[inline]
          fn eq(&self, other: &Self) -> bool {
              tessera::__derive::eq_bytes::<Self>(self, other)
          }
      }
      #[automatically_derived]
      impl core::cmp::Eq for #ule_name {}
  )");
  tpl.expand_into(out, {{"ule_name", ule_name}});
}

// `Ord::cmp` is called by its path: a companion with several unsized fields
// has a getter per field, and one named `cmp` would shadow the method.
void ord_impls(const Ident& name, const Ident& ule_name, TokenBuf& out) {
  // Ordering comes from the user's type while equality comes from the bytes, and Rust requires the
  // two to agree: the user's `cmp` must return Equal exactly when the encodings match. Ord also
  // has PartialEq and Eq as supertraits, so this output compiles only together with that of
  // eq_impls.
  static const Template tpl(R"(
      #[automatically_derived]
      impl core::cmp::PartialOrd for #ule_name {
          #[inline]
          fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
              tessera::__derive::partial_cmp_total::<Self>(self, other)
          }
      }
      #[automatically_derived]
      impl core::cmp::Ord for #ule_name {
          #[inline]
          fn cmp(&self, other: &Self) -> core::cmp::Ordering {
              tessera::__derive::cmp_borrowed::<#name, Self>(self, other)
          }
      }
  )");
  tpl.expand_into(out, {{"name", name}, {"ule_name", ule_name}});
}

// The converted value is bound to `this` because `fmt` borrows it. The caller's formatter is
// handed on, so flags such as `{:#?}` reach the user's own Debug impl, which must exist.
void debug_impl(const Ident& name, const Ident& ule_name, TokenBuf& out) {
  static const Template tpl(R"(
      #[automatically_derived]
      impl core::fmt::Debug for #ule_name {
          fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {
              let this = #conv::tessera_from(self);
              <#name as core::fmt::Debug>::fmt(&this, f)
          }
      }
  )");
  tpl.expand_into(out, {{"name", name}, {"ule_name", ule_name}, {"conv", conv(name, ule_name)}});
}

// The companion is dynamically sized, so its owned form has to be a Box, and the containers are
// the variable-length ones.
void map_impl(const Ident& ule_name, TokenBuf& out) {
  static const Template tpl(R"(
      #[automatically_derived]
      impl<'a> tessera::maps::TesseraMapKV<'a> for #ule_name {
          type Container = tessera::VarTessera<'a, #ule_name>;
          type Slice = tessera::VarTesseraSlice<#ule_name>;
          type GetType = #ule_name;
          type OwnedType = tessera::__tessera_internal_reexport::boxed::Box<#ule_name>;
      }
  )");
  tpl.expand_into(out, {{"ule_name", ule_name}});
}

// The output is whatever the user's type serialises to, which is also what deserialize_impl reads
// back.
void serialize_impl(const Ident& name, const Ident& ule_name, TokenBuf& out) {
  static const Template tpl(R"(
      #[automatically_derived]
      impl #serde::Serialize for #ule_name {
          fn serialize<S>(&self, serializer: S) -> Result<S::Ok, S::Error> where S: #serde::Serializer {
              let this = #conv::tessera_from(self);
              <#name as #serde::Serialize>::serialize(&this, serializer)
          }
      }
  )");
  tpl.expand_into(out,
                  {{"name", name}, {"ule_name", ule_name}, {"conv", conv(name, ule_name)}, {"serde", serde_path()}});
}

// Implemented for the Box because an unsized companion cannot be returned by value. The `?` leaves
// before anything is encoded if the input is bad. The encoding step relies on the struct's own
// EncodeAsVarULE impl.
void deserialize_impl(const Ident& name, const Ident& ule_name, TokenBuf& out) {
  static const Template tpl(R"(
      #[automatically_derived]
      impl<'de> #serde::Deserialize<'de> for tessera::__tessera_internal_reexport::boxed::Box<#ule_name> {
          fn deserialize<D>(deserializer: D) -> Result<Self, D::Error> where D: #serde::Deserializer<'de> {
              let this = <#name as #serde::Deserialize>::deserialize(deserializer)?;
              Ok(tessera::ule::encode_varule_to_box(&this))
          }
      }
  )");
  tpl.expand_into(out, {{"name", name}, {"ule_name", ule_name}, {"serde", serde_path()}});
}

// Hashes the same bytes that eq_impls compares, so equal companions hash alike; changing one
// without the other breaks that contract.
void hash_impl(const Ident& ule_name, TokenBuf& out) {
  static const Template tpl(R"(
      #[allow(clippy::derive_hash_xor_eq)]
      #[automatically_derived]
      impl core::hash::Hash for #ule_name {
          #[inline]
          fn hash<H>(&self, state: &mut H) where H: core::hash::Hasher {
              core::hash::Hash::hash(<#ule_name as tessera::ule::VarULE>::as_byte_slice(self), state);
          }
      }
  )");
  tpl.expand_into(out, {{"ule_name", ule_name}});
}

}  // namespace

// The `skip_` flags opt out and the others opt in: with all flags false, the output is Ord, Eq and
// the map impl.
void make_optional_impls(const Ident& name, const Ident& ule_name, const TesseraAttrs& flags, TokenBuf& out) {
  if (!flags.skip_ord) ord_impls(name, ule_name, out);
  // Not behind a flag, since the Ord impl cannot compile without it.
  eq_impls(ule_name, out);
  if (!flags.skip_kv) map_impl(ule_name, out);
  if (flags.serialize) serialize_impl(name, ule_name, out);
  if (flags.deserialize) deserialize_impl(name, ule_name, out);
  if (flags.debug) debug_impl(name, ule_name, out);
  if (flags.hash) hash_impl(ule_name, out);
}

}  // namespace tessera::make_varule
