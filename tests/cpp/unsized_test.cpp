// Classification of variable-length field types and the code for the
// companion's tail (one field, or several in a MultiFieldsULE).
#include "src/make_varule/unsized.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/quote.h"
#include "tests/cpp/test_util.h"

namespace tessera::make_varule {
namespace {

using testing::lex_ok;
using testing::parse_item_ok;
using Kind = UnsizedFieldKind::Kind;

std::optional<Ident> ident_or_none(const char* text) {
  if (text == nullptr) return std::nullopt;
  return Ident{text};
}

// The fields of `item` whose types classify as unsized, without custom names.
UnsizedFields unsized_of(const Item& item) {
  std::vector<UnsizedField> out;
  for (std::size_t i = 0; i < item.fields.size(); ++i) {
    Classified<UnsizedField> f = UnsizedField::make(item.fields.fields[i], i, std::nullopt);
    if (f.ok()) out.push_back(std::move(f).value());
  }
  return UnsizedFields(std::move(out));
}

TEST(UnsizedFieldKind, EachKindGivesItsTypesValueAndBorrowability) {
  struct Case {
    const char* ty;
    const char* custom;
    Kind kind;
    const char* varule_ty;
    const char* encodeable_ty;
    const char* value;
    bool has_zf;
  };
  const Case cases[] = {
      {"Cow<'a, str>", nullptr, Kind::Cow, "str", "str", "&*self.x", true},
      {"Cow<'a, [u8]>", nullptr, Kind::Cow, "[u8]", "[u8]", "&*self.x", true},
      {"Tessera<'a, u32>", nullptr, Kind::Tessera, "tessera::TesseraSlice<u32>", "tessera::TesseraSlice<u32>",
       "&*self.x", true},
      {"VarTessera<'a, str>", nullptr, Kind::VarTessera, "tessera::VarTesseraSlice<str>",
       "tessera::VarTesseraSlice<str>", "&*self.x", true},
      {"Bar<'a>", "BarULE", Kind::Custom, "BarULE", "Bar<'a>", "&self.x", true},
      {"std::borrow::Cow<'a, str>", "CowULE", Kind::Custom, "CowULE", "std::borrow::Cow<'a, str>", "&self.x", true},
      {"String", nullptr, Kind::Growable, "str", "str", "&*self.x", false},
      {"Vec<u8>", nullptr, Kind::Growable, "[u8]", "[u8]", "&*self.x", false},
      {"Box<str>", nullptr, Kind::Boxed, "str", "str", "&*self.x", false},
      {"Box<[u32]>", nullptr, Kind::Boxed, "[u32]", "[u32]", "&*self.x", false},
      {"&'a str", nullptr, Kind::Ref, "str", "str", "&*self.x", true},
      {"&'a [u8]", nullptr, Kind::Ref, "[u8]", "[u8]", "&*self.x", true},
      {"&'a str", "Ignored", Kind::Ref, "str", "str", "&*self.x", true},
      // Only identifiers are compared: a user's own `Vec` counts as the standard one.
      {"Vec<Foo<'a>>", nullptr, Kind::Growable, "[Foo<'a>]", "[Foo<'a>]", "&*self.x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ty) + (c.custom ? " with custom name" : ""));
    Item item = parse_item_ok("struct S<'a> { x: " + std::string(c.ty) + " }");
    Classified<UnsizedField> field = UnsizedField::make(item.fields.fields[0], 0, ident_or_none(c.custom));
    ASSERT_TRUE(field.ok()) << field.message();
    const UnsizedField& f = field.value();
    EXPECT_EQ(f.kind.kind, c.kind);
    EXPECT_TOKENS(f.kind.varule_ty(), c.varule_ty);
    auto [encodeable_ty, value] = f.encodeable_tokens();
    EXPECT_TOKENS(encodeable_ty, c.encodeable_ty);
    EXPECT_TOKENS(value, c.value);
    EXPECT_EQ(f.kind.has_zf(), c.has_zf);
  }
}

TEST(UnsizedField, EncodeFuncCallsTheEncoderOfItsKind) {
  Item named = parse_item_ok("pub struct Foo<'a> { pub name: Cow<'a, str>, #[x] inner: Bar<'a> }");
  Item tuple = parse_item_ok("pub struct Foo<'a>(u8, u8, Tessera<'a, u16>);");
  UnsizedField name = UnsizedField::make(named.fields.fields[0], 0, std::nullopt).value();
  UnsizedField inner = UnsizedField::make(named.fields.fields[1], 1, Ident{"BarULE"}).value();
  UnsizedField third = UnsizedField::make(tuple.fields.fields[2], 2, std::nullopt).value();

  EXPECT_TOKENS(name.encode_func({make_ident("encode_var_ule_len")}, {}),
                "<str as tessera::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.name, )");
  EXPECT_TOKENS(third.encode_func({make_ident("encode_var_ule_write")}, {make_ident("out")}),
                "<tessera::TesseraSlice<u16> as tessera::ule::EncodeAsVarULE<tessera::TesseraSlice<u16>>>"
                "::encode_var_ule_write(&*self.2, out)");
  EXPECT_TOKENS(inner.encode_func({make_ident("encode_var_ule_len")}, {}),
                "<Bar<'a> as tessera::ule::EncodeAsVarULE<BarULE>>::encode_var_ule_len(&self.inner, )");
}

TEST(UnsizedFields, SeveralNamedFieldsShareOneMultiFieldsTail) {
  Item item = parse_item_ok("pub struct Foo<'a> { pub id: u32, pub name: Cow<'a, str>, pub data: Tessera<'a, u16> }");
  UnsizedFields unsized = unsized_of(item);

  EXPECT_TOKENS(unsized.varule_vis(), "");
  EXPECT_TOKENS(unsized.varule_setter(), "unsized_fields:");
  EXPECT_TOKENS(unsized.varule_ty(), "tessera::ule::MultiFieldsULE");
  EXPECT_TOKENS(unsized.varule_accessor(), "unsized_fields");
  EXPECT_TOKENS(unsized.encode_len(), R"(
      tessera::__derive::multi_len::<(&str, &tessera::TesseraSlice<u16>), _>((&*self.name, &*self.data))
  )");
  EXPECT_TOKENS(unsized.encode_write({make_ident("out")}), R"(
      tessera::__derive::write_multi::<(&str, &tessera::TesseraSlice<u16>), _>(out, (&*self.name, &*self.data))
  )");
  std::optional<TokenStream> getters = unsized.maybe_multi_getters();
  ASSERT_TRUE(getters.has_value());
  EXPECT_TOKENS(*getters, R"(
      #[doc = "Access the VarULE type behind the unsized `name` field"]
      #[inline]
      pub fn name<'a>(&'a self) -> &'a str {
          unsafe {
              self.unsized_fields.get_field::<str>(0usize)
          }
      }
      #[doc = "Access the VarULE type behind the unsized `data` field"]
      #[inline]
      pub fn data<'a>(&'a self) -> &'a tessera::TesseraSlice<u16> {
          unsafe {
              self.unsized_fields.get_field::<tessera::TesseraSlice<u16>>(1usize)
          }
      }
  )");
  std::optional<TokenStream> validator = unsized.varule_validator();
  ASSERT_TRUE(validator.has_value());
  EXPECT_TOKENS(*validator, R"(
      tessera::__derive::validate_multi::<Self, (&str, &tessera::TesseraSlice<u16>)>(last_field_bytes)?;
  )");
  EXPECT_TRUE(unsized.has_zf());
  std::vector<TokenStream> inits;
  unsized.push_zf_setters(lex_ok("'a"), inits);
  ASSERT_EQ(inits.size(), 2u);
  EXPECT_TOKENS(inits[0],
                "name: <Cow<'a, str> as tessera::__tessera_internal_reexport::TesseraFrom<'a, str>>"
                "::tessera_from(&other.name())");
  EXPECT_TOKENS(inits[1],
                "data: <Tessera<'a, u16> as tessera::__tessera_internal_reexport::TesseraFrom<'a, "
                "tessera::TesseraSlice<u16>>>::tessera_from(&other.data())");
}

TEST(UnsizedFields, OneFieldIsTheTailItself) {
  Item item = parse_item_ok("pub struct Foo<'a> { pub id: u32, pub(crate) name: Cow<'a, str> }");
  UnsizedFields unsized = unsized_of(item);

  EXPECT_TOKENS(unsized.varule_vis(), "pub(crate)");
  EXPECT_TOKENS(unsized.varule_setter(), "name:");
  EXPECT_TOKENS(unsized.varule_ty(), "str");
  EXPECT_TOKENS(unsized.varule_accessor(), "name");
  EXPECT_TOKENS(unsized.encode_len(), "<str as tessera::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.name, )");
  EXPECT_TOKENS(unsized.encode_write({make_ident("out")}),
                "<str as tessera::ule::EncodeAsVarULE<str>>::encode_var_ule_write(&*self.name, out)");
  EXPECT_FALSE(unsized.maybe_multi_getters().has_value());
  EXPECT_FALSE(unsized.varule_validator().has_value());
  std::vector<TokenStream> inits{lex_ok("id: x")};
  unsized.push_zf_setters(lex_ok("'b"), inits);
  ASSERT_EQ(inits.size(), 2u);
  EXPECT_TOKENS(inits[1],
                "name: <Cow<'a, str> as tessera::__tessera_internal_reexport::TesseraFrom<'b, str>>"
                "::tessera_from(&other.name)");
}

TEST(UnsizedFields, TupleTailSitsAtTheFirstUnsizedPosition) {
  Item item = parse_item_ok("pub struct Foo<'a>(u32, pub Cow<'a, str>, Cow<'a, [u8]>);");
  UnsizedFields unsized = unsized_of(item);

  EXPECT_TOKENS(unsized.varule_vis(), "");
  EXPECT_TOKENS(unsized.varule_setter(), "");
  EXPECT_TOKENS(unsized.varule_ty(), "tessera::ule::MultiFieldsULE");
  EXPECT_TOKENS(unsized.varule_accessor(), "1");
  std::optional<TokenStream> getters = unsized.maybe_multi_getters();
  ASSERT_TRUE(getters.has_value());
  EXPECT_TOKENS(*getters, R"(
      #[doc = "Access the VarULE type behind tuple struct field #1"]
      #[inline]
      pub fn field_1<'a>(&'a self) -> &'a str {
          unsafe { self.1.get_field::<str>(0usize) }
      }
      #[doc = "Access the VarULE type behind tuple struct field #2"]
      #[inline]
      pub fn field_2<'a>(&'a self) -> &'a [u8] {
          unsafe { self.1.get_field::<[u8]>(1usize) }
      }
  )");
  std::vector<TokenStream> inits;
  unsized.push_zf_setters(lex_ok("'a"), inits);
  ASSERT_EQ(inits.size(), 2u);
  EXPECT_TOKENS(inits[0],
                "<Cow<'a, str> as tessera::__tessera_internal_reexport::TesseraFrom<'a, str>>"
                "::tessera_from(&other.field_1())");
  EXPECT_TOKENS(inits[1],
                "<Cow<'a, [u8]> as tessera::__tessera_internal_reexport::TesseraFrom<'a, [u8]>>"
                "::tessera_from(&other.field_2())");
}

TEST(UnsizedFields, PositionsCountUnsizedFieldsOnlyAndOwnedFieldsBlockBorrowing) {
  Item item = parse_item_ok("struct Foo<'a> { a: u8, b: u8, c: u8, name: &'a str, d: u16, tags: Vec<u8>, e: u32 }");
  UnsizedFields unsized = unsized_of(item);

  std::optional<TokenStream> validator = unsized.varule_validator();
  ASSERT_TRUE(validator.has_value());
  EXPECT_TOKENS(*validator, R"(
      tessera::__derive::validate_multi::<Self, (&str, &[u8])>(last_field_bytes)?;
  )");
  EXPECT_FALSE(unsized.has_zf());
}

// Past the runtime's largest tuple, each field is validated, measured and
// written by its position, one statement per field.
TEST(UnsizedFields, MoreFieldsThanOneCallTakesGoOneByOne) {
  std::string fields;
  for (std::size_t i = 0; i <= UnsizedFields::kMaxMultiFields; ++i) fields += "f" + std::to_string(i) + ": &'a str, ";
  UnsizedFields unsized = unsized_of(parse_item_ok("struct Foo<'a> { " + fields + "}"));
  const std::string last = std::to_string(UnsizedFields::kMaxMultiFields);
  std::optional<TokenStream> validator = unsized.varule_validator();
  ASSERT_TRUE(validator.has_value());
  const std::string validation = to_string(*validator);
  const std::string written = to_string(unsized.encode_write({make_ident("out")}));
  const std::string measured = to_string(unsized.encode_len());
  const std::pair<const std::string*, std::string> pieces[] = {
      {&validation, "if multi.len() != " + std::to_string(UnsizedFields::kMaxMultiFields + 1) + "usize"},
      {&validation, "multi.validate_field::<str>(" + last + "usize)?;"},
      {&written, "multi.set_field_at::<str, str>(" + last + "usize, &*self.f" + last + ");"},
      {&measured, "tessera::ule::MultiFieldsULE::compute_encoded_len_for"},
  };
  for (const auto& [text, piece] : pieces) {
    const std::string printed = to_string(lex_ok(piece));
    EXPECT_NE(text->find(printed), std::string::npos) << printed << "\n" << *text;
  }
}

TEST(UnsizedFields, EmptySetIsAnInternalError) {
  try {
    UnsizedFields unsized{std::vector<UnsizedField>{}};
    (void)unsized;
    FAIL() << "an empty set was accepted";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "Must have at least one unsized field");
  }
}

}  // namespace
}  // namespace tessera::make_varule
