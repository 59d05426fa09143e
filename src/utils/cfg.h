// Conditional compilation on fields and variants. An attribute macro sees
// them before rustc evaluates `#[cfg]`, so a companion built from what it
// sees could count, number or validate members the compiled type does not
// have. Such members are refused.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "host/diagnostics.h"
#include "host/syntax.h"

namespace tessera {

// The first attribute of `attrs` that can remove its member: `#[cfg(..)]`, or
// a `#[cfg_attr(..)]` that can expand to one. The error carries `message` and
// the attribute's span.
std::optional<Error> find_member_cfg(const std::vector<Attribute>& attrs, std::string_view message);

}  // namespace tessera
