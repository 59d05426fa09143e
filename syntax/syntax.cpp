/*
 * Answers small queries on parsed nodes from their stored fields, without reading their token
 * slices again.
 */
#include "syntax/syntax.h"

namespace tessera {

bool Path::is_ident(Str name) const { return !leading_colon && segments.size() == 1 && segments[0].text == name; }

std::uint32_t Generics::count(GenericParam::Kind kind) const {
  std::uint32_t n = 0;
  for (const GenericParam& p : params) n += p.kind == kind;
  return n;
}

}  // namespace tessera
