/*
 * Connects each macro's name to a function that parses the input tokens and passes the result to
 * that macro's generator. A parse failure does not escape as an error value: it is turned into
 * compile-error tokens, returned as the macro's output, and the generator is not run.
 */
#include "macros/lib.h"

#include "macros/make_ule/make_ule.h"
#include "macros/make_varule/make_varule.h"
#include "macros/ule/ule.h"
#include "macros/varule/varule.h"
#include "syntax/diagnostics.h"
#include "syntax/parse.h"

namespace tessera {

const MacroDescriptor* macro_registry() {
  // Built on the first call and kept for the whole process, so the returned pointer stays valid. A
  // fifth entry would not compile, but a missing one would leave a last descriptor with null
  // function pointers.
  static const MacroDescriptor registry[kMacroCount] = {
      {MacroKind::Derive, "ULE", &entry::ule_derive, nullptr},
      {MacroKind::Derive, "VarULE", &entry::varule_derive, nullptr},
      {MacroKind::Attribute, "make_ule", nullptr, &entry::make_ule},
      {MacroKind::Attribute, "make_varule", nullptr, &entry::make_varule},
  };
  return registry;
}

namespace entry {

Tokens ule_derive(Tokens input) {
  Item item;
  if (const Error* error = parse_item(input, item)) return to_compile_error(*error);
  return ule::derive_impl(item);
}

Tokens varule_derive(Tokens input) {
  Item item;
  if (const Error* error = parse_item(input, item)) return to_compile_error(*error);
  return varule::derive_impl(item);
}

// The item is parsed before the name, so when both are malformed only the
// item's error is reported.
Tokens make_ule(Tokens attr, Tokens item) {
  Item parsed;
  if (const Error* error = parse_item(item, parsed)) return to_compile_error(*error);
  Ident name;
  if (const Error* error = parse_ident(attr, name)) return to_compile_error(*error);
  return make_ule::make_ule_impl(name, parsed);
}

Tokens make_varule(Tokens attr, Tokens item) {
  Item parsed;
  if (const Error* error = parse_item(item, parsed)) return to_compile_error(*error);
  Ident name;
  if (const Error* error = parse_ident(attr, name)) return to_compile_error(*error);
  return make_varule::make_varule_impl(name, parsed);
}

}  // namespace entry

}  // namespace tessera
