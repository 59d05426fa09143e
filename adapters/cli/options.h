// Command-line options of tessera-expand.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "adapters/cli/macros.h"

namespace tessera::cli {

struct Options {
  enum class Action { Expand, Help, Version };
  Action action = Action::Expand;
  std::string input = "-";          // a path, or `-` for standard input (the default with --macro)
  std::optional<MacroName> single;  // --macro: run just this macro on the input item
  std::optional<std::string> attr;  // --attr: the attribute macro's argument tokens
  bool format = true;               // false with --no-fmt
};

struct UsageError {
  std::string message;
};

// Parses the arguments after the program name.
std::variant<Options, UsageError> parse_options(const std::vector<std::string>& args);

std::string usage_text();

}  // namespace tessera::cli
