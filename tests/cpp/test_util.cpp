#include "tests/cpp/test_util.h"

#include <csetjmp>
#include <vector>

#include "syntax/parse.h"

namespace tessera::testing {

Tokens lex_ok(std::string_view source, SpanTable* spans) {
  Tokens out;
  // The tokens point into the source text: keep a copy in the arena.
  const Str text = copy_str(Str(source.data(), source.size()));
  if (const LexError* err = lex(text, out, spans)) {
    ADD_FAILURE() << "lex failed: " << str(err->message) << " at " << err->line << ":" << err->column << " in:\n"
                  << source;
    return {};
  }
  return out;
}

Item parse_item_ok(std::string_view source, SpanTable* spans) {
  Item item;
  if (const Error* err = parse_item(lex_ok(source, spans), item)) {
    ADD_FAILURE() << "parse failed: " << str(err->message) << " in:\n" << source;
    return Item{};
  }
  return item;
}

namespace {

std::string text_of(Tokens tokens) { return str(to_string(tokens)); }

// The first differing tree, descending into groups of the same delimiter.
std::string first_difference(Tokens a, Tokens b) {
  std::uint32_t i = 0, j = 0;
  for (; i < a.len && j < b.len; i = a.next(i), j = b.next(j)) {
    if (tokens_equal(a.tree(i), b.tree(j))) continue;
    if (a[i].is_open() && b[j].is_open() && a[i].delimiter == b[j].delimiter) {
      return first_difference(a.inner(i), b.inner(j));
    }
    std::vector<std::uint32_t> starts;  // of the trees before the difference
    for (std::uint32_t k = 0; k < i; k = a.next(k)) starts.push_back(k);
    const std::uint32_t from = starts.size() > 8 ? starts[starts.size() - 8] : 0;
    return "actual `" + text_of(a.tree(i)) + "` vs expected `" + text_of(b.tree(j)) + "` after `" +
           text_of(a.slice(from, i)) + "`";
  }
  if (i < a.len || j < b.len) {
    return "lengths differ: actual has " + std::to_string(a.trees()) + " trees, expected " + std::to_string(b.trees());
  }
  return "spacing differs";
}

}  // namespace

::testing::AssertionResult TokensEq(Tokens actual, std::string_view expected_rust) {
  Tokens expected = lex_ok(expected_rust);
  if (tokens_equal(actual, expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "tokens differ: " << first_difference(actual, expected)
                                       << "\n  actual:   " << text_of(actual) << "\n  expected: " << text_of(expected);
}

std::string compile_error_message(Tokens output) {
  // : : core : : compile_error ! { "..." }
  if (output.len != 10 || !output[5].is_ident("compile_error") || !output[7].is_open(Delimiter::Brace) ||
      !output[8].is_literal() || !output[9].is_close())
    return {};
  // Unescape the string literal's text.
  const std::string lit = str(output[8].text);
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

::testing::AssertionResult IsCompileError(Tokens output, std::string_view message) {
  std::string got = compile_error_message(output);
  if (got.empty()) return ::testing::AssertionFailure() << "not a single compile error: " << text_of(output);
  if (got != message)
    return ::testing::AssertionFailure() << "compile error message\n  actual:   " << got << "\n  expected: " << message;
  return ::testing::AssertionSuccess();
}

namespace {

struct JumpHandler {
  AbortHandler handler;
  std::jmp_buf env;
};

[[noreturn]] void jump_back(AbortHandler* self) {
  // `handler` is the first member, so the handler's address is the JumpHandler's.
  std::longjmp(reinterpret_cast<JumpHandler*>(self)->env, 1);
}

}  // namespace

std::optional<std::string> catch_abort(void (*body)(void* context), void* context) {
  JumpHandler guard{};
  guard.handler.jump = jump_back;
  push_abort_handler(&guard.handler);
  if (setjmp(guard.env) != 0) return str(guard.handler.message);  // internal_abort popped the handler
  body(context);
  pop_abort_handler(&guard.handler);
  return std::nullopt;
}

SpannedInput::SpannedInput(std::string source) : text(std::move(source)) { item = parse_item_ok(text, &spans); }

SpanRange SpannedInput::span_of(std::string_view needle) const {
  const std::size_t lo = text.find(needle);
  if (lo == std::string::npos) {
    ADD_FAILURE() << "`" << needle << "` not in source";
    return {};
  }
  const std::size_t hi = lo + needle.size();
  std::optional<SpanId> first, last;
  for (SpanId id = 1; id < spans.size(); ++id) {
    if (!first && spans.at(id).lo == lo) first = id;
    if (!last && spans.at(id).hi == hi) last = id;
  }
  if (!first || !last) ADD_FAILURE() << "no tokens span `" << needle << "`";
  return {first.value_or(kCallSite), last.value_or(kCallSite)};
}

}  // namespace tessera::testing
