// The four macros the tool expands and how source code names them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessera::cli {

enum class MacroName { Ule, VarUle, MakeUle, MakeVarUle };

// The name users write: `ULE`, `VarULE`, `make_ule`, `make_varule`.
const char* macro_display_name(MacroName name);
std::optional<MacroName> macro_named(std::string_view text);
bool is_attribute_macro(MacroName name);

// The macro a path names, written bare or under `tessera`, `tessera::ule` or
// `tessera_derive` (with or without a leading `::`). Derives only match
// derive names and attributes only attribute names.
std::optional<MacroName> derive_macro_for_path(const std::vector<std::string>& segments);
std::optional<MacroName> attribute_macro_for_path(const std::vector<std::string>& segments);

}  // namespace tessera::cli
