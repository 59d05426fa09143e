#include "host/syntax.h"

#include <algorithm>

namespace tessera {

bool Path::is_ident(std::string_view name) const {
  return !leading_colon && segments.size() == 1 && segments[0].text == name;
}

std::size_t Generics::count(GenericParam::Kind kind) const {
  return static_cast<std::size_t>(
      std::count_if(params.begin(), params.end(), [kind](const GenericParam& p) { return p.kind == kind; }));
}

}  // namespace tessera
