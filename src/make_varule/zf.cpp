// TesseraFrom<'a, FooULE> for Foo<'a>: sized fields decoded by value, unsized
// fields borrowed from the companion's bytes.
#include "host/quote.h"
#include "src/make_varule/impls.h"

namespace tessera::make_varule {
namespace {

constexpr std::string_view kNoLifetime = "Can only generate TesseraFrom impls for types with lifetimes";

TokenStream sized_init(const FieldInfo& field) {
  // For a named field `a: u32` this expands to `a: <u32 as
  // tessera::ule::AsULE>::from_unaligned(other.a)`; for tuple field 0 the setter is empty and the
  // accessor is `0`.
  static const Template tpl("#setter <#ty as tessera::ule::AsULE>::from_unaligned(other.#accessor)");
  return tpl.expand({{"setter", field.setter()}, {"ty", field.field->ty}, {"accessor", field.accessor}});
}

}  // namespace

TokenStream make_zf_impl(const std::vector<FieldInfo>& sized, const UnsizedFields& unsized, const Fields& fields,
                         const Ident& name, const Ident& ule_name, const std::optional<TokenStream>& lt,
                         SpanRange span) {
  // Tested before the lifetime, so a type that needs no impl gets an empty stream and may lack a
  // lifetime without causing an error.
  if (!unsized.has_zf()) return {};
  if (!lt) return to_compile_error(Error{std::string(kNoLifetime), span});

  std::vector<TokenStream> inits;
  // Sized entries go in ahead of the unsized ones. wrap_field_inits joins them in vector order,
  // and a tuple struct's initializers are matched to its fields by position.
  for (const FieldInfo& field : sized) inits.push_back(sized_init(field));
  unsized.push_zf_setters(*lt, inits);

  static const Template tpl(R"(
      #[automatically_derived]
      impl<#lt> tessera::__tessera_internal_reexport::TesseraFrom<#lt, #ule_name> for #name<#lt> {
          #[inline]
          fn tessera_from(other: &#lt #ule_name) -> Self {
              Self #field_inits
          }
      }
  )");
  return tpl.expand(
      {{"lt", *lt}, {"ule_name", ule_name}, {"name", name}, {"field_inits", wrap_field_inits(inits, fields)}});
}

}  // namespace tessera::make_varule
