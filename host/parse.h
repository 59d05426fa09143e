// Recursive-descent parser from token streams into the parsed forms of
// host/syntax.h. Errors are values carrying the offending span.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "host/diagnostics.h"
#include "host/syntax.h"
#include "host/tokens.h"

namespace tessera {

// Exactly one struct, enum or union declaration; any token left over is an error.
Result<Item> parse_item(const TokenStream& tokens);

// Exactly one identifier and nothing else; keywords, reserved words and `_` are refused.
Result<Ident> parse_ident(const TokenStream& tokens);

// Zero or more identifiers separated by commas, trailing comma allowed;
// keywords, reserved words and `_` are refused.
Result<std::vector<Ident>> parse_ident_list(const TokenStream& tokens);

// Exactly one type.
Result<Type> parse_type(const TokenStream& tokens);

// The tokens are exactly one integer literal whose value fits 64 unsigned
// bits: base prefixes and `_` separators resolved, a type suffix ignored.
std::optional<std::uint64_t> parse_int_literal(const TokenStream& tokens);

// Strict and reserved keywords of Rust 2021 (`struct`, `Self`, `self`, `box`,
// `yield`, `async`, `try`, ...). `_` is not a keyword but is never an identifier.
bool is_keyword(std::string_view text);

// Parser messages that reach the user.
inline constexpr std::string_view kExpectedIdent = "expected identifier";
inline constexpr std::string_view kUnexpectedEnd = "unexpected end of input, ";
inline constexpr std::string_view kUnexpectedToken = "unexpected token";

}  // namespace tessera
