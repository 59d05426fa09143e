// TesseraFrom<'a, FooULE> for Foo<'a>: sized fields decoded by value, unsized
// fields borrowed from the companion's bytes.
#include "macros/make_varule/impls.h"
#include "syntax/quote.h"

namespace tessera::make_varule {
namespace {

constexpr Str kNoLifetime = "Can only generate TesseraFrom impls for types with lifetimes";

// Room for one field's initialiser, at most 16 tokens, and its comma.
constexpr std::uint32_t kInitTokens = 17;

}  // namespace

void make_zf_impl(const Vec<FieldInfo>& sized, const UnsizedFields& unsized, const Fields& fields, const Ident& name,
                  const Ident& ule_name, Tokens lt, SpanRange span, TokenBuf& out) {
  if (!unsized.has_zf()) return;
  if (lt.empty()) {
    out.append(to_compile_error(Error{kNoLifetime, span}));
    return;
  }

  static const Template sized_tpl("#setter tessera::__derive::from_field(other.#accessor)");
  TokenBuf inits;
  inits.reserve(kInitTokens * fields.size() + 2);
  open_field_list(inits, fields);
  ListWriter list(inits);
  for (const FieldInfo& field : sized)
    sized_tpl.expand_into(list.next(), {{"setter", field.setter()}, {"accessor", field.accessor}});
  unsized.write_zf_setters(list);
  inits.close();

  static const Template tpl(R"(
      #[automatically_derived]
      impl<#lt> tessera::__tessera_internal_reexport::TesseraFrom<#lt, #ule_name> for #name<#lt> {
          #[inline]
          fn tessera_from(other: &#lt #ule_name) -> Self {
              Self #field_inits
          }
      }
  )");
  tpl.expand_into(out, {{"lt", lt}, {"ule_name", ule_name}, {"name", name}, {"field_inits", inits.view()}});
}

}  // namespace tessera::make_varule
