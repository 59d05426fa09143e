/*
 * Turns source text into tokens in one pass from left to right. After a byte-order mark and a
 * shebang are skipped, a dispatcher looks at the next few bytes and calls a handler, which pushes
 * tokens and advances the shared position. Open delimiters wait on a stack that must be empty at
 * the end. The first fault is stored in the shared Source and stops the main loop, so handlers
 * simply return after failing. Spans are recorded only when a table is given, and are requested in
 * rising order so that lines and columns need no rescanning.
 */
#include "syntax/lexer.h"

#include "syntax/lex/chars.h"
#include "syntax/lex/literals.h"

namespace tessera {

const SourceSpan& SpanTable::at(SpanId id) const {
  // Ids come from this program and not from user text, so a bad one is an internal error instead
  // of a compile error.
  if (id >= spans_.len) internal_abort("span id out of range");
  return spans_[id];
}

namespace {

using lexing::CodePoint;
using lexing::Source;

struct LineColumn {
  std::size_t line, column;
};

// Line and column (in characters, both 1-based) of byte offsets. Queries are
// answered by walking forward from the previous one, so a whole file costs
// one pass when they come in increasing order.
class LineColumns {
 public:
  LineColumns(Str text, std::size_t origin) : text_(text), origin_(origin), offset_(origin) {}

  LineColumn at(std::size_t offset) {
    // The walk cannot go backwards; an earlier offset starts again from the origin.
    if (offset < offset_) offset_ = origin_, line_ = 1, column_ = 1;
    for (; offset_ < offset && offset_ < text_.size(); ++offset_) {
      const auto b = static_cast<unsigned char>(text_[offset_]);
      if (b == '\n') {
        ++line_, column_ = 1;
      } else if ((b & 0xC0) != 0x80) {
        // UTF-8 continuation bytes are not counted, so `é` takes two bytes but moves the column by
        // one.
        ++column_;
      }
    }
    return {line_, column_};
  }

 private:
  Str text_;
  std::size_t origin_;
  std::size_t offset_;
  std::size_t line_ = 1, column_ = 1;
};

// `r"..."`, with as many `#`s as needed to hold `text` verbatim.
Str raw_string_literal(Str text) {
  // A quote followed by N `#`s would close a literal delimited by N or fewer, so one more than the
  // longest such run is needed. `a"#b` has a run of 1 and becomes `r##"a"#b"##`; text without
  // quotes needs none.
  std::size_t hashes = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '"') continue;
    std::size_t run = 0;
    while (i + 1 + run < text.size() && text[i + 1 + run] == '#') ++run;
    if (run + 1 > hashes) hashes = run + 1;
  }
  // The `r`, two quotes and both rows of `#`: 4 + 3 + 4 = 11 bytes for `a"#b`. It has to match
  // what is written below exactly.
  const std::size_t size = text.size() + 3 + 2 * hashes;
  char* out = make_raw<char>(size);
  char* at = out;
  *at++ = 'r';
  for (std::size_t i = 0; i < hashes; ++i) *at++ = '#';
  *at++ = '"';
  // An empty Str may hold a null pointer, which memcpy must not be given.
  if (!text.empty()) std::memcpy(at, text.ptr, text.size());
  at += text.size();
  *at++ = '"';
  for (std::size_t i = 0; i < hashes; ++i) *at++ = '#';
  return Str(out, size);
}

bool is_reserved_raw_ident(Str name) {
  return name == "_" || name == "crate" || name == "self" || name == "super" || name == "Self";
}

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
  // Not reached for delimiters read from the source, which are always one of the three kinds
  // above.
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

constexpr std::size_t kMaxNesting = 256;

class Lexer {
 public:
  // lines_ is built from origin_, so origin_ must stay declared before it: members are initialised
  // in declaration order, not in the order written here.
  Lexer(Str text, SpanTable* spans) : spans_(spans), origin_(bom_size(text)), lines_(text, origin_) {
    src_.text = text;
  }

  const LexError* run(Tokens& out) {
    src_.pos = origin_;
    skip_shebang();
    while (!src_.error && src_.pos < src_.text.size()) lex_token();
    if (!src_.error && !open_.empty()) {
      // The innermost open group is the one reported: for `([` that is the `[`.
      const OpenGroup& g = open_.back();
      const char open = opening_char(g.delimiter);
      src_.fail(cat({"unclosed delimiter `", Str(&open, 1), "`"}), g.offset);
    }
    if (src_.error) {
      // Tokens gathered before the fault are dropped, so the caller never receives groups left
      // open.
      out = Tokens();
      return located(*src_.error);
    }
    out = tokens_.view();
    return nullptr;
  }

 private:
  struct OpenGroup {
    Delimiter delimiter;
    std::size_t offset;
    // Set only when spans are recorded; zero otherwise.
    std::size_t line, column;
    std::uint32_t index;  // of the group's Open token, whose span is set at the closing delimiter
  };

  static std::size_t bom_size(Str text) { return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0; }

  std::size_t size() const { return src_.text.size(); }
  // The end reads as -1, which equals no character, so handlers can look ahead without checking
  // the length.
  int at(std::size_t offset) const { return offset < size() ? static_cast<unsigned char>(src_.text[offset]) : -1; }

  const LexError* located(const lexing::ScanError& e) {
    // Walks afresh because the fault may lie before the point lines_ has reached, as with an
    // unclosed delimiter.
    LineColumns fresh(src_.text, origin_);
    const LineColumn lc = fresh.at(e.offset);
    LexError* error = make<LexError>();
    error->message = e.message;
    error->offset = e.offset;
    error->line = lc.line;
    error->column = lc.column;
    return error;
  }

  SpanId span(std::size_t lo, std::size_t hi) {
    if (!spans_) return kCallSite;
    // Asking for `lo` before `hi`, with tokens taken in source order, keeps lines_ moving forward.
    const LineColumn first = lines_.at(lo);
    const LineColumn last = lines_.at(hi);
    return spans_->add(SourceSpan{lo, hi, first.line, first.column, last.line, last.column});
  }

  // `#!` on the first line that does not start an inner attribute.
  void skip_shebang() {
    if (at(src_.pos) != '#' || at(src_.pos + 1) != '!') return;
    std::size_t i = src_.pos + 2;
    while (at(i) == ' ' || at(i) == '\t' || at(i) == '\n' || at(i) == '\r') ++i;
    // The loop above crosses newlines too, so `#!` and `[` on separate lines still form an
    // attribute and are left for lex_token().
    if (at(i) == '[') return;
    // If end_of_line() met invalid UTF-8, the error is already set and run() lexes nothing.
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
      if (cp.size == 0) {
        src_.fail("invalid UTF-8 in source", i);
        break;
      }
      i += cp.size;
    }
    return i;
  }

  // Consumes one whitespace character, one comment or one token. Literal prefixes are tested
  // before the identifier rule, or `r"a"` would become the identifier `r` and a string. A `break`
  // means that no special form matched and the general tests after the switch decide.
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
        if (at(start + 1) == '\'') return literal(lexing::scan_char_literal);
        // `b` shares the string and raw string forms of `c`; only `b'` is its own.
        [[fallthrough]];
      case 'c':
        if (at(start + 1) == '"') return literal(lexing::scan_string);
        // The third byte is needed because `break` and `crate` begin the same way and are
        // identifiers.
        if (at(start + 1) == 'r' && (at(start + 2) == '"' || at(start + 2) == '#'))
          return literal(lexing::scan_raw_string);
        break;
      default:
        break;
    }
    if (c >= '0' && c <= '9') return literal(lexing::scan_number);
    if (lexing::is_ident_start(static_cast<char32_t>(c))) return ident(start, start, false);
    if (lexing::is_punct_char(static_cast<char>(c))) return punct();
    // What is left is for example a backslash, a backquote or a control character.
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
    src_.fail(cat({"unknown start of token: ", lexing::describe_char(c)}), start);
  }

  // An identifier whose text starts at `name_start` (after `r#` when raw).
  void ident(std::size_t start, std::size_t name_start, bool raw) {
    const std::size_t end = lexing::ident_end(src_.text, name_start);
    Str name = src_.text.substr(name_start, end - name_start);
    if (raw && is_reserved_raw_ident(name)) {
      src_.fail(cat({"`", name, "` cannot be a raw identifier"}), start);
      return;
    }
    // The token text leaves out `r#`, while the span begins at `start` and covers it.
    tokens_.push(ident_token(name, span(start, end), raw));
    src_.pos = end;
  }

  // `r#` starts a raw identifier when an identifier follows, else a raw string.
  void raw_ident_or_string() {
    const std::size_t start = src_.pos;
    // `r#type` is a raw identifier, `r#"a"#` and `r##"a"##` are raw strings. `r#1` is neither and
    // goes to the string scanner, which reports the `1`.
    if (at(start + 2) != '#' && at(start + 2) != '"' && lexing::ident_end(src_.text, start + 2) > start + 2)
      return ident(start, start + 2, true);
    literal(lexing::scan_raw_string);
  }

  void literal(bool (*scan)(Source&)) {
    const std::size_t start = src_.pos;
    // The scanner has already recorded its fault in src_.
    if (!scan(src_)) return;
    // The slice keeps prefix, quotes and suffix, so `b"a"` is one token text.
    tokens_.push(literal_token(src_.text.substr(start, src_.pos - start), span(start, src_.pos)));
  }

  // `'` starts a character literal or a lifetime: `'a'` and `'\n'` are
  // characters, `'a` and `'static` lifetimes.
  void quote() {
    const std::size_t start = src_.pos;
    // An escape can only belong to a character, and a `'` at the very end gets the scanner's
    // message for an unterminated literal.
    if (at(start + 1) == '\\' || at(start + 1) < 0) return literal(lexing::scan_char_literal);
    CodePoint first = lexing::decode_utf8(src_.text, start + 1);
    if (first.size == 0) {
      src_.fail("invalid UTF-8 in source", start + 1);
      return;
    }
    const bool digit = first.value >= '0' && first.value <= '9';
    // One character and then a quote is a character literal; testing this first keeps `'a'` and
    // `'1'` from being taken for lifetimes, and first.size makes it hold for `'é'`. A character
    // that cannot start a name, as in `'+`, goes to the scanner as well.
    if (at(start + 1 + first.size) == '\'' || !(digit || lexing::is_ident_start(first.value)))
      return literal(lexing::scan_char_literal);
    if (digit) {
      src_.fail("lifetimes cannot start with a number", start);
      return;
    }
    // In `'r#a` the name starts three bytes after the quote. Without an identifier after the `#`,
    // `'r` is a plain lifetime and the `#` is lexed next.
    const bool raw = first.value == 'r' && at(start + 2) == '#' && lexing::ident_end(src_.text, start + 3) > start + 3;
    const std::size_t name_start = raw ? start + 3 : start + 1;
    const std::size_t end = lexing::ident_end(src_.text, name_start);
    // `'ab'` looks like a lifetime until its closing quote is met.
    if (at(end) == '\'') {
      src_.fail("character literal may only contain one codepoint", start);
      return;
    }
    // A lifetime becomes two tokens with adjoining spans; the joint spacing ties the quote to its
    // name.
    tokens_.push(punct_token('\'', Spacing::Joint, span(start, start + 1)));
    tokens_.push(ident_token(src_.text.substr(name_start, end - name_start), span(start + 1, end), raw));
    src_.pos = end;
  }

  // A punctuation character is joint when another one follows directly (a
  // comment that follows counts as whitespace).
  void punct() {
    const std::size_t start = src_.pos;
    const int next = at(start + 1);
    // `+=` gives a joint `+` and, before a space, an alone `=`. In `+//` the `+` is alone.
    const bool joint = next >= 0 && lexing::is_punct_char(static_cast<char>(next)) &&
                       !(next == '/' && (at(start + 2) == '/' || at(start + 2) == '*'));
    tokens_.push(punct_token(src_.text[start], joint ? Spacing::Joint : Spacing::Alone, span(start, start + 1)));
    ++src_.pos;
  }

  void open(Delimiter d) {
    const std::size_t start = src_.pos;
    // Token trees are walked recursively downstream; no real code nests this deep.
    if (open_.size() == kMaxNesting) {
      StrBuf message;
      message.add("delimiters nested more than ").add_uint(kMaxNesting).add(" levels deep");
      src_.fail(message.str(), start);
      return;
    }
    // tokens_.size() is the index the Open token is about to take, so this must run before
    // tokens_.open().
    OpenGroup g{d, start, 0, 0, tokens_.size()};
    // Stored now so that close() need not send lines_ back to the start of the group, which would
    // rescan the text for every group.
    if (spans_) {
      const LineColumn lc = lines_.at(start);
      g.line = lc.line, g.column = lc.column;
    }
    open_.push(g);
    tokens_.open(d);
    ++src_.pos;
  }

  void close(Delimiter d) {
    const std::size_t start = src_.pos;
    const char closing = closing_char(d);
    if (open_.empty()) {
      src_.fail(cat({"unexpected closing delimiter: `", Str(&closing, 1), "`"}), start);
      return;
    }
    // Refers into open_, so it is used only before the pop below.
    const OpenGroup& g = open_.back();
    if (g.delimiter != d) {
      // g.line and g.column are unset without a span table, so the position is worked out again
      // for the message.
      LineColumns fresh(src_.text, origin_);
      const LineColumn lc = fresh.at(g.offset);
      const char opening = opening_char(g.delimiter);
      StrBuf message;
      message.add("mismatched closing delimiter: `").add(closing).add("` does not close the `").add(opening);
      message.add("` at line ").add_uint(lc.line).add(", column ").add_uint(lc.column);
      src_.fail(message.str(), start);
      return;
    }
    SpanId id = kCallSite;
    if (spans_) {
      const LineColumn end = lines_.at(start + 1);
      id = spans_->add(SourceSpan{g.offset, start + 1, g.line, g.column, end.line, end.column});
    }
    // The group's span runs from its opening delimiter through its closing one, and its end is
    // known only now.
    tokens_[g.index].span = id;
    tokens_.close();
    open_.pop();
    ++src_.pos;
  }

  // `//` comments; `///` and `//!` are doc comments (`////` is not).
  void line_comment() {
    const std::size_t start = src_.pos;
    const bool outer = at(start + 2) == '/' && at(start + 3) != '/';
    const bool inner = at(start + 2) == '!';
    // Checks UTF-8 on the way, so invalid bytes fail even in an ordinary comment.
    const std::size_t end = end_of_line(start + 2);
    if (src_.error) return;
    if (outer || inner) {
      // With CRLF line endings the CR is still part of the line; it is cut off here because
      // doc_comment() would refuse it as a bare CR.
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
        src_.fail(outer || inner ? Str("unterminated block doc-comment") : Str("unterminated block comment"), start);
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
  void doc_comment(bool inner, Str text, std::size_t lo, std::size_t hi) {
    // The text stays in the source unless a `\r` has to be dropped.
    Str content = text;
    if (text.find('\r') != text.size()) {
      // Dropping CRs only shortens the text, so its own size is enough room.
      char* out = make_raw<char>(text.size());
      std::size_t n = 0;
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
          if (i + 1 < text.size() && text[i + 1] == '\n') continue;
          // Doc comment openers are three bytes long, so text[i] sits at lo + 3 + i in the source.
          src_.fail("bare CR not allowed in doc-comment", lo + 3 + i);
          return;
        }
        out[n++] = text[i];
      }
      content = Str(out, n);
    }
    // One id serves all the tokens below. Their bracket group is opened and closed here in tokens_
    // alone, so it never enters open_.
    const SpanId id = span(lo, hi);
    tokens_.push(punct_token('#', inner ? Spacing::Joint : Spacing::Alone, id));
    if (inner) tokens_.push(punct_token('!', Spacing::Alone, id));
    tokens_.open(Delimiter::Bracket, id);
    tokens_.push(ident_token("doc", id));
    tokens_.push(punct_token('=', Spacing::Alone, id));
    // A raw literal carries backslashes and quotes unchanged, so the text needs no escaping.
    tokens_.push(literal_token(raw_string_literal(content), id));
    tokens_.close();
  }

  // Holds the only cursor, `pos`, and the error that stops run().
  Source src_;
  SpanTable* spans_;
  std::size_t origin_;  // past a byte-order mark
  LineColumns lines_;
  TokenBuf tokens_;  // every token so far; the groups in open_ are not closed yet
  Vec<OpenGroup> open_;
};

}  // namespace

// The Lexer lasts for this call only, while the error it returns stays in the arena. A null
// `spans` skips the line and column tracking, and span() then returns kCallSite.
const LexError* lex(Str source, Tokens& out, SpanTable* spans) { return Lexer(source, spans).run(out); }

}  // namespace tessera
