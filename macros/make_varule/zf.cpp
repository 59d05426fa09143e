// TesseraFrom<'a, FooULE> for Foo<'a>: sized fields decoded by value, unsized
// fields borrowed from the companion's bytes.
#include "macros/make_varule/impls.h"
#include "syntax/quote.h"

namespace tessera::make_varule {
namespace {

constexpr Str kNoLifetime = "Can only generate TesseraFrom impls for types with lifetimes";

Tokens sized_init(const FieldInfo& field) {
  static const Template tpl("#setter tessera::__derive::from_field(other.#accessor)");
  return tpl.expand({{"setter", field.setter()}, {"accessor", field.accessor}});
}

}  // namespace

void make_zf_impl(const Vec<FieldInfo>& sized, const UnsizedFields& unsized, const Fields& fields, const Ident& name,
                  const Ident& ule_name, Tokens lt, SpanRange span, TokenBuf& out) {
  if (!unsized.has_zf()) return;
  if (lt.empty()) {
    out.append(to_compile_error(Error{kNoLifetime, span}));
    return;
  }

  Vec<Tokens> inits;
  for (const FieldInfo& field : sized) inits.push(sized_init(field));
  unsized.push_zf_setters(inits);

  static const Template tpl(R"(
      #[automatically_derived]
      impl<#lt> tessera::__tessera_internal_reexport::TesseraFrom<#lt, #ule_name> for #name<#lt> {
          #[inline]
          fn tessera_from(other: &#lt #ule_name) -> Self {
              Self #field_inits
          }
      }
  )");
  tpl.expand_into(
      out, {{"lt", lt}, {"ule_name", ule_name}, {"name", name}, {"field_inits", wrap_field_inits(inits, fields)}});
}

}  // namespace tessera::make_varule
