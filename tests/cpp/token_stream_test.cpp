// The token model's value semantics: copies of streams and texts share
// storage, and changing one copy never shows through another.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "host/quote.h"
#include "host/tokens.h"
#include "tests/cpp/test_util.h"

namespace tessera {
namespace {

using testing::lex_ok;

TEST(Text, ShortAndLongTextCompareAndCopyAsValues) {
  const std::string long_text = "validate_byte_slice_of_a_long_name";
  for (const std::string& s : {std::string(), std::string("u8"), std::string("exactly_15_char"), long_text}) {
    Text t(s);
    Text copy = t;
    Text moved = std::move(t);
    EXPECT_EQ(copy, s);
    EXPECT_EQ(moved, s);
    EXPECT_EQ(copy.size(), s.size());
    EXPECT_EQ(std::string(copy), s);
    EXPECT_TRUE(t.empty());  // NOLINT: a moved-from text is empty
    copy = Text("other");
    EXPECT_EQ(moved, s);
  }
  EXPECT_EQ("r#" + Text("type") + "!", "r#type!");
}

TEST(TokenStream, CopiesShareUntilOneIsChanged) {
  TokenStream original = lex_ok("struct A { x: [u8; 2] }");
  TokenStream copy = original;
  EXPECT_TRUE(copy.shares_storage_with(original));

  copy[1].text = "B";
  copy.push_back(TokenTree::punct(';'));
  EXPECT_FALSE(copy.shares_storage_with(original));
  EXPECT_TOKENS(original, "struct A { x: [u8; 2] }");
  EXPECT_TOKENS(copy, "struct B { x: [u8; 2] };");
  // The untouched group is still shared by both.
  EXPECT_TRUE(copy[2].stream.shares_storage_with(original[2].stream));

  // Changing inside a shared group copies that group only in the changed stream.
  copy[2].stream[2].stream[0].text = "u16";
  EXPECT_TOKENS(original, "struct A { x: [u8; 2] }");
  EXPECT_TOKENS(copy, "struct B { x: [u16; 2] };");
}

TEST(TokenStream, InsertEraseAndSelfInsertKeepEveryToken) {
  TokenStream s = lex_ok("a b c");
  const TokenStream before = s;
  s.insert(s.begin() + 1, TokenTree::ident("x"));
  EXPECT_TOKENS(s, "a x b c");
  s.insert(s.end(), std::as_const(s).begin(), std::as_const(s).begin() + 2);  // part of itself
  EXPECT_TOKENS(s, "a x b c a x");
  s.erase(s.begin(), s.begin() + 3);
  EXPECT_TOKENS(s, "c a x");
  TokenStream moved_into;
  append(moved_into, lex_ok("p"));
  append(moved_into, std::move(s));
  EXPECT_TOKENS(moved_into, "p c a x");
  EXPECT_TOKENS(before, "a b c");
}

TEST(TokenStream, TemplateTokensOutliveEveryTemplateObject) {
  TokenStream out;
  {
    const Template tpl("fn a_function_with_a_long_name() -> [u8; 4] { #body }");
    out = tpl.expand({{"body", lex_ok("let value_with_a_long_name = 1;")}});
  }
  const Template again("fn a_function_with_a_long_name() -> [u8; 4] { #body }");
  TokenStream second = again.expand({{"body", lex_ok("x")}});
  EXPECT_TOKENS(out, "fn a_function_with_a_long_name() -> [u8; 4] { let value_with_a_long_name = 1; }");
  EXPECT_TOKENS(second, "fn a_function_with_a_long_name() -> [u8; 4] { x }");
  // The group without a placeholder is the template's own, shared by both.
  EXPECT_TRUE(out[5].stream.shares_storage_with(second[5].stream));
  out[5].stream[0].text = "u16";
  EXPECT_TOKENS(second, "fn a_function_with_a_long_name() -> [u8; 4] { x }");
}

}  // namespace
}  // namespace tessera
