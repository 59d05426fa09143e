/*
 * Calls the macro entry points directly, as functions from token streams to a token stream, and
 * checks the registry that lists them. A failed expansion has no separate error channel: it comes
 * back as compile-error tokens in the output, so the tests read both the message and the span from
 * there. One helper lexes with spans for tests of where an error points, and another builds the
 * expected output from the parser's own error, so that parser wording is not repeated here.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "host/diagnostics.h"
#include "host/lexer.h"
#include "host/parse.h"
#include "src/lib.h"
#include "tests/cpp/test_util.h"

namespace tessera {
namespace {

using testing::compile_error_message;
using testing::lex_ok;

using AttributeEntry = TokenStream (*)(const TokenStream&, const TokenStream&);

// Lexes with a fresh span id per token, so that error positions can be checked.
TokenStream lex_spanned(std::string_view source, SpanTable& table) {
  // Callers lex the attribute and the item into the same table, so a span taken from the attribute
  // cannot be mistaken for one of the item's.
  LexResult r = lex(source, &table);
  EXPECT_TRUE(r.ok()) << source;
  return r.tokens;
}

// The tokens `to_compile_error` makes of the parser's own error for `item`.
TokenStream item_parse_error(std::string_view item) {
  Result<Item> parsed = parse_item(lex_ok(item));
  EXPECT_FALSE(parsed.ok()) << item;
  // If the item parses after all, there is no error to read, so an empty stream is returned once
  // the failure is recorded.
  return parsed.ok() ? TokenStream{} : to_compile_error(parsed.error());
}

TEST(Registry, ListsTheFourMacrosInTheAdaptersOrder) {
  const auto& r = macro_registry();
  const struct {
    MacroKind kind;
    std::string_view name;
  } expected[] = {{MacroKind::Derive, "ULE"},
                  {MacroKind::Derive, "VarULE"},
                  {MacroKind::Attribute, "make_ule"},
                  {MacroKind::Attribute, "make_varule"}};
  for (std::size_t i = 0; i < r.size(); ++i) {
    EXPECT_EQ(r[i].kind, expected[i].kind) << i;
    EXPECT_EQ(r[i].name, expected[i].name) << i;
    EXPECT_TRUE(r[i].helper_attributes.empty()) << i;
    // Exactly one of the two function pointers is set, the one that fits the kind, so a caller
    // must look at the kind before calling.
    EXPECT_EQ(r[i].derive != nullptr, r[i].kind == MacroKind::Derive) << i;
    EXPECT_EQ(r[i].attribute != nullptr, r[i].kind == MacroKind::Attribute) << i;
  }
}

TEST(AttributeEntry, MissingNameLeavesOnlyTheEndOfInputError) {
  for (AttributeEntry entry : {&entry::make_ule, &entry::make_varule}) {
    TokenStream out = entry({}, lex_ok("#[derive(Debug)] pub struct Foo { a: u8 }"));
    EXPECT_COMPILE_ERROR(out, "unexpected end of input, expected identifier");
  }
}

TEST(AttributeEntry, ReportsTokensAfterTheNameAtTheFirstOne) {
  const struct {
    AttributeEntry entry;
    // In both cases token 0 is the name and token 1 the comma, so a lone trailing comma is refused
    // too.
    const char* attr;
  } cases[] = {{&entry::make_ule, "FooULE, Bar"}, {&entry::make_varule, "FooVarULE,"}};
  for (const auto& c : cases) {
    SpanTable table;
    TokenStream attr = lex_spanned(c.attr, table);
    TokenStream out = c.entry(attr, lex_spanned("struct Foo { a: u8 }", table));
    EXPECT_COMPILE_ERROR(out, "unexpected token");
    // An empty stream has no front token, so the test must stop before reading its span.
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front().span, attr[1].span) << c.attr;
  }
}

TEST(AttributeEntry, RefusesAKeywordAsTheName) {
  SpanTable table;
  TokenStream attr = lex_spanned("struct", table);
  TokenStream out = entry::make_ule(attr, lex_spanned("struct Foo { a: u8 }", table));
  EXPECT_COMPILE_ERROR(out, "expected identifier, found keyword `struct`");
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.front().span, attr[0].span);
}

TEST(AttributeEntry, ItemErrorComesFirstAndAlone) {
  const char* fn_item = "fn foo() {}";
  const TokenStream expected = item_parse_error(fn_item);
  for (AttributeEntry entry : {&entry::make_ule, &entry::make_varule}) {
    // A good name, a name with extra tokens, and none at all. The last two are errors by
    // themselves, yet the item's error must be the one reported.
    for (const char* attr : {"FooULE", "FooULE, Bar", ""}) {
      TokenStream out = entry(lex_ok(attr), lex_ok(fn_item));
      // Guards the comparison below, which two empty streams would also pass.
      EXPECT_FALSE(compile_error_message(out).empty()) << attr;
      EXPECT_TRUE(tokens_equal(out, expected)) << attr << ": " << to_string(out);
    }
  }
}

TEST(AttributeEntry, HandsTheNameToTheGenerator) {
  TokenStream out = entry::make_ule(lex_ok("FooULE"), lex_ok("#[derive(Copy, Clone)] struct Foo { a: u8 }"));
  EXPECT_TRUE(compile_error_message(out).empty()) << to_string(out);
  const std::string text = to_string(out);
  // The space and brace keep this from matching `struct FooULE`, so it shows that the original
  // item is still in the output.
  EXPECT_NE(text.find("struct Foo {"), std::string::npos) << text;
  EXPECT_NE(text.find("struct FooULE"), std::string::npos) << text;
}

TEST(DeriveEntry, ParseErrorIsTheWholeOutput) {
  // The first input is no accepted kind of item; the second is a complete struct followed by a
  // stray token, which must fail as well.
  EXPECT_TRUE(tokens_equal(entry::ule_derive(lex_ok("fn foo() {}")), item_parse_error("fn foo() {}")));
  EXPECT_TRUE(
      tokens_equal(entry::varule_derive(lex_ok("struct Foo { a: u8 } x")), item_parse_error("struct Foo { a: u8 } x")));
}

// Enums and unions parse; rejecting them is the generators' business.
TEST(DeriveEntry, EnumsAndUnionsReachTheGenerator) {
  // The repr attributes are there so that the complaint is about the kind of item and not about a
  // missing repr.
  EXPECT_COMPILE_ERROR(entry::ule_derive(lex_ok("#[repr(transparent)] enum Foo { A(u8) }")),
                       "derive(ULE) must be applied to a struct");
  EXPECT_COMPILE_ERROR(entry::varule_derive(lex_ok("#[repr(C, packed)] union Foo { a: u8 }")),
                       "derive(VarULE) must be applied to a struct");
}

}  // namespace
}  // namespace tessera
