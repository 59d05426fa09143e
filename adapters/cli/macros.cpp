/*
 * Turns the path written in a derive list or an attribute into one of the tool's macros. The
 * path's prefix is checked first, then its last segment is looked up by display name, and the
 * macro found must be of the kind asked for.
 */
#include "adapters/cli/macros.h"

namespace tessera::cli {

namespace {

// macro_named searches only this list, so a macro left out of it is not found by name even if it
// has a display name.
constexpr MacroName kAll[] = {MacroName::Ule, MacroName::VarUle, MacroName::MakeUle, MacroName::MakeVarUle};

// Paths under which the macros are reachable: the proc-macro crate itself and
// the runtime crate's re-exports (the derives in `tessera::ule`, the
// attributes at its root; both accepted in either place).
bool is_known_prefix(const std::vector<std::string>& segments) {
  // Counts the segments before the macro's name. An empty path would wrap around here, so
  // macro_for_path rejects it first.
  const std::size_t n = segments.size() - 1;
  if (n == 0) return true;
  if (n == 1) return segments[0] == "tessera" || segments[0] == "tessera_derive";
  return n == 2 && segments[0] == "tessera" && segments[1] == "ule";
}

std::optional<MacroName> macro_for_path(const std::vector<std::string>& segments, bool attribute) {
  if (segments.empty() || !is_known_prefix(segments)) return std::nullopt;
  std::optional<MacroName> m = macro_named(segments.back());
  // A macro used in the wrong role is no match: `derive(make_ule)` and `#[ULE]` both give nullopt.
  if (!m || is_attribute_macro(*m) != attribute) return std::nullopt;
  return m;
}

}  // namespace

const char* macro_display_name(MacroName name) {
  switch (name) {
    case MacroName::Ule:
      return "ULE";
    case MacroName::VarUle:
      return "VarULE";
    case MacroName::MakeUle:
      return "make_ule";
    case MacroName::MakeVarUle:
      return "make_varule";
  }
  return "";
}

std::optional<MacroName> macro_named(std::string_view text) {
  for (MacroName m : kAll)
    if (text == macro_display_name(m)) return m;
  return std::nullopt;
}

bool is_attribute_macro(MacroName name) { return name == MacroName::MakeUle || name == MacroName::MakeVarUle; }

std::optional<MacroName> derive_macro_for_path(const std::vector<std::string>& segments) {
  return macro_for_path(segments, false);
}

std::optional<MacroName> attribute_macro_for_path(const std::vector<std::string>& segments) {
  return macro_for_path(segments, true);
}

}  // namespace tessera::cli
