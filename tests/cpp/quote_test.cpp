// Templates: interpolation, literal `#`, nested groups, spans and spacing at
// the seams; token builders and join helpers.
#include "host/quote.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/diagnostics.h"
#include "host/lexer.h"
#include "tests/cpp/test_util.h"

namespace tessera {
namespace {

using testing::lex_ok;

// Tokens lexed from `source`, every one at span `span`.
TokenStream spanned(std::string_view source, SpanId span) {
  TokenStream t = lex_ok(source);
  respan(t, span);
  return t;
}

void collect_spans(const TokenStream& s, std::vector<SpanId>& out) {
  for (const TokenTree& t : s) {
    out.push_back(t.span);
    if (t.is_group()) collect_spans(t.stream, out);
  }
}

std::string internal_error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const InternalError& e) {
    return e.what();
  }
  return "(no internal error)";
}

TEST(Template, InterpolatesIdentsStreamsTypesAndOptionals) {
  static const Template tpl(R"(
      #vis struct #name #generics { field: #ty, }
      impl #name { const X: usize = #n; #extra }
  )");
  Ident name{"FooULE", false, 7};
  Visibility vis{lex_ok("pub(crate)")};
  Type ty;
  ty.tokens = lex_ok("Vec<u8>");
  std::optional<TokenStream> generics = lex_ok("<'a, T>");
  std::optional<TokenStream> absent;
  TokenStream out = tpl.expand(
      {{"vis", vis}, {"name", name}, {"generics", generics}, {"ty", ty}, {"n", lit_usize(4)}, {"extra", absent}});
  EXPECT_TOKENS(out, R"(
      pub(crate) struct FooULE<'a, T> { field: Vec<u8>, }
      impl FooULE { const X: usize = 4usize; }
  )");
  std::optional<TokenStream> present = lex_ok("fn f() {}");
  EXPECT_TOKENS(tpl.expand({{"vis", Visibility{}},
                            {"name", name},
                            {"generics", absent},
                            {"ty", ty},
                            {"n", lit_int(1)},
                            {"extra", present}}),
                "struct FooULE { field: Vec<u8>, } impl FooULE { const X: usize = 1; fn f() {} }");
}

TEST(Template, HashStaysLiteralExceptBeforeAnIdentifier) {
  static const Template tpl(R"(#[doc = #text] #![allow(x)] #"s" # #1 { #[inline] fn #f() {} })");
  EXPECT_TOKENS(tpl.expand({{"text", lit_str("hi")}, {"f", make_ident("go")}}),
                R"(#[doc = "hi"] #![allow(x)] #"s" # #1 { #[inline] fn go() {} })");
  static const Template at_end("x #");
  EXPECT_TOKENS(at_end.expand({}), "x #");
}

TEST(Template, ReplacesPlaceholdersInsideNestedGroupsAndRepeatedly) {
  static const Template tpl("fn f(#a: [#t; 2]) -> (#t, { #a }) { [#a, #a] }");
  EXPECT_TOKENS(tpl.expand({{"a", make_ident("x")}, {"t", lex_ok("Option<u8>")}}),
                "fn f(x: [Option<u8>; 2]) -> (Option<u8>, { x }) { [x, x] }");
}

TEST(Template, FixedTokensTakeTheCallSiteAndInterpolatedOnesKeepTheirSpans) {
  static const Template tpl("impl #name { fn f() -> #ty { #ty::new() } }");
  TokenStream out = tpl.expand({{"name", make_ident("Foo", 3)}, {"ty", spanned("Bar<u8>", 5)}});
  std::vector<SpanId> spans;
  collect_spans(out, spans);
  // impl Foo { fn f ( ) - > Bar < u8 > { Bar < u8 > : : new ( ) } }
  const std::vector<SpanId> expected = {0, 3, 0, 0, 0, 0, 0, 0, 5, 5, 5, 5, 0, 5, 5, 5, 5, 0, 0, 0, 0};
  EXPECT_EQ(spans, expected);
}

TEST(Template, SpacingAtTheSeamsFollowsTheTemplateText) {
  TokenStream ty = lex_ok("Vec<u8>,");
  ty.pop_back();  // its `>` is joint with the comma it was lexed before
  ASSERT_EQ(ty.back().spacing, Spacing::Joint);
  TokenStream lt = lifetime("a");

  static const Template nested("Foo<#ty>");
  TokenStream out = nested.expand({{"ty", ty}});
  EXPECT_TOKENS(out, "Foo<Vec<u8>>");
  EXPECT_EQ(out[5].spacing, Spacing::Joint);  // `>>`, as the text reads

  static const Template assign("let x: #ty = y; let z: #ty;");
  out = assign.expand({{"ty", ty}});
  EXPECT_TOKENS(out, "let x: Vec<u8> = y; let z: Vec<u8>;");
  EXPECT_EQ(out[6].spacing, Spacing::Alone);  // never glued into `>=`

  static const Template reference("&#lt T, & #lt U, <#lt>");
  out = reference.expand({{"lt", lt}});
  EXPECT_TOKENS(out, "&'a T, & 'a U, <'a>");
  EXPECT_EQ(out[0].spacing, Spacing::Joint);
  EXPECT_EQ(out[5].spacing, Spacing::Alone);

  // An interpolation before an identifier or nothing leaves the punctuation alone.
  static const Template path("#p::#name");
  out = path.expand({{"p", make_ident("a")}, {"name", make_ident("b")}});
  EXPECT_TOKENS(out, "a::b");
  EXPECT_EQ(out[2].spacing, Spacing::Alone);

  // An empty interpolation between two punctuation characters joins them as the text does.
  static const Template empty("a =#e= b");
  std::optional<TokenStream> none;
  EXPECT_EQ(to_string(empty.expand({{"e", none}})), "a == b");
}

TEST(Template, ExpandIntoAppends) {
  static const Template tpl("#x;");
  TokenStream out = lex_ok("let a = 1;");
  tpl.expand_into(out, {{"x", make_ident("b")}});
  EXPECT_TOKENS(out, "let a = 1; b;");
}

TEST(Template, MisuseIsAnInternalError) {
  static const Template tpl("fn #name() -> #ty {}");
  EXPECT_EQ(internal_error_of([] { tpl.expand({{"name", make_ident("f")}}); }), "template argument `ty` is missing");
  EXPECT_EQ(internal_error_of([] {
              tpl.expand({{"name", make_ident("f")}, {"ty", make_ident("u8")}, {"other", make_ident("x")}});
            }),
            "template has no placeholder `#other`");
  EXPECT_EQ(internal_error_of([] { Template t("#(#x),*"); }),
            "template repetition `#(...)` is not supported; build the list with a loop and join()");
  EXPECT_EQ(internal_error_of([] { Template t("fn f() { \"open }"); }).substr(0, 54),
            "template does not lex: unterminated double quote strin");
}

TEST(Builders, StringLiteralEscapes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", R"("plain")"},
      {"a\\b", R"("a\\b")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"l1\nl2\r\tx", R"("l1\nl2\r\tx")"},
      {std::string("nul\0 bell\x07 del\x7f", 15), R"("nul\u{0} bell\u{7} del\u{7f}")"},
      {"é ✓ 'q'", R"("é ✓ 'q'")"},
      {"bad \xFF byte", R"("bad \u{fffd} byte")"},
  };
  for (const auto& [text, literal] : cases) {
    EXPECT_EQ(string_literal(text), literal);
    // What it produces is one valid string literal.
    LexResult r = lex(literal);
    ASSERT_TRUE(r.ok()) << literal << ": " << r.error->message;
    EXPECT_EQ(r.tokens.size(), 1u);
  }
  EXPECT_EQ(lit_str("x", 4).span, 4u);
}

TEST(Builders, TokenShapes) {
  EXPECT_EQ(lit_int(42).text, "42");
  EXPECT_EQ(lit_usize(3).text, "3usize");
  EXPECT_EQ(lit_u8(255).text, "255u8");
  EXPECT_EQ(internal_error_of([] { lit_u8(256); }), "lit_u8: 256 does not fit in u8");

  TokenTree raw = make_ident("r#type", 2);
  EXPECT_TRUE(raw.raw);
  EXPECT_EQ(raw.text, "type");
  EXPECT_EQ(raw.span, 2u);
  EXPECT_EQ(internal_error_of([] { make_ident("Foo<T>"); }), "`Foo<T>` is not an identifier");

  TokenStream colons = punct_seq("::", 6);
  ASSERT_EQ(colons.size(), 2u);
  EXPECT_EQ(colons[0].spacing, Spacing::Joint);
  EXPECT_EQ(colons[1].spacing, Spacing::Alone);
  EXPECT_EQ(colons[1].span, 6u);
  EXPECT_TOKENS(punct_seq("->"), "->");

  EXPECT_TOKENS(lifetime("de"), "'de");
  EXPECT_TOKENS(lifetime("'_"), "'_");
  EXPECT_EQ(lifetime("a")[0].spacing, Spacing::Joint);

  TokenTree g = group(Delimiter::Bracket, lex_ok("u8; 4"), 9);
  EXPECT_EQ(g.span, 9u);
  EXPECT_TOKENS(TokenStream{g}, "[u8; 4]");
}

TEST(Builders, JoinHelpers) {
  const std::vector<TokenStream> items = {lex_ok("a"), lex_ok("Vec<u8>"), lex_ok("c: T")};
  EXPECT_TOKENS(join(items), "a, Vec<u8>, c: T");
  EXPECT_EQ(join(items)[5].spacing, Spacing::Joint);  // `>,` as written text lexes
  EXPECT_TOKENS(join(items, '+'), "a + Vec<u8> + c: T");
  EXPECT_TOKENS(join({}), "");
  EXPECT_TOKENS(join({lex_ok("x")}), "x");
  EXPECT_TOKENS(join_terminated(items), "a; Vec<u8>; c: T;");
  EXPECT_TOKENS(join_terminated({}), "");
  EXPECT_TOKENS(join_terminated({lex_ok("x")}, ','), "x,");
}

}  // namespace
}  // namespace tessera
