// The tool's own layout of Rust tokens, used when rustfmt is unavailable or
// fails: a line per statement, item and attribute, a line per field or arm in
// blocks that do not fit on a line, four-space indentation by nesting.
// Re-lexing the text gives back exactly the same tokens, joint punctuation
// included.
#pragma once

#include <string>

#include "syntax/tokens.h"

namespace tessera::cli {

std::string layout(Tokens tokens);

}  // namespace tessera::cli
