// Classification of variable-length field types and the code for the
// companion's tail (one field, or several in a MultiFieldsULE).
#include "macros/make_varule/unsized.h"

#include <string>
#include <utility>

#include "syntax/quote.h"
#include "tests/cpp/test_util.h"

namespace tessera::make_varule {
namespace {

using testing::catch_abort;
using testing::lex_ok;
using testing::parse_item_ok;
using testing::str;
using Kind = UnsizedFieldKind::Kind;

class Unsized : public testing::ArenaTest {};

// A classification in words: `Cow(Slice(u8))`, `Custom(Foo, FooULE)`, ...
std::string describe(const OwnULETy& own) {
  if (own.kind == OwnULETy::Kind::Str) return "Str";
  return "Slice(" + str(to_string(own.elem->tokens)) + ")";
}

std::string describe(const UnsizedFieldKind& kind) {
  // Indexed by the numeric value of Kind, so the names must stand in the order of its enumerators,
  // and a new kind needs its name here.
  static const char* const kNames[] = {"Cow", "Tessera", "VarTessera", "Custom", "Growable", "Boxed", "Ref"};
  const std::string name = kNames[static_cast<int>(kind.kind)];
  // Which members are read depends on the kind: Tessera and VarTessera use `ty`, Custom uses `ty`
  // and `custom`, the others use `own`. A new kind without a case of its own falls into the `own`
  // branch.
  switch (kind.kind) {
    case Kind::Tessera:
    case Kind::VarTessera:
      return name + "(" + str(to_string(kind.ty->tokens)) + ")";
    case Kind::Custom:
      return name + "(" + str(to_string(kind.ty->tokens)) + ", " + str(kind.custom.text) + ")";
    default:
      return name + "(" + describe(kind.own) + ")";
  }
}

std::string describe(const UnsizedField& f) {
  return "UnsizedField { kind: " + describe(f.kind) +
         ", field: FieldInfo { accessor: " + str(to_string(f.field.accessor)) +
         ", index: " + std::to_string(f.field.index) + " } }";
}

Ident ident(const char* text) {
  // Null yields a default Ident, which stands for a field without a custom name.
  Ident out;
  if (text != nullptr) out.text = Str::of(text);
  return out;
}

// The TesseraFrom initialisers of the unsized fields, after `sized` (source
// text of one sized field's initialiser, or nothing).
Tokens zf_setters(const UnsizedFields& unsized, const char* sized) {
  TokenBuf out;
  ListWriter list(out);
  // Sized and unsized initialisers go through the same ListWriter, which puts the commas between
  // them: `id: x` and one unsized field give `id: x, name: ...`. next() is called only when there
  // is text to append, so an empty `sized` adds no item.
  if (*sized != 0) list.next().append(lex_ok(sized));
  unsized.write_zf_setters(list);
  return out.view();
}

// The fields of `item` whose types classify as unsized, without custom names.
UnsizedFields unsized_of(const Item& item) {
  Vec<UnsizedField> out;
  for (std::uint32_t i = 0; i < item.fields.size(); ++i) {
    UnsizedField f;
    Str why;
    // `i` is the position among all fields of the struct, which is what tuple accessors such as
    // `self.2` are built from; the position within the result counts unsized fields only. Refused
    // fields are skipped and `why` is dropped, so a type that stops classifying shows up only as a
    // shorter list.
    if (UnsizedField::make(item.fields.fields[i], i, Ident{}, f, why)) out.push(f);
  }
  // The constructor aborts on an empty list, so `item` needs at least one unsized field.
  return UnsizedFields(out);
}

// One field `x` of type `ty` in `struct S<'a>`, classified with `custom`.
::testing::AssertionResult Classify(const std::string& ty, const char* custom, UnsizedField& out) {
  Item item = parse_item_ok("struct S<'a> { x: " + ty + " }");
  if (item.fields.size() != 1) return ::testing::AssertionFailure() << "bad fixture";
  Str why;
  if (!UnsizedField::make(item.fields.fields[0], 0, ident(custom), out, why))
    return ::testing::AssertionFailure() << "not unsized: " << str(why);
  return ::testing::AssertionSuccess();
}

TEST_F(Unsized, EachKindGivesItsTypesValueAndBorrowability) {
  struct Case {
    const char* ty;
    // Null for no custom name. A name does not override a reference: `&'a str` with `Ignored` is
    // still Ref. It does make `std::borrow::Cow<'a, str>` acceptable, which is refused without one
    // for having more than one path segment.
    const char* custom;
    Kind kind;
    const char* varule_ty;
    const char* encodeable_ty;
    const char* value;
    bool has_zf;
    const char* described;  // types in it as to_string() prints them
  };
  // In these rows the stored type and the type that encodes into it differ only for Custom, which
  // also borrows the field itself (`&self.x`) where the other kinds dereference it first
  // (`&*self.x`). The owning kinds, Growable and Boxed, are the ones for which has_zf() is false.
  const Case cases[] = {
      {"Cow<'a, str>", nullptr, Kind::Cow, "str", "str", "&*self.x", true, "Cow(Str)"},
      {"Cow<'a, [u8]>", nullptr, Kind::Cow, "[u8]", "[u8]", "&*self.x", true, "Cow(Slice(u8))"},
      {"Tessera<'a, u32>", nullptr, Kind::Tessera, "tessera::TesseraSlice<u32>", "tessera::TesseraSlice<u32>",
       "&*self.x", true, "Tessera(u32)"},
      {"VarTessera<'a, str>", nullptr, Kind::VarTessera, "tessera::VarTesseraSlice<str>",
       "tessera::VarTesseraSlice<str>", "&*self.x", true, "VarTessera(str)"},
      {"Bar<'a>", "BarULE", Kind::Custom, "BarULE", "Bar<'a>", "&self.x", true, "Custom(Bar <'a >, BarULE)"},
      {"std::borrow::Cow<'a, str>", "CowULE", Kind::Custom, "CowULE", "std::borrow::Cow<'a, str>", "&self.x", true,
       "Custom(std :: borrow :: Cow <'a , str >, CowULE)"},
      {"String", nullptr, Kind::Growable, "str", "str", "&*self.x", false, "Growable(Str)"},
      {"Vec<u8>", nullptr, Kind::Growable, "[u8]", "[u8]", "&*self.x", false, "Growable(Slice(u8))"},
      {"Box<str>", nullptr, Kind::Boxed, "str", "str", "&*self.x", false, "Boxed(Str)"},
      {"Box<[u32]>", nullptr, Kind::Boxed, "[u32]", "[u32]", "&*self.x", false, "Boxed(Slice(u32))"},
      {"&'a str", nullptr, Kind::Ref, "str", "str", "&*self.x", true, "Ref(Str)"},
      {"&'a [u8]", nullptr, Kind::Ref, "[u8]", "[u8]", "&*self.x", true, "Ref(Slice(u8))"},
      {"&'a str", "Ignored", Kind::Ref, "str", "str", "&*self.x", true, "Ref(Str)"},
      // Only identifiers are compared: a user's own `Vec` counts as the standard one.
      {"Vec<Foo<'a>>", nullptr, Kind::Growable, "[Foo<'a>]", "[Foo<'a>]", "&*self.x", false,
       "Growable(Slice(Foo <'a >))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ty) + (c.custom ? " with custom name" : ""));
    UnsizedField f;
    ASSERT_TRUE(Classify(c.ty, c.custom, f));
    EXPECT_EQ(f.kind.kind, c.kind);
    EXPECT_TOKENS(f.kind.varule_ty(), c.varule_ty);
    UnsizedField::Encodeable encodeable = f.encodeable_tokens();
    EXPECT_TOKENS(encodeable.ty, c.encodeable_ty);
    EXPECT_TOKENS(encodeable.value, c.value);
    EXPECT_EQ(f.kind.has_zf(), c.has_zf);
    // Spacing counts here, unlike in EXPECT_TOKENS: these are plain strings, so `described` has
    // `Bar <'a >` the way to_string() prints it.
    EXPECT_EQ(describe(f.kind), c.described);
    EXPECT_EQ(describe(f),
              "UnsizedField { kind: " + std::string(c.described) + ", field: FieldInfo { accessor: x, index: 0 } }");
  }
}

// Why a type is not unsized: the message of the first rule that refuses it.
TEST_F(Unsized, RefusedTypesSayWhy) {
  // Both prefixes are completed by the name of the wrapper. A path inside it that is not `str`
  // gives this one, as in `Box<Foo>`; something that is neither a path nor a slice gives the next,
  // as in `Cow<'a, [u8; 4]>`.
  const std::string non_str = "Cannot automatically detect corresponding VarULE type for non-str path type inside a ";
  const std::string non_slice =
      "Cannot automatically detect corresponding VarULE type for non-slice/path type inside a ";
  const std::string identity = str(PATH_TYPE_IDENTITY_ERROR);
  const std::string generics = str(PATH_TYPE_GENERICS_ERROR);
  struct Case {
    const char* ty;
    std::string message;
  };
  // For types with angle brackets the number of type arguments is checked first: `Vec<'a>` has
  // none and `Vec<u8, A>` has two, so both get the generics message. `Vec<'a, u8>` has exactly one
  // and is refused by the identity rule for its lifetime, while `Tessera<u32>` fails that rule
  // because it lacks one.
  const Case cases[] = {
      {"(u8, u8)", "Can only automatically detect corresponding VarULE types for path and reference types"},
      {"std::borrow::Cow<'a, str>",
       "Can only automatically detect corresponding VarULE types for path types with a single path segment"},
      {"Fn(u8) -> u8",
       "Can only automatically detect corresponding VarULE types for path types with none or angle bracketed "
       "generics"},
      {"str", identity},
      {"Tessera<u32>", identity},
      {"Vec<'a, u8>", identity},
      {"Vec<u8, A>", generics},
      {"Vec<'a>", generics},
      {"Box<Foo>", non_str + "Box"},
      {"Cow<'a, [u8; 4]>", non_slice + "Cow"},
      {"&'a u32", non_str + "reference"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ty);
    Item item = parse_item_ok("struct S<'a> { x: " + std::string(c.ty) + " }");
    ASSERT_EQ(item.fields.size(), 1u);
    UnsizedField f;
    Str why;
    // No custom name is passed, because with one a path type such as `std::borrow::Cow<'a, str>`
    // classifies as Custom instead of being refused.
    EXPECT_FALSE(UnsizedField::make(item.fields.fields[0], 0, Ident{}, f, why));
    EXPECT_EQ(str(why), c.message);
  }
  // The generics message keeps its line break and indentation.
  EXPECT_NE(generics.find(". VarTesseraFormat\n            types"), std::string::npos);
}

TEST_F(Unsized, EncodeFuncCallsTheEncoderOfItsKind) {
  Item named = parse_item_ok("pub struct Foo<'a> { pub name: Cow<'a, str>, #[x] inner: Bar<'a> }");
  Item tuple = parse_item_ok("pub struct Foo<'a>(u8, u8, Tessera<'a, u16>);");
  UnsizedField name, inner, third;
  Str why;
  ASSERT_TRUE(UnsizedField::make(named.fields.fields[0], 0, Ident{}, name, why));
  ASSERT_TRUE(UnsizedField::make(named.fields.fields[1], 1, ident("BarULE"), inner, why));
  // The index passed must be the field's real position: an unnamed field gets its accessor from
  // it, here the `2` in `self.2`.
  ASSERT_TRUE(UnsizedField::make(tuple.fields.fields[2], 2, Ident{}, third, why));
  const Token len = make_ident("encode_var_ule_len");
  const Token write = make_ident("encode_var_ule_write");
  const Token out = make_ident("out");

  // The comma after the field value is written even when no further arguments follow; Rust allows
  // it in a call.
  EXPECT_TOKENS(name.encode_func(one(len), {}),
                "<str as tessera::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.name, )");
  EXPECT_TOKENS(third.encode_func(one(write), one(out)),
                "<tessera::TesseraSlice<u16> as tessera::ule::EncodeAsVarULE<tessera::TesseraSlice<u16>>>"
                "::encode_var_ule_write(&*self.2, out)");
  // For a custom type the implementer and the trait argument differ: `Bar<'a>` encodes itself as
  // `BarULE`. The `#[x]` attribute on the field does not reach the call.
  EXPECT_TOKENS(inner.encode_func(one(len), {}),
                "<Bar<'a> as tessera::ule::EncodeAsVarULE<BarULE>>::encode_var_ule_len(&self.inner, )");
  EXPECT_EQ(describe(third), "UnsizedField { kind: Tessera(u16), field: FieldInfo { accessor: 2, index: 2 } }");
}

// The element type each stored form needs checked; none for `str` and custom types.
TEST_F(Unsized, ElementChecksNameTheTraitTheStoredFormNeeds) {
  struct Case {
    const char* ty;
    const char* custom;
    const char* check;  // "" for none
  };
  // Slice elements must be ULE, elements of Tessera AsULE and those of VarTessera VarULE. The
  // lifetime follows `impl` even where the element does not name it, as in `impl<'a> _Check for
  // Raw`; Rust permits an unused lifetime there.
  const Case cases[] = {
      {"Cow<'a, [Raw]>", nullptr, "const _: () = { trait _Check: tessera::ule::ULE {} impl<'a> _Check for Raw {} };"},
      {"Tessera<'a, Date>", nullptr,
       "const _: () = { trait _Check: tessera::ule::AsULE {} impl<'a> _Check for Date {} };"},
      {"VarTessera<'a, Name>", nullptr,
       "const _: () = { trait _Check: tessera::ule::VarULE {} impl<'a> _Check for Name {} };"},
      {"Cow<'a, str>", nullptr, ""},
      {"String", nullptr, ""},
      {"Bar<'a>", "BarULE", ""},
  };
  const Tokens generics = lex_ok("<'a>");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ty);
    UnsizedField f;
    ASSERT_TRUE(Classify(c.ty, c.custom, f));
    EXPECT_TOKENS(f.kind.element_check(generics), c.check);
  }
}

TEST_F(Unsized, SeveralNamedFieldsShareOneMultiFieldsTail) {
  // `id` is sized and skipped by unsized_of(), so `name` has unsized position 0 and `data`
  // position 1, though they are struct fields 1 and 2.
  Item item = parse_item_ok("pub struct Foo<'a> { pub id: u32, pub name: Cow<'a, str>, pub data: Tessera<'a, u16> }");
  UnsizedFields unsized = unsized_of(item);
  const Token out = make_ident("out");

  // The shared tail holds several fields, so it takes neither visibility nor name from them; among
  // named fields it is called `unsized_fields`.
  EXPECT_TOKENS(unsized.varule_vis(), "");
  EXPECT_TOKENS(unsized.varule_setter(), "unsized_fields:");
  EXPECT_TOKENS(unsized.varule_ty(), "tessera::ule::MultiFieldsULE");
  EXPECT_TOKENS(unsized.varule_accessor(), "unsized_fields");
  // The tuple lists references in field order. The same list goes into measuring, writing and
  // validating, so position k means the same field in each of them.
  EXPECT_TOKENS(unsized.multi_tys(), "&str, &tessera::TesseraSlice<u16>");
  EXPECT_TOKENS(unsized.encode_len(ident("SIZE")), R"(
      tessera::__derive::var_multi_len::<(&str, &tessera::TesseraSlice<u16>), _>(SIZE, (&self.name, &self.data))
  )");
  // The sized values are wrapped in parentheses as given, so a caller with a single value has to
  // pass `a,` with its comma to get a tuple.
  EXPECT_TOKENS(unsized.encode_all(ident("FooULE"), lex_ok("a, b")), R"(
      tessera::__derive::write_var_multi::<FooULE, (&str, &tessera::TesseraSlice<u16>), _, _, _>(
          self, dst, (a, b), (&self.name, &self.data)
      )
  )");
  EXPECT_TOKENS(unsized.encode_write(one(out)), R"(
      tessera::__derive::write_multi::<(&str, &tessera::TesseraSlice<u16>), _>(out, (&self.name, &self.data))
  )");
  // The type and position passed to the unsafe get_field() must match the entry at that position
  // in the tuple given to validate_multi: `str` at 0 and the `u16` slice at 1. Reordering one
  // without the other would make the generated SAFETY comment untrue.
  EXPECT_TOKENS(unsized.maybe_multi_getters(), R"(
      #[doc = "Access the VarULE type behind the unsized `name` field"]
      #[inline]
      pub fn name<'a>(&'a self) -> &'a str {
          // SAFETY: validation checks field #0 as this type.
          unsafe {
              self.unsized_fields.get_field::<str>(0usize)
          }
      }
      #[doc = "Access the VarULE type behind the unsized `data` field"]
      #[inline]
      pub fn data<'a>(&'a self) -> &'a tessera::TesseraSlice<u16> {
          // SAFETY: validation checks field #1 as this type.
          unsafe {
              self.unsized_fields.get_field::<tessera::TesseraSlice<u16>>(1usize)
          }
      }
  )");
  EXPECT_TOKENS(unsized.varule_validator(), R"(
      tessera::__derive::validate_multi::<Self, (&str, &tessera::TesseraSlice<u16>)>(last_field_bytes)?;
  )");
  EXPECT_TRUE(unsized.has_zf());
  // With several fields the values come from the getters, as in `other.name()`; a lone field is
  // borrowed directly, as in `&other.name`.
  EXPECT_TOKENS(zf_setters(unsized, ""), R"(
      name: tessera::__derive::borrow_field(other.name()), data: tessera::__derive::borrow_field(other.data())
  )");
}

TEST_F(Unsized, OneFieldIsTheTailItself) {
  Item item = parse_item_ok("pub struct Foo<'a> { pub id: u32, pub(crate) name: Cow<'a, str> }");
  UnsizedFields unsized = unsized_of(item);
  const Token out = make_ident("out");

  // A lone unsized field is the last field of the companion, so its own visibility, name and type
  // are used and MultiFieldsULE does not appear.
  EXPECT_TOKENS(unsized.varule_vis(), "pub(crate)");
  EXPECT_TOKENS(unsized.varule_setter(), "name:");
  EXPECT_TOKENS(unsized.varule_ty(), "str");
  EXPECT_TOKENS(unsized.varule_accessor(), "name");
  EXPECT_TOKENS(unsized.encode_len(ident("SIZE")), "tessera::__derive::var_len::<str, _>(SIZE, &self.name)");
  EXPECT_TOKENS(unsized.encode_all(ident("FooULE"), lex_ok("a,")),
                "tessera::__derive::write_var::<FooULE, str, _, _, _>(self, dst, (a,), &self.name)");
  EXPECT_TOKENS(unsized.encode_write(one(out)),
                "<str as tessera::ule::EncodeAsVarULE<str>>::encode_var_ule_write(&*self.name, out)");
  // None of the multi-field pieces exist for one field.
  EXPECT_TRUE(unsized.maybe_multi_getters().empty());
  EXPECT_TRUE(unsized.varule_validator().empty());
  EXPECT_TRUE(unsized.multi_tys().empty());
  EXPECT_TOKENS(zf_setters(unsized, "id: x"), "id: x, name: tessera::__derive::borrow_field(&other.name)");
}

TEST_F(Unsized, TupleTailSitsAtTheFirstUnsizedPosition) {
  Item item = parse_item_ok("pub struct Foo<'a>(u32, pub Cow<'a, str>, Cow<'a, [u8]>);");
  UnsizedFields unsized = unsized_of(item);

  EXPECT_TOKENS(unsized.varule_vis(), "");
  EXPECT_TOKENS(unsized.varule_setter(), "");
  EXPECT_TOKENS(unsized.varule_ty(), "tessera::ule::MultiFieldsULE");
  // The tail takes the position of the first unsized field, here 1 after one sized field, and both
  // getters below go through `self.1`.
  EXPECT_TOKENS(unsized.varule_accessor(), "1");
  // Two numberings meet here: the getter name and its doc text use the position in the struct
  // (`field_1`, `field_2`), the get_field() argument the position among unsized fields (0, 1).
  // Both getters are `pub`, although only the first of the two fields is.
  EXPECT_TOKENS(unsized.maybe_multi_getters(), R"(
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
  )");
  EXPECT_TOKENS(zf_setters(unsized, ""),
                "tessera::__derive::borrow_field(other.field_1()), tessera::__derive::borrow_field(other.field_2())");
}

TEST_F(Unsized, PositionsCountUnsizedFieldsOnlyAndOwnedFieldsBlockBorrowing) {
  // Sized fields stand before, between and after the unsized ones. `name` is struct field 3 and
  // `tags` field 5, yet they are entries 0 and 1 of the validator's tuple.
  Item item = parse_item_ok("struct Foo<'a> { a: u8, b: u8, c: u8, name: &'a str, d: u16, tags: Vec<u8>, e: u32 }");
  UnsizedFields unsized = unsized_of(item);

  EXPECT_TOKENS(unsized.varule_validator(), R"(
      tessera::__derive::validate_multi::<Self, (&str, &[u8])>(last_field_bytes)?;
  )");
  // `name` could be borrowed by itself, but `Vec<u8>` owns its data, and one such field makes the
  // answer false for the whole set.
  EXPECT_FALSE(unsized.has_zf());
}

// Past the runtime's largest tuple, each field is validated, measured and
// written by its position, one statement per field.
// Up to the runtime's largest tuple, the fields take one call each way.
TEST_F(Unsized, AsManyFieldsAsOneCallTakesShareIt) {
  std::string fields, tys, values;
  // Struct, types and values are built in one pass so that their order agrees; two fields would
  // give `&str, &str` and `&self.f0, &self.f1`.
  for (std::uint32_t i = 0; i < UnsizedFields::kMaxMultiFields; ++i) {
    const std::string k = std::to_string(i);
    fields += "f" + k + ": &'a str, ";
    tys += std::string(i == 0 ? "" : ", ") + "&str";
    values += std::string(i == 0 ? "" : ", ") + "&self.f" + k;
  }
  UnsizedFields unsized = unsized_of(parse_item_ok("struct Foo<'a> { " + fields + "}"));
  // unsized_of() skips refused fields silently, so the count is checked before the expectations at
  // the limit mean anything.
  ASSERT_EQ(unsized.fields().size(), UnsizedFields::kMaxMultiFields);
  EXPECT_TOKENS(unsized.multi_tys(), tys);
  EXPECT_TOKENS(unsized.varule_validator(),
                "tessera::__derive::validate_multi::<Self, (" + tys + ")>(last_field_bytes)?;");
  EXPECT_TOKENS(unsized.encode_len(ident("SIZE")),
                "tessera::__derive::var_multi_len::<(" + tys + "), _>(SIZE, (" + values + "))");
}

TEST_F(Unsized, MoreFieldsThanOneCallTakesGoOneByOne) {
  constexpr std::uint32_t n = UnsizedFields::kMaxMultiFields + 1;
  std::string fields;
  for (std::uint32_t i = 0; i < n; ++i) fields += "f" + std::to_string(i) + ": &'a str, ";
  UnsizedFields unsized = unsized_of(parse_item_ok("struct Foo<'a> { " + fields + "}"));
  ASSERT_EQ(unsized.fields().size(), n);
  EXPECT_TRUE(unsized.multi_tys().empty());

  // One statement per field, in order.
  std::string checks, lengths, sets;
  // For i = 1 this adds `multi.validate_field::<str>(1usize)?;`, the length call for `&*self.f1`
  // after a comma, and `multi.set_field_at::<str, str>(1usize, &*self.f1);`. Lengths are array
  // elements and need separators; the other two are statements with their own semicolons.
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    checks += "multi.validate_field::<str>(" + k + "usize)?;";
    if (i != 0) lengths += ", ";
    lengths += "<str as tessera::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.f" + k + ", )";
    sets += "multi.set_field_at::<str, str>(" + k + "usize, &*self.f" + k + ");";
  }
  // The count is compared before any field is validated, so positions 0 to n - 1 all exist when
  // validate_field() is called, and bytes holding more fields than the struct are refused too.
  EXPECT_TOKENS(unsized.varule_validator(), R"(
      let multi = tessera::ule::MultiFieldsULE::parse_byte_slice(last_field_bytes)?;
      if multi.len() != )" + std::to_string(n) + R"(usize {
          return Err(tessera::TesseraError::parse::<Self>());
      }
      // SAFETY: validate_field only validates.
      unsafe { )" + checks + " }");
  EXPECT_TOKENS(unsized.encode_len(ident("SIZE")),
                "tessera::__derive::encoded_len(SIZE, tessera::ule::MultiFieldsULE::compute_encoded_len_for(&[" +
                    lengths + "]))");
  // No single call writes this many fields, so encode_all() gives nothing and the tail is written
  // by the statements of encode_write().
  EXPECT_TRUE(unsized.encode_all(ident("FooULE"), lex_ok("a,")).empty());
  const Token out = make_ident("out");
  // `lengths` is computed before `out` is used, from the same expressions as in encode_len().
  // Entry k must be the length of what set_field_at() writes at position k, which the generated
  // SAFETY comment relies on.
  EXPECT_TOKENS(unsized.encode_write(one(out)), "let lengths = [" + lengths +
                                                    "]; let mut multi = tessera::ule::MultiFieldsULE::"
                                                    "new_from_lengths_partially_initialized(&lengths, out);\n"
                                                    "// SAFETY: each field is written with the length given for it.\n"
                                                    "unsafe { " +
                                                    sets + " }");
}

TEST_F(Unsized, EmptySetIsAnInternalError) {
  // The abort comes from the constructor, so building the object is all the callback does. It
  // captures nothing and needs no context, hence the null pointer.
  std::optional<std::string> message = catch_abort(
      [](void*) {
        UnsizedFields unsized{Vec<UnsizedField>{}};
        (void)unsized;
      },
      nullptr);
  // Has to be fatal, since the next line dereferences the optional.
  ASSERT_TRUE(message.has_value()) << "an empty set was accepted";
  EXPECT_EQ(*message, "Must have at least one unsized field");
}

}  // namespace
}  // namespace tessera::make_varule
