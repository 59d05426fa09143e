// Printing parsed items back to tokens: exact round trips, attributes removed
// in place, and nodes that a generator changed.
#include "host/print.h"

#include "host/lexer.h"
#include "host/parse.h"
#include "tests/cpp/test_util.h"

namespace tessera {
namespace {

using testing::lex_ok;
using testing::parse_item_ok;

TEST(Print, RoundTripsExactly) {
  // Spacing is part of the tokens: `>,` and `:&` are joint, `> ,` and `: &` are not.
  const char* items[] = {
      ("#[repr(C, packed)] pub(crate) struct A<'a: 'b, T: ?Sized = u8, const N: usize = 3> where T: X { a: u8, b: "
       "&'a [T; N], }"),
      "struct A{a:&u8,#[x]b:Vec<u8>,c:Vec<Vec<u8>>}",
      "pub struct P<T>(pub (u8, u16), T) where T: Copy;",
      "struct U<T> where T: Copy;",
      "struct U;",
      "struct E {}",
      "enum E<T> where T: X { A = 1 << 2, B(u8), C { x: u8, }, D = foo::<A, B>(), }",
      "enum E { A=1,B=2 }",
      "union U { a: u8, b: [u16; 2] }",
  };
  for (const char* source : items) {
    TokenStream tokens = lex_ok(source);
    Result<Item> item = parse_item(tokens);
    ASSERT_TRUE(item) << source << ": " << item.error().message;
    TokenStream printed = to_tokens(*item);
    EXPECT_TRUE(tokens_equal(printed, tokens)) << source << "\n  printed: " << to_string(printed);
  }
}

TEST(Print, RemovedAttributesDisappear) {
  Item item = parse_item_ok(R"(
    #[derive(Debug)] #[tessera::derive(Hash)] pub struct Foo<'a> {
        #[tessera::varule(NameULE)] #[doc = "n"] pub name: Cow<'a, str>,
        #[tessera::varule(X)] id: u32
    }
  )");
  item.attrs.erase(item.attrs.begin() + 1);
  item.fields.fields[0].attrs.erase(item.fields.fields[0].attrs.begin());
  item.fields.fields[1].attrs.clear();
  EXPECT_TOKENS(to_tokens(item),
                R"(#[derive(Debug)] pub struct Foo<'a> { #[doc = "n"] pub name: Cow<'a, str>, id: u32 })");
  EXPECT_TOKENS(to_tokens(item.fields.fields[0]), R"(#[doc = "n"] pub name: Cow<'a, str>)");
}

TEST(Print, ChangedNodesGetTheirSeparators) {
  Item item = parse_item_ok("struct S { a: u8, b: u16 }");
  // Dropping the last field drops the comma that followed the new last one.
  Field b = std::move(item.fields.fields[1]);
  item.fields.fields.pop_back();
  EXPECT_TOKENS(to_tokens(item), "struct S { a: u8 }");
  // Fields without their own separators, as a generator builds them, get
  // commas between them and a `:` after the name.
  item.fields.fields[0].colon.reset();
  item.fields.fields[0].comma.reset();
  item.fields.fields.push_back(std::move(b));
  item.fields.fields.push_back(std::move(parse_item_ok("struct T { c: u32, }").fields.fields[0]));
  EXPECT_TOKENS(to_tokens(item), "struct S { a: u8, b: u16, c: u32 }");

  Item en = parse_item_ok("enum E { A = 1, B = 2, }");
  en.variants.pop_back();
  EXPECT_TOKENS(to_tokens(en), "enum E { A = 1, }");
  en.variants_trailing_comma = false;
  en.variants[0].eq.reset();
  EXPECT_TOKENS(to_tokens(en), "enum E { A = 1 }");
}

TEST(Print, KeepsSpans) {
  SpanTable table;
  LexResult lexed = lex("struct S(u8);", &table);
  ASSERT_TRUE(lexed.ok());
  Result<Item> item = parse_item(lexed.tokens);
  ASSERT_TRUE(item);
  TokenStream printed = to_tokens(*item);
  ASSERT_EQ(printed.size(), lexed.tokens.size());
  for (std::size_t i = 0; i < printed.size(); ++i) EXPECT_EQ(printed[i].span, lexed.tokens[i].span) << i;
  EXPECT_EQ(printed[2].stream[0].span, lexed.tokens[2].stream[0].span);
}

}  // namespace
}  // namespace tessera
