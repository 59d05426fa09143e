// Formatting through rustfmt, run as a child process on pipes (no files).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessera::cli {

// rustfmt's formatting of `source` (edition 2021, derives and items kept as
// they are), or nothing when rustfmt is not on PATH, fails, or does not
// answer within twenty seconds.
std::optional<std::string> run_rustfmt(std::string_view source);

}  // namespace tessera::cli
