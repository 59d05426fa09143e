#include "tests/cpp/test_util.h"

#include "host/lexer.h"
#include "host/parse.h"

namespace tessera::testing {

TokenStream lex_ok(std::string_view source) {
  LexResult r = lex(source);
  if (!r.ok()) {
    ADD_FAILURE() << "lex failed: " << r.error->message << " at " << r.error->line << ":" << r.error->column << " in:\n"
                  << source;
    return {};
  }
  return std::move(r.tokens);
}

Item parse_item_ok(std::string_view source) {
  Result<Item> r = parse_item(lex_ok(source));
  if (!r.ok()) {
    ADD_FAILURE() << "parse failed: " << r.error().message << " in:\n" << source;
    return Item{};
  }
  return std::move(r).value();
}

namespace {

// Index of the first differing top-level token, descending into groups.
std::string first_difference(const TokenStream& a, const TokenStream& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    TokenStream x{a[i]}, y{b[i]};
    if (!tokens_equal(x, y)) {
      if (a[i].is_group() && b[i].is_group() && a[i].delimiter == b[i].delimiter)
        return first_difference(a[i].stream, b[i].stream);
      return "actual `" + to_string(a[i]) + "` vs expected `" + to_string(b[i]) + "` after `" +
             to_string(
                 TokenStream(a.begin() + static_cast<long>(i > 8 ? i - 8 : 0), a.begin() + static_cast<long>(i))) +
             "`";
    }
  }
  if (a.size() != b.size())
    return "lengths differ: actual has " + std::to_string(a.size()) + " tokens, expected " + std::to_string(b.size());
  return "spacing differs";
}

}  // namespace

::testing::AssertionResult TokensEq(const TokenStream& actual, std::string_view expected_rust) {
  TokenStream expected = lex_ok(expected_rust);
  if (tokens_equal(actual, expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "token streams differ: " << first_difference(actual, expected)
                                       << "\n  actual:   " << to_string(actual)
                                       << "\n  expected: " << to_string(expected);
}

std::string compile_error_message(const TokenStream& output) {
  // :: core :: compile_error ! { "..." }
  if (output.size() != 8 || !output[5].is_ident("compile_error") || !output[7].is_group(Delimiter::Brace) ||
      output[7].stream.size() != 1 || !output[7].stream[0].is_literal())
    return {};
  // Unescape the string literal's text.
  const std::string& lit = output[7].stream[0].text;
  std::string msg;
  for (std::size_t i = 1; i + 1 < lit.size(); ++i) {
    if (lit[i] == '\\' && i + 2 < lit.size()) {
      char e = lit[++i];
      msg += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
    } else {
      msg += lit[i];
    }
  }
  return msg;
}

::testing::AssertionResult IsCompileError(const TokenStream& output, std::string_view message) {
  std::string got = compile_error_message(output);
  if (got.empty()) return ::testing::AssertionFailure() << "not a single compile error: " << to_string(output);
  if (got != message)
    return ::testing::AssertionFailure() << "compile error message\n  actual:   " << got << "\n  expected: " << message;
  return ::testing::AssertionSuccess();
}

}  // namespace tessera::testing
