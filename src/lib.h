// The macro registry and the four entry points. Each call parses its inputs,
// hands them to the macro's generator and returns the generator's stream; the
// only errors produced here are parse failures of the inputs.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "host/tokens.h"

namespace tessera {

enum class MacroKind { Derive, Attribute };

struct MacroDescriptor {
  MacroKind kind;
  std::string_view name;
  std::span<const std::string_view> helper_attributes;                         // derives only; always empty here
  TokenStream (*derive)(const TokenStream& input);                             // Derive
  TokenStream (*attribute)(const TokenStream& attr, const TokenStream& item);  // Attribute
};

// ULE, VarULE, make_ule, make_varule, in that order.
const std::array<MacroDescriptor, 4>& macro_registry();

namespace entry {

TokenStream ule_derive(const TokenStream& input);
TokenStream varule_derive(const TokenStream& input);
TokenStream make_ule(const TokenStream& attr, const TokenStream& item);
TokenStream make_varule(const TokenStream& attr, const TokenStream& item);

}  // namespace entry

}  // namespace tessera
