// The tessera-expand command: options, input, expansion, output and
// diagnostics, with the standard streams passed in so it can be tested.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tessera::cli {

inline constexpr const char* kVersion = "0.1.0";

// Runs the tool on `args` (without the program name). Returns the exit
// status: 0 on success, 1 when the input has errors, 2 for bad usage.
int run_cli(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace tessera::cli
