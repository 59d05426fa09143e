// derive(ULE): the implementation token for token, every
// rejection with its span and precedence, the companion field declarations,
// the per-field checks and the types that never have a byte form.
#include "macros/ule/ule.h"

#include <string>
#include <vector>

#include "syntax/parse.h"
#include "syntax/quote.h"
#include "tests/cpp/test_util.h"

namespace tessera::ule {
namespace {

using ::tessera::testing::lex_ok;
using ::tessera::testing::parse_item_ok;
using ::tessera::testing::SpannedInput;
using ::tessera::testing::str;

using UleDerive = ::tessera::testing::ArenaTest;
using UleFields = ::tessera::testing::ArenaTest;
using FieldChecks = ::tessera::testing::ArenaTest;
using NeverAsUle = ::tessera::testing::ArenaTest;

// Spacing is whatever to_string() gives, so an expected fragment must go through lex_ok() and this
// function too before find() can match it.
std::string text_of(Tokens tokens) { return str(to_string(tokens)); }

// Whether `output` is exactly one compile error with `message`, underlining `span`.
::testing::AssertionResult CompileErrorAt(Tokens output, std::string_view message, SpanRange span) {
  ::testing::AssertionResult is_error = testing::IsCompileError(output, message);
  // Leaves before front() and back() are called on output that failed the message check.
  if (!is_error) return is_error;
  return testing::SameSpan({output.front().span, output.back().span}, span);
}

// The field types go into one tuple argument in declaration order and exactly as written; names
// and `pub` are left out. The `u8` field takes a byte, so no size assertion is expected.
TEST_F(UleDerive, NamedStruct) {
  const Item item = parse_item_ok("#[repr(C, packed)] struct Foo { a: u8, pub b: RawBytesULE<2>, c: [CharULE; 3] }");
  EXPECT_TOKENS(derive_impl(item), R"(
    // SAFETY: alignment 1 and no padding (the representation above); each
    // field of each chunk is checked at its offset by its own validator.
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
TEST_F(UleDerive, ZeroSizedCheckUnlessAFieldTakesAByte) {
  // Lexed and printed again so that its spacing equals that of the generated text it is searched
  // for in. It names `Foo`, so the structs built in the loop must keep that name.
  const std::string check = text_of(lex_ok(R"(
    const _: () = ::core::assert!(::core::mem::size_of::<Foo>() != 0, "derive(ULE) must be applied to a struct that is not zero-sized");
  )"));
  struct Case {
    const char* fields;
    bool checked;
  };
  // Recognition goes by tokens: `r#u8`, `(u8)` and `<(u32) as ...>` still get the assertion, and
  // so do another trait path (`other::AsULE`) and another associated name (`ULE2`). Arrays do not
  // count, since `[u8; 0]` has no bytes. One recognised field at any position is enough, as in the
  // row where `Date` comes first and the ULE form of `u32` second.
  const Case cases[] = {
      {"a: RawBytesULE<0>, b: [u8; 0]", true},
      {"a: Date", true},
      {"a: r#u8", true},
      {"a: (u8)", true},
      {"a: <Date as tessera::ule::AsULE>::ULE", true},
      {"a: <u32 as other::AsULE>::ULE", true},
      {"a: <(u32) as tessera::ule::AsULE>::ULE", true},
      {"a: <u32 as tessera::ule::AsULE>::ULE2", true},
      {"a: [u8; 0], b: bool", false},
      {"a: i8", false},
      {"a: Date, b: <u32 as tessera::ule::AsULE>::ULE", false},
      {"a: <char as tessera::ule::AsULE>::ULE", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    const Tokens out = derive_impl(parse_item_ok(std::string("#[repr(C, packed)] struct Foo { ") + c.fields + " }"));
    const std::string text = text_of(out);
    // Presence is compared both ways, so a superfluous assertion fails as well as a missing one.
    EXPECT_EQ(text.find(check) != std::string::npos, c.checked) << text;
  }
}

TEST_F(UleDerive, TupleStructValidatesLikeANamedOne) {
  // The two halves of the representation come from separate attributes in the other order and must
  // add up to `repr(C, packed)`. Field names do not reach the output, so the named twin gives
  // equal tokens.
  const Item tuple = parse_item_ok("#[repr(packed)] #[repr(C)] struct Bar(u8, CharULE);");
  const Item named = parse_item_ok("#[repr(C, packed)] struct Bar { x: u8, y: CharULE }");
  const Tokens out = derive_impl(tuple);
  EXPECT_TRUE(tokens_equal(out, derive_impl(named))) << text_of(out);
  // One field: a one-element tuple, not a parenthesised type.
  EXPECT_TOKENS(derive_impl(parse_item_ok("#[repr(transparent)] struct Id(u8);")), R"(
    // SAFETY: alignment 1 and no padding (the representation above); each
    // field of each chunk is checked at its offset by its own validator.
    #[automatically_derived]
    unsafe impl tessera::ule::ULE for Id {
        #[inline]
        fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
            tessera::__derive::validate_ule::<Self, (u8,)>(bytes)
        }
    }
  )");
}

// The validators of `n` u8 fields over `slice`, as generate_ule_validators writes them.
std::string u8_validators(std::uint32_t n, const std::string& slice) {
  // For n = 2 and slice `chunk`, field 0 has OFFSET_0 = ZERO + SIZE_0 and is read from chunk[ZERO
  // .. ZERO + SIZE_0]; field 1 has OFFSET_1 = OFFSET_0 + SIZE_1 and is read from chunk[OFFSET_0 ..
  // OFFSET_0 + SIZE_1]. OFFSET_k is therefore the end of field k, not its start.
  std::string text = "const ZERO: usize = 0;";
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::string k = std::to_string(i), prev = i == 0 ? "ZERO" : "OFFSET_" + std::to_string(i - 1);
    // Whitespace is free because the result is compared as tokens, but the semicolons are not: a
    // block opens with one and closes with two, so three stand between neighbouring fields.
    text += " ; const SIZE_" + k + ": usize = ::core::mem::size_of::<u8>(); const OFFSET_" + k + ": usize = " + prev +
            " + SIZE_" + k + "; #[allow(clippy::indexing_slicing)] <u8 as tessera::ule::ULE>::validate_byte_slice(&" +
            slice + "[" + prev + " .. " + prev + " + SIZE_" + k + "])?; ;";
  }
  return text;
}

// Past the runtime's largest tuple the fields are validated one by one, each
// at its offset.
TEST_F(UleDerive, MoreFieldsThanOneCallTakesAreValidatedOneByOne) {
  std::string fields;
  // The bound is inclusive, so there are kMaxSizedFields + 1 fields, the smallest count that no
  // longer fits one call.
  for (std::uint32_t i = 0; i <= kMaxSizedFields; ++i) fields += "f" + std::to_string(i) + ": u8, ";
  const Tokens out = derive_impl(parse_item_ok("#[repr(C, packed)] struct Wide { " + fields + "}"));
  // The last OFFSET constant is the end of the last field, so with no padding it equals SIZE,
  // which the generated debug_assert_eq! checks. A length that is not a multiple of SIZE has to be
  // refused before the loop, because chunks_exact() leaves out the remainder.
  EXPECT_TOKENS(out, R"(
      // SAFETY: alignment 1 and no padding (the representation above); each
      // field of each chunk is checked at its offset by its own validator.
      #[automatically_derived]
      unsafe impl tessera::ule::ULE for Wide {
          #[inline]
          fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
              const SIZE: usize = ::core::mem::size_of::<Wide>();
              #[allow(clippy::modulo_one)]
              if bytes.len() % SIZE != 0 {
                  return Err(tessera::TesseraError::length::<Self>(bytes.len()));
              }
              #[allow(clippy::indexing_slicing)]
              for chunk in bytes.chunks_exact(SIZE) {
                  )" + u8_validators(kMaxSizedFields + 1, "chunk") +
                         " debug_assert_eq!(OFFSET_" + std::to_string(kMaxSizedFields) + ", SIZE); } Ok(()) } }");
  // One field fewer still takes the one call.
  fields = fields.substr(0, fields.rfind("f" + std::to_string(kMaxSizedFields)));
  // The tuple is spelled out with twelve `u8`, so this expectation holds for kMaxSizedFields = 12
  // and has to change together with that constant.
  EXPECT_NE(text_of(derive_impl(parse_item_ok("#[repr(C, packed)] struct Wide { " + fields + "}")))
                .find(text_of(lex_ok("tessera::__derive::validate_ule::<Self, (u8, u8, u8, u8, u8, u8, u8, u8, u8, "
                                     "u8, u8, u8)>(bytes)"))),
            std::string::npos);
}

// Brackets and each colon count as tokens of their own: 4 for the attribute, 2 for `unsafe impl`,
// 7 for the trait path and 1 for `for` make 14, so the name has index 14. Anything new in front of
// it shifts the index.
TEST_F(UleDerive, SpansOfGeneratedTokens) {
  const SpannedInput spanned("#[repr(transparent)] struct Id(pub u8);");
  const Tokens out = derive_impl(spanned.item);
  // Tokens 0-13 are the fixed attribute and impl header up to `for`, at the
  // call site; token 14 is the name, copied with its own span.
  ASSERT_GE(out.size(), 15u);
  EXPECT_EQ(out[0].span, kCallSite);
  EXPECT_TRUE(out[14].is_ident("Id"));
  EXPECT_EQ(out[14].span, spanned.span_of("Id").first);
}

TEST_F(UleDerive, WhereClauseAloneIsAccepted) {
  const Item item = parse_item_ok("#[repr(C, packed)] struct Foo where u8: Copy { a: u8 }");
  const Tokens out = derive_impl(item);
  EXPECT_EQ(testing::compile_error_message(out), "");
  // The lack of an error message would also fit empty output, so the validating call is looked for
  // as well.
  EXPECT_NE(text_of(out).find("validate_ule"), std::string::npos);
}

// Rules are tried in the order representation, generics, struct, non-empty, and the first broken
// one is reported. `#[repr(C)] struct Foo<T>;` breaks three of them and gets the representation
// message; `#[repr(transparent)] enum E<T>` breaks two and gets the generics message.
TEST_F(UleDerive, RejectionsWithSpansAndPrecedence) {
  const char* repr = "derive(ULE) must be applied to a #[repr(C, packed)] or #[repr(transparent)] type";
  const char* generics = "derive(ULE) must be applied to a struct without any generics";
  const char* not_struct = "derive(ULE) must be applied to a struct";
  const char* empty = "derive(ULE) must be applied to a non-empty struct";
  struct Case {
    const char* source;
    const char* message;
    const char* at;  // nullptr: the whole item
  };
  // `C` and `packed` are each refused alone, and `packed(2)` does not count as `packed`, since it
  // allows an alignment of 2. Lifetime and const parameters are generics too, and there the
  // underline covers just the parameter list with its angle brackets.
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
    const SpannedInput spanned(c.source);
    // With no `at`, the whole source text is looked up, so the expected range includes the
    // attributes in front of the item.
    EXPECT_TRUE(CompileErrorAt(derive_impl(spanned.item), c.message, spanned.span_of(c.at ? c.at : c.source)));
  }
}

// Each declaration, and where its type starts: after the visibility and the name.
TEST_F(UleFields, DeclarationsKeepVisibilityAndNames) {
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
    const Vec<FieldInfo> fields = FieldInfo::make_list(item.fields.fields);
    // Stops on a mismatch because the loop indexes `decls` by field.
    ASSERT_EQ(fields.size(), c.decls.size());
    for (std::uint32_t i = 0; i < fields.size(); ++i) {
      TokenBuf out;
      out.push(punct_token(','));  // what the declaration follows in a list
      // The returned position counts from the start of the buffer, not of the declaration. For `a:
      // u32` the comma, `a` and `:` are tokens 0 to 2 and the type starts at 3; for `pub u32` in a
      // tuple struct it starts at 2.
      const std::uint32_t type_start = write_ule_field(fields[i], out);
      EXPECT_TOKENS(out.view().slice(1, out.size()), c.decls[i]);
      const std::string ty = "<" + str(to_string(fields[i].field->ty.tokens)) + " as tessera::ule::AsULE>::ULE";
      EXPECT_TOKENS(out.view().slice(type_start, out.size()), ty);
    }
  }
}

// Twelve fields still give a tuple and thirteen do not. A single field keeps a trailing comma,
// since `(u8)` would be a parenthesised type.
TEST_F(UleFields, SizedFieldsTupleUpToTheRuntimeArity) {
  struct Case {
    const char* item;
    const char* tuple;  // nullptr: too many fields for one tuple
  };
  const Case cases[] = {
      {"struct Foo;", ""},
      {"struct Foo(u8);", "u8,"},
      {"struct Foo { a: u8, b: [u16; 2] }", "u8, [u16; 2]"},
      {"struct Foo(u8, u8, u8, u8, u8, u8, u8, u8, u8, u8, u8, u16);",
       "u8, u8, u8, u8, u8, u8, u8, u8, u8, u8, u8, u16"},
      {"struct Foo(u8, u8, u8, u8, u8, u8, u8, u8, u8, u8, u8, u8, u8);", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const Item item = parse_item_ok(c.item);
    bool fits = !c.tuple;  // the opposite of what is expected
    const Tokens tuple = sized_fields_tuple(item.fields.fields, fits);
    // The flag tells two empty results apart: no fields gives empty tokens that fit, too many
    // fields gives empty tokens that do not.
    EXPECT_EQ(fits, c.tuple != nullptr);
    EXPECT_TOKENS(tuple, c.tuple ? c.tuple : "");
  }
}

// The check per trait, none for the primitives the runtime implements the
// trait for, and the lifetimes the checked type may name.
TEST_F(FieldChecks, OnePerTraitExceptRuntimePrimitives) {
  // The generated block declares a local trait with the wanted trait as its supertrait and
  // implements it for the type, so Rust accepts the block only when the type has the wanted trait.
  struct Case {
    const char* ty;
    FieldTrait trait;
    const char* generics;
    const char* check;  // "": none
  };
  // The exemption depends on type and trait together: `char` is exempt for AsULE but not for ULE,
  // `str` for VarULE but not for AsULE. It needs the bare primitive name, so `r#u8` and `(u8)` get
  // a check.
  const Case cases[] = {
      {"Date", FieldTrait::AsULE, "",
       "const _: () = { trait _Check: tessera::ule::AsULE {} impl _Check for Date {} };"},
      {"Date", FieldTrait::ULE, "", "const _: () = { trait _Check: tessera::ule::ULE {} impl _Check for Date {} };"},
      {"[u8]", FieldTrait::VarULE, "",
       "const _: () = { trait _Check: tessera::ule::VarULE {} impl _Check for [u8] {} };"},
      {"Cow<'a, str>", FieldTrait::AsULE, "<'a>",
       "const _: () = { trait _Check: tessera::ule::AsULE {} impl<'a> _Check for Cow<'a, str> {} };"},
      {"char", FieldTrait::AsULE, "", ""},
      {"u128", FieldTrait::AsULE, "", ""},
      {"char", FieldTrait::ULE, "", "const _: () = { trait _Check: tessera::ule::ULE {} impl _Check for char {} };"},
      {"bool", FieldTrait::ULE, "", ""},
      {"str", FieldTrait::VarULE, "", ""},
      {"str", FieldTrait::AsULE, "", "const _: () = { trait _Check: tessera::ule::AsULE {} impl _Check for str {} };"},
      {"r#u8", FieldTrait::ULE, "", "const _: () = { trait _Check: tessera::ule::ULE {} impl _Check for r#u8 {} };"},
      {"(u8)", FieldTrait::ULE, "", "const _: () = { trait _Check: tessera::ule::ULE {} impl _Check for (u8) {} };"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ty);
    EXPECT_TOKENS(field_check(lex_ok(c.ty), c.trait, lex_ok(c.generics)), c.check);
  }
}

TEST_F(FieldChecks, DistinctChecksKeepTheFirstOfEach) {
  // Eight entries come down to four: `u8` and the explicit Tokens() are empty and drop out, the
  // second `A` and `B<u8>` repeat earlier checks, and the rest keep their order. Whole checks are
  // compared, so `A` under ULE is not a repeat of `A` under AsULE.
  Vec<Tokens> checks;
  for (const char* ty : {"A", "u8", "B<u8>", "A", "B<u8>", "B<u16>"})
    checks.push(field_check(lex_ok(ty), FieldTrait::AsULE));
  checks.push(Tokens());
  checks.push(field_check(lex_ok("A"), FieldTrait::ULE));
  EXPECT_TOKENS(distinct_checks(checks), R"(
    const _: () = { trait _Check: tessera::ule::AsULE {} impl _Check for A {} };
    const _: () = { trait _Check: tessera::ule::AsULE {} impl _Check for B<u8> {} };
    const _: () = { trait _Check: tessera::ule::AsULE {} impl _Check for B<u16> {} };
    const _: () = { trait _Check: tessera::ule::ULE {} impl _Check for A {} };
  )");
  EXPECT_TOKENS(distinct_checks(Vec<Tokens>()), "");
}

// True means the type is ruled out by its syntax; false only means it is not, as with `_`. Tuples
// of two and six elements stay possible, while none, one and seven are ruled out. Parentheses are
// looked through: `((u8,))` is judged as the one-element tuple inside it.
TEST_F(NeverAsUle, ByKindOfType) {
  struct Case {
    const char* ty;
    bool never;
  };
  const Case cases[] = {
      {"()", true},
      {"(u8,)", true},
      {"(u8, u16)", false},
      {"(u8, u8, u8, u8, u8, u8)", false},
      {"(u8, u8, u8, u8, u8, u8, u8)", true},
      {"[u8]", true},
      {"*const u8", true},
      {"fn(u8) -> u8", true},
      {"dyn Trait", true},
      {"impl Trait", true},
      {"!", true},
      {"((u8))", false},
      {"((u8,))", true},
      {"((u8, u8))", false},
      {"[u8; 4]", false},
      {"&'a u8", false},
      {"Foo<u8>", false},
      {"_", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ty);
    Type ty;
    const Error* error = parse_type(lex_ok(c.ty), ty);
    // parse_type() returns null on success; the streamed message dereferences `error` but is
    // evaluated only when the assertion fails.
    ASSERT_EQ(error, nullptr) << str(error->message);
    EXPECT_EQ(never_as_ule(ty), c.never);
  }
}

}  // namespace
}  // namespace tessera::ule
