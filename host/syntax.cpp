/*
 * Matches one-segment paths by name and counts generic parameters by kind.
 */
#include "host/syntax.h"

namespace tessera {

bool Path::is_ident(std::string_view name) const {
  // The size test must precede segments[0], which an empty path lacks.
  return !leading_colon && segments.size() == 1 && segments[0].text == name;
}

std::size_t Generics::count(GenericParam::Kind kind) const {
  std::size_t n = 0;
  for (const GenericParam& p : params) n += p.kind == kind;
  return n;
}

}  // namespace tessera
