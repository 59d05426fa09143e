// rustc-style rendering of diagnostics:
//
//   error: message
//    --> file:line:col
//     |
//   3 | pub struct Foo<T> {
//     |               ^^^
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "adapters/cli/source_map.h"

namespace tessera::cli {

// One error without or with a place (nothing for the call site of a macro run
// on its own) and an optional `= help:` note.
std::string render_error(const std::string& message, const std::optional<Location>& where,
                         const std::optional<std::string>& help = std::nullopt);

// rustc's closing line: "error: aborting due to N previous error(s)".
std::string render_abort_summary(std::size_t error_count);

}  // namespace tessera::cli
