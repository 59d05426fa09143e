// Conditional compilation on fields and variants. An attribute macro sees
// them before rustc evaluates `#[cfg]`, so a companion built from what it
// sees could count, number or validate members the compiled type does not
// have. Such members are refused.
#pragma once

#include "syntax/diagnostics.h"
#include "syntax/syntax.h"

namespace tessera {

// The first attribute of `attrs` that can remove its member: `#[cfg(..)]`, or
// a `#[cfg_attr(..)]` that can expand to one. The error carries `message` and
// the attribute's span; null when there is none.
const Error* find_member_cfg(const Vec<Attribute>& attrs, Str message);

}  // namespace tessera
