// #[make_ule]: the driver's and both generators' output token for token, every
// error with its span and precedence, and discriminant reading.
#include "macros/make_ule/make_ule.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "syntax/lexer.h"
#include "syntax/parse.h"
#include "syntax/print.h"
#include "tests/cpp/shared_corpus.h"
#include "tests/cpp/test_util.h"

namespace tessera::make_ule {
namespace {

using ::tessera::testing::arena_str;
using ::tessera::testing::catch_abort;
using ::tessera::testing::compile_error_message;
using ::tessera::testing::lex_ok;
using ::tessera::testing::SameSpan;
using ::tessera::testing::str;
using ::tessera::testing::TokensEq;
using Input = ::tessera::testing::SpannedInput;

// Adds no state or setup of its own; what the tests below share comes from the arena fixture it
// derives from.
class MakeUle : public ::tessera::testing::ArenaTest {};

// The name gets the call-site span, the same one generated tokens carry. A test that must tell the
// companion's name from generated code by its span has to lex the name instead, as
// CompanionKeepsUserAndArgumentSpans does.
Ident ident(const std::string& text) { return Ident{arena_str(text), false, kCallSite}; }

// The flat length of the tokens of `rust`.
std::uint32_t token_len(const std::string& rust) { return lex_ok(rust).len; }

// The `::core::compile_error! { "..." }` (10 tokens) starting at token `at`, with its message and span.
::testing::AssertionResult ErrorAt(Tokens out, std::uint32_t at, std::string_view message, SpanRange span) {
  // The length is checked before the view below is built by pointer arithmetic, so a short output
  // fails with its text instead of being read past its end. The count of ten is flat: each `::` is
  // two tokens and each brace is one, so 2 + `core` + 2 + `compile_error` + `!` + `{` + message +
  // `}` makes 10.
  if (out.len < at + 10) return ::testing::AssertionFailure() << "output too short: " << str(to_string(out));
  const Tokens error(out.ptr + at, 10);
  // The message is compared before the span, so a case that hits the wrong error is reported by
  // its text and not as a puzzling span mismatch.
  if (compile_error_message(error) != message) {
    return ::testing::AssertionFailure() << "expected error `" << message << "` at token " << at
                                         << ", got: " << str(to_string(error));
  }
  // The start of the range is read from the first colon and its end from the closing brace,
  // because the text an error points at can cover several tokens, such as `#[tessera::foo]`.
  return SameSpan({error.front().span, error.back().span}, span);
}

// make_ule_impl under a guard: an internal abort fails the test instead of ending it.
Tokens expand_guarded(const Ident& ule_name, Item& item, std::string_view what) {
  // Carries the arguments in and the result out through the `void*` context, since the callback
  // below captures nothing. It holds pointers to the caller's objects, which outlive the call.
  struct Call {
    const Ident* ule_name;
    Item* item;
    Tokens out;
  } call{&ule_name, &item, {}};
  // Holds a message when the call aborted and is empty when it returned normally.
  std::optional<std::string> aborted = catch_abort(
      [](void* context) {
        auto* c = static_cast<Call*>(context);
        c->out = make_ule_impl(*c->ule_name, *c->item);
      },
      &call);
  // ADD_FAILURE does not leave the function. After an abort the caller goes on with the empty
  // tokens that `call` started with, so callers must check the length before they slice or index
  // the result.
  if (aborted) ADD_FAILURE() << "internal abort: " << *aborted << " on " << what;
  return call.out;
}

// Expected Rust text with `$N` replaced by the item's name and `$U` by the companion's.
std::string fill(std::string text, const std::string& name, const std::string& ule_name) {
  // Each search starts again from the beginning and ends when no placeholder is left. A
  // replacement that itself contained `$U` or `$N` would keep its loop running for ever.
  for (std::size_t at; (at = text.find("$U")) != std::string::npos;) text.replace(at, 2, ule_name);
  for (std::size_t at; (at = text.find("$N")) != std::string::npos;) text.replace(at, 2, name);
  return text;
}

// Ordering for struct companions. `cmp` hands both values to `cmp_as` together with the item's
// type, whereas the enum text in kEnumOrd compares bytes. The dereferences copy the companions,
// which works because the companion derives Copy. `partial_cmp` wraps `cmp`, so the two cannot
// disagree.
constexpr const char* kOrdImpls = R"(
  #[automatically_derived]
  impl core::cmp::PartialOrd for $U {
      #[inline]
      fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
          Some(self.cmp(other))
      }
  }
  #[automatically_derived]
  impl core::cmp::Ord for $U {
      #[inline]
      fn cmp(&self, other: &Self) -> core::cmp::Ordering {
          tessera::__derive::cmp_as::<$N>(*self, *other)
      }
  }
)";

// Hashes the companion's bytes by viewing one value as a slice of length one. The `allow` is there
// because equality is derived on the struct companion while this Hash is written out, a mix that
// the named clippy lint reports.
constexpr const char* kHashImpl = R"(
  #[allow(clippy::derive_hash_xor_eq)]
  #[automatically_derived]
  impl core::hash::Hash for $U {
      #[inline]
      fn hash<H>(&self, state: &mut H) where H: core::hash::Hasher {
          state.write(<$U as tessera::ule::ULE>::as_byte_slice(&[*self]));
      }
  }
)";

// Prints a companion by converting it back to the item and using the item's own Debug, so the
// expansion compiles only where the item implements Debug. The driver adds this text, not the
// generators, which is why structs and enums share it.
constexpr const char* kDebugImpl = R"(
  #[automatically_derived]
  impl core::fmt::Debug for $U {
      fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {
          <$N as core::fmt::Debug>::fmt(&<$N as tessera::ule::AsULE>::from_unaligned(*self), f)
      }
  }
)";

// Also added by the driver, after the Debug text if there is any. It stays in the output when a
// struct or enum generator reports an error, and is left out only when the item asks to skip
// `TesseraMapKV`.
constexpr const char* kMapImpl = R"(
  #[automatically_derived]
  impl<'a> tessera::maps::TesseraMapKV<'a> for $N {
      type Container = tessera::Tessera<'a, $N>;
      type Slice = tessera::TesseraSlice<$N>;
      type GetType = $U;
      type OwnedType = $N;
  }
)";

// The item around the helper attributes (`head` + attributes + `tail`) and
// what the generator emits for it, by the ordering and hashing flags.
struct Shape {
  const char* label;
  const char* name;
  const char* ule_name;
  // Helper attributes are spliced in right behind this text, so they land after the item's
  // derives. For the enum they come before `#[repr(u8)]`, which belongs to `tail`.
  const char* head;
  const char* tail;
  // The first argument says whether the ordering is emitted, so it is the opposite of the
  // `skip_ord` flag.
  std::string (*generated)(bool ord, bool hash);
};

// The shared ordering and hashing texts follow the body, ordering first. The body spells its names
// out; `fill` is needed for the placeholders in the shared texts.
std::string struct_output(const char* body, const char* name, const char* ule_name, bool ord, bool hash) {
  return fill(std::string(body) + (ord ? kOrdImpls : "") + (hash ? kHashImpl : ""), name, ule_name);
}

// With two fields the companion is `repr(C, packed)`. It takes over the visibility of the struct
// and of each field, so `a` is `pub` and `b` stays private, but not the doc attributes of the item
// or its field. The validator receives the field types as one tuple in declaration order.
std::string named_struct(bool ord, bool hash) {
  return struct_output(R"(
    #[automatically_derived]
    impl tessera::ule::AsULE for Foo {
        type ULE = FooULE;
        #[inline]
        fn to_unaligned(self) -> Self::ULE {
            FooULE {
                a: <u32 as tessera::ule::AsULE>::to_unaligned(self.a),
                b: <u16 as tessera::ule::AsULE>::to_unaligned(self.b)
            }
        }
        #[inline]
        fn from_unaligned(unaligned: Self::ULE) -> Self {
            Self {
                a: <u32 as tessera::ule::AsULE>::from_unaligned(unaligned.a),
                b: <u16 as tessera::ule::AsULE>::from_unaligned(unaligned.b)
            }
        }
    }
    #[repr(C, packed)]
    #[derive(Copy, Clone, PartialEq, Eq)]
    #[doc = "[`ULE`](tessera::ule::ULE) type for [`Foo`]"]
    #[allow(missing_docs)]
    pub struct FooULE { pub a: <u32 as tessera::ule::AsULE>::ULE, b: <u16 as tessera::ule::AsULE>::ULE }
    // SAFETY: alignment 1 and no padding (the representation above); each
    // field of each chunk is checked at its offset by its own validator.
    #[automatically_derived]
    unsafe impl tessera::ule::ULE for FooULE {
        #[inline]
        fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
            tessera::__derive::validate_ule::<
                Self,
                (<u32 as tessera::ule::AsULE>::ULE, <u16 as tessera::ule::AsULE>::ULE)
            >(bytes)
        }
    }
  )",
                       "Foo", "FooULE", ord, hash);
}

// Same as the named struct but with fields reached by index and built with parentheses. The item
// has no visibility, so neither the companion nor its fields get one, and the companion's
// definition ends with a semicolon.
std::string tuple_struct(bool ord, bool hash) {
  return struct_output(R"(
    #[automatically_derived]
    impl tessera::ule::AsULE for Pair {
        type ULE = PairULE;
        #[inline]
        fn to_unaligned(self) -> Self::ULE {
            PairULE(<u8 as tessera::ule::AsULE>::to_unaligned(self.0), <char as tessera::ule::AsULE>::to_unaligned(self.1))
        }
        #[inline]
        fn from_unaligned(unaligned: Self::ULE) -> Self {
            Self(<u8 as tessera::ule::AsULE>::from_unaligned(unaligned.0), <char as tessera::ule::AsULE>::from_unaligned(unaligned.1))
        }
    }
    #[repr(C, packed)]
    #[derive(Copy, Clone, PartialEq, Eq)]
    #[doc = "[`ULE`](tessera::ule::ULE) type for [`Pair`]"]
    #[allow(missing_docs)]
    struct PairULE(<u8 as tessera::ule::AsULE>::ULE, <char as tessera::ule::AsULE>::ULE);
    // SAFETY: alignment 1 and no padding (the representation above); each
    // field of each chunk is checked at its offset by its own validator.
    #[automatically_derived]
    unsafe impl tessera::ule::ULE for PairULE {
        #[inline]
        fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
            tessera::__derive::validate_ule::<
                Self,
                (<u8 as tessera::ule::AsULE>::ULE, <char as tessera::ule::AsULE>::ULE)
            >(bytes)
        }
    }
  )",
                       "Pair", "PairULE", ord, hash);
}

// A single field changes two things: the representation is `transparent` instead of `C, packed`,
// and the validator's type list has a trailing comma. Without that comma `(T)` is just `T` in
// parentheses and not a one-element tuple.
std::string one_field_struct(bool ord, bool hash) {
  return struct_output(R"(
    #[automatically_derived]
    impl tessera::ule::AsULE for Id {
        type ULE = IdULE;
        #[inline]
        fn to_unaligned(self) -> Self::ULE {
            IdULE(<u32 as tessera::ule::AsULE>::to_unaligned(self.0))
        }
        #[inline]
        fn from_unaligned(unaligned: Self::ULE) -> Self {
            Self(<u32 as tessera::ule::AsULE>::from_unaligned(unaligned.0))
        }
    }
    #[repr(transparent)]
    #[derive(Copy, Clone, PartialEq, Eq)]
    #[doc = "[`ULE`](tessera::ule::ULE) type for [`Id`]"]
    #[allow(missing_docs)]
    pub(crate) struct IdULE(pub <u32 as tessera::ule::AsULE>::ULE);
    // SAFETY: alignment 1 and no padding (the representation above); each
    // field of each chunk is checked at its offset by its own validator.
    #[automatically_derived]
    unsafe impl tessera::ule::ULE for IdULE {
        #[inline]
        fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
            tessera::__derive::validate_ule::<Self, (<u32 as tessera::ule::AsULE>::ULE,)>(bytes)
        }
    }
  )",
                       "Id", "IdULE", ord, hash);
}

// The enum companion wraps the enum; equality, and when asked for, the
// ordering and the hash, go by the discriminant byte.
constexpr const char* kEnumEq = R"(
    #[automatically_derived]
    impl core::cmp::PartialEq for $U {
        #[inline]
        fn eq(&self, other: &Self) -> bool {
            self.0 as u8 == other.0 as u8
        }
    }
    #[automatically_derived]
    impl core::cmp::Eq for $U {}
)";
// Both methods pass the companions by reference to helpers in `__derive`, unlike the struct text,
// which goes through the item's type.
constexpr const char* kEnumOrd = R"(
    #[automatically_derived]
    impl core::cmp::PartialOrd for $U {
        #[inline]
        fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
            tessera::__derive::partial_cmp_total::<Self>(self, other)
        }
    }
    #[automatically_derived]
    impl core::cmp::Ord for $U {
        #[inline]
        fn cmp(&self, other: &Self) -> core::cmp::Ordering {
            tessera::__derive::cmp_bytes::<Self>(self, other)
        }
    }
)";
// Hashes the same `u8` value that the equality above compares, so equal companions give equal
// hashes.
constexpr const char* kEnumHash = R"(
    #[automatically_derived]
    impl core::hash::Hash for $U {
        #[inline]
        fn hash<H>(&self, state: &mut H) where H: core::hash::Hasher {
            core::hash::Hash::hash(&(self.0 as u8), state)
        }
    }
)";

// Equality is present whatever the flags are, because the enum companion derives only Copy and
// Clone. The result is kept apart from the rest of the enum text because these impls sit in the
// middle of the output, between the companion and its ULE impl, and not at the end as for structs.
std::string enum_traits(const std::string& ule_name, bool ord, bool hash) {
  std::string text = kEnumEq;
  if (ord) text += kEnumOrd;
  if (hash) text += kEnumHash;
  for (std::size_t at; (at = text.find("$U")) != std::string::npos;) text.replace(at, 2, ule_name);
  return text;
}

// The bound `3u8` is one more than the largest discriminant, Blue = 2. The companion's field is
// the enum itself, so the conversions wrap and unwrap it without touching the value. The doc text
// names the enum plainly, where the struct version links it.
std::string enum_output(bool ord, bool hash) {
  return R"(
    #[repr(transparent)]
    #[derive(Copy, Clone)]
    #[doc = "[`ULE`](tessera::ule::ULE) type for Color"]
    pub struct ColorULE(Color);
    )" + enum_traits("ColorULE", ord, hash) +
         R"(
    // SAFETY: one byte, whose valid values are the discriminants; validation
    // refuses every other byte.
    #[automatically_derived]
    unsafe impl tessera::ule::ULE for ColorULE {
        #[inline]
        fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
            tessera::__derive::validate_below::<Self>(bytes, 3u8)
        }
    }
    #[automatically_derived]
    impl tessera::ule::AsULE for Color {
        type ULE = ColorULE;
        #[inline]
        fn to_unaligned(self) -> Self::ULE {
            ColorULE(self)
        }
        #[inline]
        fn from_unaligned(other: Self::ULE) -> Self {
            other.0
        }
    }
    impl Color {
        #[doc = r" Attempt to construct the value from its corresponding integer,"]
        #[doc = r" returning `None` if not possible"]
        #[inline]
        pub(crate) fn new_from_u8(value: u8) -> Option<Self> {
            tessera::__derive::from_byte::<Self>(value)
        }
    }
  )";
}

// The rows differ in visibility as well as in shape: `pub`, none, `pub(crate)` and `pub` again, so
// the companion's visibility is checked along with its layout.
const Shape kShapes[] = {
    {"named struct", "Foo", "FooULE", "#[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord)]",
     R"(#[doc = "Foo."] pub struct Foo { #[doc = "a"] pub a: u32, b: u16 })", named_struct},
    {"tuple struct", "Pair", "PairULE", "#[derive(Clone, Copy)]", "struct Pair(u8, char);", tuple_struct},
    {"one-field struct", "Id", "IdULE", "#[derive(Clone, Copy)]", "pub(crate) struct Id(pub u32);", one_field_struct},
    {"enum", "Color", "ColorULE", "#[derive(Clone, Copy)]",
     "#[repr(u8)] pub enum Color { Red = 0, Green = 1, Blue = 2 }", enum_output},
};

// Helper attributes, what stays of them on the item, and the flags they set.
struct FlagCase {
  const char* attrs;
  // Attributes that are not helpers must survive in place. In the last flag case two helper
  // attributes are removed from around `#[doc = "kept"]`, which stays.
  const char* kept;
  // Given straight to the generators, which take flags and are not asked to read the attributes
  // themselves.
  TesseraAttrs flags;
};

// Four neighbouring bools are easy to swap, so mind the order: map, ordering, Debug, Hash. For
// example `flags(false, true, false, false)` drops the ordering and changes nothing else.
TesseraAttrs flags(bool skip_kv, bool skip_ord, bool debug, bool hash) {
  TesseraAttrs f;
  f.skip_kv = skip_kv;
  f.skip_ord = skip_ord;
  f.debug = debug;
  f.hash = hash;
  return f;
}

// The default comes first, then each flag alone, then all four together with two names in each
// list. The lone rows show that a flag changes its own part of the output and no other.
const FlagCase kFlagCases[] = {
    {"", "", flags(false, false, false, false)},
    {"#[tessera::skip_derive(Ord)]", "", flags(false, true, false, false)},
    {"#[tessera::skip_derive(TesseraMapKV)]", "", flags(true, false, false, false)},
    {"#[tessera::derive(Debug)]", "", flags(false, false, true, false)},
    {"#[tessera::derive(Hash)]", "", flags(false, false, false, true)},
    {R"(#[tessera::derive(Debug, Hash)] #[doc = "kept"] #[tessera::skip_derive(Ord, TesseraMapKV)])",
     R"(#[doc = "kept"])", flags(true, true, true, true)},
};

// Each combination is checked twice: the generator alone, with flags set by hand, and then the
// driver, which has to work out the same flags from the attributes. Both are compared with the
// same generated text, so a difference between them points at the driver.
TEST_F(MakeUle, OutputOfDriverAndGeneratorsByShapeAndFlags) {
  // Four shapes and six flag cases give 24 combinations.
  for (const Shape& shape : kShapes) {
    for (const FlagCase& c : kFlagCases) {
      SCOPED_TRACE(std::string(shape.label) + " with `" + c.attrs + "`");
      const bool ord = !c.flags.skip_ord;
      const std::string generated = shape.generated(ord, c.flags.hash);

      // Parsed without helper attributes, since the generator is called directly and nothing
      // strips them on this path.
      Input plain(std::string(shape.head) + " " + shape.tail);
      const Item& item = plain.item;
      // An output argument of the struct generator. It must stay false here, as these field types
      // can all have a byte form. The enum generator has no such argument.
      bool known_invalid = false;
      Tokens gen = item.is_enum() ? make_ule_enum_impl(item.name, ident(shape.ule_name), item, item.variants, c.flags)
                                  : make_ule_struct_impl(item.name, ident(shape.ule_name), item, item.fields, c.flags,
                                                         known_invalid);
      EXPECT_TOKENS(gen, generated);
      EXPECT_FALSE(known_invalid);

      // A second parse is needed because the driver changes the item it is given.
      Input with_attrs(std::string(shape.head) + " " + c.attrs + " " + shape.tail);
      const std::string kept_item = std::string(shape.head) + " " + c.kept + " " + shape.tail;
      // The driver's output starts with the item as it stands after its helper attributes are
      // removed, and the generator's text follows unchanged.
      std::string expected = kept_item + generated;
      // Debug goes before the map impl. The comparison is token for token, so swapping these two
      // lines would fail the cases that have both.
      if (c.flags.debug) expected += fill(kDebugImpl, shape.name, shape.ule_name);
      if (!c.flags.skip_kv) expected += fill(kMapImpl, shape.name, shape.ule_name);
      EXPECT_TOKENS(make_ule_impl(ident(shape.ule_name), with_attrs.item), expected);
      // The helper attributes are gone from the caller's item too.
      EXPECT_TOKENS(to_tokens(with_attrs.item), kept_item);
    }
  }
}

// Spans decide where rustc points its errors: names from the user must keep their own, and names
// made by the macro must carry the call site.
TEST_F(MakeUle, CompanionKeepsUserAndArgumentSpans) {
  Input in("struct Foo { a: u32 }");
  SpanRange u32_span = in.span_of("u32");
  Tokens arg;
  // Lexed with the item's span table so that the name has a real span. The `ident` helper would
  // give it kCallSite and leave nothing to tell it from generated tokens.
  ASSERT_EQ(lex(Str("FooULE"), arg, &in.spans), nullptr);
  Ident ule_name;
  ASSERT_EQ(parse_ident(arg, ule_name), nullptr);
  // Without this the `FooULE` count below could pass even if the macro dropped the argument's span
  // and used the call site.
  ASSERT_NE(ule_name.span, kCallSite);
  Tokens out = make_ule_impl(ule_name, in.item);

  // For each identifier text, how many of its tokens carry the expected span and how many do not.
  struct Count {
    const char* text;
    SpanId span;
    // A token with matching text but another span counts as wrong, so one lost span among many
    // good ones still shows.
    int right = 0, wrong = 0;
  } counts[] = {{"FooULE", ule_name.span}, {"u32", u32_span.first}, {"tessera", kCallSite}};
  for (const Token& t : out) {
    for (Count& c : counts) {
      // The conditional yields one of the two counters itself, and that counter is the one
      // incremented.
      if (t.is_ident(Str::of(c.text))) ++(t.span == c.span ? c.right : c.wrong);
    }
  }
  for (const Count& c : counts) {
    // Keeps the zero count below from passing on an output that lacks the name. `u32` alone stands
    // in the item, both conversions, the companion's field and the validator's tuple, which makes
    // at least five.
    EXPECT_GT(c.right, 3) << c.text;
    EXPECT_EQ(c.wrong, 0) << c.text;
  }
}

// Errors. `at` is the text the error spans; `item` is the re-emitted item that
// precedes an error of the struct or enum generator (nullptr: the error is the
// whole output), `after` what follows it.
struct ErrorCase {
  const char* input;
  std::string message;
  // Looked up in `input` to get the expected span, so it has to be spelled exactly as it is there.
  const char* at;
  const char* item = nullptr;
  // Not looked at when `item` is null. It is empty for a generator error when the item skips
  // `TesseraMapKV` and asks for no Debug, as the driver then has nothing to add.
  std::string after = "";
};

constexpr const char* kGenerics = "#[make_ule] must be applied to a struct without any generics";
constexpr const char* kIdentList = "#[tessera::derive(..)] takes in a comma separated list of identifiers";
constexpr const char* kSkipIdentList = "#[tessera::skip_derive(..)] takes in a comma separated list of identifiers";
constexpr const char* kUnknownAttr = "Found unknown or duplicate attribute for #[make_ule]";
// This error covers the whole item, helper attribute included, and not just the name that was
// refused.
constexpr const char* kSerde = "#[make_ule] does not support #[tessera::derive(Serialize, Deserialize)]";
constexpr const char* kNonEmpty = "#[make_ule] must be applied to a non-empty struct";
// The whole set of representations counts, not one attribute: `#[repr(C)] #[repr(u8)]` gets past
// this check, while `#[repr(u8, align(2))]` does not.
constexpr const char* kReprU8 = "#[make_ule] can only be applied to #[repr(u8)] enums";
constexpr const char* kDataless = "#[make_ule] can only be applied to enums with dataless variants";
// For a variant with no discriminant at all. One that is written but is not a single integer
// literal gets the next message.
constexpr const char* kExplicit = "#[make_ule] must be applied to enums with explicit discriminants";
// Also covers literals too large for 64 bits: 18446744073709551616 ends here, while the value one
// below it can be read and is refused as not fitting in a u8.
constexpr const char* kInteger = "#[make_ule] must be applied to enums with explicit integer discriminants";
// Ends in a space because the cases append the missing values, as in `[1, 2, 4]`.
constexpr const char* kRange =
    "#[make_ule] must be applied to enums with discriminants filling the range from 0 to a maximum; could not find ";
// The value is appended in decimal whatever its spelling in the source, so `0x1FF` is reported as
// 511.
constexpr const char* kFit = "#[make_ule] must be applied to enums with discriminants that fit in a u8; found ";
constexpr const char* kVariantCfg =
    "#[make_ule] cannot be applied to enums with #[cfg] on a variant (or a #[cfg_attr] that can expand to it): "
    "the byte form must know every variant; put the #[cfg] on the whole enum instead";

// The error cases below copy these two strings. Objects at namespace scope in one source file are
// initialised in the order they are defined, so both must stay above kErrorCases.
const std::string kMap = fill(kMapImpl, "Foo", "FooULE");
const std::string kDebug = fill(kDebugImpl, "Foo", "FooULE");

// Joins texts where the left one is a `const char*` constant; two such pointers cannot be added
// with `+`.
std::string plus(std::string a, const std::string& b) { return a + b; }

// Many inputs hold two mistakes, so that the reported one shows which check runs first. With `A =
// 7, B = 300, C = X` the error is 300: B fails to fit before C is read, and the missing 0 would be
// noticed only by the range check at the end. With discriminants 5, 0, 3, 3 the gaps up to 5 are
// 1, 2 and 4, and the repeated 3 is no error of its own. Of two `derive` attributes that both fail
// to parse, the later one is reported.
const ErrorCase kErrorCases[] = {
    // Generics come first, before helper attributes; the message speaks of a struct even for an enum.
    {"struct Foo<T>(T);", kGenerics, "<T>"},
    {"struct Foo<'a>(&'a u8);", kGenerics, "<'a>"},
    {"struct Foo<const N: usize>([u8; N]);", kGenerics, "<const N: usize>"},
    {"#[repr(u8)] enum Foo<T> { A = 0 }", kGenerics, "<T>"},
    {"#[tessera::derive(Clone)] struct Foo<T>(T);", kGenerics, "<T>"},
    // Helper attributes, in the order they are checked.
    {"#[tessera::derive] struct Foo(u8);", kIdentList, "#[tessera::derive]"},
    {R"(#[tessera::derive = "Debug"] struct Foo(u8);)", kIdentList, R"(#[tessera::derive = "Debug"])"},
    {"#[tessera::derive(Debug(x))] struct Foo(u8);", kIdentList, "#[tessera::derive(Debug(x))]"},
    {"#[tessera::derive(1)] #[tessera::derive(Debug, _)] struct Foo(u8);", kIdentList, "#[tessera::derive(Debug, _)]"},
    {"#[tessera::skip_derive(Ord, 1)] struct Foo(u8);", kSkipIdentList, "#[tessera::skip_derive(Ord, 1)]"},
    {"#[tessera::skip_derive(1)] #[tessera::derive(1)] struct Foo(u8);", kIdentList, "#[tessera::derive(1)]"},
    {"#[tessera::varule(FooULE)] struct Foo(u8);", kUnknownAttr, "#[tessera::varule(FooULE)]"},
    {"#[tessera::derive(Clone)] #[tessera::foo] #[tessera::bar] struct Foo(u8);", kUnknownAttr, "#[tessera::foo]"},
    {"#[tessera::derive(Debug, Clone)] struct Foo(u8);",
     "Found unknown derive attribute for #[make_ule]: #[tessera::derive(Clone)]", "Clone"},
    {"#[tessera::skip_derive(Hash)] #[tessera::derive(Serialize, Clone)] struct Foo(u8);",
     "Found unknown derive attribute for #[make_ule]: #[tessera::derive(Clone)]", "Clone"},
    {"#[tessera::derive(Deserialize)] #[tessera::skip_derive(Ord, Hash)] struct Foo(u8);",
     "Found unknown derive attribute for #[make_ule]: #[tessera::skip_derive(Hash)]", "Hash"},
    {"#[doc = \"x\"] #[tessera::derive(Serialize)] struct Foo(u8);", kSerde,
     "#[doc = \"x\"] #[tessera::derive(Serialize)] struct Foo(u8);"},
    {"union Foo { a: u8 }", "#[make_ule] must be applied to a struct", "union Foo { a: u8 }"},
    // Helper attributes are checked before the item's kind and contents.
    {"#[tessera::foo] union Foo { a: u8 }", kUnknownAttr, "#[tessera::foo]"},
    {"#[tessera::derive(Serialize)] struct Foo;", kSerde, "#[tessera::derive(Serialize)] struct Foo;"},
    {"#[tessera::skip_derive(Hash)] enum Foo { A(u8) }",
     "Found unknown derive attribute for #[make_ule]: #[tessera::skip_derive(Hash)]", "Hash"},
    // Struct generator errors keep the item before and the driver's impls after.
    {"struct Foo;", kNonEmpty, "struct Foo;", "struct Foo;", kMap},
    {"struct Foo {}", kNonEmpty, "struct Foo {}", "struct Foo {}", kMap},
    {"#[tessera::derive(Debug)] pub struct Foo();", kNonEmpty, "#[tessera::derive(Debug)] pub struct Foo();",
     "pub struct Foo();", plus(kDebug, kMap)},
    {"#[tessera::skip_derive(TesseraMapKV)] struct Foo {}", kNonEmpty,
     "#[tessera::skip_derive(TesseraMapKV)] struct Foo {}", "struct Foo {}"},
    // Enum generator errors: representation first, then #[cfg] on a variant,
    // then per variant in declaration order fields, presence, integer and fit;
    // the range last.
    {"enum Foo { A(u8) }", kReprU8, "enum Foo { A(u8) }", "enum Foo { A(u8) }", kMap},
    {"#[repr(u16)] enum Foo { A = 0 }", kReprU8, "#[repr(u16)] enum Foo { A = 0 }", "#[repr(u16)] enum Foo { A = 0 }",
     kMap},
    {"#[repr(C)] enum Foo { A = 0 }", kReprU8, "#[repr(C)] enum Foo { A = 0 }", "#[repr(C)] enum Foo { A = 0 }", kMap},
    {"#[repr(u8, align(2))] enum Foo { A = 0 }", kReprU8, "#[repr(u8, align(2))] enum Foo { A = 0 }",
     "#[repr(u8, align(2))] enum Foo { A = 0 }", kMap},
    {"#[repr(u8)] enum Foo { A = 0, #[cfg_attr(x, cfg(y))] B = 1, C = 3 }", kVariantCfg, "#[cfg_attr(x, cfg(y))]",
     "#[repr(u8)] enum Foo { A = 0, #[cfg_attr(x, cfg(y))] B = 1, C = 3 }", kMap},
    {"#[repr(u8)] enum Foo { A = 0, B(u8) }", kDataless, "B(u8)", "#[repr(u8)] enum Foo { A = 0, B(u8) }", kMap},
    {"#[repr(u8)] enum Foo { A() }", kDataless, "A()", "#[repr(u8)] enum Foo { A() }", kMap},
    {"#[repr(u8)] enum Foo { A {} = 0 }", kDataless, "A {} = 0", "#[repr(u8)] enum Foo { A {} = 0 }", kMap},
    {"#[repr(u8)] enum Foo { A(u8) = X }", kDataless, "A(u8) = X", "#[repr(u8)] enum Foo { A(u8) = X }", kMap},
    {"#[repr(u8)] enum Foo { A = 0, B }", kExplicit, "B", "#[repr(u8)] enum Foo { A = 0, B }", kMap},
    {"#[repr(u8)] enum Foo { A, B(u8) }", kExplicit, "A", "#[repr(u8)] enum Foo { A, B(u8) }", kMap},
    {"#[repr(u8)] enum Foo { A = -1 }", kInteger, "-1", "#[repr(u8)] enum Foo { A = -1 }", kMap},
    {"#[repr(u8)] enum Foo { A = X, B(u8) }", kInteger, "X", "#[repr(u8)] enum Foo { A = X, B(u8) }", kMap},
    {"#[repr(u8)] enum Foo { A = 1 + 1 }", kInteger, "1 + 1", "#[repr(u8)] enum Foo { A = 1 + 1 }", kMap},
    {"#[repr(u8)] enum Foo { A = (0) }", kInteger, "(0)", "#[repr(u8)] enum Foo { A = (0) }", kMap},
    {"#[repr(u8)] enum Foo { A = 'a' }", kInteger, "'a'", "#[repr(u8)] enum Foo { A = 'a' }", kMap},
    {"#[repr(u8)] enum Foo { A = 0, B = 256 }", plus(kFit, "256"), "256", "#[repr(u8)] enum Foo { A = 0, B = 256 }",
     kMap},
    {"#[repr(u8)] enum Foo { A = 0x1FF, B(u8) }", plus(kFit, "511"), "0x1FF",
     "#[repr(u8)] enum Foo { A = 0x1FF, B(u8) }", kMap},
    {"#[repr(u8)] enum Foo { A = 7, B = 300, C = X }", plus(kFit, "300"), "300",
     "#[repr(u8)] enum Foo { A = 7, B = 300, C = X }", kMap},
    {"#[repr(u8)] enum Foo { A = 18446744073709551615 }", plus(kFit, "18446744073709551615"), "18446744073709551615",
     "#[repr(u8)] enum Foo { A = 18446744073709551615 }", kMap},
    {"#[repr(u8)] enum Foo { A = 18446744073709551616 }", kInteger, "18446744073709551616",
     "#[repr(u8)] enum Foo { A = 18446744073709551616 }", kMap},
    {"#[repr(u8)] enum Foo { A = 0, B = 2 }", plus(kRange, "[1]"), "#[repr(u8)] enum Foo { A = 0, B = 2 }",
     "#[repr(u8)] enum Foo { A = 0, B = 2 }", kMap},
    {"#[repr(C)] #[repr(u8)] enum Foo { A = 1 }", plus(kRange, "[0]"), "#[repr(C)] #[repr(u8)] enum Foo { A = 1 }",
     "#[repr(C)] #[repr(u8)] enum Foo { A = 1 }", kMap},
    {"#[repr(u8)] enum Foo { C = 5, A = 0, B = 3, D = 3 }", plus(kRange, "[1, 2, 4]"),
     "#[repr(u8)] enum Foo { C = 5, A = 0, B = 3, D = 3 }", "#[repr(u8)] enum Foo { C = 5, A = 0, B = 3, D = 3 }",
     kMap},
};

TEST_F(MakeUle, ErrorsWithSpanPlacementAndPrecedence) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(c.input);
    Input in(c.input);
    SpanRange span = in.span_of(c.at);
    Tokens out = make_ule_impl(ident("FooULE"), in.item);
    // Errors found before a generator runs replace everything, the item included, so the ten
    // tokens of the error must be the full output.
    if (!c.item) {
      EXPECT_EQ(out.len, 10u) << "the error is not the whole output: " << str(to_string(out));
      EXPECT_TRUE(ErrorAt(out, 0, c.message, span));
      continue;
    }
    // The re-emitted item comes first, so its token count is the position of the error. This check
    // looks at the spans; the next compares the entire output, including what follows the error.
    EXPECT_TRUE(ErrorAt(out, token_len(c.item), c.message, span));
    // The message is pasted into a string literal unescaped, so a new case with a double quote or
    // backslash in its message would need escaping here.
    EXPECT_TOKENS(out, std::string(c.item) + " ::core::compile_error! { \"" + c.message + "\" } " + c.after);
  }
}

// 256 variants fill every byte: nothing to refuse and no bound literal that
// would overflow u8.
TEST_F(MakeUle, EnumFillingEveryByte) {
  std::string text = "#[repr(u8)] enum Byte {";
  // Declared from 255 down to 0, so the result cannot rest on the variants being in ascending
  // order.
  for (int v = 255; v >= 0; --v) text += " V" + std::to_string(v) + " = " + std::to_string(v) + ",";
  Input in(text + " }");
  const Item& item = in.item;
  // Skipping the ordering keeps the expected text to equality alone.
  Tokens out = make_ule_enum_impl(item.name, ident("ByteULE"), item, item.variants, flags(false, true, false, false));
  // The validator accepts any input, and its parameter is named `_bytes` because an unused `bytes`
  // would bring a warning into the user's build.
  EXPECT_TOKENS(out, R"(
    #[repr(transparent)]
    #[derive(Copy, Clone)]
    #[doc = "[`ULE`](tessera::ule::ULE) type for Byte"]
    struct ByteULE(Byte);
    )" + enum_traits("ByteULE", false, false) +
                         R"(
    // SAFETY: one byte, whose valid values are the discriminants; validation
    // refuses every other byte.
    #[automatically_derived]
    unsafe impl tessera::ule::ULE for ByteULE {
        #[inline]
        fn validate_byte_slice(_bytes: &[u8]) -> Result<(), tessera::TesseraError> {
            Ok(())
        }
    }
    #[automatically_derived]
    impl tessera::ule::AsULE for Byte {
        type ULE = ByteULE;
        #[inline]
        fn to_unaligned(self) -> Self::ULE {
            ByteULE(self)
        }
        #[inline]
        fn from_unaligned(other: Self::ULE) -> Self {
            other.0
        }
    }
    impl Byte {
        #[doc = r" Attempt to construct the value from its corresponding integer,"]
        #[doc = r" returning `None` if not possible"]
        #[inline]
        pub(crate) fn new_from_u8(value: u8) -> Option<Self> {
            tessera::__derive::from_byte::<Self>(value)
        }
    }
  )");
}

// Every `u8`-suffixed literal of the output.
std::vector<std::string> u8_literals(Tokens out) {
  std::vector<std::string> literals;
  for (const Token& t : out) {
    // Asks for at least one character in front of the suffix.
    if (t.is_literal() && t.text.size() > 2 && t.text.ends_with("u8")) literals.push_back(str(t.text));
  }
  return literals;
}

TEST_F(MakeUle, EnumBoundIsOneMoreThanTheLargestDiscriminant) {
  // 255 variants are the most that still have a bound: 254 + 1 = 255 fits in a u8. One more
  // variant gives the form without a bound tested above.
  std::string up_to_254;
  for (int v = 0; v <= 254; ++v) up_to_254 += " V" + std::to_string(v) + " = " + std::to_string(v) + ",";
  // The bound follows the largest value, not the last or the number of variants. `B = 1, A = 0`
  // gives 2, two variants that are both 0 give 1, and no variants give 0. In the second row `1_0`
  // is ten and stands fifth, so the bound is 11; the same row mixes hexadecimal, binary, octal and
  // suffixed spellings.
  const struct {
    std::string variants;
    const char* bound;
  } cases[] = {
      {"B = 1, A = 0", "2u8"},
      {"A = 0x0, B = 0b1, C = 0o2, D = 3u8, E = 1_0, F = 4, G = 5, H = 6, I = 7, J = 8, K = 9", "11u8"},
      {"A = 0, B = 0", "1u8"},
      {up_to_254, "255u8"},
      {"", "0u8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variants);
    Input in("#[repr(C, u8)] enum E {" + c.variants + "}");
    const Item& item = in.item;
    // The generator is called directly because the driver would repeat the item, and a source
    // literal such as `3u8` would then be collected next to the bound. Comparing the whole list
    // also shows that no other such literal is emitted.
    EXPECT_EQ(u8_literals(make_ule_enum_impl(item.name, ident("EULE"), item, item.variants, {})),
              (std::vector<std::string>{c.bound}));
  }
}

TEST_F(MakeUle, HugeDiscriminantsAnsweredWithoutFillingTheGap) {
  // The largest 64-bit value, then 2 to the power of 63, which would turn negative if it were held
  // in a signed integer, then the largest value again in hexadecimal with separators and a suffix.
  for (const char* value : {"18446744073709551615", "9223372036854775808", "0xFFFF_FFFF_FFFF_FFFFu64"}) {
    SCOPED_TRACE(value);
    Input in(std::string("#[repr(u8)] enum Foo { A = 0, B = ") + value + " }");
    const Item& item = in.item;
    // A steady clock cannot be moved by a change of the system time during the test.
    const auto start = std::chrono::steady_clock::now();
    Tokens out = make_ule_enum_impl(item.name, ident("FooULE"), item, item.variants, {});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // A generous limit: walking a gap of some 2^63 values or more would not end in any practical
    // time, so a slow machine does not matter.
    EXPECT_LT(elapsed, std::chrono::milliseconds(500));
    // Only the start of the message is compared, since the value is printed in decimal and the
    // last input is spelled in hexadecimal.
    EXPECT_TRUE(compile_error_message(out).starts_with(kFit)) << str(to_string(out));
  }
}

TEST_F(MakeUle, GetExprIntReadsOnlyOneIntegerLiteral) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // An empty value means the expression must be refused. `0xFFFF_FFFF_FFFF_FFFF` is the last value
  // that fits and `0x1_0000_0000_0000_0000` is one more. Suffixes and underscores do not count
  // towards the value, so `1_usize` is 1. `-1` and `1 2` fail for having more than one token, and
  // `1.5` and `b'a'` for not being integer literals.
  const struct {
    const char* expr;
    std::optional<std::uint64_t> value;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"1_000", 1000},
      {"0x1F", 31},
      {"0xffu8", 255},
      {"0o17", 15},
      {"0b1010_1010", 170},
      {"7u8", 7},
      {"3i32", 3},
      {"1_usize", 1},
      {"18446744073709551615", kMax},
      {"0xFFFF_FFFF_FFFF_FFFF", kMax},
      {"18446744073709551616", std::nullopt},
      {"0x1_0000_0000_0000_0000", std::nullopt},
      {"-1", std::nullopt},
      {"SOME_CONST", std::nullopt},
      {"Self::A", std::nullopt},
      {"1 + 1", std::nullopt},
      {"(1)", std::nullopt},
      {"'a'", std::nullopt},
      {"b'a'", std::nullopt},
      {"1.5", std::nullopt},
      {"\"1\"", std::nullopt},
      {"1 2", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    // Starts at a number that no case expects, so a call that reports success without storing a
    // value fails.
    std::uint64_t n = 12345;
    const bool read = get_expr_int(Expr{lex_ok(c.expr), {}}, n);
    EXPECT_EQ(read ? std::optional<std::uint64_t>(n) : std::nullopt, c.value);
  }
}

// One check per distinct field type, in field order.
TEST_F(MakeUle, FieldsOfOneTypeShareOneCheck) {
  // Two types, each used twice and interleaved, so that both the sharing and the order of first
  // use can be seen.
  const std::string item = "struct Foo { a: Date, b: [u8; 2], c: Date, d: [u8; 2] }";
  Input in(item);
  Tokens out = make_ule_impl(ident("FooULE"), in.item);
  // Each check sits in its own unnamed constant, whose block keeps the trait `_Check` local, so
  // the same name can be declared again for the next type.
  const std::string checks =
      "const _: () = { trait _Check: tessera::ule::AsULE {} impl _Check for Date {} };"
      "const _: () = { trait _Check: tessera::ule::AsULE {} impl _Check for [u8; 2] {} };";
  const std::uint32_t len = token_len(item + checks);
  // Required before slicing, as the slice below assumes the output is at least this long.
  ASSERT_GT(out.len, len);
  EXPECT_TOKENS(out.slice(0, len), item + checks);
  // A third check for a repeated type would stand at this place, so finding the AsULE impl here
  // proves that there are just two.
  const std::string next = "#[automatically_derived] impl tessera::ule::AsULE for Foo";
  const std::uint32_t next_len = token_len(next);
  ASSERT_GT(out.len, len + next_len);
  EXPECT_TOKENS(out.slice(len, len + next_len), next) << "the AsULE implementation follows";
}

// A field type of a kind no crate can implement AsULE for: the output is the
// item and one check per field, whose error rustc reports at that type; no
// companion or implementation repeats it (tuples have a byte form from two to
// six elements). Other types get the whole output.
TEST_F(MakeUle, FieldTypeThatCanNeverHaveAByteFormGetsOnlyTheChecks) {
  struct Case {
    const char* ty;
    // True when the output must stop after the checks.
    bool never;
  };
  // The tuple rows mark both ends of the range: one and seven elements are refused, two and six
  // are not. `(u8)` is plain `u8` in parentheses, whereas `((u8,))` is a one-element tuple seen
  // through them. Named types such as `String` are not refused here, because whether they
  // implement AsULE cannot be told from tokens.
  const Case cases[] = {
      {"()", true},
      {"(u8,)", true},
      {"(u8, u8, u8, u8, u8, u8, u8)", true},
      {"[u8]", true},
      {"*const u8", true},
      {"fn(u8) -> u8", true},
      {"dyn Send", true},
      {"!", true},
      {"((u8,))", true},
      {"(u16, u16)", false},
      {"(u8, u8, u8, u8, u8, u8)", false},
      {"((u8, u8))", false},
      {"(u8)", false},
      {"String", false},
      {"Option<u8>", false},
      {"&'static u8", false},
      {"[u8; 2]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ty);
    // The first field has an ordinary type, and its check must still be emitted when the second
    // field is the impossible one.
    const std::string item = std::string("struct Foo { a: Date, b: ") + c.ty + " }";
    // Debug is requested so that both outcomes show it: its impl must be present in a full output,
    // and absent along with the map impl when the output is checks alone.
    Input in("#[tessera::derive(Debug)] " + item);
    const SpanRange ty_span = in.span_of(c.ty);
    Tokens out = make_ule_impl(ident("FooULE"), in.item);
    const std::string checks =
        std::string("const _: () = { trait _Check: tessera::ule::AsULE {} impl _Check for Date {} };") +
        "const _: () = { trait _Check: tessera::ule::AsULE {} impl _Check for " + c.ty + " {} };";
    if (c.never) {
      // An exact match, so neither an error from the macro nor any impl may follow the checks.
      EXPECT_TOKENS(out, item + checks);
      // The checked type keeps the user's spans: it ends the output as `TY { } } ;`.
      const std::uint32_t ty_at = out.len - 4 - token_len(c.ty);
      // The subtraction is unsigned, so an output that is too short wraps round to a huge
      // position, which this refuses before the index below. For `()` the type takes two tokens
      // and starts six from the end.
      ASSERT_LT(ty_at, out.len);
      EXPECT_EQ(out[ty_at].span, ty_span.first);
    } else {
      const std::uint32_t head_len = token_len(item + checks);
      ASSERT_GT(out.len, head_len);
      EXPECT_TOKENS(out.slice(0, head_len), item + checks);
      // The whole output must not be a lone compile error.
      EXPECT_TRUE(compile_error_message(out).empty());
      // Printed tokens are separated by spaces, which is why the text searched for has them around
      // `::`.
      const std::string text = str(to_string(out));
      EXPECT_NE(text.find("impl core :: fmt :: Debug for FooULE"), std::string::npos) << text;
    }
  }
}

// The deepest field type the parser accepts is one level too deep once
// wrapped in `<T as AsULE>::ULE`: a compile error in the user's type, not an abort.
TEST_F(MakeUle, FieldTypeAtTheParserNestingLimitIsACompileError) {
  std::string ty = "u8";
  // Tries one more `&` than `ty` has and adds it only if that parses, so `ty` ends as the deepest
  // type the parser takes. Finding the limit this way keeps the test valid if the limit changes.
  for (Item probe; parse_item(lex_ok("struct Foo { a: &" + ty + " }"), probe) == nullptr;) ty = "&" + ty;
  Input in("struct Foo { a: " + ty + " }");
  const SpanRange type_span = in.span_of(ty);
  // Guarded because an abort is the very failure this test looks for.
  Tokens out = expand_guarded(ident("FooULE"), in.item, "the deepest field type");
  const std::uint32_t item_len = token_len("struct Foo { a: " + ty + " }");
  // Must hold before the ten-token view is made from a raw pointer.
  ASSERT_GE(out.len, item_len + 10);
  const Tokens error(out.ptr + item_len, 10);
  EXPECT_FALSE(compile_error_message(error).empty()) << str(to_string(error));
  // The error may point at any part of the type, so its ends are only required to lie within the
  // type's range.
  EXPECT_GE(error.front().span, type_span.first);
  EXPECT_LE(error.back().span, type_span.last);
  // The driver's map implementation still follows the error.
  EXPECT_TOKENS(out.slice(item_len + 10, out.len), fill(kMapImpl, "Foo", "FooULE"));
}

// Real-world items: the companion struct built from any field types reads back
// (no internal abort), and the output is the item followed by generated code,
// or one error alone.
TEST_F(MakeUle, EveryCorpusItemExpandsWithoutAbort) {
  TESSERA_OPEN_CORPUS_OR_SKIP(corpus);
  std::size_t expanded = 0;
  for (std::string line; std::getline(corpus, line);) {
    // Declared first in the loop body, so it is destroyed last, after the item and the token views
    // made for this line. Nothing built here may be kept for the next one.
    ArenaScope per_item;
    std::optional<std::string> member = ::tessera::testing::corpus_member(line, "raw");
    ASSERT_TRUE(member) << line;
    const std::string& raw = *member;
    Item item;
    // The corpus is expected to hold parseable items only, so one that fails to parse ends the
    // test at once.
    ASSERT_EQ(parse_item(lex_ok(raw), item), nullptr) << raw;
    // Printed before the expansion, because the driver takes the item by mutable reference and may
    // remove attributes from it.
    const Tokens printed = to_tokens(item);
    Tokens out = expand_guarded(ident("CorpusULE"), item, raw);
    // An error standing alone is an accepted answer for items the macro refuses, such as generic
    // ones; those are just not counted.
    if (compile_error_message(out).empty()) {
      ++expanded;
      EXPECT_GT(out.len, printed.len) << raw;
      // The length is tested again because the expectation above does not stop the test, and the
      // slice must not reach past the end.
      EXPECT_TRUE(out.len >= printed.len && tokens_equal(out.slice(0, printed.len), printed)) << raw;
    }
  }
  // Guards against an empty pass: if almost every item were refused, the checks in the loop would
  // hardly run and the test would prove nothing.
  EXPECT_GT(expanded, 1000u);
}

}  // namespace
}  // namespace tessera::make_ule
