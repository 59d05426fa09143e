// Recursive-descent parser from tokens into the parsed forms of
// syntax/syntax.h. Errors are values carrying the offending span.
#pragma once

#include <cstdint>

#include "syntax/diagnostics.h"
#include "syntax/syntax.h"
#include "syntax/tokens.h"

namespace tessera {

// Exactly one struct, enum or union declaration; any token left over is an
// error. The item is built in `out`, which after an error holds part of one.
const Error* parse_item(Tokens tokens, Item& out);

// Exactly one identifier and nothing else; keywords, reserved words and `_` are refused.
const Error* parse_ident(Tokens tokens, Ident& out);

// Zero or more identifiers separated by commas, trailing comma allowed;
// keywords, reserved words and `_` are refused.
const Error* parse_ident_list(Tokens tokens, Vec<Ident>& out);

// Exactly one type, built in `out` like parse_item's item.
const Error* parse_type(Tokens tokens, Type& out);

// Whether the tokens are exactly one integer literal whose value fits 64
// unsigned bits (base prefixes and `_` separators resolved, a type suffix
// ignored); its value goes to `out`.
bool parse_int_literal(Tokens tokens, std::uint64_t& out);

// Strict and reserved keywords of Rust 2021 (`struct`, `Self`, `self`, `box`,
// `yield`, `async`, `try`, ...). `_` is not a keyword but is never an identifier.
bool is_keyword(Str text);

// Parser messages that reach the user.
inline constexpr Str kExpectedIdent = "expected identifier";
inline constexpr Str kUnexpectedEnd = "unexpected end of input, ";
inline constexpr Str kUnexpectedToken = "unexpected token";

}  // namespace tessera
