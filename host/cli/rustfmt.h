// Formatting through rustfmt, run as a child process on pipes (no files).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessera::cli {

// rustfmt's formatting of `source` (edition 2021), or nothing when rustfmt is
// not on PATH, fails, or does not answer within a few seconds.
std::optional<std::string> run_rustfmt(std::string_view source);

}  // namespace tessera::cli
