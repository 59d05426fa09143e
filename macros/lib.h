// The macro registry and the four entry points. Each call parses its inputs,
// hands them to the macro's generator and returns the generator's tokens; the
// only errors produced here are parse failures of the inputs.
#pragma once

#include <cstdint>

#include "syntax/tokens.h"

namespace tessera {

enum class MacroKind : std::uint8_t { Derive, Attribute };

struct MacroDescriptor {
  MacroKind kind;
  Str name;
  Tokens (*derive)(Tokens input);                 // Derive
  Tokens (*attribute)(Tokens attr, Tokens item);  // Attribute
};

// ULE, VarULE, make_ule, make_varule, in that order.
inline constexpr std::uint32_t kMacroCount = 4;
const MacroDescriptor* macro_registry();

namespace entry {

Tokens ule_derive(Tokens input);
Tokens varule_derive(Tokens input);
Tokens make_ule(Tokens attr, Tokens item);
Tokens make_varule(Tokens attr, Tokens item);

}  // namespace entry

}  // namespace tessera
