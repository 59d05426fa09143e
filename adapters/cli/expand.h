// Expansion of the four macros in a file's tokens, as rustc would expand them:
// attribute macros first (their output is expanded again), then the derives,
// whose output follows the item and which are removed from its derive lists.
// Tokens live in the current arena: expand inside one ArenaScope and use the
// result before it ends.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "adapters/cli/macros.h"
#include "macros/lib.h"
#include "syntax/diagnostics.h"
#include "syntax/tokens.h"

namespace tessera::cli {

// A problem found while expanding: a compile error returned by a macro, or a
// macro that aborted. The span is the call site when nothing better is known.
struct Diagnostic {
  std::string message;
  SpanRange span;
  std::optional<std::string> help;  // shown as `= help: ...` under the source line
};

struct Expansion {
  Tokens tokens;
  std::vector<Diagnostic> diagnostics;

  bool ok() const { return diagnostics.empty(); }
};

// The macros are looked up by name in `macros`: the core's registry, or a
// test's own table.
using MacroTable = std::span<const MacroDescriptor>;

// The core's registry.
inline MacroTable core_macros() { return MacroTable(macro_registry(), kMacroCount); }

// Expands every use of the macros in a file, inline modules included.
Expansion expand_file(Tokens file, MacroTable macros = core_macros());

// Runs one macro on one item; `attr` is an attribute macro's argument tokens.
// The output is the macro's own, not expanded further.
Expansion expand_single(MacroName macro, Tokens attr, Tokens item, MacroTable macros = core_macros());

// How deep macro outputs are expanded again before giving up.
inline constexpr int kRecursionLimit = 128;

}  // namespace tessera::cli
