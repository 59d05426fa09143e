// Helpers for the C++ tests: an arena per test, lexing Rust text,
// comparing tokens against expected Rust text token by token, reading compile
// errors back, and catching internal aborts.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "syntax/base.h"
#include "syntax/diagnostics.h"
#include "syntax/lexer.h"
#include "syntax/syntax.h"
#include "syntax/tokens.h"

namespace tessera::testing {

// A test whose allocations go to an arena of its own, freed when it ends.
class ArenaTest : public ::testing::Test {
 private:
  ArenaScope scope_;
};

inline std::string str(Str s) { return std::string(s.ptr, s.len); }
// A copy of `s` in the current arena.
inline Str arena_str(std::string_view s) { return copy_str(Str(s.data(), s.size())); }

// Lexes `source` (spans all call site, or recorded in `spans`); a lexing
// failure fails the test and gives no tokens.
Tokens lex_ok(std::string_view source, SpanTable* spans = nullptr);

// Lexes and parses one item; a failure fails the test and gives an empty item.
Item parse_item_ok(std::string_view source, SpanTable* spans = nullptr);

// Whether `actual` equals the tokens of `expected_rust`, with a readable diff.
::testing::AssertionResult TokensEq(Tokens actual, std::string_view expected_rust);

// The message of an output that is exactly one compile error (empty when it is not one).
std::string compile_error_message(Tokens output);

// Whether `output` is exactly one compile error with this message.
::testing::AssertionResult IsCompileError(Tokens output, std::string_view message);

// Runs `body(context)`; an internal abort inside it returns its message
// instead of ending the process. Only core code may run between the two.
std::optional<std::string> catch_abort(void (*body)(void* context), void* context);

// The JSON string member `key` of one line of the corpus (items-sample.jsonl),
// unescaped; none when the line has no such member.
std::optional<std::string> corpus_member(const std::string& line, const char* key);

// An item lexed with a span table, so that spans can be checked against the text.
struct SpannedInput {
  std::string text;
  SpanTable spans;
  Item item;

  explicit SpannedInput(std::string source);

  // The span from the first to the last token of the first occurrence of `needle`.
  SpanRange span_of(std::string_view needle) const;
};

inline ::testing::AssertionResult SameSpan(SpanRange actual, SpanRange expected) {
  if (actual.first == expected.first && actual.last == expected.last) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "span " << actual.first << ".." << actual.last << ", expected "
                                       << expected.first << ".." << expected.last;
}

}  // namespace tessera::testing

#define EXPECT_TOKENS(actual, expected) EXPECT_TRUE(::tessera::testing::TokensEq((actual), (expected)))
#define EXPECT_COMPILE_ERROR(output, message) EXPECT_TRUE(::tessera::testing::IsCompileError((output), (message)))
