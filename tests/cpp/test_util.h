// Helpers for the C++ tests: lex Rust text, parse items, and compare token
// streams against expected Rust text token by token.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "host/diagnostics.h"
#include "host/syntax.h"
#include "host/tokens.h"

namespace tessera::testing {

// Lexes `source` (spans all call site); a lexing failure fails the test.
TokenStream lex_ok(std::string_view source);

// Lexes and parses one item; a failure fails the test and returns an empty item.
Item parse_item_ok(std::string_view source);

// Whether `actual` equals the tokens of `expected_rust`, with a readable diff.
::testing::AssertionResult TokensEq(const TokenStream& actual, std::string_view expected_rust);

// Whether `output` is exactly one compile error with this message.
::testing::AssertionResult IsCompileError(const TokenStream& output, std::string_view message);

// The message of a compile error stream (empty when it is not one).
std::string compile_error_message(const TokenStream& output);

}  // namespace tessera::testing

#define EXPECT_TOKENS(actual, expected) EXPECT_TRUE(::tessera::testing::TokensEq((actual), (expected)))
#define EXPECT_COMPILE_ERROR(output, message) EXPECT_TRUE(::tessera::testing::IsCompileError((output), (message)))
