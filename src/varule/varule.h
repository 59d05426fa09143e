// derive(VarULE): validation and unchecked conversion for a struct whose last
// field is a dynamically sized byte-form type.
#pragma once

#include <optional>

#include "host/syntax.h"
#include "host/tokens.h"

namespace tessera::varule {

// `custom_validator`, when given, replaces the default check of the tail; it
// reads the tail's bytes from `last_field_bytes` and returns early through `?`.
TokenStream derive_impl(const Item& input, std::optional<TokenStream> custom_validator);

}  // namespace tessera::varule
