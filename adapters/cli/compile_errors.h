// Reading back the compile errors that the macros return as tokens:
// `::core::compile_error! { "message" }` with the error's first span on the
// leading tokens and its last span on the brace group.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/diagnostics.h"
#include "syntax/tokens.h"

namespace tessera::cli {

// Every compile error among the top-level tokens of a macro's output, in
// order; the messages are in the current arena.
std::vector<Error> find_compile_errors(Tokens output);

// The text of a string literal token (`"..."` with escapes, or raw `r#"..."#`);
// nothing when the token is not a plain string literal.
std::optional<std::string> string_literal_value(std::string_view literal);

}  // namespace tessera::cli
