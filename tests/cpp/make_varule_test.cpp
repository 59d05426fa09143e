// #[make_varule]: the whole output of the attribute, its errors and their spans.
#include "macros/make_varule/make_varule.h"

#include <optional>
#include <string>
#include <vector>

#include "syntax/print.h"
#include "tests/cpp/test_util.h"

namespace tessera::make_varule {
namespace {

using testing::catch_abort;
using testing::compile_error_message;
using testing::lex_ok;
using testing::parse_item_ok;
using testing::SameSpan;
using testing::str;
using Input = testing::SpannedInput;

// Fixture for the tests below, which feed Rust source through the attribute and compare the
// resulting tokens with Rust text lexed the same way. A Tokens value is a pointer with a length,
// so the pieces that split_items, head, first and after return are views into one output, not
// separate copies. Tests that care about spans build an Input and pass its item to expand_item;
// the others mostly go through expand.
class MakeVarule : public testing::ArenaTest {};

std::string text_of(Tokens tokens) { return str(to_string(tokens)); }

// make_varule_impl(FooULE) under a guard: an internal abort fails the test.
Tokens expand_item(Item& item) {
  // The guarded callback has no captures and receives a single void pointer, so the input item and
  // the slot for the result travel together in this struct.
  struct Call {
    Item* item;
    Tokens out;
  } call{&item, {}};
  // The optional holds the abort's message if the expansion aborted and is empty if it ran to its
  // end. In the first case call.out keeps its initial empty value.
  std::optional<std::string> aborted = catch_abort(
      [](void* context) {
        auto* c = static_cast<Call*>(context);
        // Only the text of the name is set, so the companion's name has no position in the test
        // source. The expected outputs in this file are all written for the name FooULE.
        Ident ule_name;
        ule_name.text = "FooULE";
        c->out = make_varule_impl(ule_name, *c->item);
      },
      &call);
  // ADD_FAILURE marks the test as failed but does not leave it, so the caller goes on with an
  // empty token list. That is why callers check a size or length before they index into the
  // result.
  if (aborted) ADD_FAILURE() << "internal abort: " << *aborted;
  return call.out;
}

// The parsed item lives only inside this call, so changes the attribute makes to it are lost. A
// test that needs to look at the item afterwards has to parse it itself and call expand_item.
Tokens expand(const std::string& source) {
  Item item = parse_item_ok(source);
  return expand_item(item);
}

// Whether `item` is a field type check, `const _: () = { ... }` (its `;` is an item of its own).
bool is_field_check(Tokens item) {
  // The six trees are const, the underscore, the colon, the unit type's parentheses, the equals
  // sign and the brace group. A group counts as one tree however much it holds. The size constant
  // of the companion does not match, because its second token is a real name and not an
  // underscore.
  return item.trees() == 6 && item[0].is_ident("const") && item[1].is_ident("_") && item.back().is_close();
}

// Top-level items of an output: each ends with a brace group or a `;`. The
// field type checks before the companion are left out (FieldTypeChecks tests them).
std::vector<Tokens> split_items(Tokens out) {
  std::vector<Tokens> items;
  // Start of the item being collected. It moves forward each time an item is cut, so the
  // attributes in front of an item stay part of it.
  std::uint32_t start = 0;
  // Set after a field type check has been cut at its closing brace. The semicolon that ends the
  // check is then still to come and would otherwise be counted as an item of one token.
  bool skip_semi = false;
  // Stepping with next jumps over a whole group, so braces and semicolons inside a body are not
  // taken for the end of an item.
  for (std::uint32_t i = 0; i < out.len; i = out.next(i)) {
    if (skip_semi && out[i].is_punct(';')) {
      skip_semi = false;
      start = out.next(i);
      continue;
    }
    // A tuple struct has its fields in parentheses, not braces, so it runs on to its semicolon; a
    // struct with named fields, an impl or a compile error ends at its brace group.
    if (out[i].is_open(Delimiter::Brace) || out[i].is_punct(';')) {
      const Tokens item = out.slice(start, out.next(i));
      start = out.next(i);
      // The check is recognised on the slice that ends at its brace group, which is why
      // is_field_check expects a closing delimiter as the last token.
      skip_semi = is_field_check(item);
      if (!skip_semi) items.push_back(item);
    }
  }
  // Tokens left after the last brace group or semicolon become an item of their own, so unexpected
  // trailing output changes the item count and is noticed by the tests that check it.
  if (start < out.len) items.push_back(out.slice(start, out.len));
  return items;
}

// An item's tokens after its outer attributes, up to its body or its `;`.
Tokens head(Tokens item) {
  // Each outer attribute is two trees, the hash sign and its bracket group, so the loop advances
  // by two steps at a time. The length test in the loop condition has to come before the bracket
  // is read, or a trailing hash sign would lead to a read past the end.
  std::uint32_t i = 0;
  while (i < item.len && item[i].is_punct('#') && item.next(i) < item.len &&
         item[item.next(i)].is_open(Delimiter::Bracket))
    i = item.next(item.next(i));
  // The search for the end starts after the attributes. If the item has neither a brace group nor
  // a semicolon, the head is everything that remains.
  std::uint32_t end = i;
  while (end < item.len && !item[end].is_open(Delimiter::Brace) && !item[end].is_punct(';')) end = item.next(end);
  return item.slice(i, end);
}

::testing::AssertionResult HeadsAre(const std::vector<Tokens>& items, std::size_t from,
                                    const std::vector<std::string>& expected) {
  // The count must match exactly, which catches surplus items and also keeps the indexing below in
  // range. With from at 7 and five expected heads, for example, the output must have 12 items.
  if (items.size() != from + expected.size())
    return ::testing::AssertionFailure() << "expected " << from + expected.size() << " items, got " << items.size();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // The expected text is lexed before the comparison, so spacing and line breaks in the expected
    // strings do not matter.
    if (!tokens_equal(head(items[from + i]), lex_ok(expected[i])))
      return ::testing::AssertionFailure() << "item " << from + i << " is `" << text_of(head(items[from + i]))
                                           << "`, expected `" << expected[i] << "`";
  }
  return ::testing::AssertionSuccess();
}

// Whether `needle` occurs as a contiguous run of whole trees anywhere in `hay`, groups included.
bool contains_tokens(Tokens hay, Tokens needle) {
  // The index moves by flat tokens, not by trees, and so enters groups. Adding the needle's length
  // on the left, instead of subtracting it on the right, keeps the unsigned arithmetic from
  // wrapping when the needle is longer than the haystack; the result is then false.
  for (std::uint32_t i = 0; i + needle.len <= hay.len; ++i)
    if (tokens_equal(Tokens(hay.ptr + i, needle.len), needle)) return true;
  return false;
}

// The first `n` flat tokens of `tokens` (a tree boundary), and the rest.
Tokens first(Tokens tokens, std::uint32_t n) { return Tokens(tokens.ptr, n < tokens.len ? n : tokens.len); }
// The counterpart of first: the two together cover the whole list. A count equal to or above the
// length gives an empty list, so the pointer is not moved past the end.
Tokens after(Tokens tokens, std::uint32_t n) {
  return n < tokens.len ? Tokens(tokens.ptr + n, tokens.len - n) : Tokens();
}
// Number of flat tokens in a piece of Rust text, with both delimiters of a group counted. Tests
// use it to find where an expected prefix of the output stops.
std::uint32_t token_len(const std::string& rust) { return lex_ok(rust).len; }

// Whether `output` is exactly one compile error with `message`, underlining `span`.
::testing::AssertionResult CompileErrorAt(Tokens output, std::string_view message, SpanRange span) {
  ::testing::AssertionResult is_error = testing::IsCompileError(output, message);
  // The message is compared before the span, so a wrong error is reported as such and not as a
  // misplaced underline.
  if (!is_error) return is_error;
  // The underlined range runs from the span of the error's first token to that of its last.
  return SameSpan({output.front().span, output.back().span}, span);
}

// The companion of the road example, as the attribute prints it.
constexpr std::string_view kRoadCompanion = R"(
    #[repr(C, packed)]
    #[doc = "[`VarULE`](tessera::ule::VarULE) type for [`Foo`]. See [`Foo`] for documentation."]
    #[allow(missing_docs)]
    pub struct FooULE { pub id: <u32 as tessera::ule::AsULE>::ULE, pub name: str }
)";

// Compares the complete output, so a token added, dropped or moved anywhere in the expansion fails
// here. Neither field produces a type check, since u32 is a primitive and the tail is str, so the
// companion follows the struct directly.
TEST_F(MakeVarule, RoadExampleExpandsInFull) {
  Tokens out = expand("pub struct Foo<'a> { pub id: u32, pub name: Cow<'a, str> }");
  // The companion's text is spliced in between the struct and the impls. Ordinary Rust comments
  // are not tokens, so the SAFETY notes in the expected text explain the code but are not part of
  // the comparison.
  EXPECT_TOKENS(out, std::string(R"(
    pub struct Foo<'a> { pub id: u32, pub name: Cow<'a, str> }
  )") + std::string(kRoadCompanion) +
                         R"(
    // SAFETY: the length is the sized fields' ULE sizes plus the tail's,
    // and the writes fill the companion's layout.
    #[automatically_derived]
    unsafe impl<'a> tessera::ule::EncodeAsVarULE<FooULE> for Foo<'a> {
        #[inline]
        fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
            tessera::__derive::encode_as_one_slice::<FooULE, Self, R, _>(self, cb)
        }
        #[inline]
        fn encode_var_ule_len(&self) -> usize {
            tessera::__derive::var_len::<str, _>(__IMPL_VarULE_FOR_FooULE_ULE_SIZE, &self.name)
        }
        #[inline]
        fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
            tessera::__derive::write_var::<FooULE, str, _, _, _>(
                self, dst, (tessera::ule::AsULE::to_unaligned(self.id),), &self.name
            )
        }
    }
    // SAFETY: forwards every method to the impl above.
    #[automatically_derived]
    unsafe impl<'a> tessera::ule::EncodeAsVarULE<FooULE> for &'_ Foo<'a> {
        #[inline]
        fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
            (**self).encode_var_ule_as_slices(cb)
        }
        #[inline]
        fn encode_var_ule_len(&self) -> usize {
            (**self).encode_var_ule_len()
        }
        #[inline]
        fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
            (**self).encode_var_ule_write(dst)
        }
    }
    #[automatically_derived]
    impl<'a> tessera::__tessera_internal_reexport::TesseraFrom<'a, FooULE> for Foo<'a> {
        #[inline]
        fn tessera_from(other: &'a FooULE) -> Self {
            Self {
                id: tessera::__derive::from_field(other.id),
                name: tessera::__derive::borrow_field(&other.name)
            }
        }
    }
    const __IMPL_VarULE_FOR_FooULE_ULE_SIZE: usize =
        <(<u32 as tessera::ule::AsULE>::ULE,) as tessera::__derive::SizedFields>::SIZE;
    // SAFETY: alignment 1 and no padding; validation checks the sized fields
    // and the tail, and the pointer keeps the bytes' own address.
    #[automatically_derived]
    unsafe impl tessera::ule::VarULE for FooULE {
        #[inline]
        fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
            tessera::__derive::validate_var::<Self, (<u32 as tessera::ule::AsULE>::ULE,), str>(bytes)
        }
        #[inline]
        fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
            tessera::__derive::with_tail_len(bytes, tessera::__derive::tail_ptr::<str>(bytes, __IMPL_VarULE_FOR_FooULE_ULE_SIZE) as *mut [()]) as *mut Self
        }
    }
    #[automatically_derived]
    impl core::cmp::PartialOrd for FooULE {
        #[inline]
        fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
            tessera::__derive::partial_cmp_total::<Self>(self, other)
        }
    }
    #[automatically_derived]
    impl core::cmp::Ord for FooULE {
        #[inline]
        fn cmp(&self, other: &Self) -> core::cmp::Ordering {
            tessera::__derive::cmp_borrowed::<Foo, Self>(self, other)
        }
    }
    #[automatically_derived]
    impl core::cmp::PartialEq for FooULE {
        #[inline]
        fn eq(&self, other: &Self) -> bool {
            tessera::__derive::eq_bytes::<Self>(self, other)
        }
    }
    #[automatically_derived]
    impl core::cmp::Eq for FooULE {}
    #[automatically_derived]
    impl<'a> tessera::maps::TesseraMapKV<'a> for FooULE {
        type Container = tessera::VarTessera<'a, FooULE>;
        type Slice = tessera::VarTesseraSlice<FooULE>;
        type GetType = FooULE;
        type OwnedType = tessera::__tessera_internal_reexport::boxed::Box<FooULE>;
    }
  )");
}

// Items 0..6 of every successful expansion: struct, companion, two encoders,
// conversion, size constant, VarULE impl (no getters with one unsized field).
constexpr std::size_t kFixedItems = 7;
// Base input for the flag tests. With one primitive sized field and one unsized field it yields
// neither type checks nor getters, so the optional impls start right at index 7.
constexpr std::string_view kRoad = "pub struct Foo<'a> { pub id: u32, pub name: Cow<'a, str> }";

// Skipping Ord removes PartialOrd along with it, while PartialEq and Eq remain in each of these
// cases. The last case lists its derives in a different order from the impls it expects, which
// shows that the output order does not follow the attributes.
TEST_F(MakeVarule, FlagsSwitchTheOptionalImplsOneByOne) {
  const std::string partial_ord = "impl core::cmp::PartialOrd for FooULE";
  const std::string ord = "impl core::cmp::Ord for FooULE";
  const std::string eq = "impl core::cmp::PartialEq for FooULE";
  const std::string full_eq = "impl core::cmp::Eq for FooULE";
  const std::string kv = "impl<'a> tessera::maps::TesseraMapKV<'a> for FooULE";
  const std::string ser = "impl tessera::__tessera_internal_reexport::serde::Serialize for FooULE";
  const std::string de =
      "impl<'de> tessera::__tessera_internal_reexport::serde::Deserialize<'de> for "
      "tessera::__tessera_internal_reexport::boxed::Box<FooULE>";
  const std::string debug = "impl core::fmt::Debug for FooULE";
  const std::string hash = "impl core::hash::Hash for FooULE";
  // The attributes are placed in front of the road struct; the heads are the items expected after
  // the fixed ones, in output order.
  struct Case {
    const char* attrs;
    std::vector<std::string> heads;
  };
  const Case cases[] = {
      {"", {partial_ord, ord, eq, full_eq, kv}},
      {"#[tessera::skip_derive(Ord)]", {eq, full_eq, kv}},
      {"#[tessera::skip_derive(TesseraMapKV)]", {partial_ord, ord, eq, full_eq}},
      {"#[tessera::skip_derive(Ord, TesseraMapKV)]", {eq, full_eq}},
      {"#[tessera::derive(Serialize)]", {partial_ord, ord, eq, full_eq, kv, ser}},
      {"#[tessera::derive(Deserialize)]", {partial_ord, ord, eq, full_eq, kv, de}},
      {"#[tessera::derive(Debug)]", {partial_ord, ord, eq, full_eq, kv, debug}},
      {"#[tessera::derive(Hash)]", {partial_ord, ord, eq, full_eq, kv, hash}},
      {"#[tessera::derive(Hash, Debug)] #[tessera::derive(Deserialize, Serialize)]",
       {partial_ord, ord, eq, full_eq, kv, ser, de, debug, hash}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    // The item is kept in a local variable because expand_item changes it, and the end of the loop
    // body checks that change.
    Item item = parse_item_ok(std::string(c.attrs) + std::string(kRoad));
    std::vector<Tokens> items = split_items(expand_item(item));
    EXPECT_TRUE(HeadsAre(items, kFixedItems, c.heads));
    // The head comparison above does not stop the test when it fails, so this assertion protects
    // the access to the first item.
    ASSERT_FALSE(items.empty());
    // The printed struct must equal the source without the tessera attributes. The streamed text
    // is shown only when the comparison fails.
    EXPECT_TRUE(tokens_equal(items[0], lex_ok(kRoad))) << "helper attributes stay on the struct";
    // They are removed from the caller's item too.
    EXPECT_TRUE(tokens_equal(to_tokens(item), lex_ok(kRoad))) << text_of(to_tokens(item));
  }
}

TEST_F(MakeVarule, DerivedImplsDelegateToTheUserTypeOrHashBytes) {
  // The five default impls take indexes 7 to 11, so the four requested ones occupy 12 to 15, which
  // makes 16 items in all.
  std::vector<Tokens> items =
      split_items(expand("#[tessera::derive(Serialize, Deserialize, Debug, Hash)]" + std::string(kRoad)));
  // Must hold before the tail is formed, because the tail is built from the pointers of item 12
  // and of the last item.
  ASSERT_EQ(items.size(), kFixedItems + 9);
  // The four last items are contiguous in the output.
  const Tokens tail(items[kFixedItems + 5].ptr,
                    static_cast<std::uint32_t>(items.back().end() - items[kFixedItems + 5].begin()));
  // Serialize and Debug first convert the companion to a Foo and then call Foo's own impl.
  // Deserialize goes the other way, from a Foo to an encoded box; its impl is on the box because
  // the companion ends in str, and Rust cannot return an unsized type by value. Only Hash works
  // without a Foo.
  EXPECT_TOKENS(tail, R"(
    #[automatically_derived]
    impl tessera::__tessera_internal_reexport::serde::Serialize for FooULE {
        fn serialize<S>(&self, serializer: S) -> Result<S::Ok, S::Error> where S: tessera::__tessera_internal_reexport::serde::Serializer {
            let this = <Foo as tessera::__tessera_internal_reexport::TesseraFrom<FooULE>>::tessera_from(self);
            <Foo as tessera::__tessera_internal_reexport::serde::Serialize>::serialize(&this, serializer)
        }
    }
    #[automatically_derived]
    impl<'de> tessera::__tessera_internal_reexport::serde::Deserialize<'de> for tessera::__tessera_internal_reexport::boxed::Box<FooULE> {
        fn deserialize<D>(deserializer: D) -> Result<Self, D::Error> where D: tessera::__tessera_internal_reexport::serde::Deserializer<'de> {
            let this = <Foo as tessera::__tessera_internal_reexport::serde::Deserialize>::deserialize(deserializer)?;
            Ok(tessera::ule::encode_varule_to_box(&this))
        }
    }
    #[automatically_derived]
    impl core::fmt::Debug for FooULE {
        fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {
            let this = <Foo as tessera::__tessera_internal_reexport::TesseraFrom<FooULE>>::tessera_from(self);
            <Foo as core::fmt::Debug>::fmt(&this, f)
        }
    }
    #[allow(clippy::derive_hash_xor_eq)]
    #[automatically_derived]
    impl core::hash::Hash for FooULE {
        #[inline]
        fn hash<H>(&self, state: &mut H) where H: core::hash::Hasher {
            core::hash::Hash::hash(<FooULE as tessera::ule::VarULE>::as_byte_slice(self), state);
        }
    }
  )");
}

// The field borrows, but the struct declares no lifetime that a conversion could use. The error
// replaces only the TesseraFrom impl, so the encoders, the size constant and the other impls are
// still expected around it.
TEST_F(MakeVarule, MissingLifetimeErrorStandsInTheConversionSlot) {
  std::vector<Tokens> items = split_items(expand("pub struct Foo { pub id: u32, pub name: &'static str }"));
  // Comparison starts at index 2, after the struct and the companion, which puts the third
  // expected head, the compile error, at index 4. A failure ends the test before that item is
  // read.
  ASSERT_TRUE(HeadsAre(items, 2,
                       {"unsafe impl tessera::ule::EncodeAsVarULE<FooULE> for Foo",
                        "unsafe impl tessera::ule::EncodeAsVarULE<FooULE> for &'_ Foo", "::core::compile_error!",
                        "const __IMPL_VarULE_FOR_FooULE_ULE_SIZE: usize = "
                        "<(<u32 as tessera::ule::AsULE>::ULE,) as tessera::__derive::SizedFields>::SIZE",
                        "unsafe impl tessera::ule::VarULE for FooULE", "impl core::cmp::PartialOrd for FooULE",
                        "impl core::cmp::Ord for FooULE", "impl core::cmp::PartialEq for FooULE",
                        "impl core::cmp::Eq for FooULE", "impl<'a> tessera::maps::TesseraMapKV<'a> for FooULE"}));
  EXPECT_COMPILE_ERROR(items[4], "Can only generate TesseraFrom impls for types with lifetimes");
}

// Unlike the static reference in the test above, String and a boxed slice are owned, and the
// conversion is left out without any error. Declaring a lifetime, as the second source does, makes
// no difference.
TEST_F(MakeVarule, OwnedUnsizedFieldGetsNoConversionWithOrWithoutLifetime) {
  for (const char* source : {"pub struct Foo { pub id: u32, pub name: String }",
                             "pub struct Foo<'a> { pub id: u32, pub name: Box<[u8]> }"}) {
    SCOPED_TRACE(source);
    std::vector<Tokens> items = split_items(expand(source));
    // One fixed item is missing, the conversion, so the count is 6 plus the five default impls, or
    // 11.
    ASSERT_EQ(items.size(), kFixedItems - 1 + 5);
    for (Tokens item : items) {
      EXPECT_FALSE(contains_tokens(item, lex_ok("TesseraFrom<'a, FooULE>")));
      EXPECT_TRUE(compile_error_message(item).empty());
    }
  }
}

// With two unsized fields the companion gets an extra impl of getters at index 2. This shifts the
// later items by one: the encoders are at 3 and 4, the conversion at 5, the size constant at 6 and
// the VarULE impl at 7.
TEST_F(MakeVarule, TupleStructWithSeveralUnsizedFields) {
  std::vector<Tokens> items = split_items(expand("pub struct Foo<'a>(pub u32, Cow<'a, str>, pub Cow<'a, [u8]>);"));
  ASSERT_EQ(items.size(), kFixedItems + 1 + 5);
  // Both unsized fields are merged into one MultiFieldsULE at the end. That field is private
  // although one of the fields it stands for is public, while the sized field keeps its
  // visibility.
  EXPECT_TOKENS(items[1], R"(
    #[repr(C, packed)]
    #[doc = "[`VarULE`](tessera::ule::VarULE) type for [`Foo`]. See [`Foo`] for documentation."]
    #[allow(missing_docs)]
    pub struct FooULE(pub <u32 as tessera::ule::AsULE>::ULE, tessera::ule::MultiFieldsULE);
  )");
  // Two numberings meet here. The getter is named after the field's position in Foo, while the
  // argument of get_field counts only the unsized fields: field 2 of Foo is unsized field 1. The 1
  // in self.1 is the tail's position in the companion, after the single sized field.
  EXPECT_TOKENS(items[2], R"(
    impl FooULE {
        #[doc = "Access the VarULE type behind tuple struct field #1"]
        #[inline]
        pub fn field_1<'a>(&'a self) -> &'a str {
            // SAFETY: validation checks field #0 as this type.
            unsafe { self.1.get_field::<str>(0usize) }
        }
        #[doc = "Access the VarULE type behind tuple struct field #2"]
        #[inline]
        pub fn field_2<'a>(&'a self) -> &'a [u8] {
            // SAFETY: validation checks field #1 as this type.
            unsafe { self.1.get_field::<[u8]>(1usize) }
        }
    }
  )");
  // The sized field is read directly by its position, but the unsized ones have no field of their
  // own in the companion and are reached through the getters.
  EXPECT_TOKENS(items[5], R"(
    #[automatically_derived]
    impl<'a> tessera::__tessera_internal_reexport::TesseraFrom<'a, FooULE> for Foo<'a> {
        #[inline]
        fn tessera_from(other: &'a FooULE) -> Self {
            Self(
                tessera::__derive::from_field(other.0),
                tessera::__derive::borrow_field(other.field_1()),
                tessera::__derive::borrow_field(other.field_2())
            )
        }
    }
  )");
  // The multi-field tail replaces the VarULE impl's default tail check.
  EXPECT_TRUE(contains_tokens(items[7], lex_ok(R"(
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        tessera::__derive::validate_var_multi::<Self, (<u32 as tessera::ule::AsULE>::ULE,), (&str, &[u8])>(bytes)
    }
  )")))
      << text_of(items[7]);
  // The sized field is written first, the fields' MultiFieldsULE into the rest.
  EXPECT_TRUE(contains_tokens(items[3], lex_ok(R"(
    tessera::__derive::write_var_multi::<FooULE, (&str, &[u8]), _, _, _>(
        self, dst, (tessera::ule::AsULE::to_unaligned(self.0),), (&self.1, &self.2)
    )
  )")))
      << text_of(items[3]);
}

// A tuple struct has to keep its unsized fields at the end, as StructShapeErrors checks, but named
// fields may come in any order because the companion refers to them by name.
TEST_F(MakeVarule, NamedStructMayInterleaveUnsizedFields) {
  std::vector<Tokens> items = split_items(
      expand("pub struct Foo<'a> { pub name: Cow<'a, str>, pub id: u32, data: Tessera<'a, u16>, pub count: u8 }"));
  ASSERT_EQ(items.size(), kFixedItems + 1 + 5);
  // The sized fields move together in their declared order, and name and data disappear into
  // unsized_fields. The companion's layout therefore differs from the order in Foo, and code that
  // computes offsets has to use the companion's order.
  EXPECT_TOKENS(items[1], R"(
    #[repr(C, packed)]
    #[doc = "[`VarULE`](tessera::ule::VarULE) type for [`Foo`]. See [`Foo`] for documentation."]
    #[allow(missing_docs)]
    pub struct FooULE {
        pub id: <u32 as tessera::ule::AsULE>::ULE,
        pub count: <u8 as tessera::ule::AsULE>::ULE,
        unsized_fields: tessera::ule::MultiFieldsULE
    }
  )");
  // Sized fields are written back to back in declaration order, the tail after the last of them.
  EXPECT_TOKENS(items[3], R"(
    // SAFETY: the length is the sized fields' ULE sizes plus the tail's,
    // and the writes fill the companion's layout.
    #[automatically_derived]
    unsafe impl<'a> tessera::ule::EncodeAsVarULE<FooULE> for Foo<'a> {
        #[inline]
        fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
            tessera::__derive::encode_as_one_slice::<FooULE, Self, R, _>(self, cb)
        }
        #[inline]
        fn encode_var_ule_len(&self) -> usize {
            tessera::__derive::var_multi_len::<(&str, &tessera::TesseraSlice<u16>), _>(
                __IMPL_VarULE_FOR_FooULE_ULE_SIZE,
                (&self.name, &self.data)
            )
        }
        #[inline]
        fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
            tessera::__derive::write_var_multi::<FooULE, (&str, &tessera::TesseraSlice<u16>), _, _, _>(
                self,
                dst,
                (tessera::ule::AsULE::to_unaligned(self.id), tessera::ule::AsULE::to_unaligned(self.count)),
                (&self.name, &self.data)
            )
        }
    }
  )");
  // In Foo, data is the third field, but it is the second unsized one, so its index in the tail is
  // 1.
  EXPECT_TRUE(contains_tokens(items[2], lex_ok("self.unsized_fields.get_field::<tessera::TesseraSlice<u16>>(1usize)")));
  // The literal lists the sized fields first and then the unsized ones, not the order of Foo. Rust
  // accepts the fields of a struct literal in any order when they are named.
  EXPECT_TRUE(contains_tokens(items[5], lex_ok("Self { id: tessera::__derive::from_field(other.id), "
                                               "count: tessera::__derive::from_field(other.count), "
                                               "name: tessera::__derive::borrow_field(other.name()), "
                                               "data: tessera::__derive::borrow_field(other.data()) }")));
}

// Up to the runtime's largest tuple of sized fields they are written in one
// call; past it, the encoder checks the length and writes each field at its offset.
TEST_F(MakeVarule, MoreSizedFieldsThanOneCallTakesAreWrittenOneByOne) {
  std::string fields;
  // Builds f0 to f11, twelve sized fields, which is the largest number the single call is expected
  // to take.
  for (int i = 0; i < 12; ++i) fields += "f" + std::to_string(i) + ": u16, ";
  {
    std::vector<Tokens> items = split_items(expand("struct Foo<'a> { " + fields + "name: &'a str }"));
    ASSERT_EQ(items.size(), kFixedItems + 5);
    EXPECT_TRUE(contains_tokens(items[2], lex_ok("tessera::__derive::write_var::<FooULE, str, _, _, _>")))
        << text_of(items[2]);
  }
  // The thirteenth sized field, f12, crosses the limit and switches the encoder to the field by
  // field form.
  fields += "f12: u16, ";
  std::vector<Tokens> items = split_items(expand("struct Foo<'a> { " + fields + "name: &'a str }"));
  ASSERT_EQ(items.size(), kFixedItems + 5);
  // With a single unsized field there are no getters, so the first encoder is at index 2.
  const Tokens encoder = items[2];
  EXPECT_TRUE(contains_tokens(encoder, lex_ok("tessera::__derive::debug_check_len::<FooULE, Self>(self, dst);")))
      << text_of(encoder);
  EXPECT_FALSE(contains_tokens(encoder, lex_ok("write_sized_prefix")));
  // The needle is one identifier and is compared as a whole token. It does not match longer names
  // such as encode_var_ule_write, which the encoder does contain.
  EXPECT_FALSE(contains_tokens(encoder, lex_ok("write_var")));
  // Checks the step for the last sized field: the converted value is put into an array of one
  // element so that it can be viewed as bytes and copied into the output window.
  EXPECT_TRUE(contains_tokens(encoder, lex_ok(R"(
      let unaligned = tessera::ule::AsULE::to_unaligned(self.f12);
      let unaligned_slice = &[unaligned];
      let src = <<u16 as tessera::ule::AsULE>::ULE as tessera::ule::ULE>::as_byte_slice(unaligned_slice);
      out.copy_from_slice(src);
  )")))
      << text_of(encoder);
  // The tail begins at OFFSET_12. Since f12 is the last sized field and is written before the
  // tail, this offset marks the end of f12 and not its start.
  EXPECT_TRUE(contains_tokens(encoder, lex_ok(R"(
      #[allow(clippy::indexing_slicing)]
      let out = &mut dst[OFFSET_12..];
      <str as tessera::ule::EncodeAsVarULE<str>>::encode_var_ule_write(&*self.name, out)
  )")))
      << text_of(encoder);
}

// The companion's sized fields are the field types one level deeper
// (`<T as tessera::ule::AsULE>::ULE`): a field type at the parser's nesting
// limit makes the companion itself too deep, which is reported as its parse
// error; one level less expands.
TEST_F(MakeVarule, SizedFieldTypeAtTheNestingLimitIsTooDeepForTheCompanion) {
  // Wraps u8 in the given number of Option layers; two levels, for instance, give
  // Option<Option<u8>>. The struct also has a borrowed str so that it has the unsized field the
  // attribute needs.
  const auto source = [](int levels) {
    std::string ty;
    for (int i = 0; i < levels; ++i) ty += "Option<";
    ty += "u8" + std::string(levels, '>');
    return "struct Foo<'a> { deep: " + ty + ", name: &'a str }";
  };
  // The source itself still parses with 255 layers, otherwise parse_item_ok would not accept it.
  // Only the additional level of the companion's field type goes over the limit.
  EXPECT_EQ(compile_error_message(expand(source(255))), "type is nested too deeply");
  const Tokens out = expand(source(254));
  EXPECT_TRUE(compile_error_message(out).empty()) << compile_error_message(out);
  // Not finding an error would not prove that the companion was built, so the test also looks for
  // its VarULE impl.
  EXPECT_TRUE(contains_tokens(out, lex_ok("impl tessera::ule::VarULE for FooULE"))) << text_of(out);
}

TEST_F(MakeVarule, CompanionMirrorsVisibilityAndFieldCount) {
  // Holds the source, the struct as it should be printed back, and the companion without its fixed
  // doc and allow attributes.
  struct Case {
    const char* source;
    const char* item;
    const char* companion;
  };
  // A struct with one field gets a transparent companion. The last case has two unsized fields, so
  // its companion is packed although it ends up with a single field: the count in the source
  // struct decides. In the first case the varule argument has no effect because Cow is recognised
  // by itself, and the line break is needed to end the doc comment.
  const Case cases[] = {
      {"#[derive(Clone)] #[tessera::skip_derive(Ord)] /// Docs\n pub(crate) struct Foo<'a> { "
       "#[serde(borrow)] #[tessera::varule(Ignored)] name: &'a str }",
       "#[derive(Clone)] #[doc = r\" Docs\"] pub(crate) struct Foo<'a> { #[serde(borrow)] name: &'a str }",
       "#[repr(transparent)] pub(crate) struct FooULE { name: str }"},
      {"struct Foo(String);", "struct Foo(String);", "#[repr(transparent)] struct FooULE(str);"},
      {"pub struct Foo<'a> { pub a: &'a str, pub b: Vec<u8> }", "pub struct Foo<'a> { pub a: &'a str, pub b: Vec<u8> }",
       "#[repr(C, packed)] pub struct FooULE { unsized_fields: tessera::ule::MultiFieldsULE }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::vector<Tokens> items = split_items(expand(c.source));
    ASSERT_GE(items.size(), 2u);
    EXPECT_TOKENS(items[0], c.item);
    // Drop the companion's fixed doc and allow attributes, which follow its repr.
    const Tokens companion = items[1];
    // Moves past two trees, the hash sign and bracket group of the repr attribute, which stays in
    // the comparison.
    std::uint32_t at = 0;
    for (int tree = 0; tree < 2; ++tree) at = companion.next(at);
    // Moves past four more trees, the doc and allow attributes at two trees each.
    std::uint32_t skip = at;
    for (int tree = 0; tree < 4; ++tree) skip = companion.next(skip);
    // Guards the slice below against a companion with fewer attributes than expected.
    ASSERT_LE(skip, companion.len);
    EXPECT_TOKENS(concat({companion.slice(0, at), companion.slice(skip, companion.len)}), c.companion);
  }
}

const std::string kIdentityError =
    "Can only automatically detect corresponding VarULE types for path types that are Cow, Tessera, VarTessera, "
    "Box, String, or Vec";
// Messages are compared character by character, so the line break and the run of spaces inside
// this text belong to the expected value and must stay as they are.
const std::string kGenericsArgsError =
    "Can only automatically detect corresponding VarULE types for path types with at most one lifetime and at most "
    "one generic parameter. VarTesseraFormat\n            types are not currently supported";

// Expands `source` with real spans and checks the first compile error's
// message and that it underlines exactly `covered`.
::testing::AssertionResult ErrorAt(const std::string& source, std::string_view message, std::string_view covered) {
  Input in(source);
  // The covered text has to occur in the source exactly as written, spacing included, because its
  // position there becomes the expected underline.
  const SpanRange span = in.span_of(covered);
  Tokens all = expand_item(in.item);
  // The first error (10 tokens: `::core::compile_error! { .. }`); a hint may follow.
  Tokens out = first(all, 10);
  std::string got = compile_error_message(out);
  // A wrong message ends the check here, so a span is only compared for the error that was meant.
  if (got != message)
    return ::testing::AssertionFailure() << "message `" << got << "`, expected `" << message << "` in " << text_of(out);
  return SameSpan({out.front().span, out.back().span}, span);
}

// Before the companion, one check per type the companion stores or reads:
// sized fields need AsULE, slice elements ULE, Tessera elements AsULE,
// VarTessera elements VarULE; `str` and custom types need none.
TEST_F(MakeVarule, FieldTypeChecksPrecedeTheCompanion) {
  // Seven fields give five checks, in field order: the Cow of str and the field with an explicit
  // varule type add none.
  const std::string item =
      "struct Foo<'a> { a: Date, b: Vec<u16>, c: Tessera<'a, Point>, d: VarTessera<'a, Name>, e: Cow<'a, str>, "
      "f: &'a [Raw], #[tessera::varule(BarULE)] g: Bar<'a> }";
  // The same struct without the helper attribute on g, which the expansion removes.
  const std::string item_out =
      "struct Foo<'a> { a: Date, b: Vec<u16>, c: Tessera<'a, Point>, d: VarTessera<'a, Name>, e: Cow<'a, str>, "
      "f: &'a [Raw], g: Bar<'a> }";
  // Each check declares a local trait with the required trait as its supertrait and implements it
  // for the field's type, which Rust accepts only if the type implements the required trait. The
  // block keeps the name _Check local, so it can be reused for each field, and the impl declares
  // the lifetime so that the type may mention it.
  const std::string checks = R"(
    const _: () = { trait _Check: tessera::ule::AsULE {} impl<'a> _Check for Date {} };
    const _: () = { trait _Check: tessera::ule::ULE {} impl<'a> _Check for u16 {} };
    const _: () = { trait _Check: tessera::ule::AsULE {} impl<'a> _Check for Point {} };
    const _: () = { trait _Check: tessera::ule::VarULE {} impl<'a> _Check for Name {} };
    const _: () = { trait _Check: tessera::ule::ULE {} impl<'a> _Check for Raw {} };
  )";
  Tokens out = expand(item);
  const std::uint32_t len = token_len(item_out + checks);
  // Makes sure there is a token after the prefix, because the test reads the one at this index
  // below.
  ASSERT_GT(out.len, len);
  EXPECT_TOKENS(first(out, len), item_out + checks);
  EXPECT_TRUE(out[len].is_punct('#')) << "the companion follows";

  // Without a lifetime the checks declare none.
  const std::string owned_item = "struct Foo { a: Date, b: String }";
  const std::string owned_check = "const _: () = { trait _Check: tessera::ule::AsULE {} impl _Check for Date {} };";
  Tokens owned = expand(owned_item);
  EXPECT_TOKENS(first(owned, token_len(owned_item + owned_check)), owned_item + owned_check);
  EXPECT_TRUE(after(owned, token_len(owned_item + owned_check)).front().is_punct('#')) << "the companion follows";

  // Primitive types the runtime implements the trait for get no check (`u16`
  // is AsULE but not ULE, so `Vec<u16>` above keeps its own); a raw
  // identifier may name a user's type of the same name.
  const std::string primitives =
      "struct Foo<'a> { a: u32, b: char, c: Cow<'a, str>, d: &'a [u8], e: Tessera<'a, f64>, f: VarTessera<'a, str>, "
      "g: r#u32 }";
  const std::string raw_check = "const _: () = { trait _Check: tessera::ule::AsULE {} impl<'a> _Check for r#u32 {} };";
  const Tokens out_primitives = expand(primitives);
  const std::uint32_t with_check = token_len(primitives + raw_check);
  ASSERT_GT(out_primitives.len, with_check);
  EXPECT_TOKENS(first(out_primitives, with_check), primitives + raw_check);
  EXPECT_TRUE(out_primitives[with_check].is_punct('#')) << "the companion follows";
}

// A sized field whose type can never be stored: the item and the checks, nothing
// that would repeat the error.
TEST_F(MakeVarule, SizedFieldThatCanNeverBeStoredGetsOnlyTheChecks) {
  // The output is compared in full, so a companion or any impl after the two checks would fail the
  // test. The u16 check comes from the slice in field b and is there for each of the types.
  for (const char* ty : {"(u8,)", "[u8]", "*const u8", "fn()", "dyn Send"}) {
    SCOPED_TRACE(ty);
    const std::string item = std::string("struct Foo<'a> { a: ") + ty + ", b: &'a [u16] }";
    EXPECT_TOKENS(expand(item), item + "const _: () = { trait _Check: tessera::ule::AsULE {} impl<'a> _Check for " +
                                    ty + " {} };" +
                                    "const _: () = { trait _Check: tessera::ule::ULE {} impl<'a> _Check for u16 {} };");
  }
}

// The companion has no lifetime: a sized field naming the struct's lifetime is
// refused at its type, with the hint for a nested #[make_varule] type, after
// the item itself. Other lifetimes and unsized fields that borrow are fine.
TEST_F(MakeVarule, SizedFieldNamingTheStructsLifetimeIsRefusedAtItsType) {
  // The text is fixed: it speaks of Bar and the lifetime a even in the case whose struct calls its
  // lifetime x.
  const std::string message =
      "#[make_varule] stores this field in its fixed-size form, which cannot borrow the struct's lifetime; "
      "if it is another #[make_varule] type `Bar<'a>`, add #[tessera::varule(BarULE)] to the field";
  struct Case {
    const char* source;
    const char* type;  // nullptr: no error
  };
  // The lifetime must be found at any depth, here inside an array's reference and inside a tuple
  // within generic arguments. The lifetime ab checks that names are compared whole, since it
  // merely starts with the struct's lifetime a.
  const Case cases[] = {
      {"struct Foo<'a> { pub tag: Tag<'a>, pub body: Cow<'a, str> }", "Tag<'a>"},
      {"struct Foo<'a> { a: [&'a u8; 2], b: &'a str }", "[&'a u8; 2]"},
      {"struct Foo<'x>(pub Wrap<(u8, Tag<'x>)>, &'x str);", "Wrap<(u8, Tag<'x>)>"},
      {"struct Foo<'a> { a: Tag<'static>, b: Cow<'a, str> }", nullptr},
      {"struct Foo<'a> { a: Tag<'ab>, b: Cow<'a, str> }", nullptr},
      {"struct Foo<'a> { a: u8, b: Cow<'a, str>, c: &'a [u8] }", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Input in(c.source);
    // Taken before the expansion. None of these sources has helper attributes, so the struct is
    // printed back with the same length and this number marks where the error begins.
    const std::uint32_t item_len = to_tokens(in.item).len;
    // Cases without an error have no type text to look up, and their empty span is not used.
    const SpanRange type_span = c.type ? in.span_of(c.type) : SpanRange{};
    Tokens out = expand_item(in.item);
    if (c.type == nullptr) {
      // The whole expansion, free of errors.
      EXPECT_GT(split_items(out).size(), kFixedItems) << text_of(out);
      // The search enters groups, so an error nested inside one of the impls would be found as
      // well.
      EXPECT_FALSE(contains_tokens(out, lex_ok("compile_error"))) << text_of(out);
      continue;
    }
    ASSERT_GT(out.len, item_len);
    EXPECT_TOKENS(first(out, item_len), c.source);
    // What follows the struct has to be this one error and nothing else, so no companion is
    // produced next to it.
    EXPECT_TRUE(CompileErrorAt(after(out, item_len), message, type_span));
  }
}

// Without a variable-length field, the reason at the last field is followed by
// a hint at the struct's name when that field looks like a fixed-size one.
TEST_F(MakeVarule, NoUnsizedFieldHintFollowsOnlyForFixedSizeLookingFields) {
  struct Case {
    const char* source;
    bool hint;
  };
  // The hint depends on how the type looks. Numbers, tuples, arrays and unknown names such as Date
  // get it; types named Vec, Box or Cow do not, even when their arguments are not accepted, and
  // neither do str and raw pointers.
  const Case cases[] = {
      {"struct Foo { a: u32, b: u16 }", true}, {"struct Foo(u8, (u8, u8));", true},
      {"struct Foo { a: [u8; 4] }", true},     {"struct Foo { a: Vec<u8, A> }", false},
      {"struct Foo { a: Box<u16> }", false},   {"struct Foo<'a> { a: std::borrow::Cow<'a, str> }", false},
      {"struct Foo { a: *const u8 }", false},  {"struct Foo(u8, str);", false},
      {"struct Foo { a: Cow<str> }", false},   {"struct Foo<'a> { a: Vec<'a, u8> }", false},
      {"struct Foo { a: Date }", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Input in(c.source);
    const SpanRange name_span = in.span_of("Foo");
    Tokens out = expand_item(in.item);
    // One error is 10 flat tokens: two colons, core, two colons, compile_error, the exclamation
    // mark, the opening brace, the string and the closing brace. A hint is a second error of the
    // same form, which makes 20. The exact count also shows that the struct is not printed back
    // here.
    ASSERT_EQ(out.len, c.hint ? 20u : 10u) << text_of(out);
    EXPECT_FALSE(compile_error_message(first(out, 10)).empty()) << text_of(out);
    // For a case without a hint the length of 10 has already shown that nothing follows the first
    // error.
    if (!c.hint) continue;
    EXPECT_TRUE(CompileErrorAt(
        after(out, 10),
        "hint: no field of this struct is a variable-length type #[make_varule] recognises (`Cow<'a, str>`, "
        "`Vec<T>`, `String`, `Tessera<'a, T>`, ..., or a field marked #[tessera::varule(BarULE)]); a struct "
        "whose fields all have a fixed size takes #[make_ule(FooULE)] instead",
        name_span));
  }
}

// Covers inputs refused because of the struct's form, together with the part of the source each
// error underlines.
TEST_F(MakeVarule, StructShapeErrors) {
  const std::string generics(
      "#[make_varule] must be applied to a struct without any type or const parameters and at most one lifetime");
  const std::string bounds("#[make_varule] must be applied to a struct without lifetime bounds");
  const std::string not_struct("#[make_varule] must be applied to a struct");
  const std::string no_fields("#[make_varule] must be applied to a struct with at least one field");
  const std::string unknown_derive("Found unknown derive attribute for #[make_varule]: #[tessera::derive(Clone)]");
  struct Case {
    const char* source;
    std::string message;
    const char* covered;
  };
  // Some cases contain two mistakes and fix the order of the checks: type parameters are reported
  // before an unknown derive, and an unknown derive before lifetime bounds. An empty bound, a
  // lifetime followed only by a colon, counts as a bound. The last case needs two unsized fields,
  // since only then does the companion have a field called unsized_fields to clash with.
  const Case cases[] = {
      {"struct Foo<'a, 'b> { a: &'a str }", generics, "<'a, 'b>"},
      {"struct Foo<T> { a: Vec<T> }", generics, "<T>"},
      {"struct Foo<const N: usize> { a: Vec<u8> }", generics, "<const N: usize>"},
      {"#[tessera::derive(Clone)] struct Foo<'a, T> { a: &'a T }", generics, "<'a, T>"},
      {"struct Foo<'a: 'static> { a: &'a str }", bounds, "<'a: 'static>"},
      {"struct Foo<'a:> { a: &'a str }", bounds, "<'a:>"},
      {"#[tessera::derive(Clone)] struct Foo<'a: 'static> { a: &'a str }", unknown_derive, "Clone"},
      {"enum Foo { A(String) }", not_struct, "enum Foo { A(String) }"},
      {"union Foo { a: u8 }", not_struct, "union Foo { a: u8 }"},
      {"#[repr(C)] struct Foo;", no_fields, "#[repr(C)] struct Foo;"},
      {"struct Foo {}", no_fields, "struct Foo {}"},
      {"struct Foo();", no_fields, "struct Foo();"},
      {"struct Foo { a: u32, b: u16 }", kIdentityError, "b: u16"},
      {"struct Foo<'a>(Cow<'a, str>, u32);",
       "#[make_varule] requires its unsized fields to be at the end for tuple structs", "Cow<'a, str>"},
      {"struct Foo<'a>(u8, pub &'a str, u32, Vec<u8>);",
       "#[make_varule] requires its unsized fields to be at the end for tuple structs", "pub &'a str"},
      {"struct Foo<'a> { a: u32, #[cfg(x)] b: &'a str }",
       "#[make_varule] cannot be applied to structs with #[cfg] on a field (or a #[cfg_attr] that can expand to it): "
       "the byte form must know every field; put the #[cfg] on the whole struct instead",
       "#[cfg(x)]"},
      {"struct Foo<'a> { pub unsized_fields: u8, a: &'a str, b: Vec<u8> }",
       "#[make_varule] names the companion field holding several unsized fields `unsized_fields`; rename this "
       "field",
       "pub unsized_fields: u8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_TRUE(ErrorAt(c.source, c.message, c.covered));
  }
}

// A struct whose only field is not unsized reports why, at that whole field.
TEST_F(MakeVarule, UnclassifiableLastFieldErrors) {
  const std::string not_path = "Can only automatically detect corresponding VarULE types for path and reference types";
  const std::string segments =
      "Can only automatically detect corresponding VarULE types for path types with a single path segment";
  const std::string parens =
      "Can only automatically detect corresponding VarULE types for path types with none or angle bracketed generics";
  // This text and the next are prefixes; each case appends the container, which is Box, Cow or
  // reference.
  const std::string non_str = "Cannot automatically detect corresponding VarULE type for non-str path type inside a ";
  const std::string non_slice =
      "Cannot automatically detect corresponding VarULE type for non-slice/path type inside a ";
  // The field text serves twice, as part of the source and as the text the error has to underline.
  // Attributes and visibility written in front of the field are therefore part of the expected
  // span.
  struct Case {
    const char* field;
    std::string message;
  };
  // An explicit varule type does not rescue a tuple or a reference to Foo. The right number of
  // arguments is not enough either: a Vec with a lifetime and a Tessera without one both get the
  // identity error. Too many arguments, none between the brackets, or something other than a type
  // get the message about generic arguments instead.
  const Case cases[] = {
      {"x: (u8, u8)", not_path},
      {"x: [u8]", not_path},
      {"#[tessera::varule(TupleULE)] x: (u8, u8)", not_path},
      {"x: std::borrow::Cow<'a, str>", segments},
      {"x: Foo(u8) -> u8", parens},
      {"x: Bar", kIdentityError},
      {"x: str", kIdentityError},
      {"x: Cow<str>", kIdentityError},
      {"x: Tessera<u32>", kIdentityError},
      {"x: Vec<'a, u8>", kIdentityError},
      {"x: Bar<'a, u8>", kIdentityError},
      {"x: Tessera<'a, u32, F>", kGenericsArgsError},
      {"x: Cow<'a, 'b, str>", kGenericsArgsError},
      {"x: Vec<>", kGenericsArgsError},
      {"x: Vec<'a>", kGenericsArgsError},
      {"x: Vec<u8, A>", kGenericsArgsError},
      {"x: Vec<3>", kGenericsArgsError},
      {"x: Vec<Item = u8>", kGenericsArgsError},
      {"x: Box<Foo>", non_str + "Box"},
      {"x: Box<(u8, u8)>", non_slice + "Box"},
      {"x: Cow<'a, ::str>", non_str + "Cow"},
      {"x: Cow<'a, [u8; 4]>", non_slice + "Cow"},
      {"x: &'a u32", non_str + "reference"},
      {"x: &'a [u8; 4]", non_slice + "reference"},
      {"#[tessera::varule(FooULE)] pub x: &'a Foo", non_str + "reference"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // The sized field a comes first, so the field under test is the last one, where the reason is
    // reported.
    std::string source = "struct Foo<'a> { a: u8, " + std::string(c.field) + " }";
    EXPECT_TRUE(ErrorAt(source, c.message, c.field));
  }
}

TEST_F(MakeVarule, HelperAttributeErrors) {
  struct Case {
    const char* source;
    const char* message;
    const char* covered;
  };
  // A malformed list underlines the whole attribute, while an unknown or repeated name underlines
  // just that name. Hash can be derived but not skipped, so the same name is refused in
  // skip_derive. Two varule types on one field are refused whether they share an attribute or come
  // in two, and the second is the one underlined.
  const Case cases[] = {
      {"#[tessera::derive] struct Foo { a: String }",
       "#[tessera::derive(..)] takes in a comma separated list of identifiers", "#[tessera::derive]"},
      {"#[tessera::derive = \"Debug\"] struct Foo { a: String }",
       "#[tessera::derive(..)] takes in a comma separated list of identifiers", "#[tessera::derive = \"Debug\"]"},
      {"#[tessera::skip_derive(Ord(x))] struct Foo { a: String }",
       "#[tessera::skip_derive(..)] takes in a comma separated list of identifiers", "#[tessera::skip_derive(Ord(x))]"},
      {"#[tessera::varule(BarULE)] struct Foo { a: String }", "Found unknown or duplicate attribute for #[make_varule]",
       "#[tessera::varule(BarULE)]"},
      {"#[tessera::derive(Debug, Clone)] struct Foo { a: String }",
       "Found unknown derive attribute for #[make_varule]: #[tessera::derive(Clone)]", "Clone"},
      {"#[tessera::skip_derive(Hash)] struct Foo { a: String }",
       "Found unknown derive attribute for #[make_varule]: #[tessera::skip_derive(Hash)]", "Hash"},
      {"struct Foo { #[tessera::varule(Alpha, Beta)] a: String }", "Found multiple #[tessera::varule()] on one field",
       "Beta"},
      {"struct Foo { a: u8, #[tessera::varule(Alpha)] #[tessera::varule(Beta)] b: String }",
       "Found multiple #[tessera::varule()] on one field", "Beta"},
      {"struct Foo { #[tessera::derive(Debug)] a: String }",
       "Found unusable #[tessera::] attrs on field, only #[tessera::varule()] supported", "#[tessera::derive(Debug)]"},
      {"struct Foo { #[tessera::varule] a: String }",
       "#[tessera::varule(..)] takes in a comma separated list of identifiers", "#[tessera::varule]"},
      // Every field's attributes are read before any field is classified.
      {"struct Foo { a: u32, #[tessera::varule(Alpha, Beta)] b: u16 }",
       "Found multiple #[tessera::varule()] on one field", "Beta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_TRUE(ErrorAt(c.source, c.message, c.covered));
  }
}

}  // namespace
}  // namespace tessera::make_varule
