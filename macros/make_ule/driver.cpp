// #[make_ule(FooULE)]: the checks shared by structs and enums, helper
// attributes, dispatch to the struct or enum generator, and the map and Debug
// implementations both kinds get.
#include "macros/make_ule/make_ule.h"
#include "macros/utils/attrs.h"
#include "syntax/diagnostics.h"
#include "syntax/print.h"
#include "syntax/quote.h"

namespace tessera::make_ule {

namespace {

bool has_generic_params(const Generics& generics) {
  return generics.type_params() > 0 || generics.lifetimes() > 0 || generics.const_params() > 0;
}

Tokens map_impl(const Ident& name, const Ident& ule_name) {
  static const Template tpl(R"(
    #[automatically_derived]
    impl<'a> tessera::maps::TesseraMapKV<'a> for #name {
        type Container = tessera::Tessera<'a, #name>;
        type Slice = tessera::TesseraSlice<#name>;
        type GetType = #ule_name;
        type OwnedType = #name;
    }
  )");
  return tpl.expand({{"name", name}, {"ule_name", ule_name}});
}

// Formats the companion by converting it back to the user's type.
Tokens debug_impl(const Ident& name, const Ident& ule_name) {
  static const Template tpl(R"(
    #[automatically_derived]
    impl core::fmt::Debug for #ule_name {
        fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {
            <#name as core::fmt::Debug>::fmt(&<#name as tessera::ule::AsULE>::from_unaligned(*self), f)
        }
    }
  )");
  return tpl.expand({{"name", name}, {"ule_name", ule_name}});
}

}  // namespace

Tokens make_ule_impl(const Ident& ule_name, Item& input) {
  if (has_generic_params(input.generics)) {
    return to_compile_error({"#[make_ule] must be applied to a struct without any generics", input.generics.span});
  }

  TesseraAttrs flags;
  if (const Error* err = extract_attributes_common(input.attrs, input.span, false, flags)) {
    return to_compile_error(*err);
  }

  const Ident& name = input.name;
  Tokens companion_code;
  bool known_invalid = false;
  if (input.is_struct()) {
    companion_code = make_ule_struct_impl(name, ule_name, input, input.fields, flags, known_invalid);
  } else if (input.is_enum()) {
    companion_code = make_ule_enum_impl(name, ule_name, input, input.variants, flags);
  } else {
    return to_compile_error({"#[make_ule] must be applied to a struct", input.span});
  }

  // A generator's own error travels inside companion_code; the item and the
  // map/Debug implementations are still emitted around it.
  if (known_invalid) return concat({to_tokens(input), companion_code});
  Tokens debug;
  if (flags.debug) debug = debug_impl(name, ule_name);
  Tokens map;
  if (!flags.skip_kv) map = map_impl(name, ule_name);

  static const Template tpl(R"(
    #item
    #companion_code
    #debug_impl
    #map_impl
  )");
  return tpl.expand(
      {{"item", to_tokens(input)}, {"companion_code", companion_code}, {"debug_impl", debug}, {"map_impl", map}});
}

}  // namespace tessera::make_ule
