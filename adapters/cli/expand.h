// Expansion of the four macros in a file's tokens, as rustc would expand them:
// attribute macros first (their output is expanded again), then the derives,
// whose output follows the item and which are removed from its derive lists.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/cli/macros.h"
#include "host/diagnostics.h"
#include "host/tokens.h"
#include "src/lib.h"

namespace tessera::cli {

// A problem found while expanding: a compile error returned by a macro, or a
// macro that aborted. The span is the call site when nothing better is known.
struct Diagnostic {
  std::string message;
  SpanRange span;
  std::optional<std::string> help;  // shown as `= help: ...` under the source line
};

struct Expansion {
  TokenStream tokens;
  std::vector<Diagnostic> diagnostics;

  bool ok() const { return diagnostics.empty(); }
};

// The macros are looked up by name in `macros`: the core's registry, or a
// test's own table.
using MacroTable = std::span<const MacroDescriptor>;

// Expands every use of the macros in a file, inline modules included.
Expansion expand_file(const TokenStream& file, MacroTable macros = macro_registry());

// Runs one macro on one item; `attr` is an attribute macro's argument tokens.
// The output is the macro's own, not expanded further.
Expansion expand_single(MacroName macro, const TokenStream& attr, const TokenStream& item,
                        MacroTable macros = macro_registry());

// How deep macro outputs are expanded again before giving up.
inline constexpr int kRecursionLimit = 128;

}  // namespace tessera::cli
