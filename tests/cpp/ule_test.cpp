// derive(ULE): the implementation token for token, every rejection with its
// span and precedence, and the companion field declarations.
#include "src/ule/ule.h"

#include <string>
#include <vector>

#include "host/quote.h"
#include "tests/cpp/spanned_item.h"
#include "tests/cpp/test_util.h"

namespace tessera::ule {
namespace {

using ::tessera::testing::CompileErrorAt;
using ::tessera::testing::lex_ok;
using ::tessera::testing::parse_item_ok;
using ::tessera::testing::SpannedItem;

TEST(UleDerive, NamedStruct) {
  const Item item = parse_item_ok("#[repr(C, packed)] struct Foo { a: u8, pub b: RawBytesULE<2>, c: [CharULE; 3] }");
  EXPECT_TOKENS(derive_impl(item), R"(
    #[automatically_derived]
    unsafe impl tessera::ule::ULE for Foo {
        #[inline]
        fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
            tessera::__derive::validate_ule::<Self, (u8, RawBytesULE<2>, [CharULE; 3])>(bytes)
        }
    }
  )");
}

// A struct with no field known to take a byte gets the compile-time check
// that it is not zero-sized; a `u8`, `i8` or `bool` field, or the ULE form of
// a primitive (a #[make_ule] companion's field), makes it unnecessary.
TEST(UleDerive, ZeroSizedCheckUnlessAFieldTakesAByte) {
  const char* check = R"(
    const _: () = ::core::assert!(::core::mem::size_of::<Foo>() != 0, "derive(ULE) must be applied to a struct that is not zero-sized");
  )";
  struct Case {
    const char* fields;
    bool checked;
  };
  const Case cases[] = {
      {"a: RawBytesULE<0>, b: [u8; 0]", true},
      {"a: Date", true},
      {"a: r#u8", true},
      {"a: <Date as tessera::ule::AsULE>::ULE", true},
      {"a: <u32 as other::AsULE>::ULE", true},
      {"a: [u8; 0], b: bool", false},
      {"a: i8", false},
      {"a: Date, b: <u32 as tessera::ule::AsULE>::ULE", false},
      {"a: <char as tessera::ule::AsULE>::ULE", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    const TokenStream out =
        derive_impl(parse_item_ok(std::string("#[repr(C, packed)] struct Foo { ") + c.fields + " }"));
    const std::string text = to_string(out);
    EXPECT_EQ(text.find(to_string(lex_ok(check))) != std::string::npos, c.checked) << text;
  }
}

TEST(UleDerive, TupleStructValidatesLikeANamedOne) {
  const Item tuple = parse_item_ok("#[repr(packed)] #[repr(C)] struct Bar(u8, CharULE);");
  const Item named = parse_item_ok("#[repr(C, packed)] struct Bar { x: u8, y: CharULE }");
  const TokenStream out = derive_impl(tuple);
  EXPECT_TRUE(tokens_equal(out, derive_impl(named))) << to_string(out);
  // One field: a one-element tuple, not a parenthesised type.
  EXPECT_TOKENS(derive_impl(parse_item_ok("#[repr(transparent)] struct Id(u8);")), R"(
    #[automatically_derived]
    unsafe impl tessera::ule::ULE for Id {
        #[inline]
        fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
            tessera::__derive::validate_ule::<Self, (u8,)>(bytes)
        }
    }
  )");
}

// Past the runtime's largest tuple the fields are validated one by one, each
// at its offset, as in every version before the one-call form.
TEST(UleDerive, MoreFieldsThanOneCallTakesAreValidatedOneByOne) {
  std::string fields;
  for (std::size_t i = 0; i <= kMaxSizedFields; ++i) fields += "f" + std::to_string(i) + ": u8, ";
  const TokenStream out = derive_impl(parse_item_ok("#[repr(C, packed)] struct Wide { " + fields + "}"));
  const std::string text = to_string(out);
  EXPECT_EQ(text.find("__derive"), std::string::npos) << text;
  const std::string last = std::to_string(kMaxSizedFields);
  const std::string prev = std::to_string(kMaxSizedFields - 1);
  const std::vector<std::string> pieces = {
      "for chunk in bytes.chunks_exact(SIZE)",
      "<u8 as tessera::ule::ULE>::validate_byte_slice(&chunk[ZERO .. ZERO + SIZE_0])?",
      "<u8 as tessera::ule::ULE>::validate_byte_slice(&chunk[OFFSET_" + prev + " .. OFFSET_" + prev + " + SIZE_" +
          last + "])?",
      "debug_assert_eq!(OFFSET_" + last + ", SIZE)"};
  for (const std::string& piece : pieces) {
    const std::string printed = to_string(lex_ok(piece));
    EXPECT_NE(text.find(printed), std::string::npos) << printed << "\n" << text;
  }
  // One field fewer still takes the one call.
  fields = fields.substr(0, fields.rfind("f" + last));
  EXPECT_NE(to_string(derive_impl(parse_item_ok("#[repr(C, packed)] struct Wide { " + fields + "}")))
                .find(to_string(lex_ok("tessera::__derive::validate_ule"))),
            std::string::npos);
}

TEST(UleDerive, SpansOfGeneratedTokens) {
  const SpannedItem spanned("#[repr(transparent)] struct Id(pub u8);");
  const TokenStream out = derive_impl(spanned.item);
  // `#[automatically_derived] unsafe impl tessera :: ule :: ULE for Id {`:
  // fixed tokens at the call site, the name copied with its own span.
  ASSERT_GE(out.size(), 13u);
  EXPECT_EQ(out[0].span, kCallSite);
  EXPECT_TRUE(out[12].is_ident("Id"));
  EXPECT_EQ(out[12].span, spanned.span_of("Id").first);
}

TEST(UleDerive, WhereClauseAloneIsAccepted) {
  const Item item = parse_item_ok("#[repr(C, packed)] struct Foo where u8: Copy { a: u8 }");
  EXPECT_EQ(testing::compile_error_message(derive_impl(item)), "");
}

TEST(UleDerive, RejectionsWithSpansAndPrecedence) {
  const char* repr = "derive(ULE) must be applied to a #[repr(C, packed)] or #[repr(transparent)] type";
  const char* generics = "derive(ULE) must be applied to a struct without any generics";
  const char* not_struct = "derive(ULE) must be applied to a struct";
  const char* empty = "derive(ULE) must be applied to a non-empty struct";
  struct Case {
    const char* source;
    const char* message;
    const char* at;  // nullptr: the whole item
  };
  const Case cases[] = {
      {"#[repr(C)] struct Foo { a: u8 }", repr, nullptr},
      {"#[repr(packed)] struct Foo { a: u8 }", repr, nullptr},
      {"#[repr(C, packed(2))] struct Foo { a: u8 }", repr, nullptr},
      {"struct Foo { a: u8 }", repr, nullptr},
      {"#[repr(u8)] enum E { A }", repr, nullptr},
      {"#[doc = \"x\"] #[repr(C)] struct Foo<T>;", repr, nullptr},
      {"#[repr(C, packed)] struct Foo<'a> { a: &'a u8 }", generics, "<'a>"},
      {"#[repr(C, packed)] struct Foo<const N: usize> { a: [u8; N] }", generics, "<const N: usize>"},
      {"#[repr(transparent)] enum E<T> { A(T) }", generics, "<T>"},
      {"#[repr(transparent)] enum E { A(u8) }", not_struct, nullptr},
      {"#[repr(C, packed)] union U { a: u8 }", not_struct, nullptr},
      {"#[repr(C, packed)] struct Foo;", empty, nullptr},
      {"#[repr(C, packed)] struct Foo {}", empty, nullptr},
      {"#[repr(transparent)] struct Foo();", empty, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const SpannedItem spanned(c.source);
    EXPECT_TRUE(CompileErrorAt(derive_impl(spanned.item), c.message, spanned.span_of(c.at ? c.at : c.source)));
  }
}

TEST(UleFields, DeclarationsKeepVisibilityAndNames) {
  struct Case {
    const char* item;
    std::vector<const char*> decls;
  };
  const Case cases[] = {
      {"struct Foo { a: u32, pub(crate) b: char }",
       {"a: <u32 as tessera::ule::AsULE>::ULE", "pub(crate) b: <char as tessera::ule::AsULE>::ULE"}},
      {"struct Foo(pub u32, Bar<u8>);",
       {"pub <u32 as tessera::ule::AsULE>::ULE", "<Bar<u8> as tessera::ule::AsULE>::ULE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const Item item = parse_item_ok(c.item);
    const std::vector<TokenStream> decls = make_ule_fields(FieldInfo::make_list(item.fields.fields));
    ASSERT_EQ(decls.size(), c.decls.size());
    for (std::size_t i = 0; i < decls.size(); ++i) EXPECT_TOKENS(decls[i], c.decls[i]);
  }
}

}  // namespace
}  // namespace tessera::ule
