// Shared derive utilities: repr analysis, field descriptors,
// offset chains, helper-attribute extraction and #[cfg] on members, with the
// spans their errors point at.
#include <string>
#include <vector>

#include "macros/utils/attrs.h"
#include "macros/utils/cfg.h"
#include "macros/utils/field_info.h"
#include "macros/utils/offsets.h"
#include "macros/utils/repr.h"
#include "syntax/diagnostics.h"
#include "syntax/quote.h"
#include "tests/cpp/test_util.h"

namespace tessera {
namespace {

using ::tessera::testing::arena_str;
using ::tessera::testing::parse_item_ok;
using ::tessera::testing::SameSpan;
using ::tessera::testing::SpannedInput;
using ::tessera::testing::str;

using ReprInfoTest = ::tessera::testing::ArenaTest;
using FieldInfoTest = ::tessera::testing::ArenaTest;
using PerFieldOffsets = ::tessera::testing::ArenaTest;
using HelperAttributes = ::tessera::testing::ArenaTest;
using MemberCfg = ::tessera::testing::ArenaTest;

// ---- ReprInfo ----

TEST_F(ReprInfoTest, ComputesFlagsFromReprAttributes) {
  // `accepted` is what cpacked_or_transparent() should return; the other four are the flags
  // themselves. Neither `c` nor `packed` is enough alone: `#[repr(C)]` sets `c` and still expects
  // false, while both together, or `transparent` alone, expect true.
  struct Case {
    const char* attrs;
    bool c, transparent, u8, packed, accepted;
  };
  // The rows pin how words are gathered. Order does not matter, and words of separate repr
  // attributes add up, so `#[repr(C)]` followed later by `#[repr(packed)]` counts as both.
  // Lowercase `c` reads as `C`, a trailing comma is allowed, and `u16` and `i8` set no flag. A
  // path such as `core::repr`, or text inside a doc string, is not read as a repr.
  const Case cases[] = {
      {"#[repr(C, packed)]", true, false, false, true, true},
      {"#[repr(packed, C)]", true, false, false, true, true},
      {"#[repr(C)] #[derive(Copy)] #[repr(packed)]", true, false, false, true, true},
      {"#[repr(c, packed,)]", true, false, false, true, true},
      {"#[repr(transparent)]", false, true, false, false, true},
      {"#[repr(C)]", true, false, false, false, false},
      {"#[repr(packed)]", false, false, false, true, false},
      {"#[repr(u8)]", false, false, true, false, false},
      {"#[repr(C, u8)]", true, false, true, false, false},
      {"#[repr(u16, i8)]", false, false, false, false, false},
      // An unreadable list is skipped whole, including its readable words.
      {"#[repr(C, packed(2))]", false, false, false, false, false},
      {"#[repr(align(8))] #[repr(transparent)]", false, true, false, false, true},
      {"#[repr]", false, false, false, false, false},
      {"#[repr = \"C\"]", false, false, false, false, false},
      {"#[repr()]", false, false, false, false, false},
      {"#[core::repr(transparent)] #[doc = \"repr(C, packed)\"]", false, false, false, false, false},
      {"", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    const Item item = parse_item_ok(std::string(c.attrs) + " struct Foo(u8);");
    const ReprInfo repr = ReprInfo::compute(item.attrs);
    EXPECT_EQ(repr.c, c.c);
    EXPECT_EQ(repr.transparent, c.transparent);
    EXPECT_EQ(repr.u8, c.u8);
    EXPECT_EQ(repr.packed, c.packed);
    EXPECT_EQ(repr.cpacked_or_transparent(), c.accepted);
  }
}

TEST_F(ReprInfoTest, IdentListParseRejectsNonLists) {
  // Attributes 0 to 4 each break the form in one way: no arguments, a name-value pair, a number
  // among the names, an underscore, and the keyword `self`. Attribute 5 is the valid one and shows
  // that square brackets and a trailing comma are accepted.
  const Item item = parse_item_ok("#[a] #[a = b] #[a(x, 1)] #[a(_)] #[a(self)] #[a[x, y,]] struct Foo;");
  ASSERT_EQ(item.attrs.size(), 6u);
  for (std::uint32_t i = 0; i < 5; ++i) {
    // A null result means success, so the loop expects non-null. Each round has its own list,
    // which keeps names stored by one parse out of the next.
    IdentListAttribute list;
    EXPECT_NE(IdentListAttribute::parse(item.attrs[i], list), nullptr) << i;
  }
  IdentListAttribute list;
  ASSERT_EQ(IdentListAttribute::parse(item.attrs[5], list), nullptr);
  // The trailing comma in `[x, y,]` adds no third, empty name. The size is asserted first because
  // the next two lines index into the list.
  ASSERT_EQ(list.idents.size(), 2u);
  EXPECT_EQ(str(list.idents[0].text), "x");
  EXPECT_EQ(str(list.idents[1].text), "y");
}

TEST_F(ReprInfoTest, NotInParenthesesMessage) {
  const SpannedInput spanned("#[a = b] struct Foo;");
  IdentListAttribute list;
  // The error underlines the whole attribute, from `#` to the closing bracket, and not just the `=
  // b` that stands where the arguments should be.
  const Error* error = IdentListAttribute::parse(spanned.item.attrs[0], list);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(str(error->message), "expected attribute arguments in parentheses");
  EXPECT_TRUE(SameSpan(error->span, spanned.span_of("#[a = b]")));
}

// One field gives `transparent`; two fields, and also none, give `C, packed`. The semicolon goes
// with tuple structs, which need one after their parentheses. A braced struct does not, and the
// unit struct yields none here either.
TEST_F(ReprInfoTest, ReprAndSemiForGeneratedStructs) {
  struct Case {
    const char* item;
    const char* repr;
    const char* semi;
  };
  const Case cases[] = {
      {"struct Foo(u8);", "transparent", ";"},
      {"struct Foo(u8, u16);", "C, packed", ";"},
      {"struct Foo { a: u8 }", "transparent", ""},
      {"struct Foo { a: u8, b: u16 }", "C, packed", ""},
      {"struct Foo;", "C, packed", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const Item item = parse_item_ok(c.item);
    EXPECT_TOKENS(repr_for(item.fields), c.repr);
    EXPECT_TOKENS(semi_for(item.fields), c.semi);
  }
}

// ---- FieldInfo ----

TEST_F(FieldInfoTest, NamedAndTupleRoles) {
  // What one field should produce in each role. A named field uses its own name throughout, `r#`
  // and non-ASCII letters included. A tuple field is accessed by position, has an empty setter
  // because a tuple constructor takes bare values, and gets a getter called `field_N` because a
  // number cannot name a method.
  struct Expected {
    const char* accessor;
    const char* setter;
    const char* getter;
    const char* doc_name;
  };
  struct Case {
    const char* item;
    std::vector<Expected> fields;
  };
  const Case cases[] = {
      {"struct Foo { a: u8, pub b: char }",
       {{"a", "a :", "a", "the unsized `a` field"}, {"b", "b :", "b", "the unsized `b` field"}}},
      {"struct Foo { r#type: u8 }", {{"r#type", "r#type :", "r#type", "the unsized `r#type` field"}}},
      {"struct Foo { größe: u8 }", {{"größe", "größe :", "größe", "the unsized `größe` field"}}},
      {"struct Foo(u8, pub char);",
       {{"0", "", "field_0", "tuple struct field #0"}, {"1", "", "field_1", "tuple struct field #1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const Item item = parse_item_ok(c.item);
    // Each FieldInfo refers to the Field inside `item` through a pointer, as the address
    // comparison below checks, so the item has to outlive the list.
    const Vec<FieldInfo> infos = FieldInfo::make_list(item.fields.fields);
    ASSERT_EQ(infos.size(), c.fields.size());
    for (std::uint32_t i = 0; i < infos.size(); ++i) {
      EXPECT_EQ(infos[i].index, i);
      EXPECT_EQ(infos[i].field, &item.fields.fields[i]);
      EXPECT_TOKENS(infos[i].accessor, c.fields[i].accessor);
      EXPECT_TOKENS(infos[i].setter(), c.fields[i].setter);
      EXPECT_TOKENS(infos[i].getter(), c.fields[i].getter);
      // getter_doc() returns the text of a finished string literal, so the expected value includes
      // the quotes. For field `a` that is "Getter of the unsized `a` field", quotes and all.
      EXPECT_EQ(str(infos[i].getter_doc("Getter of ")), std::string("\"Getter of ") + c.fields[i].doc_name + "\"");
    }
  }
}

TEST_F(FieldInfoTest, SpansOfAccessorsAndGetters) {
  // The doc attribute is part of the field's declaration, so it shows which token the spans come
  // from: for a named field it is the name, not the `#` where the declaration begins.
  const SpannedInput named("struct Foo { #[doc = \"x\"] a: u8 }");
  const FieldInfo a = FieldInfo::new_for_field(named.item.fields.fields[0], 0);
  EXPECT_EQ(a.accessor[0].span, named.span_of("a:").first);
  EXPECT_EQ(a.getter()[0].span, named.span_of("a:").first);

  const SpannedInput tuple("struct Foo(u8, pub char);");
  const FieldInfo second = FieldInfo::new_for_field(tuple.item.fields.fields[1], 1);
  // The accessor `1` of a tuple field has no token in the source, so it carries the call site. The
  // getter still points at the field, at the first token of its declaration, here `pub`.
  EXPECT_EQ(second.accessor[0].span, kCallSite);
  EXPECT_EQ(second.getter()[0].span, tuple.span_of("pub char").first);
}

TEST_F(FieldInfoTest, MakeListOverAPrefix) {
  const Item item = parse_item_ok("struct Foo { a: u8, b: u16, c: str }");
  const Vec<Field>& fields = item.fields.fields;
  // The end of the range is exclusive, so the unsized `c` is left out. The descriptors still point
  // into the original `fields`, not into a copy of the range.
  const Vec<FieldInfo> infos = FieldInfo::make_list(fields.begin(), fields.begin() + 2);
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[0].index, 0u);
  EXPECT_EQ(infos[1].index, 1u);
  EXPECT_EQ(infos[1].field, &fields[1]);
}

TEST_F(FieldInfoTest, SuffixedIdent) {
  // The number is joined to the base with an underscore. The 7 passed as the span has to come back
  // unchanged, and the result is a plain identifier, not a raw one.
  const Ident id = suffixed_ident("SIZE", 10, 7);
  EXPECT_EQ(str(id.text), "SIZE_10");
  EXPECT_EQ(id.span, 7u);
  EXPECT_FALSE(id.raw);
  EXPECT_EQ(str(suffixed_ident("field", 0, kCallSite).text), "field_0");
}

// Has the function-and-context shape that catch_abort() calls. `context` must point at a Fields,
// since the cast cannot check it.
void open_unit(void* context) {
  const Fields& unit = *static_cast<const Fields*>(context);
  TokenBuf out;
  open_field_list(out, unit);
}

// The elements of `list` (source texts) written by a ListWriter.
Tokens written(const std::vector<const char*>& list, bool tuple = false) {
  TokenBuf out;
  // next() writes the separating comma where one is due, so it is called once before each element.
  // One more call after a lone element leaves a trailing comma: `u8` becomes `u8,`, which Rust
  // needs to tell a one-element tuple from a parenthesised type.
  ListWriter writer(out);
  for (const char* element : list) writer.next().append(testing::lex_ok(element));
  if (tuple && list.size() == 1) writer.next();
  return out.view();
}

TEST_F(FieldInfoTest, FieldListsInTheBracketsOfTheirKind) {
  const Item named = parse_item_ok("struct Foo { a: u8, b: u8 }");
  const Item tuple = parse_item_ok("struct Foo(u8, u8);");
  const struct {
    // Refers to `named` or `tuple` above, which both live until the end of the test.
    const Fields& fields;
    std::initializer_list<const char*> inits;
    const char* expected;
  } cases[] = {
      {named.fields, {"x", "y"}, "{ x, y }"},
      {tuple.fields, {"x", "y"}, "( x, y )"},
      {named.fields, {"x"}, "{ x }"},
      {tuple.fields, {"x"}, "( x )"},
  };
  for (const auto& c : cases) {
    TokenBuf out;
    // open_field_list() picks the bracket from the kind of struct, and out.close() writes the
    // matching one. The ListWriter is created after the bracket, and its first next() adds no
    // comma although the buffer is no longer empty. A single element gets no trailing comma, not
    // even in parentheses.
    open_field_list(out, c.fields);
    ListWriter inits(out);
    for (const char* init : c.inits) inits.next().append(testing::lex_ok(init));
    out.close();
    EXPECT_TOKENS(out.view(), c.expected);
  }

  // Not const, because &unit.fields has to convert to the plain void* that open_unit() receives. A
  // unit struct has no brackets to open, so open_field_list() aborts, and catch_abort() returns
  // the message for the comparison.
  Item unit = parse_item_ok("struct Foo;");
  EXPECT_EQ(testing::catch_abort(open_unit, &unit.fields),
            "internal error: entered unreachable code: #[make_(var)ule] should have already checked that there "
            "are fields");
}

// A ListWriter joins as join() does, and as tuple_elems() does with a next()
// after a single element, spacing included: a comma is joint to the
// punctuation before it (`Vec<u8>,`, `&,`).
TEST_F(FieldInfoTest, ListWriterJoinsAsJoinDoes) {
  // Besides lists of no, one and several elements, the rows hold empty elements, at the start and
  // in the middle, to check that both sides put their commas in the same places. Others end in
  // punctuation, where the spacing before the comma matters.
  const std::vector<std::vector<const char*>> lists = {
      {}, {"u8"}, {"u8", "u16"}, {"Vec<u8>", "&'a", "x"}, {"a", "", "b"}, {"", "c"}, {"&", "&"},
  };
  for (const auto& list : lists) {
    Vec<Tokens> items;
    for (const char* element : list) items.push(testing::lex_ok(element));
    // An empty list has no list[0] to name the trace, and reading it would be undefined behaviour.
    SCOPED_TRACE(list.size() > 0 ? list[0] : "(empty)");
    // The printed text is compared rather than the tokens, so a comma with the wrong spacing shows
    // up as a difference. The line below does the same for the tuple form.
    EXPECT_EQ(str(to_string(written(list))), str(to_string(join(items))));
    EXPECT_EQ(str(to_string(written(list, true))), str(to_string(tuple_elems(items))));
  }
}

// ---- generate_per_field_offsets ----

struct CallbackCall {
  // `index` is taken from the descriptor, so it need not equal the call's position in the list.
  // The names are stored as std::string copies for comparison after the callback has returned.
  std::uint32_t index;
  std::string prev, size;
};

// Records the callback's arguments (in the std::vector `context`) and emits
// a marker naming the field.
Tokens recording(const void* context, const FieldInfo& field, const Ident& prev, const Ident& size) {
  // The context arrives as a pointer to const, so the const has to be cast away before recording.
  // That is well defined because the tests pass the address of a vector that is not itself const.
  auto& calls = *static_cast<std::vector<CallbackCall>*>(const_cast<void*>(context));
  calls.push_back({field.index, str(prev.text), str(size.text)});
  // The marker is built from the descriptor's index and not from the place in the list, which lets
  // a test tell the two apart in the output.
  return testing::lex_ok("at_" + std::to_string(field.index));
}

TEST_F(PerFieldOffsets, EmptyList) {
  std::vector<CallbackCall> calls;
  // With no fields the chain still declares ZERO, and the end is ZERO itself, so a caller can use
  // `end` without a special case. The callback does not run.
  const FieldOffsets out = generate_per_field_offsets(Vec<FieldInfo>(), false, recording, &calls);
  EXPECT_TOKENS(out.code, "const ZERO: usize = 0;");
  EXPECT_EQ(str(out.end.text), "ZERO");
  EXPECT_EQ(out.end.span, kCallSite);
  EXPECT_TRUE(calls.empty());
}

TEST_F(PerFieldOffsets, TwoFieldsWithBothFlagValues) {
  const SpannedInput spanned("struct Foo { a: A, #[doc = \"b\"] b: B }");
  const Vec<FieldInfo> fields = FieldInfo::make_list(spanned.item.fields.fields);
  struct Case {
    // True measures the type's `AsULE::ULE` form in place of the type itself. The names and the
    // additions are the same in both modes.
    bool asule;
    const char* expected;
  };
  const Case cases[] = {
      {false, R"(
          const ZERO: usize = 0;
          ; const SIZE_0: usize = ::core::mem::size_of::<A>(); const OFFSET_0: usize = ZERO + SIZE_0; at_0 ;
          ; const SIZE_1: usize = ::core::mem::size_of::<B>(); const OFFSET_1: usize = OFFSET_0 + SIZE_1; at_1 ;
      )"},
      {true, R"(
          const ZERO: usize = 0;
          ; const SIZE_0: usize = ::core::mem::size_of::<<A as tessera::ule::AsULE>::ULE>();
            const OFFSET_0: usize = ZERO + SIZE_0; at_0 ;
          ; const SIZE_1: usize = ::core::mem::size_of::<<B as tessera::ule::AsULE>::ULE>();
            const OFFSET_1: usize = OFFSET_0 + SIZE_1; at_1 ;
      )"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asule);
    std::vector<CallbackCall> calls;
    const FieldOffsets out = generate_per_field_offsets(fields, c.asule, recording, &calls);
    // Each OFFSET_n is the end of field n and the start of the next one. If A took 1 byte and B
    // took 4, SIZE_0 = 1 and OFFSET_0 = 0 + 1 = 1, then SIZE_1 = 4 and OFFSET_1 = 1 + 4 = 5.
    EXPECT_TOKENS(out.code, c.expected);
    // The end names the last offset, which equals the summed size of the listed fields, 5 bytes in
    // that example.
    EXPECT_EQ(str(out.end.text), "OFFSET_1");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].index, 0u);
    // The callback receives the name of its field's start and the name of its size, so its code
    // can cover the range `prev .. prev + size`. For the second field these are OFFSET_0 and
    // SIZE_1, not its own end OFFSET_1.
    EXPECT_EQ(calls[0].prev, "ZERO");
    EXPECT_EQ(calls[0].size, "SIZE_0");
    EXPECT_EQ(calls[1].index, 1u);
    EXPECT_EQ(calls[1].prev, "OFFSET_0");
    EXPECT_EQ(calls[1].size, "SIZE_1");
  }
}

TEST_F(PerFieldOffsets, NamesFollowListPositionsAndFieldSpans) {
  // Sized fields around an unsized one: descriptors keep their struct
  // indices (0 and 2), the constants are numbered by list position.
  const SpannedInput spanned("struct Foo { a: A, s: str, #[doc = \"b\"] b: B }");
  const Vec<Field>& all = spanned.item.fields.fields;
  // make_list() over the whole struct would include the `str`, so the list is built by hand and
  // each descriptor is given its struct index.
  Vec<FieldInfo> fields;
  fields.push(FieldInfo::new_for_field(all[0], 0));
  fields.push(FieldInfo::new_for_field(all[2], 2));
  std::vector<CallbackCall> calls;
  const FieldOffsets out = generate_per_field_offsets(fields, false, recording, &calls);
  // The marker reads `at_2` beside SIZE_1 and OFFSET_1. Numbering the constants by list position
  // keeps the chain unbroken: OFFSET_1 adds to OFFSET_0, with no gap for the skipped field.
  EXPECT_TOKENS(out.code, R"(
      const ZERO: usize = 0;
      ; const SIZE_0: usize = ::core::mem::size_of::<A>(); const OFFSET_0: usize = ZERO + SIZE_0; at_0 ;
      ; const SIZE_1: usize = ::core::mem::size_of::<B>(); const OFFSET_1: usize = OFFSET_0 + SIZE_1; at_2 ;
  )");
  EXPECT_EQ(str(out.end.text), "OFFSET_1");
  // The second field's constants carry the first span of its declaration.
  const SpanId b_span = spanned.span_of("#[doc = \"b\"] b: B").first;
  for (const char* name : {"SIZE_1", "OFFSET_1"}) {
    const Token* found = nullptr;
    // The first match is the declaration, since each constant is declared before it is used.
    // SIZE_1 appears again in the sum for OFFSET_1, and that later match is ignored.
    for (const Token& t : out.code)
      if (!found && t.is_ident(Str::of(name))) found = &t;
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(found->span, b_span) << name;
  }
  // The returned end carries the last field's span too, whereas the leading `const` of ZERO
  // belongs to no field and stays at the call site.
  EXPECT_EQ(out.end.span, b_span);
  EXPECT_EQ(out.code[0].span, kCallSite);
}

// ---- helper attributes ----

std::vector<std::string> printed(const Vec<Attribute>& attrs) {
  std::vector<std::string> out;
  // to_string() sets spaces between tokens, which is why the expected strings read `# [tessera ::
  // derive (Debug)]` and not as in the source.
  for (const Attribute& a : attrs) out.push_back(str(to_string(a.tokens)));
  return out;
}

std::vector<std::string> texts(const Vec<Ident>& idents) {
  std::vector<std::string> out;
  for (const Ident& i : idents) out.push_back(str(i.text));
  return out;
}

TEST_F(HelperAttributes, ExtractsOnlyTwoSegmentTesseraPaths) {
  Item item = parse_item_ok(
      "#[tessera::derive(Debug)] #[doc = \"x\"] #[::tessera::skip_derive(Ord)] #[tessera::ule::Foo] "
      "#[tessera] #[derive(Clone)] #[tessera::other] struct Foo;");
  const Item before = item;
  // Matches are moved out of item.attrs and returned, with both lists in source order: 7
  // attributes split into 3 taken and 4 left. A match has exactly two segments and starts with
  // `tessera`, with or without a leading `::`. The second segment is not checked here, so
  // `tessera::other` is taken as well.
  const Vec<Attribute> taken = extract_tessera_attributes(item.attrs);
  EXPECT_EQ(printed(taken), (std::vector<std::string>{"# [tessera :: derive (Debug)]",
                                                      "# [:: tessera :: skip_derive (Ord)]", "# [tessera :: other]"}));
  EXPECT_EQ(printed(item.attrs), (std::vector<std::string>{"# [doc = \"x\"]", "# [tessera :: ule :: Foo]",
                                                           "# [tessera]", "# [derive (Clone)]"}));
  // A copy of the item taken before keeps every attribute.
  EXPECT_EQ(before.attrs.size(), 7u);
  EXPECT_EQ(printed(before.attrs)[0], "# [tessera :: derive (Debug)]");
}

TEST_F(HelperAttributes, ParentheticalListsGatherInOrderAndLastMalformedWins) {
  SpannedInput spanned("#[tessera::derive(A, B)] #[tessera::skip_derive(C)] #[tessera::derive(D,)] struct Foo;");
  Vec<Attribute> helpers = extract_tessera_attributes(spanned.item.attrs);
  Vec<Ident> idents;
  // Names are appended in source order across the matching attributes, so A and B of the first
  // come before D of the third. Matches are removed from `helpers`, and the skip_derive between
  // them stays for a call that asks for that name.
  ASSERT_EQ(extract_parenthetical_tessera_attrs(helpers, "derive", idents), nullptr);
  EXPECT_EQ(texts(idents), (std::vector<std::string>{"A", "B", "D"}));
  EXPECT_EQ(printed(helpers), (std::vector<std::string>{"# [tessera :: skip_derive (C)]"}));

  // Two of the three derive attributes are malformed, the bare one and the name-value one. The
  // error is for the later of them, and the valid `derive(Ok)` in between does not prevent it.
  SpannedInput bad(
      "#[tessera::derive] #[tessera::derive(Ok)] #[tessera::derive = \"x\"] #[tessera::other] struct Foo;");
  helpers = extract_tessera_attributes(bad.item.attrs);
  Vec<Ident> ignored;
  const Error* error = extract_parenthetical_tessera_attrs(helpers, "derive", ignored);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(str(error->message), "#[tessera::derive(..)] takes in a comma separated list of identifiers");
  EXPECT_TRUE(SameSpan(error->span, bad.span_of("#[tessera::derive = \"x\"]")));
  // Every matching attribute is removed even when one is malformed.
  EXPECT_EQ(printed(helpers), (std::vector<std::string>{"# [tessera :: other]"}));
}

TEST_F(HelperAttributes, ItemFlags) {
  struct Case {
    const char* attrs;
    // Selects the macro the attributes belong to: make_varule when true, make_ule when false.
    // Serialize and Deserialize are refused for make_ule, so the row that uses them needs true.
    bool is_var;
    TesseraAttrs flags;
  };
  // The designated initializers name just the flags that are set, and they must keep the order in
  // which TesseraAttrs declares its members. Flags from several attributes add up, a repeated
  // `Ord` is accepted, and `r#Hash` counts as `Hash`.
  const Case cases[] = {
      {"", false, {}},
      {"#[tessera::derive()]", false, {}},
      {"#[tessera::derive(Debug, Hash)] #[tessera::skip_derive(Ord)]",
       false,
       {.skip_ord = true, .debug = true, .hash = true}},
      {"#[tessera::skip_derive(TesseraMapKV)] #[tessera::skip_derive(Ord, Ord)]",
       false,
       {.skip_kv = true, .skip_ord = true}},
      {"#[tessera::derive(Serialize)] #[tessera::derive(Deserialize, Debug,)]",
       true,
       {.serialize = true, .deserialize = true, .debug = true}},
      {"#[tessera::derive(r#Hash)]", false, {.hash = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    Item item = parse_item_ok(std::string(c.attrs) + " struct Foo;");
    TesseraAttrs flags;
    const Error* error = extract_attributes_common(item.attrs, item.span, c.is_var, flags);
    // The message is streamed only when the assertion fails, and by then `error` is not null, so
    // the dereference is valid.
    ASSERT_EQ(error, nullptr) << str(error->message);
    EXPECT_EQ(flags.skip_kv, c.flags.skip_kv);
    EXPECT_EQ(flags.skip_ord, c.flags.skip_ord);
    EXPECT_EQ(flags.serialize, c.flags.serialize);
    EXPECT_EQ(flags.deserialize, c.flags.deserialize);
    EXPECT_EQ(flags.debug, c.flags.debug);
    EXPECT_EQ(flags.hash, c.flags.hash);
  }
}

TEST_F(HelperAttributes, ItemAttributesLeftInPlace) {
  Item item = parse_item_ok(
      "#[tessera::derive(Debug)] #[doc = \"a\"] #[derive(Clone)] #[tessera::skip_derive(Ord)] #[repr(C)] "
      "struct Foo;");
  TesseraAttrs flags;
  // Success also consumes the helper attributes. The native `derive`, `doc` and `repr` are not
  // helpers and keep their relative order.
  ASSERT_EQ(extract_attributes_common(item.attrs, item.span, false, flags), nullptr);
  EXPECT_EQ(printed(item.attrs), (std::vector<std::string>{"# [doc = \"a\"]", "# [derive (Clone)]", "# [repr (C)]"}));
}

TEST_F(HelperAttributes, ItemErrorsWithSpansAndPrecedence) {
  struct Case {
    const char* attrs;
    bool is_var;
    const char* message;
    const char* at;  // source text of the span; nullptr for the whole item
  };
  // An unknown name is underlined by itself, with its `r#` if it has one; list errors and
  // leftovers underline the whole attribute. Of several leftovers the first is reported. The
  // serialisation error concerns the item as a whole, so its span is the item.span passed in.
  const Case cases[] = {
      {"#[tessera::derive]", false, "#[tessera::derive(..)] takes in a comma separated list of identifiers",
       "#[tessera::derive]"},
      {"#[tessera::derive = \"Debug\"]", true, "#[tessera::derive(..)] takes in a comma separated list of identifiers",
       "#[tessera::derive = \"Debug\"]"},
      {"#[tessera::derive(Debug(x))]", false, "#[tessera::derive(..)] takes in a comma separated list of identifiers",
       "#[tessera::derive(Debug(x))]"},
      {"#[tessera::skip_derive(1)]", false,
       "#[tessera::skip_derive(..)] takes in a comma separated list of identifiers", "#[tessera::skip_derive(1)]"},
      {"#[tessera::derive(Clone)]", true,
       "Found unknown derive attribute for #[make_varule]: #[tessera::derive(Clone)]", "Clone"},
      {"#[tessera::derive(r#Clone)]", false,
       "Found unknown derive attribute for #[make_ule]: #[tessera::derive(r#Clone)]", "r#Clone"},
      {"#[tessera::skip_derive(Hash)]", false,
       "Found unknown derive attribute for #[make_ule]: #[tessera::skip_derive(Hash)]", "Hash"},
      {"#[tessera::derive(Serialize)]", false,
       "#[make_ule] does not support #[tessera::derive(Serialize, Deserialize)]", nullptr},
      {"#[tessera::derive(Deserialize)]", false,
       "#[make_ule] does not support #[tessera::derive(Serialize, Deserialize)]", nullptr},
      {"#[tessera::varule(FooULE)]", false, "Found unknown or duplicate attribute for #[make_ule]",
       "#[tessera::varule(FooULE)]"},
      {"#[tessera::varule(FooULE)]", true, "Found unknown or duplicate attribute for #[make_varule]",
       "#[tessera::varule(FooULE)]"},
      // Precedence: malformed derive lists, malformed skip_derive lists,
      // leftovers, unknown derive names, unknown skip names, serialisation.
      {"#[tessera::skip_derive(1)] #[tessera::derive(x::y)]", false,
       "#[tessera::derive(..)] takes in a comma separated list of identifiers", "#[tessera::derive(x::y)]"},
      {"#[tessera::other] #[tessera::skip_derive]", false,
       "#[tessera::skip_derive(..)] takes in a comma separated list of identifiers", "#[tessera::skip_derive]"},
      {"#[tessera::derive(Clone)] #[tessera::first] #[tessera::second]", false,
       "Found unknown or duplicate attribute for #[make_ule]", "#[tessera::first]"},
      {"#[tessera::skip_derive(Hash)] #[tessera::derive(Serialize, Clone)]", false,
       "Found unknown derive attribute for #[make_ule]: #[tessera::derive(Clone)]", "Clone"},
      {"#[tessera::derive(Serialize)] #[tessera::skip_derive(Ord, Eq)]", false,
       "Found unknown derive attribute for #[make_ule]: #[tessera::skip_derive(Eq)]", "Eq"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    // Not const, since the extraction removes attributes from the item. span_of() can still find
    // their text afterwards, which the span check below relies on.
    SpannedInput spanned(std::string(c.attrs) + " struct Foo;");
    TesseraAttrs flags;
    const Error* error = extract_attributes_common(spanned.item.attrs, spanned.item.span, c.is_var, flags);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(str(error->message), c.message);
    EXPECT_TRUE(SameSpan(error->span, c.at ? spanned.span_of(c.at) : spanned.item.span));
    // Helper attributes are gone whatever the outcome.
    EXPECT_TRUE(spanned.item.attrs.empty());
  }
}

TEST_F(HelperAttributes, FieldNames) {
  Item item = parse_item_ok(
      "struct Foo { #[doc = \"x\"] #[tessera::varule(NameULE)] #[serde(borrow)] a: Cow<'a, str>, b: u8 }");
  Ident named;
  // The name comes back through the second argument, and the varule attribute is removed while
  // `doc` and `serde` stay on the field. A null result does not by itself mean that a name was
  // found, so present() is checked separately.
  ASSERT_EQ(extract_field_attributes(item.fields.fields[0].attrs, named), nullptr);
  ASSERT_TRUE(named.present());
  EXPECT_EQ(str(named.text), "NameULE");
  EXPECT_EQ(printed(item.fields.fields[0].attrs), (std::vector<std::string>{"# [doc = \"x\"]", "# [serde (borrow)]"}));

  Ident none = named;  // overwritten: absent
  // Field `b` has no attributes, and starting from a filled Ident shows that the function clears
  // it. Without that, a caller reusing one variable would give `b` the name of the field before.
  ASSERT_EQ(extract_field_attributes(item.fields.fields[1].attrs, none), nullptr);
  EXPECT_FALSE(none.present());
}

TEST_F(HelperAttributes, FieldErrorsWithSpansAndPrecedence) {
  struct Case {
    const char* attrs;
    const char* message;
    const char* at;
  };
  const char* multiple = "Found multiple #[tessera::varule()] on one field";
  const char* unusable = "Found unusable #[tessera::] attrs on field, only #[tessera::varule()] supported";
  // A field can take one name. The second is the one underlined, whether both share a list or come
  // from two attributes, so the error points at `B` and not at `A`. `derive(Debug)` is refused
  // here although it is valid on an item.
  const Case cases[] = {
      {"#[tessera::varule(A, B)]", multiple, "B"},
      {"#[tessera::varule(A)] #[tessera::varule(B)]", multiple, "B"},
      {"#[tessera::derive(Debug)]", unusable, "#[tessera::derive(Debug)]"},
      {"#[tessera::varule]", "#[tessera::varule(..)] takes in a comma separated list of identifiers",
       "#[tessera::varule]"},
      // Several names win over leftovers; a malformed list wins over both.
      {"#[tessera::derive(Debug)] #[tessera::varule(A, B)]", multiple, "B"},
      {"#[tessera::varule(A, B)] #[tessera::varule(C D)]",
       "#[tessera::varule(..)] takes in a comma separated list of identifiers", "#[tessera::varule(C D)]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    SpannedInput spanned("struct Foo { " + std::string(c.attrs) + " a: u8 }");
    Ident name;
    const Error* error = extract_field_attributes(spanned.item.fields.fields[0].attrs, name);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(str(error->message), c.message);
    EXPECT_TRUE(SameSpan(error->span, spanned.span_of(c.at)));
  }
}

// ---- #[cfg] on members ----

// Whether `find_member_cfg` refuses a field with these attributes, and at
// which one: a #[cfg], or a #[cfg_attr] with cfg or cfg_attr anywhere after
// its predicate. Predicates and string literals never count.
TEST_F(MemberCfg, RefusesTheFirstAttributeThatCanRemoveTheMember) {
  struct Case {
    const char* attrs;
    const char* at;  // the refused attribute's text; nullptr: accepted
  };
  // A match is a bare `cfg` or `cfg_attr`, so `tessera::cfg` and `doc(cfg(x))` pass. In a cfg_attr
  // the first argument is the predicate: `cfg_attr(not(cfg), ...)` passes, and `cfg_attr(p)` has
  // nothing after it to look at. Past the predicate, nesting does not hide a match: the `cfg` in
  // `a(b(c(d(cfg))))` is found.
  const Case cases[] = {
      {"#[cfg(x)]", "#[cfg(x)]"},
      {"#[cfg(all(x, not(y)))]", "#[cfg(all(x, not(y)))]"},
      {"#[cfg]", "#[cfg]"},
      {"#[cfg_attr(p, cfg(q))]", "#[cfg_attr(p, cfg(q))]"},
      {"#[cfg_attr(p, a, b(cfg(q)))]", "#[cfg_attr(p, a, b(cfg(q)))]"},
      {"#[cfg_attr(all(x, y), doc = \"d\", cfg_attr(q, cfg(r)))]",
       "#[cfg_attr(all(x, y), doc = \"d\", cfg_attr(q, cfg(r)))]"},
      {"#[cfg_attr(p, a(b(c(d(cfg)))))]", "#[cfg_attr(p, a(b(c(d(cfg)))))]"},
      {"#[doc = \"x\"] #[cfg(a)] #[cfg(b)]", "#[cfg(a)]"},
      {"#[cfg_attr(p, allow(dead_code))] #[cfg_attr(q, cfg(r))]", "#[cfg_attr(q, cfg(r))]"},
      {"#[cfg_attr(all(x, y), doc = \"cfg\")]", nullptr},
      {"#[cfg_attr(feature = \"cfg\", allow(dead_code))]", nullptr},
      {"#[cfg_attr(cfg_x, allow(dead_code))]", nullptr},
      {"#[cfg_attr(not(cfg), allow(dead_code))]", nullptr},  // an option named cfg
      {"#[cfg_attr(p)]", nullptr},
      {"#[doc = \"x\"]", nullptr},
      {"#[doc(cfg(x))]", nullptr},
      {"#[tessera::cfg]", nullptr},
      {"#[tessera::cfg_attr(p, cfg(q))]", nullptr},
      {"", nullptr},
  };
  constexpr Str kMessage = "no cfg on this member";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    SpannedInput spanned("struct Foo { " + std::string(c.attrs) + " a: u8 }");
    ASSERT_EQ(spanned.item.fields.fields.size(), 1u);
    // The result is an error carrying the caller's message, or null when the member is accepted.
    // For `#[doc = "x"] #[cfg(a)] #[cfg(b)]` the error is at `#[cfg(a)]`.
    const Error* error = find_member_cfg(spanned.item.fields.fields[0].attrs, kMessage);
    if (!c.at) {
      EXPECT_EQ(error, nullptr) << str(error->message);
      // An accepted row has no error to inspect and no source text to look up, so the checks below
      // do not apply to it.
      continue;
    }
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(str(error->message), "no cfg on this member");
    EXPECT_TRUE(SameSpan(error->span, spanned.span_of(c.at)));
  }
}

}  // namespace
}  // namespace tessera
