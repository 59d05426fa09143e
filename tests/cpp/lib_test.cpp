// The macro registry and the entry points: the four macros
// in order, each entry parsing its inputs and handing them to the generator,
// and which input's parse error wins.
#include "macros/lib.h"

#include <string>

#include "macros/ule/ule.h"
#include "macros/varule/varule.h"
#include "syntax/diagnostics.h"
#include "syntax/parse.h"
#include "tests/cpp/test_util.h"

namespace tessera {
namespace {

using ::tessera::testing::lex_ok;
using ::tessera::testing::parse_item_ok;
using ::tessera::testing::str;

using Registry = ::tessera::testing::ArenaTest;
using Entry = ::tessera::testing::ArenaTest;

std::string text_of(Tokens tokens) { return str(to_string(tokens)); }

TEST_F(Registry, FourMacrosInOrder) {
  struct Expected {
    MacroKind kind;
    const char* name;
  };
  const Expected expected[kMacroCount] = {
      {MacroKind::Derive, "ULE"},
      {MacroKind::Derive, "VarULE"},
      {MacroKind::Attribute, "make_ule"},
      {MacroKind::Attribute, "make_varule"},
  };
  const MacroDescriptor* registry = macro_registry();
  for (std::uint32_t i = 0; i < kMacroCount; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(registry[i].kind, expected[i].kind);
    EXPECT_EQ(str(registry[i].name), expected[i].name);
    const bool derive = expected[i].kind == MacroKind::Derive;
    EXPECT_EQ(registry[i].derive != nullptr, derive);
    EXPECT_EQ(registry[i].attribute != nullptr, !derive);
  }
  EXPECT_EQ(registry[0].derive, &entry::ule_derive);
  EXPECT_EQ(registry[1].derive, &entry::varule_derive);
  EXPECT_EQ(registry[2].attribute, &entry::make_ule);
  EXPECT_EQ(registry[3].attribute, &entry::make_varule);
}

// A derive entry gives the generator's output for what parses, and the
// parser's error as a compile error for what does not.
TEST_F(Entry, DerivesParseThenGenerate) {
  const char* ule_source = "#[repr(C, packed)] struct Foo { a: u8, b: u16 }";
  const char* varule_source = "#[repr(C, packed)] struct Foo { a: u8, b: str }";
  const Tokens ule = entry::ule_derive(lex_ok(ule_source));
  EXPECT_TRUE(tokens_equal(ule, ule::derive_impl(parse_item_ok(ule_source)))) << text_of(ule);
  const Tokens varule = entry::varule_derive(lex_ok(varule_source));
  EXPECT_TRUE(tokens_equal(varule, varule::derive_impl(parse_item_ok(varule_source)))) << text_of(varule);

  for (const char* bad : {"struct", "struct Foo { a: u8 } extra", "fn f() {}"}) {
    SCOPED_TRACE(bad);
    const Tokens input = lex_ok(bad);
    Item item;
    const Error* error = parse_item(input, item);
    ASSERT_NE(error, nullptr);
    EXPECT_COMPILE_ERROR(entry::ule_derive(input), str(error->message));
    EXPECT_COMPILE_ERROR(entry::varule_derive(input), str(error->message));
    EXPECT_TRUE(tokens_equal(entry::ule_derive(input), to_compile_error(*error)));
  }
}

// The item is parsed before the companion's name: with both malformed, the
// item's error is the one reported.
TEST_F(Entry, AttributeMacrosReportTheItemsErrorFirst) {
  using Attribute = Tokens (*)(Tokens, Tokens);
  const Tokens bad_item = lex_ok("struct");
  const Tokens good_item = lex_ok("struct Foo { a: u8 }");
  Item item;
  const Error* item_error = parse_item(bad_item, item);
  ASSERT_NE(item_error, nullptr);
  for (const char* bad_name : {"1", "FooULE, BarULE", "", "self"}) {
    SCOPED_TRACE(bad_name);
    const Tokens name = lex_ok(bad_name);
    Ident ident;
    const Error* name_error = parse_ident(name, ident);
    ASSERT_NE(name_error, nullptr);
    for (Attribute macro : {&entry::make_ule, &entry::make_varule}) {
      EXPECT_TRUE(tokens_equal(macro(name, bad_item), to_compile_error(*item_error)));
      EXPECT_TRUE(tokens_equal(macro(name, good_item), to_compile_error(*name_error)));
      EXPECT_TRUE(tokens_equal(macro(lex_ok("FooULE"), bad_item), to_compile_error(*item_error)));
    }
  }
}

}  // namespace
}  // namespace tessera
