// derive(VarULE): the size constant and implementation token
// for token, the custom tail validator's place, the multi-field tail,
// rejections with spans, raw struct names.
#include "macros/varule/varule.h"

#include <string>
#include <utility>
#include <vector>

#include "macros/ule/ule.h"
#include "tests/cpp/test_util.h"

namespace tessera::varule {
namespace {

using ::tessera::testing::lex_ok;
using ::tessera::testing::parse_item_ok;
using ::tessera::testing::SpannedInput;
using ::tessera::testing::str;

using VarUleDerive = ::tessera::testing::ArenaTest;

std::string text_of(Tokens tokens) { return str(to_string(tokens)); }

// Whether `output` is exactly one compile error with `message`, underlining `span`.
::testing::AssertionResult CompileErrorAt(Tokens output, std::string_view message, SpanRange span) {
  ::testing::AssertionResult is_error = testing::IsCompileError(output, message);
  // A mismatch is passed on with its own explanation. Past this point the output is known to hold
  // the error's tokens, so front() and back() have something to return.
  if (!is_error) return is_error;
  // The range is read back from the two ends of the output: the first token carries the start of
  // the underlined text and the last token its end.
  return testing::SameSpan({output.front().span, output.back().span}, span);
}

// The expansion for a one-field struct `$N(str)`; `$C` is the size constant,
// `$V` the tail check.
constexpr const char* kOneField = R"(
    const $C: usize = 0;
    // SAFETY: alignment 1 and no padding; validation checks the sized fields
    // and the tail, and the pointer keeps the bytes' own address.
    #[automatically_derived]
    unsafe impl tessera::ule::VarULE for $N {
        #[inline]
        fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
            $V
        }
        #[inline]
        fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
            tessera::__derive::with_tail_len(bytes, tessera::__derive::tail_ptr::<str>(bytes, $C) as *mut [()]) as *mut Self
        }
    }
)";

// The empty tuple stands for the sized fields, of which a one-field struct has none, and `str` is
// the tail type.
constexpr const char* kStrCheck = "tessera::__derive::validate_var::<Self, (), str>(bytes)";

// `check` becomes the whole body of validate_byte_slice, so it must end in a Result. The size
// stays 0 and the tail stays `str`; a test that needs another size has to edit the returned text.
std::string one_field(const std::string& name, const std::string& size_const, const std::string& check) {
  std::string text = kOneField;
  // The first pair spells out its type because the list's type is deduced from it; the other two
  // braces convert to it. `$V` comes last, so the check text is not searched for the other two
  // placeholders.
  for (auto [key, value] : {std::pair<std::string, std::string>{"$N", name}, {"$C", size_const}, {"$V", check}}) {
    // Searches again from the front until no match is left, which matters for `$C`, used in the
    // declaration and in cast_byte_ptr. A value containing its own key would make this loop
    // endless.
    for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  }
  return text;
}

TEST_F(VarUleDerive, OneFieldStruct) {
  const Item item = parse_item_ok("#[repr(transparent)] struct Foo(str);");
  // With no field before the tail, the size constant is 0 and the tail begins at the first byte.
  EXPECT_TOKENS(derive_impl(item), one_field("Foo", "__IMPL_VarULE_FOR_Foo_ULE_SIZE", kStrCheck));
}

TEST_F(VarUleDerive, CustomValidatorReplacesTheTailCheck) {
  const Item item = parse_item_ok("#[repr(transparent)] struct Foo(str);");
  // The snippet refers to `last_field_bytes`, a name the generated code has to bind first. In the
  // expected body validate_sized_prefix supplies those bytes, then the snippet runs, and `Ok(())`
  // follows because the snippet ends in a statement and yields no value.
  const Tokens custom = lex_ok("check_a(last_field_bytes)?; check_b(last_field_bytes)?;");
  EXPECT_TOKENS(derive_impl(item, custom), one_field("Foo", "__IMPL_VarULE_FOR_Foo_ULE_SIZE",
                                                     "let last_field_bytes = "
                                                     "tessera::__derive::validate_sized_prefix::<Self, ()>(bytes)?; "
                                                     "check_a(last_field_bytes)?; check_b(last_field_bytes)?; Ok(())"));
  // The fields of a MultiFieldsULE tail make the whole validation one call.
  EXPECT_TOKENS(derive_impl(parse_item_ok("#[repr(C, packed)] struct Foo { a: u8, tail: MultiFieldsULE }"), custom,
                            lex_ok("&str, &[u8]")),
                R"(
    const __IMPL_VarULE_FOR_Foo_ULE_SIZE: usize = <(u8,) as tessera::__derive::SizedFields>::SIZE;
    // SAFETY: alignment 1 and no padding; validation checks the sized fields
    // and the tail, and the pointer keeps the bytes' own address.
    #[automatically_derived]
    unsafe impl tessera::ule::VarULE for Foo {
        #[inline]
        fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
            tessera::__derive::validate_var_multi::<Self, (u8,), (&str, &[u8])>(bytes)
        }
        #[inline]
        fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
            tessera::__derive::with_tail_len(bytes, tessera::__derive::tail_ptr::<MultiFieldsULE>(bytes, __IMPL_VarULE_FOR_Foo_ULE_SIZE) as *mut [()]) as *mut Self
        }
    }
  )");
}

TEST_F(VarUleDerive, RawStructNameGivesAPlainConstant) {
  // `type` is a Rust keyword and has to stay raw as a struct name, while `Foo` is raw without
  // need. Both lose the `r#` inside the constant's name, where it could not be part of an
  // identifier, and keep it in the impl header.
  for (const char* name : {"Foo", "type"}) {
    SCOPED_TRACE(name);
    const std::string raw = std::string("r#") + name;
    const Item item = parse_item_ok("#[repr(transparent)] struct " + raw + "(str);");
    const Tokens out = derive_impl(item);
    EXPECT_TOKENS(out, one_field(raw, std::string("__IMPL_VarULE_FOR_") + name + "_ULE_SIZE", kStrCheck));
    // Token 0 is `const` and token 1 the constant's name, so the size is checked before indexing.
    ASSERT_GE(out.size(), 2u);
    EXPECT_FALSE(out[1].raw);
    EXPECT_EQ(str(size_const_name(item.name).text), std::string("__IMPL_VarULE_FOR_") + name + "_ULE_SIZE");
  }
}

TEST_F(VarUleDerive, SizedPrefixAndSliceTail) {
  // The fields before the last form the tuple `(u8, RawBytesULE<4>)`; field names and `pub` leave
  // no trace in the output. The same tuple gives the size constant and the validator's type
  // argument, so both describe the same prefix.
  const Item item = parse_item_ok("#[repr(C, packed)] struct Foo { a: u8, pub b: RawBytesULE<4>, tail: [CharULE] }");
  EXPECT_TOKENS(derive_impl(item), R"(
    const __IMPL_VarULE_FOR_Foo_ULE_SIZE: usize =
        <(u8, RawBytesULE<4>) as tessera::__derive::SizedFields>::SIZE;
    // SAFETY: alignment 1 and no padding; validation checks the sized fields
    // and the tail, and the pointer keeps the bytes' own address.
    #[automatically_derived]
    unsafe impl tessera::ule::VarULE for Foo {
        #[inline]
        fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
            tessera::__derive::validate_var::<Self, (u8, RawBytesULE<4>), [CharULE]>(bytes)
        }
        #[inline]
        fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
            tessera::__derive::with_tail_len(bytes, tessera::__derive::tail_ptr::<[CharULE]>(bytes, __IMPL_VarULE_FOR_Foo_ULE_SIZE) as *mut [()]) as *mut Self
        }
    }
  )");
}

// The validators of `n` u8 fields over `bytes`, as ule::generate_ule_validators writes them.
std::string u8_validators(std::uint32_t n) {
  std::string text = "const ZERO: usize = 0;";
  for (std::uint32_t i = 0; i < n; ++i) {
    // Field 0 starts at ZERO and each later one where the previous ended. For i = 1 the slice is
    // `&bytes[OFFSET_0 .. OFFSET_0 + SIZE_1]`.
    const std::string k = std::to_string(i), prev = i == 0 ? "ZERO" : "OFFSET_" + std::to_string(i - 1);
    // Both closing semicolons are expected: the first ends the validator statement, the second is
    // the one the offset chain writes after each callback's output.
    text += " ; const SIZE_" + k + ": usize = ::core::mem::size_of::<u8>(); const OFFSET_" + k + ": usize = " + prev +
            " + SIZE_" + k + "; #[allow(clippy::indexing_slicing)] <u8 as tessera::ule::ULE>::validate_byte_slice(" +
            "&bytes[" + prev + " .. " + prev + " + SIZE_" + k + "])?; ;";
  }
  return text;
}

// Past the runtime's largest tuple the sized fields are validated one by one
// after the length check, and the tail starts after the last one; the
// custom validator (when given) replaces the tail's check there too, also
// for a multi-field tail.
TEST_F(VarUleDerive, MoreSizedFieldsThanOneCallTakesAreValidatedOneByOne) {
  // One more than the limit is the smallest count that takes the field-by-field path, and it
  // follows the constant if that changes.
  const std::uint32_t n = ule::kMaxSizedFields + 1;
  std::string fields, sizes;
  for (std::uint32_t i = 0; i < n; ++i) {
    fields += "f" + std::to_string(i) + ": u8, ";
    sizes += std::string(i == 0 ? "" : " + ") + "::core::mem::size_of::<u8>()";
  }
  const Item item = parse_item_ok("#[repr(C, packed)] struct Wide { " + fields + "tail: str }");
  struct Case {
    const char* custom;
    const char* multi;
    const char* tail_check;
  };
  // The rows differ in the tail check alone. In the last one the multi-field types do not turn the
  // validation into a single validate_var_multi call, as they do for a short prefix.
  const Case cases[] = {
      {"", "", "<str as tessera::ule::VarULE>::validate_byte_slice(last_field_bytes)?;"},
      {"custom(last_field_bytes)?;", "", "custom(last_field_bytes)?;"},
      {"custom(last_field_bytes)?;", "&str, &[u8]", "custom(last_field_bytes)?;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.custom) + " / " + c.multi);
    // The length check has to come first, because the slices after it index into `bytes` and would
    // panic on shorter input. The offset numbered n - 1 is the end of the last sized field, hence
    // the start of the tail.
    const std::string body =
        "if bytes.len() < __IMPL_VarULE_FOR_Wide_ULE_SIZE { return "
        "Err(tessera::TesseraError::parse::<Self>()); } " +
        u8_validators(n) + " #[allow(clippy::indexing_slicing)] let last_field_bytes = &bytes[OFFSET_" +
        std::to_string(n - 1) + "..]; " + c.tail_check + " Ok(())";
    std::string expected = one_field("Wide", "__IMPL_VarULE_FOR_Wide_ULE_SIZE", body);
    // Swaps the template's size for the sum; 4 is the length of `= 0;`. find() returns the first
    // match, which is the size constant at the top. The `const ZERO: usize = 0;` inside the body
    // comes later and must stay.
    expected.replace(expected.find("= 0;"), 4, "= " + sizes + ";");
    EXPECT_TOKENS(derive_impl(item, lex_ok(c.custom), lex_ok(c.multi)), expected);
  }
}

// make_varule hands its companion over as its parts: the output is the
// derive of the parsed struct, for every tail form and field count the
// runtime's tuples take.
TEST_F(VarUleDerive, FromTypesIsTheDeriveOfTheParsedStruct) {
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += "f" + std::to_string(i) + ": <u16 as AsULE>::ULE, ";
  const struct {
    std::string source;
    const char* custom;
    const char* multi;
  } cases[] = {
      {"#[repr(transparent)] pub struct R { pub name: str }", "", ""},
      {"#[repr(C, packed)] struct R { a: <u32 as AsULE>::ULE, b: RawBytesULE<4>, tail: [u8] }", "", ""},
      {"#[repr(C, packed)] struct R(pub <u8 as AsULE>::ULE, tessera::TesseraSlice<u16>);", "", ""},
      {"#[repr(C, packed)] struct R { a: u8, unsized_fields: MultiFieldsULE }", "", "&str, &[u8]"},
      {"#[repr(C, packed)] struct R { a: u8, unsized_fields: MultiFieldsULE }", "custom(last_field_bytes)?;", ""},
      {"#[repr(C, packed)] struct R { unsized_fields: MultiFieldsULE }", "custom(last_field_bytes)?;", "&str, &str"},
      {"#[repr(C, packed)] struct R { " + twelve + "tail: str }", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const Item item = parse_item_ok(c.source);
    const Vec<Field>& fields = item.fields.fields;
    Vec<Tokens> sized;
    // Takes the fields before the last, which is passed separately as the tail. Writing `i + 1 <
    // len` avoids `len - 1`, which would wrap around for an unsigned zero.
    for (std::uint32_t i = 0; i + 1 < fields.len; ++i) sized.push(fields[i].ty.tokens);
    TokenBuf out;
    derive_impl_from_types(item.name, sized, fields.back().ty.tokens, lex_ok(c.custom), lex_ok(c.multi), out);
    const Tokens expected = derive_impl(item, lex_ok(c.custom), lex_ok(c.multi));
    EXPECT_TRUE(tokens_equal(out.view(), expected)) << text_of(out.view()) << "\n" << text_of(expected);
    // The printed forms are compared as well as the tokens, so a difference in spacing alone also
    // fails.
    EXPECT_EQ(text_of(out.view()), text_of(expected));
  }
}

TEST_F(VarUleDerive, TupleStructIsTreatedLikeANamedOne) {
  const Item tuple = parse_item_ok("#[repr(C)] #[repr(packed)] struct Foo(u8, pub RawBytesULE<4>, [CharULE]);");
  const Item named = parse_item_ok("#[repr(C, packed)] struct Foo { a: u8, pub b: RawBytesULE<4>, tail: [CharULE] }");
  // The tuple struct also splits its repr over two attributes. Both sources must give identical
  // tokens, since field names play no part in the expansion.
  const Tokens out = derive_impl(tuple);
  EXPECT_TRUE(tokens_equal(out, derive_impl(named))) << text_of(out);
}

TEST_F(VarUleDerive, RejectionsWithSpansAndPrecedence) {
  const char* repr = "derive(VarULE) must be applied to a #[repr(C, packed)] or #[repr(transparent)] type";
  const char* generics = "derive(VarULE) must be applied to a struct without any generics";
  const char* not_struct = "derive(VarULE) must be applied to a struct";
  const char* empty = "derive(VarULE) must be applied to a non-empty struct";
  struct Case {
    const char* source;
    const char* message;
    const char* at;  // nullptr: the whole item
  };
  // The rows also fix the order of checks: repr, generics, kind of item, emptiness.
  // `#[repr(packed)] struct Foo<T>` reports the repr, and a transparent `enum E<T>` reports its
  // `<T>` before being refused as an enum. Lifetimes and const parameters count as generics.
  const Case cases[] = {
      {"enum E { A(u8) }", repr, nullptr},
      {"#[repr(C)] struct Foo(str);", repr, nullptr},
      {"#[repr(packed)] struct Foo<T>(T, str);", repr, nullptr},
      {"#[repr(C, packed)] struct Foo<'a> { a: &'a u8, b: str }", generics, "<'a>"},
      {"#[repr(transparent)] struct Foo<T>([T]);", generics, "<T>"},
      {"#[repr(C, packed)] struct Foo<const N: usize>([u8]);", generics, "<const N: usize>"},
      {"#[repr(transparent)] enum E<T> { A(T) }", generics, "<T>"},
      {"#[repr(transparent)] enum E { A(str) }", not_struct, nullptr},
      {"#[repr(C, packed)] union U { a: u8 }", not_struct, nullptr},
      {"#[repr(transparent)] struct Foo;", empty, nullptr},
      {"#[repr(C, packed)] struct Foo {}", empty, nullptr},
      {"#[repr(C, packed)] struct Foo();", empty, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const SpannedInput spanned(c.source);
    // A custom validator is passed although the input is refused. CompileErrorAt accepts nothing
    // but the one error, so no part of the snippet may appear in the output.
    const Tokens custom = lex_ok("custom()?;");
    // Each source holds just the item, so looking up the full text gives the item's whole span.
    EXPECT_TRUE(CompileErrorAt(derive_impl(spanned.item, custom), c.message, spanned.span_of(c.at ? c.at : c.source)));
  }
}

}  // namespace
}  // namespace tessera::varule
