// #[make_varule(FooULE)]: variable-size companions, their encoding and the
// borrowing conversion back.
#pragma once

#include "syntax/syntax.h"
#include "syntax/tokens.h"

namespace tessera::make_varule {

// Removes the helper attributes from `input` in place.
Tokens make_varule_impl(const Ident& ule_name, Item& input);

}  // namespace tessera::make_varule
