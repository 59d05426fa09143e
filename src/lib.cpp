/*
 * Connects the four Rust macros to their generators. A caller picks a registry entry and calls its
 * function pointer with token streams; the entry point turns them into syntax values and passes
 * those on, and the generator's stream comes back as the expansion. A parse failure also travels
 * as an ordinary stream, one that carries the compile error, so callers need no separate error
 * path.
 */
#include "src/lib.h"

#include <optional>
#include <utility>

#include "host/diagnostics.h"
#include "host/parse.h"
#include "src/make_ule/make_ule.h"
#include "src/make_varule/make_varule.h"
#include "src/ule/ule.h"
#include "src/varule/varule.h"

namespace tessera {

const std::array<MacroDescriptor, 4>& macro_registry() {
  // Built on the first call and shared afterwards. A row fills just the pointer its kind uses, so
  // test `kind` before calling through one.
  static const std::array<MacroDescriptor, 4> registry{{
      {MacroKind::Derive, "ULE", {}, &entry::ule_derive, nullptr},
      {MacroKind::Derive, "VarULE", {}, &entry::varule_derive, nullptr},
      {MacroKind::Attribute, "make_ule", {}, nullptr, &entry::make_ule},
      {MacroKind::Attribute, "make_varule", {}, nullptr, &entry::make_varule},
  }};
  return registry;
}

namespace entry {

TokenStream ule_derive(const TokenStream& input) {
  Result<Item> item = parse_item(input);
  if (!item) return to_compile_error(item.error());
  return ule::derive_impl(*item);
}

TokenStream varule_derive(const TokenStream& input) {
  Result<Item> item = parse_item(input);
  if (!item) return to_compile_error(item.error());
  // nullopt means no custom validator, so the generator's default check of the last field applies.
  return varule::derive_impl(*item, std::nullopt);
}

// The item is parsed before the name, so when both are malformed only the
// item's error is reported.
TokenStream make_ule(const TokenStream& attr, const TokenStream& item) {
  Result<Item> parsed = parse_item(item);
  if (!parsed) return to_compile_error(parsed.error());
  Result<Ident> name = parse_ident(attr);
  if (!name) return to_compile_error(name.error());
  return make_ule::make_ule_impl(std::move(name).value(), std::move(parsed).value());
}

TokenStream make_varule(const TokenStream& attr, const TokenStream& item) {
  Result<Item> parsed = parse_item(item);
  if (!parsed) return to_compile_error(parsed.error());
  Result<Ident> name = parse_ident(attr);
  if (!name) return to_compile_error(name.error());
  return make_varule::make_varule_impl(std::move(name).value(), std::move(parsed).value());
}

}  // namespace entry

}  // namespace tessera
