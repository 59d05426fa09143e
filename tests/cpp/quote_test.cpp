// Templates: interpolation, literal `#`, nested groups, spans and spacing at
// the seams, misuse as internal errors, the compiled form kept
// out of the expansion's arena; token builders, join helpers and compile
// errors.
#include "syntax/quote.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "syntax/diagnostics.h"
#include "syntax/lexer.h"

namespace tessera {
namespace {

std::string str(Str s) { return std::string(s.ptr, s.len); }

// Every test runs in an expansion's arena of its own.
class Quote : public ::testing::Test {
 protected:
  ArenaScope scope_;
};
using Template_ = Quote;
using Builders = Quote;

Tokens lex_ok(Str source, SpanTable* spans = nullptr) {
  Tokens out;
  const LexError* error = lex(source, out, spans);
  EXPECT_EQ(error, nullptr) << str(source) << ": " << (error ? str(error->message) : "");
  return out;
}

// Tokens lexed from `source`, every one at span `span`.
Tokens spanned(Str source, SpanId span) { return respan(lex_ok(source), span); }

::testing::AssertionResult TokensEq(Tokens actual, const char* expected) {
  const Tokens want = lex_ok(Str::of(expected));
  if (tokens_equal(actual, want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got `" << str(to_string(actual)) << "`\nwant `" << str(to_string(want))
                                       << "`";
}
#define EXPECT_TOKENS(actual, expected) EXPECT_TRUE(TokensEq((actual), (expected)))

// What `run()` aborts with, caught by a handler of the test's own (the C
// ABI's guard is tested in abi_test); "(no internal error)" when it returns.
// `run` must leave nothing with a destructor alive where it may abort.
struct Catcher {
  AbortHandler handler;
  std::jmp_buf back;
};

std::string internal_error_of(void (*run)()) {
  Catcher catcher{};
  catcher.handler.jump = [](AbortHandler* self) { std::longjmp(reinterpret_cast<Catcher*>(self)->back, 1); };
  push_abort_handler(&catcher.handler);
  if (setjmp(catcher.back) != 0) return str(catcher.handler.message);
  run();
  pop_abort_handler(&catcher.handler);
  return "(no internal error)";
}

TEST_F(Template_, InterpolatesIdentsTokensTypesAndAbsentValues) {
  static const Template tpl(R"(
      #vis struct #name #generics { field: #ty, }
      impl #name { const X: usize = #n; #extra }
  )");
  Ident name{"FooULE", false, 7};
  Visibility vis{lex_ok("pub(crate)")};
  Type ty;
  ty.tokens = lex_ok("Vec<u8>");
  Tokens generics = lex_ok("<'a, T>");
  Tokens absent;
  Tokens out = tpl.expand(
      {{"vis", vis}, {"name", name}, {"generics", generics}, {"ty", ty}, {"n", lit_usize(4)}, {"extra", absent}});
  EXPECT_TOKENS(out, R"(
      pub(crate) struct FooULE<'a, T> { field: Vec<u8>, }
      impl FooULE { const X: usize = 4usize; }
  )");
  EXPECT_TOKENS(tpl.expand({{"vis", Visibility{}},
                            {"name", name},
                            {"generics", absent},
                            {"ty", ty},
                            {"n", lit_int(1)},
                            {"extra", lex_ok("fn f() {}")}}),
                "struct FooULE { field: Vec<u8>, } impl FooULE { const X: usize = 1; fn f() {} }");
}

TEST_F(Template_, HashStaysLiteralExceptBeforeAnIdentifier) {
  static const Template tpl(R"(#[doc = #text] #![allow(x)] #"s" # #1 { #[inline] fn #f() {} })");
  EXPECT_TOKENS(tpl.expand({{"text", lit_str("hi")}, {"f", make_ident("go")}}),
                R"(#[doc = "hi"] #![allow(x)] #"s" # #1 { #[inline] fn go() {} })");
  static const Template at_end("x #");
  EXPECT_TOKENS(at_end.expand({}), "x #");
}

TEST_F(Template_, ReplacesPlaceholdersInsideNestedGroupsAndRepeatedly) {
  static const Template tpl("fn f(#a: [#t; 2]) -> (#t, { #a }) { [#a, #a] }");
  Tokens out = tpl.expand({{"a", make_ident("x")}, {"t", lex_ok("Option<u8>")}});
  EXPECT_TOKENS(out, "fn f(x: [Option<u8>; 2]) -> (Option<u8>, { x }) { [x, x] }");
  // Every Open is linked to its own Close.
  for (std::uint32_t i = 0; i < out.len; ++i) {
    if (!out[i].is_open()) continue;
    const Token& close = out[i + out[i].match];
    EXPECT_TRUE(close.is_close()) << i;
    EXPECT_EQ(close.match, out[i].match) << i;
    EXPECT_EQ(close.delimiter, out[i].delimiter) << i;
  }
}

TEST_F(Template_, FixedTokensTakeTheCallSiteAndInterpolatedOnesKeepTheirSpans) {
  static const Template tpl("impl #name { fn f() -> #ty { #ty::new() } }");
  Tokens out = tpl.expand({{"name", make_ident("Foo", 3)}, {"ty", spanned("Bar<u8>", 5)}});
  std::vector<SpanId> spans;
  for (const Token& t : out) spans.push_back(t.span);
  // impl Foo { fn f ( ) - > Bar < u8 > { Bar < u8 > : : new ( ) } }
  const std::vector<SpanId> expected = {0, 3, 0, 0, 0, 0, 0, 0, 0, 5, 5, 5, 5, 0, 5, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(spans, expected);
}

TEST_F(Template_, SpacingAtTheSeamsFollowsTheTemplateText) {
  Tokens ty = lex_ok("Vec<u8>,");
  ty.len -= 1;  // its `>` is joint with the comma it was lexed before
  ASSERT_EQ(ty.back().spacing, Spacing::Joint);
  const Tokens lt = lifetime("a");
  const Tokens none;

  struct Case {
    const char* source;
    Tokens value;
    const char* expected;
    std::uint32_t index;  // the token whose spacing the seam decides
    Spacing spacing;
  };
  // One template per case: a Template is built once per source, here for the test's lifetime.
  static const Template nested("Foo<#v>");
  static const Template assign("let x: #v = y; let z: #v;");
  static const Template reference("&#v T, & #v U, <#v>");
  static const Template empty("a =#v= b");
  static const Template empty_spaced("a =#v = b");
  static const Template joined_value("#v::x");
  const std::vector<std::pair<const Template*, Case>> cases = {
      {&nested, {"nested", ty, "Foo<Vec<u8>>", 5, Spacing::Joint}},                          // `>>`, as the text reads
      {&assign, {"assign", ty, "let x: Vec<u8> = y; let z: Vec<u8>;", 6, Spacing::Alone}},   // never `>=`
      {&assign, {"assign", ty, "let x: Vec<u8> = y; let z: Vec<u8>;", 16, Spacing::Joint}},  // `>;` as written
      {&reference, {"reference", lt, "&'a T, & 'a U, <'a>", 0, Spacing::Joint}},
      {&reference, {"reference", lt, "&'a T, & 'a U, <'a>", 5, Spacing::Alone}},
      {&reference, {"reference", lt, "&'a T, & 'a U, <'a>", 10, Spacing::Joint}},
      {&empty, {"empty", none, "a == b", 1, Spacing::Joint}},  // joined across nothing, as the text does
      {&empty_spaced, {"empty spaced", none, "a = = b", 1, Spacing::Alone}},
      {&joined_value, {"joined value", punct_seq("&"), "&::x", 0, Spacing::Joint}},
  };
  for (const auto& [tpl, c] : cases) {
    Tokens out = tpl->expand({{"v", c.value}});
    EXPECT_TOKENS(out, c.expected);
    ASSERT_LT(c.index, out.len) << c.source;
    EXPECT_EQ(out[c.index].spacing, c.spacing) << c.source << ": token " << c.index;
  }

  // An identifier after the seam leaves the punctuation alone.
  static const Template path("#p::#name");
  Tokens out = path.expand({{"p", make_ident("a")}, {"name", make_ident("b")}});
  EXPECT_TOKENS(out, "a::b");
  EXPECT_EQ(out[1].spacing, Spacing::Joint);
  EXPECT_EQ(out[2].spacing, Spacing::Alone);
  EXPECT_EQ(str(to_string(empty.expand({{"v", none}}))), "a == b");
}

TEST_F(Template_, ExpandIntoAppendsAfterWhatTheBufferHolds) {
  static const Template tpl("#x;");
  TokenBuf out;
  out.append(lex_ok("let a = 1;"));
  tpl.expand_into(out, {{"x", make_ident("b")}});
  EXPECT_TOKENS(out.view(), "let a = 1; b;");
  // Inside a group that is still open.
  TokenBuf grouped;
  grouped.open(Delimiter::Brace);
  tpl.expand_into(grouped, {{"x", lex_ok("(c)")}});
  grouped.close();
  EXPECT_TOKENS(grouped.view(), "{ (c); }");
}

TEST_F(Template_, CompiledFormLivesOutsideTheExpansionArena) {
  // The template is built during an expansion but must not allocate in its arena.
  static const Template* tpl = nullptr;
  {
    ArenaScope first_expansion;
    // A source in memory that dies with the expansion: the template keeps its own copy.
    Str source = copy_str("struct #name { doc: [u8; 2] } /// text\nfn f() {}");
    Arena* const current = &arena();
    // Two one-byte allocations are adjacent unless something was allocated between them.
    const char* probe = make_raw<char>(1);
    static const Template built(source);
    tpl = &built;
    EXPECT_EQ(&arena(), current);  // the expansion's arena is current again
    EXPECT_EQ(make_raw<char>(1), probe + 1);
    std::memset(const_cast<char*>(source.ptr), '?', source.len);
  }
  {
    ArenaScope second_expansion;
    EXPECT_TOKENS(tpl->expand({{"name", make_ident("Foo")}}),
                  "struct Foo { doc: [u8; 2] } #[doc = r\" text\"] fn f() {}");
  }
}

TEST_F(Template_, MisuseIsAnInternalError) {
  struct Case {
    const char* name;
    void (*run)();
    const char* message;
  };
  const std::vector<Case> cases = {
      {"missing",
       [] {
         static const Template tpl("fn #name() -> #ty {}");
         tpl.expand({{"name", make_ident("f")}});
       },
       "template argument `ty` is missing"},
      {"unknown",
       [] {
         static const Template tpl("fn #name() -> #ty {}");
         tpl.expand({{"name", make_ident("f")}, {"ty", make_ident("u8")}, {"other", make_ident("x")}});
       },
       "template has no placeholder `#other`"},
      {"twice",
       [] {
         static const Template tpl("fn #name() -> #ty {}");
         tpl.expand({{"ty", make_ident("u8")}, {"name", make_ident("f")}, {"ty", make_ident("u8")}});
       },
       "template argument `ty` is given twice"},
      {"out of order is fine",
       [] {
         static const Template tpl("fn #name() -> #ty {}");
         tpl.expand({{"ty", make_ident("u8")}, {"name", make_ident("f")}});
       },
       "(no internal error)"},
      {"repetition",
       [] {
         static const Template tpl("a #(#x),*");
         tpl.expand({{"x", make_ident("f")}});
       },
       "template repetition `#(...)` is not supported; build the list with a loop and join()"},
      {"does not lex",
       [] {
         static const Template tpl("fn f() {\n \"open }");
         tpl.expand({});
       },
       "template does not lex: unterminated double quote string at line 2, column 2 of:\nfn f() {\n \"open }"},
      {"unbalanced",
       [] {
         static const Template tpl("fn f() { )");
         tpl.expand({});
       },
       nullptr},
      {"33 placeholders",
       [] {
         static const Template tpl(
             "#a0 #a1 #a2 #a3 #a4 #a5 #a6 #a7 #a8 #a9 #b0 #b1 #b2 #b3 #b4 #b5 #b6 #b7 #b8 #b9 "
             "#c0 #c1 #c2 #c3 #c4 #c5 #c6 #c7 #c8 #c9 #d0 #d1 #d0 #d2");
         tpl.expand({});
       },
       "template has more than 32 distinct placeholders"},
  };
  for (const Case& c : cases) {
    const std::string first = internal_error_of(c.run);
    if (c.message == nullptr) {
      EXPECT_EQ(first.rfind("template does not lex: ", 0), 0u) << c.name << ": " << first;
    } else {
      EXPECT_EQ(first, c.message) << c.name;
    }
    // The template stays built: expanding it again says the same.
    EXPECT_EQ(internal_error_of(c.run), first) << c.name;
  }
  // A template that does not compile can be built outside any guard; only expanding it aborts.
  static const Template broken("#(x)");
  (void)broken;
}

TEST_F(Template_, ThirtyTwoPlaceholdersAreEnough) {
  static const Template tpl(
      "#a0 #a1 #a2 #a3 #a4 #a5 #a6 #a7 #a8 #a9 #b0 #b1 #b2 #b3 #b4 #b5 #b6 #b7 #b8 #b9 "
      "#c0 #c1 #c2 #c3 #c4 #c5 #c6 #c7 #c8 #c9 #d0 #d1 #d0");
  std::vector<std::string> names;
  for (char group : {'a', 'b', 'c'})
    for (char digit = '0'; digit <= '9'; ++digit) names.push_back(std::string{group, digit});
  names.push_back("d0");
  names.push_back("d1");
  // The arguments in reverse order, each the literal of its number.
  std::vector<Arg> args;
  for (std::size_t i = names.size(); i-- > 0;) args.push_back(Arg(Str(names[i].data(), names[i].size()), lit_int(i)));
  TokenBuf out;
  // initializer_list cannot be built from a vector: expand one list of 32 at once.
  tpl.expand_into(out, {args[0],  args[1],  args[2],  args[3],  args[4],  args[5],  args[6],  args[7],
                        args[8],  args[9],  args[10], args[11], args[12], args[13], args[14], args[15],
                        args[16], args[17], args[18], args[19], args[20], args[21], args[22], args[23],
                        args[24], args[25], args[26], args[27], args[28], args[29], args[30], args[31]});
  EXPECT_TOKENS(out.view(), "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 30");
}

TEST_F(Builders, StringLiteralEscapes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", R"("plain")"},
      {"", R"("")"},
      {"a\\b", R"("a\\b")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"l1\nl2\r\tx", R"("l1\nl2\r\tx")"},
      {std::string("nul\0 bell\x07 del\x7f esc\x1b", 20), R"("nul\u{0} bell\u{7} del\u{7f} esc\u{1b}")"},
      {"é ✓ 'q' 🦀", R"("é ✓ 'q' 🦀")"},
      {"bad \xFF byte \xE2\x82", R"("bad \u{fffd} byte \u{fffd}\u{fffd}")"},
  };
  for (const auto& [text, literal] : cases) {
    const Str out = string_literal(Str(text.data(), text.size()));
    EXPECT_EQ(str(out), literal);
    // What it produces is one valid string literal.
    Tokens lexed = lex_ok(out);
    EXPECT_EQ(lexed.len, 1u) << literal;
  }
  EXPECT_EQ(lit_str("x", 4).span, 4u);
  EXPECT_EQ(str(lit_str("a\"b").text), R"("a\"b")");
}

// Plain text is scanned a word at a time: a character that needs escaping is
// found wherever it sits in a long text, also right at the end of a word.
TEST_F(Builders, StringLiteralEscapesAtEveryOffset) {
  const std::vector<std::pair<std::string, std::string>> specials = {
      {"\\", R"(\\)"},
      {"\"", R"(\")"},
      {"\n", R"(\n)"},
      {std::string(1, '\x1f'), R"(\u{1f})"},
      {"\x7f", R"(\u{7f})"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xFF", R"(\u{fffd})"},
      {" ", " "},
      {"~", "~"},
  };
  const std::string plain = "abcdefghijklmnopqrstuvwx";
  for (const auto& [special, escaped] : specials) {
    for (std::size_t at = 0; at <= plain.size(); ++at) {
      std::string text = plain, expected = plain;
      text.insert(at, special);
      expected.insert(at, escaped);
      expected.insert(0, 1, '"');
      expected.push_back('"');
      EXPECT_EQ(str(string_literal(Str(text.data(), text.size()))), expected) << "at " << at << ": " << escaped;
    }
  }
}

TEST_F(Builders, TokenShapes) {
  const std::vector<std::pair<Token, const char*>> literals = {
      {lit_int(0), "0"},        {lit_int(42), "42"},    {lit_int(18446744073709551615u), "18446744073709551615"},
      {lit_usize(3), "3usize"}, {lit_u8(255), "255u8"},
  };
  for (const auto& [token, text] : literals) {
    EXPECT_TRUE(token.is_literal());
    EXPECT_EQ(str(token.text), text);
  }
  EXPECT_EQ(lit_usize(7, 8).span, 8u);

  const Token raw = make_ident("r#type", 2);
  EXPECT_TRUE(raw.raw);
  EXPECT_EQ(str(raw.text), "type");
  EXPECT_EQ(raw.span, 2u);
  const Token plain = make_ident("größe");
  EXPECT_FALSE(plain.raw);
  EXPECT_EQ(str(plain.text), "größe");

  const Tokens colons = punct_seq("::", 6);
  ASSERT_EQ(colons.len, 2u);
  EXPECT_EQ(colons[0].spacing, Spacing::Joint);
  EXPECT_EQ(colons[1].spacing, Spacing::Alone);
  EXPECT_EQ(colons[1].span, 6u);
  EXPECT_TOKENS(punct_seq("->"), "->");
  EXPECT_TRUE(punct_seq("").empty());

  EXPECT_TOKENS(lifetime("de"), "'de");
  EXPECT_TOKENS(lifetime("'_"), "'_");
  EXPECT_EQ(lifetime("a")[0].spacing, Spacing::Joint);
  EXPECT_EQ(lifetime("a", 3)[1].span, 3u);
}

TEST_F(Builders, MisuseAbortsWithTheMessage) {
  struct Case {
    void (*run)();
    const char* message;
  };
  const std::vector<Case> cases = {
      {[] { lit_u8(256); }, "lit_u8: 256 does not fit in u8"},
      {[] { make_ident("Foo<T>"); }, "`Foo<T>` is not an identifier"},
      {[] { make_ident("r#"); }, "`` is not an identifier"},
      {[] { make_ident("1a"); }, "`1a` is not an identifier"},
      {[] { make_ident(""); }, "`` is not an identifier"},
      {[] { punct_seq(":a"); }, "punct_seq: `:a` is not a run of punctuation characters"},
      {[] { punct_seq("'"); }, "punct_seq: `'` is not a run of punctuation characters"},
      {[] { lifetime("'"); }, "`` is not an identifier"},
      {[] { join({}, 'x'); }, "separator `x` is not a punctuation character"},
      {[] { join_terminated({}, '\''); }, "separator `'` is not a punctuation character"},
  };
  for (const Case& c : cases) EXPECT_EQ(internal_error_of(c.run), c.message);
}

Vec<Tokens> vec_of(std::initializer_list<const char*> sources) {
  Vec<Tokens> out;
  for (const char* s : sources) out.push(lex_ok(Str::of(s)));
  return out;
}

TEST_F(Builders, JoinHelpers) {
  const Vec<Tokens> items = vec_of({"a", "Vec<u8>", "c: T"});
  EXPECT_TOKENS(join(items), "a, Vec<u8>, c: T");
  EXPECT_EQ(join(items)[5].spacing, Spacing::Joint);  // `>,` as written text lexes
  EXPECT_TOKENS(join(items, '+'), "a + Vec<u8> + c: T");
  EXPECT_EQ(join(items, '+')[5].spacing, Spacing::Alone);
  EXPECT_TOKENS(join({}), "");
  EXPECT_TOKENS(join(vec_of({"x"})), "x");
  EXPECT_TOKENS(join(vec_of({"'a", "'b"})), "'a, 'b");
  EXPECT_TOKENS(join(vec_of({"(x)", "[y]"})), "(x), [y]");
  EXPECT_TOKENS(join_terminated(items), "a; Vec<u8>; c: T;");
  EXPECT_TOKENS(join_terminated({}), "");
  EXPECT_TOKENS(join_terminated(vec_of({"x"}), ','), "x,");
  EXPECT_TOKENS(tuple_elems(vec_of({"u8"})), "u8,");
  EXPECT_TOKENS(tuple_elems(vec_of({"u8", "u16"})), "u8, u16");
  EXPECT_TOKENS(tuple_elems({}), "");
  // The items themselves are not changed by the spacing of the copy.
  EXPECT_EQ(items[1].back().spacing, Spacing::Alone);
}

TEST_F(Builders, CompileErrorUnderlinesTheNode) {
  const Error* error = error_at("bad \"type\"", SpanRange{3, 9});
  const Tokens out = to_compile_error(*error);
  EXPECT_TOKENS(out, R"(::core::compile_error! { "bad \"type\"" })");
  std::vector<SpanId> spans;
  for (const Token& t : out) spans.push_back(t.span);
  EXPECT_EQ(spans, (std::vector<SpanId>{3, 3, 3, 3, 3, 3, 3, 9, 9, 9}));
  EXPECT_EQ(out[0].spacing, Spacing::Joint);
  EXPECT_EQ(out[1].spacing, Spacing::Alone);
  EXPECT_EQ(out[6].spacing, Spacing::Alone);
  EXPECT_EQ(out[7].match, 2u);
}

}  // namespace
}  // namespace tessera
