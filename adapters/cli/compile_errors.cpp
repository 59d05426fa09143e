/*
 * Finds compile_error! calls among the top-level trees of a macro's output and turns each into an
 * Error with its message and span range. find_compile_errors() walks the trees, compile_error_at()
 * matches one call, and string_literal_value() decodes its argument with the raw or the escaped
 * reader. Whatever doesn't fit the expected shape is passed over without a report.
 */
#include "adapters/cli/compile_errors.h"

#include <cstdint>
#include <optional>

#include "adapters/cli/trees.h"

namespace tessera::cli {

namespace {

// Returns -1 for a non-digit, which callers test before using the value.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The lead byte carries the top bits and each later byte six more: U+00E9 becomes C3 A9, from 0xE9
// >> 6 = 3 and 0xE9 & 0x3F = 0x29.
void append_utf8(std::string& out, std::uint32_t cp) {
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

std::optional<std::string> raw_string_value(std::string_view lit) {
  // r##"..."##
  std::size_t hashes = 0;
  // Starts after the `r`, which string_literal_value() has already checked.
  std::size_t i = 1;
  while (i < lit.size() && lit[i] == '#') ++hashes, ++i;
  // The length test leaves room for both quotes and the closing hashes, so `body_end` is at least
  // i + 1 and the length computed below cannot wrap.
  if (i >= lit.size() || lit[i] != '"' || lit.size() < i + 2 + hashes) return std::nullopt;
  std::size_t body_end = lit.size() - 1 - hashes;
  if (lit[body_end] != '"') return std::nullopt;
  // For `r#"ab"#`, 7 bytes long, i is 2 and body_end is 5, so two bytes are taken from position 3.
  return std::string(lit.substr(i + 1, body_end - i - 1));
}

std::optional<std::string> escaped_string_value(std::string_view lit) {
  if (lit.size() < 2 || lit.front() != '"' || lit.back() != '"') return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i + 1 < lit.size(); ++i) {
    char c = lit[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    // The character after a backslash must not be the closing quote, so `"\"` is refused.
    if (i + 2 >= lit.size()) return std::nullopt;
    char e = lit[++i];
    switch (e) {
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '0':
        out += '\0';
        break;
      case '\\':
        out += '\\';
        break;
      case '"':
        out += '"';
        break;
      case '\'':
        out += '\'';
        break;
      case '\n':  // line continuation: skip the newline and leading whitespace
        // Stops on the last skipped character, which the loop's own increment then leaves, and
        // never consumes the closing quote.
        while (i + 2 < lit.size() &&
               (lit[i + 1] == ' ' || lit[i + 1] == '\t' || lit[i + 1] == '\n' || lit[i + 1] == '\r'))
          ++i;
        break;
      case 'x': {
        // Both digits must lie before the closing quote at size - 1, hence i + 3. `\x41` gives 4 *
        // 16 + 1 = 65, an `A`.
        int hi = i + 3 < lit.size() ? hex_digit(lit[i + 1]) : -1;
        int lo = i + 3 < lit.size() ? hex_digit(lit[i + 2]) : -1;
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      case 'u': {
        std::size_t close = lit.find('}', i);
        // With `{` at i + 1, `close` is at least i + 2, so the length passed to substr() below
        // cannot wrap.
        if (i + 1 >= lit.size() || lit[i + 1] != '{' || close == std::string_view::npos) return std::nullopt;
        std::uint32_t cp = 0;
        std::size_t digits = 0;
        for (char h : lit.substr(i + 2, close - i - 2)) {
          if (h == '_') continue;
          int d = hex_digit(h);
          // Underscores are not counted. Six digits fill at most 24 bits, so `cp` cannot overflow.
          if (d < 0 || ++digits > 6) return std::nullopt;
          cp = cp * 16 + static_cast<std::uint32_t>(d);
        }
        if (digits == 0) return std::nullopt;
        append_utf8(out, cp);
        // Lands on the `}`, and the loop's increment moves past it.
        i = close;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

// `compile_error ! { "..." }` (optionally after `:: core ::`) starting at
// tree i of the output; returns the error and the index of the tree after it.
std::optional<std::pair<Error, std::size_t>> compile_error_at(const Trees& s, std::size_t i) {
  // Kept because `i` moves past the prefix, while the error's span has to begin at the first token
  // matched.
  std::size_t start = i;
  // The prefix is five trees, as each colon is a token of its own.
  bool prefixed = i + 4 < s.size() && s[i].is_punct(':') && s[i + 1].is_punct(':') && s[i + 2].is_ident("core") &&
                  s[i + 3].is_punct(':') && s[i + 4].is_punct(':');
  if (prefixed) i += 5;
  if (i + 2 >= s.size() || !s[i].is_ident("compile_error") || !s[i + 1].is_punct('!') || !s[i + 2].is_open())
    return std::nullopt;
  const Token& args = s[i + 2];
  const Tokens contents = s.inner(i + 2);
  if (contents.size() != 1 || !contents[0].is_literal()) return std::nullopt;
  std::optional<std::string> message =
      string_literal_value(std::string_view(contents[0].text.ptr, contents[0].text.len));
  if (!message) return std::nullopt;
  // A group counts as one tree, so the call takes three: name, `!` and group. With the prefix at
  // 0, i is 5 and end is 8, or 9 with a semicolon.
  std::size_t end = i + 3;
  if (end < s.size() && s[end].is_punct(';')) ++end;
  // The message is copied into the arena because the local string dies on return.
  return std::pair{Error{copy_str(Str(message->data(), message->size())), SpanRange{s[start].span, args.span}}, end};
}

}  // namespace

std::optional<std::string> string_literal_value(std::string_view literal) {
  if (literal.size() >= 3 && literal[0] == 'r' && (literal[1] == '"' || literal[1] == '#'))
    return raw_string_value(literal);
  // Literals with another prefix, such as `b"..."`, end up here too and are refused for not
  // starting with a quote.
  return escaped_string_value(literal);
}

std::vector<Error> find_compile_errors(Tokens output) {
  const Trees trees(output);
  std::vector<Error> errors;
  for (std::size_t i = 0; i < trees.size();) {
    if (auto found = compile_error_at(trees, i)) {
      errors.push_back(found->first);
      // Jumping past the whole call keeps a prefixed error from matching again at its bare
      // `compile_error` and being reported twice.
      i = found->second;
    } else {
      ++i;
    }
  }
  return errors;
}

}  // namespace tessera::cli
