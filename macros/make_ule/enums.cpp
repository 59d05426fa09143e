// #[make_ule] on a dataless #[repr(u8)] enum: a one-byte companion, its ULE
// implementation, the AsULE conversion and `new_from_u8`. The discriminants
// must fill 0..=max, so a byte is valid exactly when it is below max + 1.
#include <cstdint>

#include "macros/make_ule/make_ule.h"
#include "macros/utils/cfg.h"
#include "macros/utils/repr.h"
#include "syntax/diagnostics.h"
#include "syntax/parse.h"
#include "syntax/quote.h"

namespace tessera::make_ule {

namespace {

// One more than the largest discriminant; 0..=256.
using Bound = std::uint32_t;
constexpr Bound kEveryByte = 256;

// Discriminants above 255 are refused as soon as they are read, so the seen
// set never needs more than 256 entries whatever the values written.
constexpr std::uint64_t kMaxDiscriminant = 255;

constexpr Str kVariantCfgError =
    "#[make_ule] cannot be applied to enums with #[cfg] on a variant (or a #[cfg_attr] that can expand to it): "
    "the byte form must know every variant; put the #[cfg] on the whole enum instead";

constexpr Str kRangeError =
    "#[make_ule] must be applied to enums with discriminants filling the range from 0 to a maximum; could not find ";

// The discriminant values a variant uses, by value.
struct SeenBytes {
  bool byte[kEveryByte] = {};
  Bound count = 0;  // how many distinct values are set

  void set(std::uint64_t v) {
    if (byte[v]) return;
    byte[v] = true;
    ++count;
  }
};

// Reads one variant's discriminant, checking in order: no fields, a
// discriminant present, an integer literal, a value that fits a byte.
const Error* discriminant_of(const Variant& variant, std::uint64_t& out) {
  if (variant.fields.kind != Fields::Kind::Unit) {
    return error_at("#[make_ule] can only be applied to enums with dataless variants", variant.span);
  }
  if (!variant.has_discriminant) {
    return error_at("#[make_ule] must be applied to enums with explicit discriminants", variant.span);
  }
  const Expr& expr = variant.discriminant;
  std::uint64_t n = 0;
  if (!get_expr_int(expr, n)) {
    return error_at("#[make_ule] must be applied to enums with explicit integer discriminants", expr.span);
  }
  if (n > kMaxDiscriminant) {
    StrBuf message;
    message.add("#[make_ule] must be applied to enums with discriminants that fit in a u8; found ").add_uint(n);
    return error_at(message.str(), expr.span);
  }
  out = n;
  return nullptr;
}

// "[1, 3]": the values below `bound` that no variant uses, ascending.
Str missing_list(const SeenBytes& seen, Bound bound) {
  StrBuf out;
  out.add('[');
  for (Bound v = 0; v < bound; ++v) {
    if (seen.byte[v]) continue;
    if (out.size() > 1) out.add(", ");
    out.add_uint(v);
  }
  return out.add(']').str();
}

// The variants in discriminant order (each one's discriminant is its index;
// their count is the bound of the valid bytes), or the first error in
// declaration order.
const Error* variants_by_discriminant(const Item& item, const Vec<Variant>& variants, Vec<const Variant*>& order) {
  SeenBytes seen;
  for (const Variant& variant : variants) {
    std::uint64_t n = 0;
    if (const Error* err = discriminant_of(variant, n)) return err;
    seen.set(n);
    while (n >= order.size()) order.push(nullptr);
    order[n] = &variant;
  }
  if (seen.count != order.size()) {
    return error_at(cat({kRangeError, missing_list(seen, static_cast<Bound>(order.size()))}), item.span);
  }
  return nullptr;
}

Tokens validate_byte_slice_fn(Bound bound) {
  if (bound == kEveryByte) {
    // Every byte is some variant's discriminant: nothing to refuse.
    static const Template every_byte(R"(
      #[inline]
      fn validate_byte_slice(_bytes: &[u8]) -> Result<(), tessera::TesseraError> {
          Ok(())
      }
    )");
    return every_byte.expand({});
  }
  static const Template tpl(R"(
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        tessera::__derive::validate_below::<Self>(bytes, #bound)
    }
  )");
  return tpl.expand({{"bound", lit_u8(bound)}});
}

// `value` as the variant it is the discriminant of: the byte read through
// the companion, whose validation accepts exactly the discriminants.
Tokens new_from_u8_body() {
  static const Template tpl(R"(
    tessera::__derive::from_byte::<Self>(value)
  )");
  return tpl.expand({});
}

// The companion compares, orders and hashes by the discriminant byte of the
// enum it holds, so the enum needs no PartialEq, Ord or Hash of its own.
Tokens companion_traits(const Ident& ule_name, const TesseraAttrs& flags) {
  static const Template eq(R"(
    #[automatically_derived]
    impl core::cmp::PartialEq for #ule_name {
        #[inline]
        fn eq(&self, other: &Self) -> bool {
            self.0 as u8 == other.0 as u8
        }
    }
    #[automatically_derived]
    impl core::cmp::Eq for #ule_name {}
  )");
  static const Template ord(R"(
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
            tessera::__derive::cmp_bytes::<Self>(self, other)
        }
    }
  )");
  static const Template hash(R"(
    #[automatically_derived]
    impl core::hash::Hash for #ule_name {
        #[inline]
        fn hash<H>(&self, state: &mut H) where H: core::hash::Hasher {
            core::hash::Hash::hash(&(self.0 as u8), state)
        }
    }
  )");
  TokenBuf out;
  eq.expand_into(out, {{"ule_name", ule_name}});
  if (!flags.skip_ord) ord.expand_into(out, {{"ule_name", ule_name}});
  if (flags.hash) hash.expand_into(out, {{"ule_name", ule_name}});
  return out.view();
}

}  // namespace

bool get_expr_int(const Expr& expr, std::uint64_t& out) { return parse_int_literal(expr.tokens, out); }

Tokens make_ule_enum_impl(const Ident& name, const Ident& ule_name, const Item& item, const Vec<Variant>& data,
                          TesseraAttrs flags) {
  if (!ReprInfo::compute(item.attrs).u8) {
    return to_compile_error({"#[make_ule] can only be applied to #[repr(u8)] enums", item.span});
  }
  for (const Variant& variant : data) {
    if (const Error* err = find_member_cfg(variant.attrs, kVariantCfgError)) return to_compile_error(*err);
  }
  Vec<const Variant*> order;
  if (const Error* err = variants_by_discriminant(item, data, order)) return to_compile_error(*err);
  const Bound bound = static_cast<Bound>(order.size());

  // The companion wraps the enum itself, so safe code (even in the defining
  // module) cannot build one that holds no variant, and converting back is a
  // field read.
  static const Template tpl(R"(
    #[repr(transparent)]
    #[derive(Copy, Clone)]
    #[doc = #doc]
    #vis struct #ule_name(#name);
    #companion_traits
    // SAFETY: a #[repr(transparent)] wrapper of the #[repr(u8)] enum: size
    // and alignment 1, no padding. Its valid bytes are the discriminants,
    // which fill 0..bound (checked by the macro, with no variant under
    // #[cfg]); validation refuses every other byte.
    #[automatically_derived]
    unsafe impl tessera::ule::ULE for #ule_name {
        #validate_byte_slice
    }
    #[automatically_derived]
    impl tessera::ule::AsULE for #name {
        type ULE = #ule_name;
        #[inline]
        fn to_unaligned(self) -> Self::ULE {
            #ule_name(self)
        }
        #[inline]
        fn from_unaligned(other: Self::ULE) -> Self {
            other.0
        }
    }
    impl #name {
        #[doc = r" Attempt to construct the value from its corresponding integer,"]
        #[doc = r" returning `None` if not possible"]
        #[inline]
        pub(crate) fn new_from_u8(value: u8) -> Option<Self> {
            #new_from_u8_body
        }
    }
  )");
  // The name needs no escapes in a string literal: the lexer and the wire
  // decoder make identifiers of letters, digits, `_` and valid UTF-8 only.
  const Str doc = cat({"\"[`ULE`](tessera::ule::ULE) type for ", name.text, "\""});
  return tpl.expand({{"companion_traits", companion_traits(ule_name, flags)},
                     {"doc", literal_token(doc)},
                     {"vis", item.vis},
                     {"ule_name", ule_name},
                     {"validate_byte_slice", validate_byte_slice_fn(bound)},
                     {"name", name},
                     {"new_from_u8_body", new_from_u8_body()}});
}

}  // namespace tessera::make_ule
