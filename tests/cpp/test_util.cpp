/*
 * Backs the test helpers that turn source text into tokens and items, compare token streams, and
 * read messages back out of generated tokens, corpus lines and internal aborts. Source text goes
 * through `lex_ok`, which copies it into the current arena, and from there to `parse_item_ok` or a
 * comparison, so an arena must outlive whatever tokens or items a test keeps. Lexing and parsing
 * failures are recorded as test failures and yield an empty value, while the comparison helpers
 * return assertion results that the caller has to check.
 */
#include "tests/cpp/test_util.h"

#include <csetjmp>
#include <vector>

#include "syntax/parse.h"

namespace tessera::testing {

Tokens lex_ok(std::string_view source, SpanTable* spans) {
  Tokens out;
  // The tokens point into the source text: keep a copy in the arena.
  const Str text = copy_str(Str(source.data(), source.size()));
  // A null result means success. On an error the partly filled `out` is dropped, so callers get
  // either the whole source or no tokens.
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

// Appends the UTF-8 encoding of `cp`.
void append_utf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Reads four hex digits of either case starting at `at`, most significant first: `00e9` gives 14 *
// 16 + 9 = 233. Gives none if fewer than four characters remain or one is not a hex digit.
std::optional<unsigned> hex4(const std::string& s, std::size_t at) {
  if (at + 4 > s.size()) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char ch = s[i];
    const int digit = ch >= '0' && ch <= '9'   ? ch - '0'
                      : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                      : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                               : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

// The value of the JSON string member `key` of a one-line object.
std::optional<std::string> json_string_member(const std::string& line, const std::string& key) {
  // The match is textual: exactly one space must follow the colon, and the value must open with a
  // quote.
  std::size_t at = line.find("\"" + key + "\": \"");
  if (at == std::string::npos) return std::nullopt;
  std::string out;
  // The searched pattern is the key plus five characters (three quotes, colon, space), so for key
  // `id` the value starts 7 past `at`.
  for (std::size_t i = at + key.size() + 5; i < line.size(); ++i) {
    char ch = line[i];
    if (ch == '"') return out;
    if (ch != '\\') {
      out += ch;
      continue;
    }
    // Steps onto the escaped character; a line ending in a bare backslash has no complete string.
    if (++i >= line.size()) return std::nullopt;
    switch (line[i]) {
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'u': {
        std::optional<unsigned> cp = hex4(line, i + 1);
        if (!cp) return std::nullopt;
        // Leaves `i` on the last hex digit, because the loop's own `++i` moves past it.
        i += 4;
        if (*cp >= 0xD800 && *cp < 0xDC00 && line.compare(i + 1, 2, "\\u") == 0) {
          std::optional<unsigned> low = hex4(line, i + 3);
          if (!low) return std::nullopt;
          *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
          // Skips the backslash, the `u` and four digits of the second escape, again stopping on
          // its last digit.
          i += 6;
        }
        append_utf8(out, *cp);
        break;
      }
      default:
        out += line[i];
        break;  // `"`, `\`, `/`
    }
  }
  // The line ended before a closing quote, so the partial text is not returned.
  return std::nullopt;
}

}  // namespace

std::optional<std::string> corpus_member(const std::string& line, const char* key) {
  return json_string_member(line, key);
}

namespace {

std::string text_of(Tokens tokens) { return str(to_string(tokens)); }

// The first differing tree, descending into groups of the same delimiter.
std::string first_difference(Tokens a, Tokens b) {
  // Separate indices, each advanced by whole trees, so neither ever stops inside a group.
  std::uint32_t i = 0, j = 0;
  for (; i < a.len && j < b.len; i = a.next(i), j = b.next(j)) {
    if (tokens_equal(a.tree(i), b.tree(j))) continue;
    // With equal delimiters the difference lies inside the groups, so the report narrows to their
    // contents, and the context printed after it starts within that group.
    if (a[i].is_open() && b[j].is_open() && a[i].delimiter == b[j].delimiter) {
      return first_difference(a.inner(i), b.inner(j));
    }
    std::vector<std::uint32_t> starts;  // of the trees before the difference
    for (std::uint32_t k = 0; k < i; k = a.next(k)) starts.push_back(k);
    // Keeps at most eight trees of context: with ten trees before the difference, `from` is the
    // start of the third.
    const std::uint32_t from = starts.size() > 8 ? starts[starts.size() - 8] : 0;
    return "actual `" + text_of(a.tree(i)) + "` vs expected `" + text_of(b.tree(j)) + "` after `" +
           text_of(a.slice(from, i)) + "`";
  }
  // One side ran out while every tree before that matched.
  if (i < a.len || j < b.len) {
    return "lengths differ: actual has " + std::to_string(a.trees()) + " trees, expected " + std::to_string(b.trees());
  }
  // Reached when both sides hold the same number of trees and each pair compared equal alone,
  // although the streams as a whole did not.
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
  // Starting at 1 and stopping one short of the end leaves out the surrounding quotes.
  for (std::size_t i = 1; i + 1 < lit.size(); ++i) {
    // The bound makes sure the escaped character lies before the closing quote. `\n`, `\t` and
    // `\r` are translated; after any other backslash the next character is kept as it is, which
    // covers `\"` and `\\`.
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

// Pairs the handler with the jump target, so the callback can find `env` from the handler pointer
// alone.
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
  // `setjmp` returns 0 when first called and 1 when `jump_back` lands here. It must run before
  // `body`, since it fills the `env` that the jump uses. The jump runs no destructors for the
  // frames it leaves.
  if (setjmp(guard.env) != 0) return str(guard.handler.message);  // internal_abort popped the handler
  body(context);
  // Only the normal return pops here; `guard` lives in this frame, so the handler must not stay
  // registered after it.
  pop_abort_handler(&guard.handler);
  return std::nullopt;
}

// Parsing waits for the constructor body so that `text` and `spans` exist first. The item's tokens
// point into the arena copy, not into `text`, but offsets are the same in both.
SpannedInput::SpannedInput(std::string source) : text(std::move(source)) { item = parse_item_ok(text, &spans); }

SpanRange SpannedInput::span_of(std::string_view needle) const {
  const std::size_t lo = text.find(needle);
  if (lo == std::string::npos) {
    ADD_FAILURE() << "`" << needle << "` not in source";
    return {};
  }
  // One past the needle's last character, matching a span's exclusive `hi`. In `a bc d`, the
  // needle `bc d` has lo 2 and hi 6, giving the tokens `bc` and `d`.
  const std::size_t hi = lo + needle.size();
  std::optional<SpanId> first, last;
  for (SpanId id = 1; id < spans.size(); ++id) {
    if (!first && spans.at(id).lo == lo) first = id;
    if (!last && spans.at(id).hi == hi) last = id;
  }
  // Happens when the needle starts or ends inside a token or on whitespace; the missing end then
  // falls back to `kCallSite`.
  if (!first || !last) ADD_FAILURE() << "no tokens span `" << needle << "`";
  return {first.value_or(kCallSite), last.value_or(kCallSite)};
}

}  // namespace tessera::testing
