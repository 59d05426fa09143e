// tessera-expand's printing: its own layout re-lexes to exactly the tokens it
// was given and reads like formatted Rust; rustfmt is used only when its
// output is the same program.
#include <fstream>
#include <string>

#include "adapters/cli/expand.h"
#include "adapters/cli/format.h"
#include "adapters/cli/layout.h"
#include "adapters/cli/rustfmt.h"
#include "tests/cpp/shared_corpus.h"
#include "tests/cpp/test_util.h"

namespace tessera::cli {
namespace {

using testing::lex_ok;
using testing::str;

// Each test's tokens live in an arena of its own.
class Layout : public testing::ArenaTest {};
class Format : public testing::ArenaTest {};

::testing::AssertionResult RoundTrips(Tokens tokens) {
  std::string printed = layout(tokens);
  Tokens relexed = lex_ok(printed);
  if (tokens_equal(relexed, tokens)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "layout changed the tokens:\n  in:  " << str(to_string(tokens))
                                       << "\n  out: " << printed;
}

TEST_F(Layout, EveryCorpusItemRoundTrips) {
  TESSERA_OPEN_CORPUS_OR_SKIP(corpus);
  std::size_t items = 0;
  for (std::string line; std::getline(corpus, line); ++items) {
    for (const char* member : {"text", "raw"}) {
      std::optional<std::string> source = ::tessera::testing::corpus_member(line, member);
      ASSERT_TRUE(source) << line;
      ASSERT_TRUE(RoundTrips(lex_ok(*source))) << member << " of corpus line " << items + 1;
    }
  }
  EXPECT_EQ(items, 2000u);
}

TEST_F(Layout, KeepsApartWhatMustNotMergeAndTogetherWhatIsJoint) {
  const char* cases[] = {
      "r \"x\" b 'y' br \"z\"",      // prefixes that would make raw or byte literals
      "a 1 1 a 1u8",                 // words next to words
      "x.0 .1 f(1 .) 1 .. 2 1. .x",  // a literal before `.` can become a float
      "self.1.get() 0..n",           // ... but not before a name or a second `.`
      "& &x &&x * *p -- - -x ! !x",  // alone operators before operators
      ": : :: ; ; ;; = = == - > -> < < <<= >>",
      "# [a] #![b] a! = b a != b m!{} m! {}",
      "r#type r#struct 'a '_ &'a [u8] &'static str",
      "Foo<{ N }> Vec<Vec<u8>> <T as Tr>::X <<A as B>::C as D>::E f::<u8>()",
      "a < b > c if a < b { x } else { y } x as *const u8 a-- > b",
      "use a::{b, c::{d, e}}; |x| { a; b } match x { A => {} B => 1, }",
  };
  for (const char* source : cases) EXPECT_TRUE(RoundTrips(lex_ok(source))) << source;
}

TEST_F(Layout, ReadsLikeFormattedRust) {
  const char* source =
      "#[doc = r\" Docs\"] pub struct S<'a> { a: u8, pub b: &'a [u8] } "
      "impl<'a> Tr for S<'a> where u8: Copy { #[inline] fn f(&self, x: u8) -> Option<u8> { if x < 2 { Some(x) } "
      "else { None } } } mod m { use x::{y, z}; const C: [u8; 2] = [0, 1]; }";
  EXPECT_EQ(layout(lex_ok(source)),
            "#[doc = r\" Docs\"]\n"
            "pub struct S<'a> {\n"
            "    a: u8,\n"
            "    pub b: &'a [u8]\n"
            "}\n"
            "\n"
            "impl<'a> Tr for S<'a> where u8: Copy {\n"
            "    #[inline]\n"
            "    fn f(&self, x: u8) -> Option<u8> {\n"
            "        if x < 2 { Some(x) } else { None }\n"
            "    }\n"
            "}\n"
            "\n"
            "mod m {\n"
            "    use x::{y, z};\n"
            "\n"
            "    const C: [u8; 2] = [0, 1];\n"
            "}\n");
}

TEST_F(Format, TreatsOnlyRustfmtsNormalisationsAsTheSameProgram) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"struct A { a: u8 }", "struct A { a: u8, }", true},
      {"fn f() { a(); ; b(); ; }", "fn f() { a(); b(); }", true},
      {"const X: u8 = 0; ;", "const X: u8 = 0;;", true},
      {"impl Tr<A, B> for X {}", "impl Tr<A, B,> for X {}", true},
      {"struct A<T> where T: X { a: T }", "struct A<T> where T: X, { a: T }", true},
      {"f(a, { b })", "f(a { b })", false},
      {"struct P<'a:'b, 'b>(&'a mut (dyn W +'b));", "struct P<'a: 'b, 'b>(&'a mut (dyn W + 'b));", true},
      {"extern fn f() {}", "extern \"C\" fn f() {}", false},
      {"fn f() { a() }", "fn f() { a(); }", false},
      {"a::b", "a: :b", false},
      {"(a,)", "(a, b)", false},
      {"match x { A => { 1 } }", "match x { A => 1, }", false},
  };
  for (const auto& c : cases) EXPECT_EQ(same_program_tokens(lex_ok(c.a), lex_ok(c.b)), c.same) << c.a << " / " << c.b;
}

TEST_F(Format, UsesRustfmtWhenItKeepsTheProgramAndFallsBackOtherwise) {
  if (!run_rustfmt("fn main() {}\n")) GTEST_SKIP() << "rustfmt is not on PATH";
  // Expansions with long generic paths and trailing commas left out, which
  // rustfmt rewrites.
  for (const char* name : {"make_ule_flags", "make_varule_multi"}) {
    std::ifstream in(std::string(TESSERA_EXPAND_DIR) + "/" + name + ".rs");
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Expansion expansion = expand_file(lex_ok(source));
    ASSERT_TRUE(expansion.ok()) << name;
    std::string formatted = format_tokens(expansion.tokens, true);
    EXPECT_NE(formatted, layout(expansion.tokens)) << name << ": rustfmt's output was not used";
    EXPECT_TRUE(same_program_tokens(lex_ok(formatted), expansion.tokens)) << name;
  }

  // Tokens that are not a Rust file: rustfmt fails and the own layout stands.
  Tokens not_rust = lex_ok("struct ; fn fn {}");
  EXPECT_EQ(format_tokens(not_rust, true), layout(not_rust));
}

}  // namespace
}  // namespace tessera::cli
