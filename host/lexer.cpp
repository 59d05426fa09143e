/*
 * Turns Rust source text into nested token trees in one forward pass. run() calls lex_token()
 * until the text ends or an error is set; a call consumes one token, comment or whitespace
 * character, chosen by its first bytes, or fails. The literal scanners and the Lexer share one
 * Source, which holds the text, the position and the error. Opening delimiters push the enclosing
 * stream on a stack and closing ones pop it, so nesting needs no recursion here. An error discards
 * the tokens gathered so far.
 */
#include "host/lexer.h"

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "host/lex/chars.h"
#include "host/lex/literals.h"

namespace tessera {
namespace {

using lexing::CodePoint;
using lexing::Source;

// Line and column (in characters, both 1-based) of byte offsets. Queries are
// answered by walking forward from the previous one, so a whole file costs
// one pass when they come in increasing order.
class LineColumns {
 public:
  LineColumns(std::string_view text, std::size_t origin) : text_(text), origin_(origin), offset_(origin) {}

  std::pair<std::size_t, std::size_t> at(std::size_t offset) {
    // A query behind the previous one starts over from the origin, which would turn one pass into
    // many if it happened for each token.
    if (offset < offset_) offset_ = origin_, line_ = 1, column_ = 1;
    for (; offset_ < offset && offset_ < text_.size(); ++offset_) {
      // UTF-8 continuation bytes have the form 10xxxxxx and add no column: in `é=` the `=` is at
      // byte offset 2 but in column 2, not 3.
      const auto b = static_cast<unsigned char>(text_[offset_]);
      if (b == '\n') {
        ++line_, column_ = 1;
      } else if ((b & 0xC0) != 0x80) {
        ++column_;
      }
    }
    return {line_, column_};
  }

 private:
  std::string_view text_;
  std::size_t origin_;
  std::size_t offset_;
  std::size_t line_ = 1, column_ = 1;
};

// `r"..."`, with as many `#`s as needed to hold `text` verbatim.
std::string raw_string_literal(std::string_view text) {
  // A quote followed by n `#`s would end a literal that uses n or fewer, so one more than the
  // longest such run is needed. For `a"#b` the run is 1, which gives `r##"a"#b"##`; text without
  // quotes needs none.
  std::size_t hashes = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '"') continue;
    std::size_t run = 0;
    while (i + 1 + run < text.size() && text[i + 1 + run] == '#') ++run;
    if (run + 1 > hashes) hashes = run + 1;
  }
  std::string out;
  out.reserve(text.size() + 3 + 2 * hashes);
  out += 'r';
  out.append(hashes, '#');
  out += '"';
  out += text;
  out += '"';
  out.append(hashes, '#');
  return out;
}

// Names that Rust does not accept after `r#`.
bool is_reserved_raw_ident(std::string_view name) {
  return name == "_" || name == "crate" || name == "self" || name == "super" || name == "Self";
}

// open() and close() handle only the three visible delimiters, so `?` is just a fallback for None.
char closing_char(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis:
      return ')';
    case Delimiter::Bracket:
      return ']';
    case Delimiter::Brace:
      return '}';
    case Delimiter::None:
      break;
  }
  return '?';
}

char opening_char(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis:
      return '(';
    case Delimiter::Bracket:
      return '[';
    case Delimiter::Brace:
      return '{';
    case Delimiter::None:
      break;
  }
  return '?';
}

// Limit on delimiters open at once. The bracket group of a doc comment does not pass through
// open(), so a finished tree can be one level deeper, 257, still below the wire decoder's 512.
constexpr std::size_t kMaxNesting = 256;

// State of one pass over one text. An object serves for a single run(), which moves the tokens out
// at the end.
class Lexer {
 public:
  Lexer(std::string_view text, SpanTable* spans)
      : src_{text, 0, std::nullopt}, spans_(spans), origin_(bom_size(text)), lines_(text, origin_) {}

  LexResult run() {
    src_.pos = origin_;
    skip_shebang();
    while (!src_.error && src_.pos < src_.text.size()) lex_token();
    // The innermost open group is the one named: for `( [` the message points at the `[`.
    if (!src_.error && !open_.empty()) {
      const OpenGroup& g = open_.back();
      src_.fail(std::string("unclosed delimiter `") + opening_char(g.delimiter) + "`", g.offset);
    }
    LexResult result;
    if (src_.error) {
      result.error = located(*src_.error);
    } else {
      result.tokens = std::move(tokens_);
    }
    return result;
  }

 private:
  struct OpenGroup {
    Delimiter delimiter;
    std::size_t offset;
    // Position of the opening delimiter, kept for the span made in close(); both stay 0 without a
    // span table.
    std::size_t line, column;
    TokenStream outer;  // the enclosing stream, resumed at the closing delimiter
  };

  static std::size_t bom_size(std::string_view text) { return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0; }

  std::size_t size() const { return src_.text.size(); }
  // The byte as a non-negative number, or -1 past the end, so lookahead needs no bounds checks.
  // Since -1 is also below 0x80, loops must test for the end before they treat a value as ASCII.
  int at(std::size_t offset) const { return offset < size() ? static_cast<unsigned char>(src_.text[offset]) : -1; }

  // Counts from the origin with its own counter, because an error can lie behind the point lines_
  // has reached, as an unclosed delimiter does.
  LexError located(const lexing::ScanError& e) {
    LineColumns fresh(src_.text, origin_);
    auto [line, column] = fresh.at(e.offset);
    return LexError{e.message, e.offset, line, column};
  }

  // lo is looked up before hi, and tokens arrive from left to right, so lines_ never has to turn
  // back. Without a table it does not move at all.
  SpanId span(std::size_t lo, std::size_t hi) {
    if (!spans_) return kCallSite;
    auto [line, column] = lines_.at(lo);
    auto [end_line, end_column] = lines_.at(hi);
    return spans_->add(SourceSpan{lo, hi, line, column, end_line, end_column});
  }

  // `#!` on the first line that does not start an inner attribute.
  void skip_shebang() {
    // The whitespace scan crosses newlines, so a `[` on a later line still makes this an
    // attribute. A line such as `#!/bin/sh` is skipped up to its newline, which lex_token() then
    // takes as whitespace.
    if (at(src_.pos) != '#' || at(src_.pos + 1) != '!') return;
    std::size_t i = src_.pos + 2;
    while (at(i) == ' ' || at(i) == '\t' || at(i) == '\n' || at(i) == '\r') ++i;
    if (at(i) == '[') return;
    src_.pos = end_of_line(src_.pos);
  }

  // Offset of the next newline (or the end), checking the UTF-8 on the way.
  std::size_t end_of_line(std::size_t i) {
    while (i < size()) {
      const int c = at(i);
      if (c == '\n') break;
      if (c < 0x80) {
        ++i;
        continue;
      }
      CodePoint cp = lexing::decode_utf8(src_.text, i);
      // Size 0 means malformed bytes; stepping on by it would loop forever.
      if (cp.size == 0) {
        src_.fail("invalid UTF-8 in source", i);
        break;
      }
      i += cp.size;
    }
    return i;
  }

  // Must move src_.pos or set an error, or run() would come back to the same byte. A break leaves
  // the switch for the general tests below it: `bar` becomes an identifier there, and a `/` that
  // opens no comment is tested as punctuation.
  void lex_token() {
    const std::size_t start = src_.pos;
    const int c = at(start);
    if (c >= 0x80) return lex_non_ascii(start);
    switch (c) {
      case ' ':
      case '\t':
      case '\n':
      case '\r':
      case '\v':
      case '\f':
        ++src_.pos;
        return;
      case '/':
        if (at(start + 1) == '/') return line_comment();
        if (at(start + 1) == '*') return block_comment();
        break;
      case '(':
        return open(Delimiter::Parenthesis);
      case '[':
        return open(Delimiter::Bracket);
      case '{':
        return open(Delimiter::Brace);
      case ')':
        return close(Delimiter::Parenthesis);
      case ']':
        return close(Delimiter::Bracket);
      case '}':
        return close(Delimiter::Brace);
      case '"':
        return literal(lexing::scan_string);
      case '\'':
        return quote();
      case 'r':
        if (at(start + 1) == '"') return literal(lexing::scan_raw_string);
        if (at(start + 1) == '#') return raw_ident_or_string();
        break;
      case 'b':
        // Only `b'` is special to `b`; the string forms `b"`, `br"` and `br#` are handled with
        // those of `c`.
        if (at(start + 1) == '\'') return literal(lexing::scan_char_literal);
        [[fallthrough]];
      case 'c':
        if (at(start + 1) == '"') return literal(lexing::scan_string);
        if (at(start + 1) == 'r' && (at(start + 2) == '"' || at(start + 2) == '#'))
          return literal(lexing::scan_raw_string);
        break;
      default:
        break;
    }
    if (c >= '0' && c <= '9') return literal(lexing::scan_number);
    if (lexing::is_ident_start(static_cast<char32_t>(c))) return ident(start, start, false);
    if (lexing::is_punct_char(static_cast<char>(c))) return punct();
    unknown(start, static_cast<char32_t>(c));
  }

  void lex_non_ascii(std::size_t start) {
    CodePoint cp = lexing::decode_utf8(src_.text, start);
    if (cp.size == 0) {
      src_.fail("invalid UTF-8 in source", start);
    } else if (lexing::is_whitespace(cp.value)) {
      src_.pos += cp.size;
    } else if (lexing::is_ident_start(cp.value)) {
      ident(start, start, false);
    } else {
      unknown(start, cp.value);
    }
  }

  void unknown(std::size_t start, char32_t c) {
    src_.fail("unknown start of token: " + lexing::describe_char(c), start);
  }

  // An identifier whose text starts at `name_start` (after `r#` when raw).
  void ident(std::size_t start, std::size_t name_start, bool raw) {
    // For `r#type` at offset 4, start is 4 and name_start is 6. The span covers 4 to 10, while the
    // text is `type` and the prefix survives only as the raw flag.
    const std::size_t end = lexing::ident_end(src_.text, name_start);
    std::string_view name = src_.text.substr(name_start, end - name_start);
    if (raw && is_reserved_raw_ident(name)) {
      src_.fail("`" + std::string(name) + "` cannot be a raw identifier", start);
      return;
    }
    tokens_.push_back(TokenTree::ident(name, span(start, end), raw));
    src_.pos = end;
  }

  // `r#` starts a raw identifier when an identifier follows, else a raw string.
  void raw_ident_or_string() {
    const std::size_t start = src_.pos;
    // `r#"a"#` and `r##"a"##` are strings and `r#type` is an identifier. Anything else, such as
    // `r#1`, is left to the string scanner.
    if (at(start + 2) != '#' && at(start + 2) != '"' && lexing::ident_end(src_.text, start + 2) > start + 2)
      return ident(start, start + 2, true);
    literal(lexing::scan_raw_string);
  }

  void literal(bool (*scan)(Source&)) {
    const std::size_t start = src_.pos;
    // The scanner moves src_.pos past the literal, and the token is the text it crossed, prefix
    // and quotes included. One that returns false without moving must have set the error, or run()
    // would not end.
    if (!scan(src_)) return;
    tokens_.push_back(TokenTree::literal(src_.text.substr(start, src_.pos - start), span(start, src_.pos)));
  }

  // `'` starts a character literal or a lifetime: `'a'` and `'\n'` are
  // characters, `'a` and `'static` lifetimes.
  void quote() {
    const std::size_t start = src_.pos;
    // A backslash can only begin a character, and at the end of the text there is nothing to
    // decode.
    if (at(start + 1) == '\\' || at(start + 1) < 0) return literal(lexing::scan_char_literal);
    CodePoint first = lexing::decode_utf8(src_.text, start + 1);
    if (first.size == 0) {
      src_.fail("invalid UTF-8 in source", start + 1);
      return;
    }
    const bool digit = first.value >= '0' && first.value <= '9';
    // A quote right after one code point settles it as a character, so `'1'` is accepted before
    // the digit test below. The width matters: in `'é'` the closing quote is three bytes after the
    // opening one.
    if (at(start + 1 + first.size) == '\'' || !(digit || lexing::is_ident_start(first.value)))
      return literal(lexing::scan_char_literal);
    if (digit) {
      src_.fail("lifetimes cannot start with a number", start);
      return;
    }
    // A name must follow the `#`. Otherwise `r` itself is the lifetime's name and the `#` is left
    // for the next token.
    const bool raw = first.value == 'r' && at(start + 2) == '#' && lexing::ident_end(src_.text, start + 3) > start + 3;
    const std::size_t name_start = raw ? start + 3 : start + 1;
    const std::size_t end = lexing::ident_end(src_.text, name_start);
    // `'ab'` ends up here: a name longer than one code point with a quote behind it is not a
    // lifetime.
    if (at(end) == '\'') {
      src_.fail("character literal may only contain one codepoint", start);
      return;
    }
    // A lifetime is two trees, a joint quote and a name. `'static` at offset 0 gets the spans 0 to
    // 1 and 1 to 7.
    tokens_.push_back(TokenTree::punct('\'', Spacing::Joint, span(start, start + 1)));
    tokens_.push_back(TokenTree::ident(src_.text.substr(name_start, end - name_start), span(start + 1, end), raw));
    src_.pos = end;
  }

  // A punctuation character is joint when another one follows directly (a
  // comment that follows counts as whitespace).
  void punct() {
    const std::size_t start = src_.pos;
    const int next = at(start + 1);
    // The end test comes first so that -1 is never cast to a character. In `=> ` the `=` is joint
    // and the `>` alone; in `+// x` the `+` is alone.
    const bool joint = next >= 0 && lexing::is_punct_char(static_cast<char>(next)) &&
                       !(next == '/' && (at(start + 2) == '/' || at(start + 2) == '*'));
    tokens_.push_back(
        TokenTree::punct(src_.text[start], joint ? Spacing::Joint : Spacing::Alone, span(start, start + 1)));
    ++src_.pos;
  }

  void open(Delimiter d) {
    const std::size_t start = src_.pos;
    // Token trees are walked recursively downstream; no real code nests this deep.
    if (open_.size() == kMaxNesting) {
      src_.fail("delimiters nested more than " + std::to_string(kMaxNesting) + " levels deep", start);
      return;
    }
    OpenGroup g{d, start, 0, 0, std::move(tokens_)};
    // Looked up while lines_ stands here; asking in close() would send the counter back to the
    // origin for each group.
    if (spans_) std::tie(g.line, g.column) = lines_.at(start);
    open_.push_back(std::move(g));
    tokens_ = TokenStream();
    ++src_.pos;
  }

  void close(Delimiter d) {
    const std::size_t start = src_.pos;
    if (open_.empty()) {
      src_.fail(std::string("unexpected closing delimiter: `") + closing_char(d) + "`", start);
      return;
    }
    OpenGroup& g = open_.back();
    if (g.delimiter != d) {
      // Counted afresh, since the stored line and column are filled in only with a span table.
      LineColumns fresh(src_.text, origin_);
      auto [line, column] = fresh.at(g.offset);
      src_.fail(std::string("mismatched closing delimiter: `") + closing_char(d) + "` does not close the `" +
                    opening_char(g.delimiter) + "` at line " + std::to_string(line) + ", column " +
                    std::to_string(column),
                start);
      return;
    }
    // The id is drawn after those of the contents: with a new table, `(a)` gives 1 to `a` and 2 to
    // the group.
    SpanId id = kCallSite;
    if (spans_) {
      auto [end_line, end_column] = lines_.at(start + 1);
      id = spans_->add(SourceSpan{g.offset, start + 1, g.line, g.column, end_line, end_column});
    }
    // The order matters: the contents leave tokens_ before the outer stream replaces them, and g
    // refers into open_, so the pop comes after its last use. In `f(a)` the group takes [a],
    // tokens_ becomes [f] again, and the group is appended to it.
    TokenTree group = TokenTree::group(d, std::move(tokens_), id);
    tokens_ = std::move(g.outer);
    tokens_.push_back(std::move(group));
    open_.pop_back();
    ++src_.pos;
  }

  // `//` comments; `///` and `//!` are doc comments (`////` is not).
  void line_comment() {
    const std::size_t start = src_.pos;
    const bool outer = at(start + 2) == '/' && at(start + 3) != '/';
    const bool inner = at(start + 2) == '!';
    const std::size_t end = end_of_line(start + 2);
    if (src_.error) return;
    if (outer || inner) {
      // The text stops before the newline, so the `\r` of a CRLF would look bare to doc_comment()
      // and be refused. For `/// hi` with CRLF, end is 7, content_end is 6 and the text is ` hi`,
      // leading space kept.
      std::size_t content_end = end > start + 3 && at(end - 1) == '\r' ? end - 1 : end;
      doc_comment(inner, src_.text.substr(start + 3, content_end - (start + 3)), start, content_end);
    }
    src_.pos = end;
  }

  // `/* */` comments nest; `/** */` and `/*! */` are doc comments (`/***/`
  // and `/**/` are not).
  void block_comment() {
    const std::size_t start = src_.pos;
    const bool outer = at(start + 2) == '*' && at(start + 3) != '*' && at(start + 3) != '/';
    const bool inner = at(start + 2) == '!';
    std::size_t depth = 1;
    std::size_t i = start + 2;
    while (depth > 0) {
      const int c = at(i);
      if (c < 0) {
        src_.fail(outer || inner ? "unterminated block doc-comment" : "unterminated block comment", start);
        return;
      }
      if (c == '/' && at(i + 1) == '*') {
        ++depth, i += 2;
      } else if (c == '*' && at(i + 1) == '/') {
        --depth, i += 2;
      } else if (c < 0x80) {
        ++i;
      } else {
        CodePoint cp = lexing::decode_utf8(src_.text, i);
        if (cp.size == 0) {
          src_.fail("invalid UTF-8 in source", i);
          return;
        }
        i += cp.size;
      }
    }
    if (outer || inner) doc_comment(inner, src_.text.substr(start + 3, i - 2 - (start + 3)), start, i);
    src_.pos = i;
  }

  // `#[doc = r"text"]`, or `#![doc = r"text"]` for an inner doc comment, all
  // at the comment's span. Line endings inside are normalised to `\n`.
  void doc_comment(bool inner, std::string_view text, std::size_t lo, std::size_t hi) {
    std::string content;
    content.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r') {
        if (i + 1 < text.size() && text[i + 1] == '\n') continue;
        // Both callers pass text that begins three bytes after lo, so this is the offset of the
        // `\r` in the source.
        src_.fail("bare CR not allowed in doc-comment", lo + 3 + i);
        return;
      }
      content += text[i];
    }
    const SpanId id = span(lo, hi);
    tokens_.push_back(TokenTree::punct('#', inner ? Spacing::Joint : Spacing::Alone, id));
    if (inner) tokens_.push_back(TokenTree::punct('!', Spacing::Alone, id));
    TokenStream body;
    body.reserve(3);
    body.push_back(TokenTree::ident("doc", id));
    body.push_back(TokenTree::punct('=', Spacing::Alone, id));
    // A raw literal keeps backslashes and quotes as written: `say "hi"` becomes `r#"say "hi""#`.
    body.push_back(TokenTree::literal(raw_string_literal(content), id));
    tokens_.push_back(TokenTree::group(Delimiter::Bracket, std::move(body), id));
  }

  Source src_;
  SpanTable* spans_;
  std::size_t origin_;  // past a byte-order mark
  // Must stay declared after origin_, which its initialiser reads, because members are initialised
  // in declaration order.
  LineColumns lines_;
  TokenStream tokens_;  // the innermost open stream
  // Delimiters still open, outermost first.
  std::vector<OpenGroup> open_;
};

}  // namespace

LexResult lex(std::string_view source, SpanTable* spans) { return Lexer(source, spans).run(); }

}  // namespace tessera
