// The printed form of an expansion: rustfmt's when asked for and it keeps the
// program's tokens, the tool's own layout otherwise.
#pragma once

#include <string>

#include "syntax/tokens.h"

namespace tessera::cli {

std::string format_tokens(Tokens tokens, bool use_rustfmt);

// Whether two streams differ at most where rustfmt normalises without
// changing the program: trailing commas (before a closing delimiter, the `>`
// of generic arguments or the end of a where clause), empty statements (a
// `;` right after another `;` or at the start of a block) and whether a
// punctuation touches a following lifetime (`'a:'b`).
bool same_program_tokens(Tokens a, Tokens b);

}  // namespace tessera::cli
