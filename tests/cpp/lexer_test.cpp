// Lexer: token kinds, text and spacing for every literal, identifier,
// lifetime and punctuation form; doc comments; spans; malformed input.
#include "host/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cpp/test_util.h"

namespace tessera {
namespace {

// Tokens as text: `lit:1u8`, `ident:foo`, `ident:r#type`, `punct::+` (a
// trailing `+` marks joint spacing), groups in their delimiters.
std::string describe(const TokenStream& stream) {
  std::string out;
  for (const TokenTree& t : stream) {
    if (!out.empty()) out += ' ';
    switch (t.kind) {
      case TokenTree::Kind::Ident:
        out += std::string("ident:") + (t.raw ? "r#" : "") + t.text;
        break;
      case TokenTree::Kind::Literal:
        out += "lit:" + t.text;
        break;
      case TokenTree::Kind::Punct:
        out += std::string("punct:") + t.ch + (t.spacing == Spacing::Joint ? "+" : "");
        break;
      case TokenTree::Kind::Group: {
        const char* d = t.delimiter == Delimiter::Parenthesis ? "()" : t.delimiter == Delimiter::Bracket ? "[]" : "{}";
        out += d[0] + describe(t.stream) + d[1];
        break;
      }
    }
  }
  return out;
}

struct Case {
  std::string source;
  std::string tokens;
};

void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(describe(testing::lex_ok(c.source)), c.tokens) << "source: " << c.source;
}

TEST(Lexer, LiteralsAreOneTokenWithTheirExactText) {
  const std::vector<std::string> literals = {
      // characters and bytes
      R"('a')",
      R"('\n')",
      R"('\'')",
      R"('"')",
      R"('\\')",
      R"('\x7F')",
      R"('\u{1F600}')",
      R"('\u{1_F6_00}')",
      "'😀'",
      "' '",
      R"('\0')",
      R"(b'x')",
      R"(b'\xFF')",
      R"(b'\'')",
      R"('a'suffix)",
      // strings
      R"("")",
      R"("a\"b")",
      R"("tab\tnl\n\u{e9}\x41")",
      "\"line\\\n      continued\"",
      "\"two\nlines\"",
      "\"crlf\r\nkept\"",
      R"("é")",
      R"("a"suffix)",
      R"("// not a comment")",
      // raw, byte and C strings
      R"(r"raw \n")",
      R"(r#"a "quoted" b"#)",
      R"(r###"x"##y"###)",
      R"(b"bytes\x00\xFF")",
      R"(br"raw")",
      R"(br#"raw " bytes"#)",
      R"(c"cstr\u{e9}")",
      R"(cr"raw c")",
      R"(cr#"raw " c"#)",
      R"(r"")",
      R"(b""s)",
      // integers
      "0",
      "123",
      "1_000",
      "0x1F",
      "0o77",
      "0b1010_1010",
      "0xFFu32",
      "1u8",
      "0x_1",
      "1i128",
      "0usize",
      "0b1e3",
      // floats
      "2.0f32",
      "1.5e-3",
      "1e10",
      "1E+5_f64",
      "1.",
      "0.5",
      "1_000.000_1",
      "1e_3",
      "1.0e10f64",
  };
  for (const std::string& lit : literals) {
    TokenStream t = testing::lex_ok(lit);
    ASSERT_EQ(t.size(), 1u) << lit << " gave " << describe(t);
    EXPECT_TRUE(t[0].is_literal()) << lit;
    EXPECT_EQ(t[0].text, lit);
  }
}

TEST(Lexer, NumbersNextToDotsAndIdentifiers) {
  expect_cases({
      {"1.foo", "lit:1 punct:. ident:foo"},
      {"1..2", "lit:1 punct:.+ punct:. lit:2"},
      {"1..=2", "lit:1 punct:.+ punct:.+ punct:= lit:2"},
      {"1.e3", "lit:1 punct:. ident:e3"},
      {"1._x", "lit:1 punct:. ident:_x"},
      {"x.0.1", "ident:x punct:. lit:0.1"},
      {"1.0.max", "lit:1.0 punct:. ident:max"},
      {"-1", "punct:- lit:1"},
      {"0x1.5", "lit:0x1 punct:. lit:5"},
      {"1.5.0", "lit:1.5 punct:. lit:0"},
  });
}

TEST(Lexer, Identifiers) {
  expect_cases({
      {"foo _ _x x1 Self", "ident:foo ident:_ ident:_x ident:x1 ident:Self"},
      {"r#type r#match r#r", "ident:r#type ident:r#match ident:r#r"},
      {"r b c br cr rb", "ident:r ident:b ident:c ident:br ident:cr ident:rb"},
      {"été 変数 naïve_x µs", "ident:été ident:変数 ident:naïve_x ident:µs"},
      {"a\u2028b\u200Ec", "ident:a ident:b ident:c"},  // line separator and LRM are whitespace
  });
  TokenStream raw = testing::lex_ok("r#type");
  ASSERT_EQ(raw.size(), 1u);
  EXPECT_TRUE(raw[0].raw);
  EXPECT_EQ(raw[0].text, "type");
}

TEST(Lexer, LifetimesAndCharacters) {
  expect_cases({
      {"'a", "punct:'+ ident:a"},
      {"'static", "punct:'+ ident:static"},
      {"'_", "punct:'+ ident:_"},
      {"'r#a", "punct:'+ ident:r#a"},
      {"'é", "punct:'+ ident:é"},
      {"<'a, 'b: 'a>", "punct:<+ punct:'+ ident:a punct:, punct:'+ ident:b punct:: punct:'+ ident:a punct:>"},
      {"&'a str", "punct:&+ punct:'+ ident:a ident:str"},
      {"'a' 'a", "lit:'a' punct:'+ ident:a"},
      {R"('\n' '\u{1F600}' '(' ' ')", R"(lit:'\n' lit:'\u{1F600}' lit:'(' lit:' ')"},
      {"f::<'a>", "ident:f punct::+ punct::+ punct:<+ punct:'+ ident:a punct:>"},
      {"'a: loop {}", "punct:'+ ident:a punct:: ident:loop {}"},
  });
}

TEST(Lexer, PunctuationSpacing) {
  expect_cases({
      {"a::b", "ident:a punct::+ punct:: ident:b"},
      {"-> >>= ..= #!", "punct:-+ punct:> punct:>+ punct:>+ punct:= punct:.+ punct:.+ punct:= punct:#+ punct:!"},
      {"a: b", "ident:a punct:: ident:b"},
      {"~ @ $ ? % ^ |", "punct:~ punct:@ punct:$ punct:? punct:% punct:^ punct:|"},
      {"x>()", "ident:x punct:> ()"},
      // A comment right after a punctuation character counts as whitespace.
      {"+/* c */+ +// c\n+ +///d\n", "punct:+ punct:+ punct:+ punct:+ punct:+ punct:# [ident:doc punct:= lit:r\"d\"]"},
  });
}

TEST(Lexer, GroupsNest) {
  expect_cases({
      {"f(a, [b; 2], { c })", "ident:f (ident:a punct:, [ident:b punct:; lit:2] punct:, {ident:c})"},
      {"(((())))", "(((())))"},
      {"{}[]()", "{} [] ()"},
  });
}

TEST(Lexer, CommentsAreDroppedAndBlockCommentsNest) {
  expect_cases({
      {"a // line\nb", "ident:a ident:b"},
      {"a /* x /* y */ z */ b", "ident:a ident:b"},
      {"a /*/ still comment */ b", "ident:a ident:b"},
      {"a /**/ b /***/ c //// d\n e", "ident:a ident:b ident:c ident:e"},
      {"/* \"*/\" */\"", "lit:\" */\""},  // quotes mean nothing inside a comment
      {"// é ✓ 😀\nx", "ident:x"},
  });
}

TEST(Lexer, DocCommentsBecomeAttributes) {
  expect_cases({
      {"/// text\nx", R"(punct:# [ident:doc punct:= lit:r" text"] ident:x)"},
      {"//! inner", R"(punct:#+ punct:! [ident:doc punct:= lit:r" inner"])"},
      {"/** block */", R"(punct:# [ident:doc punct:= lit:r" block "])"},
      {"/*! inner\n block */", "punct:#+ punct:! [ident:doc punct:= lit:r\" inner\n block \"]"},
      {"/** a /* nested */ b */", R"(punct:# [ident:doc punct:= lit:r" a /* nested */ b "])"},
      {"///", R"(punct:# [ident:doc punct:= lit:r""])"},
      {"/*!*/", R"(punct:#+ punct:! [ident:doc punct:= lit:r""])"},
      {R"(/// say "hi")", R"(punct:# [ident:doc punct:= lit:r#" say "hi""#])"},
      {R"(/// a "# b "## c)", R"(punct:# [ident:doc punct:= lit:r###" a "# b "## c"###])"},
      {"/// # heading", R"(punct:# [ident:doc punct:= lit:r" # heading"])"},
      {"/// crlf\r\nx", R"(punct:# [ident:doc punct:= lit:r" crlf"] ident:x)"},
      {"/** a\r\n b */", "punct:# [ident:doc punct:= lit:r\" a\n b \"]"},
      {"//// not doc\n/***/ /**/", ""},
  });
}

TEST(Lexer, DocCommentLiteralHoldsTheTextVerbatim) {
  for (std::string text : {" plain", " \"", " \"#", " x\"##\"# y", R"( \n not an escape)"}) {
    TokenStream t = testing::lex_ok("///" + text);
    ASSERT_EQ(t.size(), 2u);
    const std::string& lit = t[1].stream[2].text;
    const std::size_t hashes = lit.find('"') - 1;
    const std::string close = "\"" + std::string(hashes, '#');
    EXPECT_EQ(lit.substr(hashes + 2, lit.size() - 2 * hashes - 3), text) << lit;
    EXPECT_EQ(lit.find(close, hashes + 2), lit.size() - close.size()) << "terminator inside " << lit;
  }
}

TEST(Lexer, ShebangAndByteOrderMarkAreSkipped) {
  expect_cases({
      {"#!/usr/bin/env run\nfn", "ident:fn"},
      {"#![allow(x)]", "punct:#+ punct:! [ident:allow (ident:x)]"},
      {"\xEF\xBB\xBF"
       "fn",
       "ident:fn"},
  });
}

// Printed tokens that begin with `#!` must not read back as a shebang line.
TEST(Lexer, PrintedTokensStartingWithHashBangLexBack) {
  const TokenStream cases[] = {
      {TokenTree::punct('#', Spacing::Joint), TokenTree::punct('!'), TokenTree::ident("x")},
      {TokenTree::punct('#', Spacing::Joint), TokenTree::punct('!')},
      {TokenTree::punct('#', Spacing::Joint), TokenTree::punct('!'), TokenTree::group(Delimiter::Bracket, {})},
  };
  for (const TokenStream& tokens : cases) {
    LexResult back = lex(to_string(tokens));
    ASSERT_TRUE(back.ok()) << to_string(tokens);
    EXPECT_TRUE(tokens_equal(back.tokens, tokens)) << "`" << to_string(tokens) << "` lexed back differently";
  }
}

TEST(Lexer, SpansRecordPositions) {
  SpanTable spans;
  //                                  line 1: `fn é(x) {`  line 2: `  'a 1u8 /// d`  line 3: `}`
  LexResult r = lex("fn é(x) {\n  'a 1u8 /// d\n}", &spans);
  ASSERT_TRUE(r.ok());
  const TokenStream& t = r.tokens;
  ASSERT_EQ(t.size(), 4u);  // fn é (x) {...}
  auto pos = [&](SpanId id) {
    const SourceSpan& s = spans.at(id);
    return std::to_string(s.lo) + ".." + std::to_string(s.hi) + " " + std::to_string(s.line) + ":" +
           std::to_string(s.column) + "-" + std::to_string(s.end_line) + ":" + std::to_string(s.end_column);
  };
  EXPECT_EQ(pos(t[0].span), "0..2 1:1-1:3");
  EXPECT_EQ(pos(t[1].span), "3..5 1:4-1:5");  // é is two bytes, one column
  EXPECT_EQ(pos(t[2].span), "5..8 1:5-1:8");  // the group covers its parentheses
  EXPECT_EQ(pos(t[2].stream[0].span), "6..7 1:6-1:7");
  EXPECT_EQ(pos(t[3].span), "9..27 1:9-3:2");
  const TokenStream& body = t[3].stream;
  ASSERT_EQ(body.size(), 5u);  // ' a 1u8 # [...]
  EXPECT_EQ(pos(body[0].span), "13..14 2:3-2:4");
  EXPECT_EQ(pos(body[1].span), "14..15 2:4-2:5");
  EXPECT_EQ(pos(body[2].span), "16..19 2:6-2:9");
  // A doc comment's tokens all take the comment's span.
  EXPECT_EQ(pos(body[3].span), "20..25 2:10-2:15");
  EXPECT_EQ(body[4].span, body[3].span);
  for (const TokenTree& inner : body[4].stream) EXPECT_EQ(inner.span, body[3].span);
  // Every token got its own id, except the doc comment's shared one.
  EXPECT_EQ(spans.size(), 1u + 4 + 1 + 4);

  // Without a table every span is the call site.
  LexResult plain = lex("fn f(x) { 'a }");
  ASSERT_TRUE(plain.ok());
  std::vector<const TokenStream*> todo{&plain.tokens};
  while (!todo.empty()) {
    const TokenStream* s = todo.back();
    todo.pop_back();
    for (const TokenTree& tt : *s) {
      EXPECT_EQ(tt.span, kCallSite);
      if (tt.is_group()) todo.push_back(&tt.stream);
    }
  }
}

struct Malformed {
  std::string source;
  std::string message;
  std::size_t offset, line, column;
};

TEST(Lexer, MalformedInputIsReportedWithItsPosition) {
  const std::vector<Malformed> cases = {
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
      {R"(c"\u{0}")", "null characters in C string literals are not supported", 2, 1, 3},
      {"\"bare\rcr\"", "bare CR not allowed in string, use `\\r` instead", 5, 1, 6},
      {"/// bare\rcr", "bare CR not allowed in doc-comment", 8, 1, 9},
      {"a /* b /* c */", "unterminated block comment", 2, 1, 3},
      {"/** doc", "unterminated block doc-comment", 0, 1, 1},
      {"a \\ b", "unknown start of token: \\", 2, 1, 3},
      {"a \x01", "unknown start of token: \\u{1}", 2, 1, 3},
      {"a\u00A0b", "unknown start of token: \\u{a0}", 1, 1, 2},  // no-break space is not whitespace
      {"x → y", "unknown start of token: →", 2, 1, 3},
      {"r#_", "`_` cannot be a raw identifier", 0, 1, 1},
      {"r#self", "`self` cannot be a raw identifier", 0, 1, 1},
      {"0x", "no valid digits found for number", 0, 1, 1},
      {"0b_", "no valid digits found for number", 0, 1, 1},
      {"0b102", "invalid digit for a base 2 literal", 4, 1, 5},
      {"0o8", "invalid digit for a base 8 literal", 2, 1, 3},
      {"1e", "expected at least one digit in exponent", 1, 1, 2},
      {"1.5e+_", "expected at least one digit in exponent", 3, 1, 4},
      {"f(a]", "mismatched closing delimiter: `]` does not close the `(` at line 1, column 2", 3, 1, 4},
      {"a )", "unexpected closing delimiter: `)`", 2, 1, 3},
      {"{ (\n}", "mismatched closing delimiter: `}` does not close the `(` at line 1, column 3", 4, 2, 1},
      {"{ ( )", "unclosed delimiter `{`", 0, 1, 1},
      {std::string(257, '[') + std::string(257, ']'), "delimiters nested more than 256 levels deep", 256, 1, 257},
      {"a \xFF b", "invalid UTF-8 in source", 2, 1, 3},
      {"\"\xC3\x28\"", "invalid UTF-8 in source", 1, 1, 2},
      {"\"\\\xFF\"", "invalid UTF-8 in source", 2, 1, 3},  // after a backslash
      {"// \xE2\x82", "invalid UTF-8 in source", 3, 1, 4},
      {"/* \xED\xA0\x80 */", "invalid UTF-8 in source", 3, 1, 4},  // an encoded surrogate
      {"\xC0\xAF", "invalid UTF-8 in source", 0, 1, 1},            // an overlong form
      {"fn f() {\n    let é = \"x;\n}", "unterminated double quote string", 22, 2, 13},
      {"\xEF\xBB\xBF\"", "unterminated double quote string", 3, 1, 1},  // the byte-order mark has no column
  };
  EXPECT_TRUE(lex(std::string(256, '(') + std::string(256, ')')).ok());
  for (const Malformed& c : cases) {
    LexResult r = lex(c.source);
    ASSERT_FALSE(r.ok()) << "accepted: " << c.source;
    EXPECT_EQ(r.error->message, c.message) << c.source;
    EXPECT_EQ(r.error->offset, c.offset) << c.source;
    EXPECT_EQ(r.error->line, c.line) << c.source;
    EXPECT_EQ(r.error->column, c.column) << c.source;
  }
}

// Realistic items, with the constructs that printing must keep apart or together.
const char* const kItems[] = {
    R"(/// A packed record.
#[repr(C, packed)]
#[derive(Copy, Clone, ULE)]
pub struct Foo<'a, T: ?Sized + 'static, const N: usize = 3> where T: Into<Vec<u8>> {
    pub a: &'a [u8; N], //! odd but legal here
    b: r#type::Inner<<T as Tr>::X>,
    c: fn(&'a str) -> Result<(), Box<dyn Error + 'a>>,
}
)",
    R"(#[make_varule(FooULE)]
#[tessera::derive(Serialize, Debug)]
enum E { A = 0x1F, B = 1 << 2, C = -1_i8 as isize, D { x: f32 } = 2.5e3 as isize, }
)",
    R"(impl<'de> Visitor<'de> for V { fn f(&self) -> bool { let s = r##"a"#b"##; x >>= 1; y..=z; 'l: loop { break 'l; } b'\'' == b"\n"[0] } }
)",
};

TEST(Lexer, PrintedTokensLexBackToTheSameTokens) {
  for (const char* item : kItems) {
    TokenStream first = testing::lex_ok(item);
    ASSERT_FALSE(first.empty());
    std::string printed = to_string(first);
    TokenStream second = testing::lex_ok(printed);
    EXPECT_TRUE(tokens_equal(first, second)) << item << "\nprinted as\n" << printed;
    EXPECT_EQ(describe(first), describe(second));
  }
}

TEST(Lexer, AnyBytesGiveTokensOrAnErrorInsideTheSource) {
  // Every prefix and every single-byte change of a realistic item: never a
  // crash or an out-of-bounds read (checked under the sanitizers), and an
  // error position always inside the source.
  const std::string base = std::string(kItems[0]) + kItems[2];
  const char replacements[] = {'"', '\'', '\\', '/', '*', '#', 'r', 'b', '(', '}', '\n', '\xFF', '\xE2', '0', 'e'};
  std::size_t failures = 0;
  auto check = [&](std::string_view s) {
    LexResult r = lex(s);
    if (r.ok()) return;
    ++failures;
    ASSERT_LE(r.error->offset, s.size()) << s;
    ASSERT_GE(r.error->line, 1u);
    ASSERT_GE(r.error->column, 1u);
    ASSERT_FALSE(r.error->message.empty());
  };
  for (std::size_t n = 0; n <= base.size(); ++n) check(std::string_view(base).substr(0, n));
  for (std::size_t i = 0; i < base.size(); ++i) {
    for (char c : replacements) {
      std::string s = base;
      s[i] = c;
      check(s);
    }
  }
  EXPECT_GT(failures, 0u);  // the mutations did reach the error paths
}

}  // namespace
}  // namespace tessera
