// The lexer: token kinds, text and spacing of literals,
// identifiers, lifetimes and punctuation; doc comments; flat groups and
// their spans; malformed input with its position.
#include "syntax/lexer.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <string>
#include <vector>

namespace tessera {
namespace {

// Borrows the string's bytes without copying them, so the string must outlive the result and the
// tokens lexed from it.
Str str(const std::string& s) { return Str(s.data(), s.size()); }
// Copies by length, since a Str need not end in a null character.
std::string text(Str s) { return std::string(s.ptr, s.len); }

// Tokens as text: `lit:1u8`, `ident:foo`, `ident:r#type`, `punct::+` (a
// trailing `+` marks joint spacing), groups in their delimiters.
std::string describe(Tokens tokens) {
  std::string out;
  // True at the start and just after an opening delimiter, where no space is wanted. With the test
  // for closing delimiters this makes `f(a)` come out as `ident:f (ident:a)`.
  bool after_open = true;
  for (const Token& t : tokens) {
    if (!after_open && !t.is_close()) out += ' ';
    after_open = false;
    switch (t.kind) {
      case TokenKind::Ident:
        // The token's text leaves out the `r#`, so the prefix is put back from the flag.
        out += std::string("ident:") + (t.raw ? "r#" : "") + text(t.text);
        break;
      case TokenKind::Literal:
        out += "lit:" + text(t.text);
        break;
      case TokenKind::Punct:
        out += std::string("punct:") + t.ch + (t.spacing == Spacing::Joint ? "+" : "");
        break;
      case TokenKind::Open:
      case TokenKind::Close: {
        // A two-character string holding the opener at index 0 and the closer at index 1, picked
        // by the token's kind below.
        const char* d = t.delimiter == Delimiter::Parenthesis ? "()" : t.delimiter == Delimiter::Bracket ? "[]" : "{}";
        out += d[t.is_open() ? 0 : 1];
        after_open = t.is_open();
        break;
      }
    }
  }
  return out;
}

// Each test runs in an arena of its own.
class Lexer : public ::testing::Test {
 protected:
  // Token texts point into the source: a copy in the arena outlives `source`.
  Tokens lex_ok(const std::string& source, SpanTable* spans = nullptr) {
    Tokens out;
    // A null result means success. On failure the message is recorded and the test goes on with
    // whatever `out` holds, so callers that index the tokens check the size or contents first.
    const LexError* e = lex(copy_str(str(source)), out, spans);
    EXPECT_EQ(e, nullptr) << source << ": " << (e ? text(e->message) : "");
    return out;
  }

 private:
  // Opened when the fixture is constructed and closed after the test body, so tokens from lex_ok
  // stay valid for the whole test but not beyond it.
  ArenaScope scope_;
};

// A source and the text describe() must give for its tokens.
struct Case {
  std::string source;
  std::string tokens;
};

TEST_F(Lexer, LiteralsAreOneTokenWithTheirTextInTheSource) {
  // Suffixes belong to the literal, and so does a backslash line break or a CRLF inside a string:
  // the token's text is the source's bytes, with no escape decoded.
  const std::string literals[] = {
      R"('a')",
      R"('\'')",
      R"('\u{1_F6_00}')",
      "'😀'",
      R"(b'\xFF')",
      R"('a'suffix)",
      R"("a\"b")",
      "\"line\\\n      continued\"",
      "\"crlf\r\nkept\"",
      R"("a"suffix)",
      R"("// no")",
      R"(r#"a "quoted" b"#)",
      R"(r###"x"##y"###)",
      R"(b"\x00\xFF")",
      R"(br#"r " b"#)",
      R"(c"cstr\u{e9}")",
      R"(cr#"raw " c"#)",
      R"(b""s)",
      "0x1F",
      "0b1010_1010",
      "0xFFu32",
      "0b1e3",
      "1E+5_f64",
      "1.",
      "1_000.000_1",
      "1e_3",
      "1.0e10f64",
  };
  for (const std::string& lit : literals) {
    // The blanks on both sides show that the token begins exactly at offset 1 and does not take in
    // what follows.
    const std::string source = " " + lit + " ";
    Tokens t;
    // Calls lex directly because lex_ok would lex a copy, and the pointer check below needs the
    // tokens to refer to `source` itself.
    ASSERT_EQ(lex(str(source), t), nullptr) << lit;
    ASSERT_EQ(t.size(), 1u) << lit << " gave " << describe(t);
    EXPECT_TRUE(t[0].is_literal()) << lit;
    EXPECT_EQ(text(t[0].text), lit);
    EXPECT_EQ(t[0].text.ptr, source.data() + 1) << lit << ": the text is not the source's";
  }
}

TEST_F(Lexer, TokenKindsAndSpacing) {
  // A punctuation mark is joint when another mark follows at once, an apostrophe included: `>>=`
  // gives two joint marks and a plain `=`, while `>` before `(` is plain. A dot joins a number
  // only if no second dot or identifier follows, so `1..=2` starts with the literal `1`. After
  // `x.` the lexer still reads `0.1` as a single literal. A lifetime is a joint apostrophe and
  // then an identifier.
  const Case cases[] = {
      // numbers next to dots and identifiers
      {"1.foo", "lit:1 punct:. ident:foo"},
      {"1..=2", "lit:1 punct:.+ punct:.+ punct:= lit:2"},
      {"1.e3", "lit:1 punct:. ident:e3"},
      {"x.0.1", "ident:x punct:. lit:0.1"},
      {"0x1.5", "lit:0x1 punct:. lit:5"},
      // identifiers
      {"foo _ _x x1 Self", "ident:foo ident:_ ident:_x ident:x1 ident:Self"},
      {"r#type r#match r#r", "ident:r#type ident:r#match ident:r#r"},
      {"r b c br cr rb", "ident:r ident:b ident:c ident:br ident:cr ident:rb"},
      {"été 変数 naïve_x µs", "ident:été ident:変数 ident:naïve_x ident:µs"},
      {"a\u2028b\u200Ec", "ident:a ident:b ident:c"},  // line separator and LRM are whitespace
      // lifetimes and characters
      {"'r#a 'é", "punct:'+ ident:r#a punct:'+ ident:é"},
      {"<'a, 'b: 'a>", "punct:<+ punct:'+ ident:a punct:, punct:'+ ident:b punct:: punct:'+ ident:a punct:>"},
      {"'a' 'a", "lit:'a' punct:'+ ident:a"},
      {R"('\n' '(' ' ')", R"(lit:'\n' lit:'(' lit:' ')"},
      // punctuation
      {"-> >>= ..= #!", "punct:-+ punct:> punct:>+ punct:>+ punct:= punct:.+ punct:.+ punct:= punct:#+ punct:!"},
      {"a: b x>()", "ident:a punct:: ident:b ident:x punct:> ()"},
      {"+/* c */+ +// c\n+", "punct:+ punct:+ punct:+ punct:+"},  // a comment counts as whitespace
      // groups and comments
      {"f(a, [b; 2], { c })", "ident:f (ident:a punct:, [ident:b punct:; lit:2] punct:, {ident:c})"},
      {"(((()))){}[]", "(((()))) {} []"},
      {"a /* x /* y */ z */ b // c\nd", "ident:a ident:b ident:d"},
      {"/* \"*/\" */\"", "lit:\" */\""},  // quotes mean nothing inside a comment
      // shebang and byte-order mark
      {"#!/usr/bin/env run\nfn", "ident:fn"},
      {"#![allow(x)]", "punct:#+ punct:! [ident:allow (ident:x)]"},
      {"\xEF\xBB\xBF"
       "fn",
       "ident:fn"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(lex_ok(c.source)), c.tokens) << "source: " << c.source;
}

TEST_F(Lexer, RawIdentifiersKeepTheirNameWithoutThePrefix) {
  // Four tokens, because the lifetime gives two: its apostrophe is token 1 and its name token 2.
  Tokens t = lex_ok("r#type 'r#a type");
  ASSERT_EQ(t.size(), 4u);
  EXPECT_TRUE(t[0].raw);
  EXPECT_EQ(text(t[0].text), "type");
  EXPECT_TRUE(t[2].raw);
  EXPECT_EQ(text(t[2].text), "a");
  EXPECT_FALSE(t[3].raw);
  // A raw identifier does not match its bare name, so a parser that looks for the keyword `type`
  // will not take `r#type` for it.
  EXPECT_FALSE(t[0].is_ident("type"));
  EXPECT_TRUE(t[3].is_ident("type"));
}

TEST_F(Lexer, DocCommentsBecomeAttributes) {
  const Case cases[] = {
      {"/// text\nx", R"(punct:# [ident:doc punct:= lit:r" text"] ident:x)"},
      {"//! inner", R"(punct:#+ punct:! [ident:doc punct:= lit:r" inner"])"},
      {"/** block */", R"(punct:# [ident:doc punct:= lit:r" block "])"},
      {"/*! inner\n block */", "punct:#+ punct:! [ident:doc punct:= lit:r\" inner\n block \"]"},
      {"/** a /* nested */ b */", R"(punct:# [ident:doc punct:= lit:r" a /* nested */ b "])"},
      {"///", R"(punct:# [ident:doc punct:= lit:r""])"},
      {"/*!*/", R"(punct:#+ punct:! [ident:doc punct:= lit:r""])"},
      {R"(/// say "hi")", R"(punct:# [ident:doc punct:= lit:r#" say "hi""#])"},
      {R"(/// a "# b "## c)", R"(punct:# [ident:doc punct:= lit:r###" a "# b "## c"###])"},
      {R"(/// \n not an escape)", R"(punct:# [ident:doc punct:= lit:r" \n not an escape"])"},
      {"/// crlf\r\nx", R"(punct:# [ident:doc punct:= lit:r" crlf"] ident:x)"},
      {"/** a\r\n b */", "punct:# [ident:doc punct:= lit:r\" a\n b \"]"},
      {"+///d\n", "punct:+ punct:# [ident:doc punct:= lit:r\"d\"]"},
      {"//// not doc\n/***/ /**/", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(lex_ok(c.source)), c.tokens) << "source: " << c.source;
}

// Writes a span as `lo..hi line:column-end_line:end_column`. Both ends are exclusive, so `fn` at
// the start of a source is `0..2 1:1-1:3`.
std::string position(const SpanTable& spans, SpanId id) {
  const SourceSpan& s = spans.at(id);
  return std::to_string(s.lo) + ".." + std::to_string(s.hi) + " " + std::to_string(s.line) + ":" +
         std::to_string(s.column) + "-" + std::to_string(s.end_line) + ":" + std::to_string(s.end_column);
}

TEST_F(Lexer, SpansRecordPositionsAndGroupsAreFlat) {
  // Ids are handed out per token, but a group shares one between its delimiters and a doc comment
  // shares one among all the tokens made from it. For this source that is nine ids: `fn`, `é`, the
  // parentheses, `x`, the braces, the apostrophe, `a`, `1u8` and the comment. The table holds one
  // entry more than that.
  SpanTable spans;
  //    line 1: `fn é(x) {`  line 2: `  'a 1u8 /// d`  line 3: `}`
  Tokens t = lex_ok("fn é(x) {\n  'a 1u8 /// d\n}", &spans);
  ASSERT_EQ(describe(t),
            R"(ident:fn ident:é (ident:x) {punct:'+ ident:a lit:1u8 punct:# [ident:doc punct:= lit:r" d"]})");
  // A group counts as a single tree with all it contains, so these are `fn`, `é`, the parentheses
  // and the braces, although the flat list has 16 tokens.
  ASSERT_EQ(t.trees(), 4u);
  EXPECT_EQ(position(spans, t[0].span), "0..2 1:1-1:3");
  EXPECT_EQ(position(spans, t[1].span), "3..5 1:4-1:5");  // é is two bytes, one column
  EXPECT_EQ(position(spans, t[2].span), "5..8 1:5-1:8");  // the group covers its parentheses
  EXPECT_EQ(position(spans, t[3].span), "6..7 1:6-1:7");
  EXPECT_EQ(position(spans, t[5].span), "9..27 1:9-3:2");
  EXPECT_EQ(position(spans, t[6].span), "13..14 2:3-2:4");
  EXPECT_EQ(position(spans, t[7].span), "14..15 2:4-2:5");
  EXPECT_EQ(position(spans, t[8].span), "16..19 2:6-2:9");
  // A doc comment's tokens all take the comment's span.
  EXPECT_EQ(position(spans, t[9].span), "20..25 2:10-2:15");
  // Tokens 10 to 14 are the bracket group of the doc attribute, both its delimiters included;
  // token 9 is the `#`.
  for (std::uint32_t i = 10; i <= 14; ++i) EXPECT_EQ(t[i].span, t[9].span) << i;
  // Every Open is linked to its Close, and both carry the group's span.
  for (std::uint32_t i : {2u, 5u, 10u}) {
    ASSERT_TRUE(t[i].is_open()) << i;
    // `match` is a distance, not an index: it is added to the Open's position to reach the Close,
    // and the Close holds the same number for the way back.
    const Token& close = t[i + t[i].match];
    EXPECT_TRUE(close.is_close()) << i;
    EXPECT_EQ(close.delimiter, t[i].delimiter) << i;
    EXPECT_EQ(close.span, t[i].span) << i;
    EXPECT_EQ(close.match, t[i].match) << i;
  }
  // The opening brace is token 5 and its closing brace token 15, with the inner bracket group
  // counted token by token in between.
  EXPECT_EQ(t[5].match, 10u);
  // Every token got its own id, except the doc comment's shared one.
  EXPECT_EQ(spans.size(), 1u + 4 + 1 + 4);

  // Without a table every span is the call site.
  for (const Token& token : lex_ok("fn f(x) { 'a /// d\n}")) EXPECT_EQ(token.span, kCallSite);
}

// The abort handler together with the place to jump back to. The callback is only given the base
// pointer, so it casts down to reach the buffer.
struct Jump : AbortHandler {
  std::jmp_buf buf;
};

TEST_F(Lexer, AnUnknownSpanIdIsAnInternalError) {
  SpanTable spans;
  lex_ok("a b", &spans);
  // `a` has id 1 and `b` id 2, which starts at byte 2. Id 3 is therefore the first one the table
  // does not know.
  EXPECT_EQ(spans.at(2).lo, 2u);
  Jump handler;
  handler.jump = [](AbortHandler* self) { std::longjmp(static_cast<Jump*>(self)->buf, 1); };
  push_abort_handler(&handler);
  // setjmp returns 0 when called directly and 1 when reached through longjmp. The branch thus runs
  // once, and an abort inside it resumes after the block, at the check of the message. The buffer
  // must be filled before the lookup that aborts.
  if (setjmp(handler.buf) == 0) {
    spans.at(3);
    // Reached only if the lookup returned. The handler is a local object, so it must be
    // unregistered before FAIL leaves the function.
    pop_abort_handler(&handler);
    FAIL() << "no internal error";
  }
  EXPECT_EQ(text(handler.message), "span id out of range");
}

// The offset counts bytes from 0, while line and column count from 1 and columns count characters.
// In the case with `let é = "x;` the quote is at byte 22 but column 13, as `é` takes two bytes and
// one column.
struct Malformed {
  std::string source;
  std::string message;
  std::size_t offset, line, column;
};

TEST_F(Lexer, MalformedInputIsReportedWithItsPosition) {
  // Something left open is reported where it starts, and a wrong character where it stands: `"abc`
  // points at the quote, `"\q"` at the `q`. Escapes that are too short or out of range point at
  // their backslash. A mismatched closer is reported at itself and names its opener in the
  // message, whereas an opener that is never closed is reported at the opener. Several inputs sit
  // just past a limit, such as 256 `#` marks where 255 are allowed.
  const Malformed cases[] = {
      {R"(x = "abc)", "unterminated double quote string", 4, 1, 5},
      {R"(b"abc)", "unterminated double quote byte string", 0, 1, 1},
      {R"(c"abc)", "unterminated C string", 0, 1, 1},
      {R"(r#"abc")", "unterminated raw string", 0, 1, 1},
      {"r#!", "found invalid character; only `#` is allowed in raw string delimitation: `!`", 2, 1, 3},
      {"r" + std::string(256, '#') + "\"\"",
       "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols", 0, 1, 1},
      {R"('\n)", "unterminated character literal", 0, 1, 1},
      {R"(b'a)", "unterminated byte constant", 0, 1, 1},
      {"''", "empty character literal", 0, 1, 1},
      {"b''", "empty byte literal", 0, 1, 1},
      {"'''", "character constant must be escaped: `'`", 1, 1, 2},
      {"'ab'", "character literal may only contain one codepoint", 0, 1, 1},
      {"'\t'", "character constant must be escaped: `\\t`", 1, 1, 2},
      {"'1a", "lifetimes cannot start with a number", 0, 1, 1},
      {R"("\q")", "unknown character escape: `q`", 2, 1, 3},
      {R"('\x80')", "out of range hex escape: must be in the range [\\x00-\\x7f]", 1, 1, 2},
      {R"("\x4")", "numeric character escape is too short", 1, 1, 2},
      {R"("\xg0")", "invalid character in numeric character escape: `g`", 3, 1, 4},
      {R"("\u{D800}")", "invalid unicode character escape: must not be a surrogate", 1, 1, 2},
      {R"("\u{110000}")", "invalid unicode character escape: must be at most 10FFFF", 1, 1, 2},
      {R"("\u{1234567}")", "overlong unicode escape: must have at most 6 hex digits", 1, 1, 2},
      {R"("\u{}")", "empty unicode escape: must have at least 1 hex digit", 1, 1, 2},
      {R"("\u{12")", "unterminated unicode escape", 1, 1, 2},
      {R"("\u{x}")", "invalid character in unicode escape: `x`", 4, 1, 5},
      {R"("\u41")", "incorrect unicode escape sequence: expected `\\u{...}`", 1, 1, 2},
      {R"(b'\u{41}')", "unicode escape in byte string", 2, 1, 3},
      {"b\"é\"", "non-ASCII character in byte string literal", 2, 1, 3},
      {"b'é'", "non-ASCII character in byte literal", 2, 1, 3},
      {"br\"é\"", "non-ASCII character in raw byte string literal", 3, 1, 4},
      {R"(c"a\0")", "null characters in C string literals are not supported", 3, 1, 4},
      {"\"bare\rcr\"", "bare CR not allowed in string, use `\\r` instead", 5, 1, 6},
      {"r\"bare\rcr\"", "bare CR not allowed in raw string", 6, 1, 7},
      {"/// bare\rcr", "bare CR not allowed in doc-comment", 8, 1, 9},
      {"a /* b /* c */", "unterminated block comment", 2, 1, 3},
      {"/** doc", "unterminated block doc-comment", 0, 1, 1},
      {"a \\ b", "unknown start of token: \\", 2, 1, 3},
      {"a \x01", "unknown start of token: \\u{1}", 2, 1, 3},
      {"a\u00A0b", "unknown start of token: \\u{a0}", 1, 1, 2},  // no-break space is not whitespace
      {"x → y", "unknown start of token: →", 2, 1, 3},
      {"r#_", "`_` cannot be a raw identifier", 0, 1, 1},
      {"r#self", "`self` cannot be a raw identifier", 0, 1, 1},
      {"0b_", "no valid digits found for number", 0, 1, 1},
      {"0b102", "invalid digit for a base 2 literal", 4, 1, 5},
      {"0o8", "invalid digit for a base 8 literal", 2, 1, 3},
      {"1.5e+_", "expected at least one digit in exponent", 3, 1, 4},
      {"f(a]", "mismatched closing delimiter: `]` does not close the `(` at line 1, column 2", 3, 1, 4},
      {"a )", "unexpected closing delimiter: `)`", 2, 1, 3},
      {"{ (\n}", "mismatched closing delimiter: `}` does not close the `(` at line 1, column 3", 4, 2, 1},
      {"{ ( )", "unclosed delimiter `{`", 0, 1, 1},
      {std::string(257, '[') + std::string(257, ']'), "delimiters nested more than 256 levels deep", 256, 1, 257},
      {"a \xFF b", "invalid UTF-8 in source", 2, 1, 3},
      {"\"\\\xFF\"", "invalid UTF-8 in source", 2, 1, 3},  // after a backslash
      {"// \xE2\x82", "invalid UTF-8 in source", 3, 1, 4},
      {"/* \xED\xA0\x80 */", "invalid UTF-8 in source", 3, 1, 4},  // an encoded surrogate
      {"\xC0\xAF", "invalid UTF-8 in source", 0, 1, 1},            // an overlong form
      {"fn f() {\n    let é = \"x;\n}", "unterminated double quote string", 22, 2, 13},
      {"\xEF\xBB\xBF\"", "unterminated double quote string", 3, 1, 1},  // the byte-order mark has no column
  };
  // The other side of the nesting limit: 256 levels are accepted and give 512 tokens, while the
  // table's 257 levels fail at the opener with offset 256.
  EXPECT_EQ(lex_ok(std::string(256, '(') + std::string(256, ')')).size(), 512u);
  for (const Malformed& c : cases) {
    Tokens out;
    // Calls lex directly, since lex_ok would record the expected error as a test failure.
    const LexError* e = lex(str(c.source), out, nullptr);
    // Must end the test on a null result, because the lines below read through the pointer.
    ASSERT_NE(e, nullptr) << "accepted: " << c.source;
    EXPECT_EQ(text(e->message), c.message) << c.source;
    EXPECT_EQ(e->offset, c.offset) << c.source;
    EXPECT_EQ(e->line, c.line) << c.source;
    EXPECT_EQ(e->column, c.column) << c.source;
    // No partial result is left behind, even where good tokens come before the error, as in `a )`.
    EXPECT_TRUE(out.empty()) << c.source;
  }
}

TEST_F(Lexer, PrintedTokensLexBackToTheSameTokens) {
  // Chosen for tokens that are easily changed by printing: adjoining `>` marks, lifetimes beside
  // character literals, raw strings containing quotes and a raw identifier in a path.
  const std::string items[] = {
      R"(/// A packed record.
#[repr(C, packed)]
pub struct Foo<'a, T: ?Sized + 'static, const N: usize = 3> where T: Into<Vec<u8>> {
    pub a: &'a [u8; N], //! odd but legal here
    b: r#type::Inner<<T as Tr>::X>,
    c: fn(&'a str) -> Result<(), Box<dyn Error + 'a>>,
}
)",
      R"(impl<'de> V<'de> for V { fn f(&self) { let s = r##"a"#b"##; x >>= 1; 'l: loop { break 'l; } b'\'' == b"\n"[0] } })",
  };
  for (const std::string& item : items) {
    Tokens first = lex_ok(item);
    // Without this an empty result would compare equal to itself and the round trip would prove
    // nothing.
    ASSERT_FALSE(first.empty());
    Str printed = to_string(first);
    Tokens second = lex_ok(text(printed));
    EXPECT_TRUE(tokens_equal(first, second)) << item << "\nprinted as\n" << text(printed);
    // describe() also writes out joint spacing and raw prefixes, so this holds them to the round
    // trip and shows any difference in readable form.
    EXPECT_EQ(describe(first), describe(second));
  }
  // Printed tokens that begin with `#!` must not read back as a shebang line.
  TokenBuf hash_bang;
  // Built by hand because the source `#!x` would not lex to these tokens: at the start of a file,
  // `#!` without a following `[` is skipped as a shebang line. The printer has to write them in a
  // form that the lexer does not drop.
  hash_bang.push(punct_token('#', Spacing::Joint));
  hash_bang.push(punct_token('!'));
  hash_bang.push(ident_token("x"));
  EXPECT_EQ(describe(lex_ok(text(to_string(hash_bang.view())))), "punct:#+ punct:! ident:x");
}

}  // namespace
}  // namespace tessera
