// An item lexed with a span table, so tests can check which source tokens an
// error or a generated token points at.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "host/diagnostics.h"
#include "host/lexer.h"
#include "host/parse.h"
#include "host/syntax.h"
#include "tests/cpp/test_util.h"

namespace tessera::testing {

class SpannedItem {
 public:
  explicit SpannedItem(std::string_view source) : source_(source) {
    LexResult lexed = lex(source_, &spans_);
    if (!lexed.ok()) {
      ADD_FAILURE() << "lex failed: " << lexed.error->message << " in:\n" << source_;
      return;
    }
    Result<Item> parsed = parse_item(lexed.tokens);
    if (!parsed) {
      ADD_FAILURE() << "parse failed: " << parsed.error().message << " in:\n" << source_;
      return;
    }
    item = std::move(parsed).value();
  }

  // From the token that starts where `needle` starts to the one that ends
  // where it ends (first occurrence).
  SpanRange span_of(std::string_view needle) const {
    const std::size_t lo = source_.find(needle);
    if (lo == std::string::npos) {
      ADD_FAILURE() << "`" << needle << "` not in source";
      return {};
    }
    const std::size_t hi = lo + needle.size();
    std::optional<SpanId> first, last;
    for (SpanId id = 1; id < spans_.size(); ++id) {
      if (!first && spans_.at(id).lo == lo) first = id;
      if (!last && spans_.at(id).hi == hi) last = id;
    }
    if (!first || !last) ADD_FAILURE() << "no tokens span `" << needle << "`";
    return {first.value_or(kCallSite), last.value_or(kCallSite)};
  }

  Item item;

 private:
  std::string source_;
  SpanTable spans_;
};

inline ::testing::AssertionResult SameSpan(SpanRange actual, SpanRange expected) {
  if (actual.first == expected.first && actual.last == expected.last) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "span " << actual.first << ".." << actual.last << ", expected "
                                       << expected.first << ".." << expected.last;
}

// Whether `output` is exactly one compile error with `message`, underlining `span`.
inline ::testing::AssertionResult CompileErrorAt(const TokenStream& output, std::string_view message, SpanRange span) {
  ::testing::AssertionResult is_error = IsCompileError(output, message);
  if (!is_error) return is_error;
  return SameSpan({output.front().span, output.back().span}, span);
}

}  // namespace tessera::testing
