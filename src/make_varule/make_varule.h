// #[make_varule(FooULE)]: variable-size companions, their encoding and the
// borrowing conversion back.
#pragma once

#include "host/syntax.h"
#include "host/tokens.h"

namespace tessera::make_varule {

TokenStream make_varule_impl(Ident ule_name, Item input);

}  // namespace tessera::make_varule
