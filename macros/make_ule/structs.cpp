// #[make_ule] on a struct: the companion struct of unaligned fields, its ULE
// implementation (derive(ULE) run on the companion), the AsULE conversion and
// the optional ordering and hashing implementations.
#include "macros/make_ule/make_ule.h"
#include "macros/ule/ule.h"
#include "macros/utils/cfg.h"
#include "macros/utils/field_info.h"
#include "macros/utils/repr.h"
#include "syntax/diagnostics.h"
#include "syntax/parse.h"
#include "syntax/print.h"
#include "syntax/quote.h"

namespace tessera::make_ule {

namespace {

constexpr Str kFieldCfgError =
    "#[make_ule] cannot be applied to structs with #[cfg] on a field (or a #[cfg_attr] that can expand to it): "
    "the byte form must know every field; put the #[cfg] on the whole struct instead";

// Room for a field's declaration (16 tokens around its type, its comma
// included) or its conversion init (21), with a type and visibility of a few
// tokens; a longer one grows the list.
constexpr std::uint32_t kDeclTokens = ule::kUleFieldExtraTokens + 8;
constexpr std::uint32_t kInitTokens = 21 + 8;

Tokens companion_struct(const Ident& ule_name, const Item& item, const Fields& data, const Vec<FieldInfo>& fields) {
  static const Template tpl(R"(
    #[repr(#repr)]
    #[derive(Copy, Clone, PartialEq, Eq)]
    #[doc = #doc]
    #[allow(missing_docs)]
    #vis struct #ule_name #fields #semi
  )");
  // The field declarations in the brackets of the struct's kind.
  TokenBuf decls;
  decls.reserve(2 + kDeclTokens * fields.len);
  open_field_list(decls, data);
  ListWriter list(decls);
  for (const FieldInfo& f : fields) ule::write_ule_field(f, list.next());
  decls.close();
  // The name needs no escapes in a string literal: the lexer and the wire
  // decoder make identifiers of letters, digits, `_` and valid UTF-8 only.
  const Str doc = cat({"\"[`ULE`](tessera::ule::ULE) type for [`", item.name.text, "`]\""});
  return tpl.expand({{"repr", repr_for(data)},
                     {"doc", literal_token(doc)},
                     {"vis", item.vis},
                     {"ule_name", ule_name},
                     {"fields", decls.view()},
                     {"semi", semi_for(data)}});
}

// `#setter <#ty as tessera::ule::AsULE>::#method(#value.#accessor)` per field,
// in the brackets of the struct's kind.
Tokens conversion_inits(const Vec<FieldInfo>& fields, const Fields& data, Str method, Str value) {
  static const Template tpl(R"(#setter <#ty as tessera::ule::AsULE>::#method(#value.#accessor))");
  const Token method_ident = make_ident(method);
  const Token value_ident = make_ident(value);
  TokenBuf out;
  out.reserve(2 + kInitTokens * fields.len);
  open_field_list(out, data);
  ListWriter inits(out);
  for (const FieldInfo& f : fields) {
    tpl.expand_into(inits.next(), {{"setter", f.setter()},
                                   {"ty", f.field->ty},
                                   {"method", method_ident},
                                   {"value", value_ident},
                                   {"accessor", f.accessor}});
  }
  out.close();
  return out.view();
}

Tokens as_ule_impl(const Ident& name, const Ident& ule_name, const Vec<FieldInfo>& fields, const Fields& data) {
  static const Template tpl(R"(
    #[automatically_derived]
    impl tessera::ule::AsULE for #name {
        type ULE = #ule_name;
        #[inline]
        fn to_unaligned(self) -> Self::ULE {
            #ule_name #to_inits
        }
        #[inline]
        fn from_unaligned(unaligned: Self::ULE) -> Self {
            Self #from_inits
        }
    }
  )");
  return tpl.expand({{"name", name},
                     {"ule_name", ule_name},
                     {"to_inits", conversion_inits(fields, data, "to_unaligned", "self")},
                     {"from_inits", conversion_inits(fields, data, "from_unaligned", "unaligned")}});
}

// Companion values compare as the user's values they convert back to.
Tokens ord_impls(const Ident& name, const Ident& ule_name) {
  static const Template tpl(R"(
    #[automatically_derived]
    impl core::cmp::PartialOrd for #ule_name {
        #[inline]
        fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
            Some(self.cmp(other))
        }
    }
    #[automatically_derived]
    impl core::cmp::Ord for #ule_name {
        #[inline]
        fn cmp(&self, other: &Self) -> core::cmp::Ordering {
            tessera::__derive::cmp_as::<#name>(*self, *other)
        }
    }
  )");
  return tpl.expand({{"name", name}, {"ule_name", ule_name}});
}

// Hashes the companion's bytes, which is consistent with its byte-wise equality.
Tokens hash_impl(const Ident& ule_name) {
  static const Template tpl(R"(
    #[allow(clippy::derive_hash_xor_eq)]
    #[automatically_derived]
    impl core::hash::Hash for #ule_name {
        #[inline]
        fn hash<H>(&self, state: &mut H) where H: core::hash::Hasher {
            state.write(<#ule_name as tessera::ule::ULE>::as_byte_slice(&[*self]));
        }
    }
  )");
  return tpl.expand({{"ule_name", ule_name}});
}

}  // namespace

Tokens make_ule_struct_impl(const Ident& name, const Ident& ule_name, const Item& item, const Fields& data,
                            TesseraAttrs flags, bool& known_invalid) {
  if (data.empty()) return to_compile_error({"#[make_ule] must be applied to a non-empty struct", item.span});
  for (const Field& field : data.fields) {
    if (const Error* err = find_member_cfg(field.attrs, kFieldCfgError)) return to_compile_error(*err);
  }

  const Vec<FieldInfo> fields = FieldInfo::make_list(data.fields);
  Vec<Tokens> field_checks;
  field_checks.reserve(fields.size());
  for (const FieldInfo& f : fields) field_checks.push(ule::field_check(f.field->ty.tokens, ule::FieldTrait::AsULE));
  Tokens checks = ule::distinct_checks(field_checks);
  for (const FieldInfo& f : fields) {
    if (ule::never_as_ule(f.field->ty)) {
      known_invalid = true;
      return checks;
    }
  }

  // The companion is built from well-formed pieces of a parsed item. Reading
  // it back fails only at the parser's nesting limit (a field type just below
  // it is one level deeper inside `<T as AsULE>::ULE`); that error points at
  // the user's type, whose tokens keep their spans.
  Item companion;
  if (const Error* err = parse_item(companion_struct(ule_name, item, data, fields), companion)) {
    return to_compile_error(*err);
  }

  Tokens ord;
  if (!flags.skip_ord) ord = ord_impls(name, ule_name);
  Tokens hash;
  if (flags.hash) hash = hash_impl(ule_name);

  static const Template tpl(R"(
    #checks
    #as_ule_impl
    #companion
    #ule_derive_output
    #ord_impls
    #hash_impl
  )");
  return tpl.expand({{"checks", checks},
                     {"as_ule_impl", as_ule_impl(name, ule_name, fields, data)},
                     {"companion", to_tokens(companion)},
                     {"ule_derive_output", ule::derive_impl(companion)},
                     {"ord_impls", ord},
                     {"hash_impl", hash}});
}

}  // namespace tessera::make_ule
