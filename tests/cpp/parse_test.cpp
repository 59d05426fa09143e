// The parser: the structure generators read from items and types, the spans
// of nodes, the messages and positions of parse errors, and the identifier
// and integer-literal readers.
#include "host/parse.h"

#include <string>

#include "host/lexer.h"
#include "tests/cpp/test_util.h"

namespace tessera {
namespace {

using testing::lex_ok;
using testing::parse_item_ok;
using TK = Type::Kind;
using AK = GenericArgument::Kind;

// Lexes with a span table so that spans can be turned back into source text.
struct Spanned {
  std::string source;
  SpanTable table;
  TokenStream tokens;

  explicit Spanned(std::string src) : source(std::move(src)) {
    LexResult r = lex(source, &table);
    EXPECT_TRUE(r.ok()) << source;
    tokens = std::move(r.tokens);
  }
  // The source text from the first token of `range` to its last one.
  std::string text(SpanRange range) const {
    if (range.first == kCallSite) return "<call site>";
    return source.substr(table.at(range.first).lo, table.at(range.last).hi - table.at(range.first).lo);
  }
};

Type parse_type_ok(std::string_view source) {
  Result<Type> r = parse_type(lex_ok(source));
  if (!r) {
    ADD_FAILURE() << "parse_type failed: " << r.error().message << " in " << source;
    return Type{};
  }
  return std::move(r).value();
}

std::string str(const TokenStream& tokens) { return to_string(tokens); }

TEST(ParseItem, NamedStructWithAttributesGenericsAndFields) {
  Item item = parse_item_ok(R"(
    #[derive(Debug)]
    #[repr(C, packed)]
    #[doc = "text"]
    pub(crate) struct Foo<'a: 'b + 'c, 'b:, 'c, T: ?Sized + Trait<X> + 'a + for<'d> Fn(&'d u8) = u8, const N: usize = 3, #[cfg(x)] U>
    where T: Clone, 'a: 'b
    {
        #[doc = "id"] pub id: u32,
        pub(in crate::a) name: Cow<'a, str>,
        r#type: [u8; N],
    }
  )");
  EXPECT_TRUE(item.is_struct());
  EXPECT_EQ(item.name.text, "Foo");
  EXPECT_TOKENS(item.vis.tokens, "pub(crate)");

  ASSERT_EQ(item.attrs.size(), 3u);
  EXPECT_TRUE(item.attrs[0].path.is_ident("derive"));
  EXPECT_EQ(item.attrs[0].args_kind, Attribute::ArgsKind::Delimited);
  EXPECT_EQ(item.attrs[0].args_delimiter, Delimiter::Parenthesis);
  EXPECT_TOKENS(item.attrs[1].args, "C, packed");
  EXPECT_EQ(item.attrs[2].args_kind, Attribute::ArgsKind::NameValue);
  EXPECT_TOKENS(item.attrs[2].args, R"("text")");

  const Generics& g = item.generics;
  EXPECT_EQ(g.lifetimes(), 3u);
  EXPECT_EQ(g.type_params(), 2u);
  EXPECT_EQ(g.const_params(), 1u);
  ASSERT_EQ(g.params.size(), 6u);
  EXPECT_TRUE(g.params[0].colon);
  EXPECT_TOKENS(g.params[0].lifetime, "'a");
  EXPECT_EQ(g.params[0].name.text, "a");
  EXPECT_TOKENS(g.params[0].bounds, "'b + 'c");
  EXPECT_TRUE(g.params[1].colon);
  EXPECT_TRUE(g.params[1].bounds.empty());
  EXPECT_FALSE(g.params[2].colon);
  EXPECT_EQ(g.params[3].name.text, "T");
  EXPECT_TOKENS(g.params[3].bounds, "?Sized + Trait<X> + 'a + for<'d> Fn(&'d u8)");
  EXPECT_TOKENS(g.params[3].default_value, "u8");
  EXPECT_EQ(g.params[4].kind, GenericParam::Kind::Const);
  ASSERT_TRUE(g.params[4].const_type);
  EXPECT_TOKENS(g.params[4].const_type->tokens, "usize");
  EXPECT_TOKENS(g.params[4].default_value, "3");
  EXPECT_EQ(g.params[5].attrs.size(), 1u);
  EXPECT_TOKENS(g.params[5].tokens, "#[cfg(x)] U");
  EXPECT_TOKENS(g.where_clause, "where T: Clone, 'a: 'b");

  ASSERT_EQ(item.fields.kind, Fields::Kind::Named);
  ASSERT_EQ(item.fields.size(), 3u);
  EXPECT_TRUE(item.fields.trailing_comma);
  const Field& id = item.fields.fields[0];
  EXPECT_EQ(id.attrs.size(), 1u);
  EXPECT_TOKENS(id.vis.tokens, "pub");
  EXPECT_EQ(id.name->text, "id");
  EXPECT_TOKENS(id.ty.tokens, "u32");
  EXPECT_TOKENS(item.fields.fields[1].vis.tokens, "pub(in crate::a)");
  EXPECT_TOKENS(item.fields.fields[1].ty.tokens, "Cow<'a, str>");
  EXPECT_EQ(item.fields.fields[2].name->text, "type");
  EXPECT_TRUE(item.fields.fields[2].name->raw);
  EXPECT_EQ(item.fields.fields[2].ty.kind, TK::Array);
}

TEST(ParseItem, TupleAndUnitStructs) {
  // The where clause of a tuple struct follows its fields; `pub (u8, u16)` is
  // a public field of tuple type, `pub (crate) u8` a restricted one.
  Item tuple = parse_item_ok("struct P<T>(pub (u8, u16), pub (crate) u8, T,) where T: Copy;");
  ASSERT_EQ(tuple.fields.kind, Fields::Kind::Unnamed);
  ASSERT_EQ(tuple.fields.size(), 3u);
  EXPECT_TRUE(tuple.fields.trailing_comma);
  EXPECT_FALSE(tuple.fields.fields[0].name);
  EXPECT_TOKENS(tuple.fields.fields[0].vis.tokens, "pub");
  EXPECT_EQ(tuple.fields.fields[0].ty.kind, TK::Tuple);
  EXPECT_TOKENS(tuple.fields.fields[1].vis.tokens, "pub(crate)");
  EXPECT_TOKENS(tuple.fields.fields[1].ty.tokens, "u8");
  EXPECT_TOKENS(tuple.generics.where_clause, "where T: Copy");
  EXPECT_TRUE(tuple.semi);

  for (const char* source : {"struct U;", "struct U<T> where T: Copy;", "struct U {}", "struct U();"}) {
    Item unit = parse_item_ok(source);
    EXPECT_TRUE(unit.fields.empty()) << source;
    EXPECT_FALSE(unit.fields.trailing_comma) << source;
  }
  EXPECT_EQ(parse_item_ok("struct U;").fields.kind, Fields::Kind::Unit);
  EXPECT_EQ(parse_item_ok("struct U {}").fields.kind, Fields::Kind::Named);
  EXPECT_EQ(parse_item_ok("struct U();").fields.kind, Fields::Kind::Unnamed);
}

TEST(ParseItem, EnumVariantsAndDiscriminants) {
  Item item = parse_item_ok(R"(
    #[repr(u8)]
    enum E<T> where T: Copy {
        #[default] A,
        B(u8, T),
        C { x: u8 },
        D = 1 << 3,
        F = foo::<A, B>(1, 2),
        G = <T as Tr<X, Y>>::N,
        H = 1 as Foo<A, B>,
        I = { let x = 1, 2; 3 },
        J = a < b,
        K = -1
    }
  )");
  ASSERT_TRUE(item.is_enum());
  EXPECT_FALSE(item.variants_trailing_comma);
  ASSERT_EQ(item.variants.size(), 10u);
  EXPECT_EQ(item.variants[0].attrs.size(), 1u);
  EXPECT_EQ(item.variants[0].fields.kind, Fields::Kind::Unit);
  EXPECT_FALSE(item.variants[0].discriminant);
  EXPECT_EQ(item.variants[1].fields.kind, Fields::Kind::Unnamed);
  EXPECT_EQ(item.variants[1].fields.size(), 2u);
  EXPECT_EQ(item.variants[2].fields.kind, Fields::Kind::Named);
  EXPECT_EQ(item.variants[2].fields.fields[0].name->text, "x");
  const char* discriminants[] = {
      "1 << 3", "foo::<A, B>(1, 2)", "<T as Tr<X, Y>>::N", "1 as Foo<A, B>", "{ let x = 1, 2; 3 }", "a < b", "-1"};
  for (std::size_t i = 0; i < std::size(discriminants); ++i) {
    const Variant& v = item.variants[3 + i];
    ASSERT_TRUE(v.discriminant) << v.name.text;
    EXPECT_TOKENS(v.discriminant->tokens, discriminants[i]);
  }
  EXPECT_TRUE(parse_item_ok("enum E { A, }").variants_trailing_comma);
  EXPECT_TRUE(parse_item_ok("enum E {}").variants.empty());
}

TEST(ParseItem, UnionAndContextualKeyword) {
  Item u = parse_item_ok("pub union U { a: u8, b: f32 }");
  EXPECT_TRUE(u.is_union());
  EXPECT_EQ(u.fields.size(), 2u);
  // `union` is only a keyword before a name; as a name it is an identifier.
  EXPECT_EQ(parse_item_ok("struct union;").name.text, "union");
  EXPECT_EQ(parse_item_ok("struct r#A;").name.text, "A");
}

TEST(ParseItem, InvisibleGroupsFromMacroFragments) {
  // `$vis struct S { #[$meta] x: $ty }` as macro_rules hands it over.
  TokenStream tokens = lex_ok("struct S { #[m] x: u8 }");
  TokenTree vis = TokenTree::group(Delimiter::None, lex_ok("pub"));
  tokens.insert(tokens.begin(), vis);
  TokenStream& body = tokens.back().stream;
  body[1].stream = {TokenTree::group(Delimiter::None, lex_ok("derive(Debug)"))};  // the attribute's brackets
  body[4] = TokenTree::group(Delimiter::None, lex_ok("Vec<u8>"));                 // the type
  Result<Item> item = parse_item(tokens);
  ASSERT_TRUE(item) << item.error().message;
  EXPECT_EQ(item->vis.tokens.size(), 1u);
  EXPECT_TRUE(item->fields.fields[0].attrs[0].path.is_ident("derive"));
  const Type& ty = item->fields.fields[0].ty;
  EXPECT_EQ(ty.kind, TK::Group);
  ASSERT_TRUE(ty.elem);
  EXPECT_EQ(ty.elem->kind, TK::Path);
}

TEST(ParseType, KindsAndTokens) {
  struct Case {
    const char* source;
    TK kind;
  };
  const Case cases[] = {
      {"u8", TK::Path},
      {"<T as Tr>::X", TK::Path},
      {"::std::vec::Vec<u8>", TK::Path},
      {"Vec::<u8>", TK::Path},
      {"Box<dyn Fn(&u8) -> Option<u8> + Send + 'static>", TK::Path},
      {"&'a mut T", TK::Reference},
      {"&&T", TK::Reference},
      {"[T]", TK::Slice},
      {"[u8; N * 2]", TK::Array},
      {"[u8; { N >> 1 }]", TK::Array},
      {"()", TK::Tuple},
      {"(T,)", TK::Tuple},
      {"(A, B)", TK::Tuple},
      {"(T)", TK::Paren},
      {"*const T", TK::Ptr},
      {"*mut [u8]", TK::Ptr},
      {"fn()", TK::BareFn},
      {"unsafe extern \"C\" fn(x: u8, _: *const u8, ...) -> u8", TK::BareFn},
      {"for<'a> fn(&'a u8) -> &'a u8", TK::BareFn},
      {"dyn A + 'a", TK::TraitObject},
      {"dyn for<'a> Fn(&'a u8) + Send", TK::TraitObject},
      {"A + Send", TK::TraitObject},
      {"for<'a> Fn(&'a u8)", TK::TraitObject},
      {"impl Iterator<Item = u8> + '_", TK::ImplTrait},
      {"m!(a, b)", TK::Macro},
      {"a::m![x; 3]", TK::Macro},
      {"!", TK::Never},
      {"_", TK::Infer},
  };
  for (const Case& c : cases) {
    Type ty = parse_type_ok(c.source);
    EXPECT_EQ(ty.kind, c.kind) << c.source;
    EXPECT_TOKENS(ty.tokens, c.source);
  }
}

TEST(ParseType, PathStructure) {
  Type qualified = parse_type_ok("<Vec<T> as a::Tr<u8>>::X");
  ASSERT_TRUE(qualified.path.qself);
  EXPECT_EQ(qualified.path.qself->position, 2u);
  EXPECT_TOKENS(qualified.path.qself->type->tokens, "Vec<T>");
  ASSERT_EQ(qualified.path.segments.size(), 3u);
  EXPECT_EQ(qualified.path.segments[2].ident.text, "X");

  Type self_only = parse_type_ok("<T>::X");
  ASSERT_TRUE(self_only.path.qself);
  EXPECT_EQ(self_only.path.qself->position, 0u);
  EXPECT_EQ(self_only.path.segments.size(), 1u);

  Type rooted = parse_type_ok("::a::B");
  EXPECT_TRUE(rooted.path.leading_colon);
  EXPECT_EQ(rooted.path.segments.size(), 2u);
  EXPECT_FALSE(rooted.path.qself);

  // Each argument kind, and the nested `>>` closing two lists.
  Type args = parse_type_ok("Foo<'a, Vec<u8>, 3, { N }, -1, true, Item = u8, Item: Bound, Item<'b> = T, N = 4>");
  const PathSegment& seg = args.path.segments[0];
  ASSERT_EQ(seg.args_kind, PathSegment::ArgsKind::AngleBracketed);
  const AK kinds[] = {AK::Lifetime, AK::Type,      AK::Const,      AK::Const,     AK::Const,
                      AK::Const,    AK::AssocType, AK::Constraint, AK::AssocType, AK::AssocConst};
  ASSERT_EQ(seg.args.size(), std::size(kinds));
  for (std::size_t i = 0; i < std::size(kinds); ++i) EXPECT_EQ(seg.args[i].kind, kinds[i]) << str(seg.args[i].tokens);
  ASSERT_TRUE(seg.args[1].type);
  EXPECT_TOKENS(seg.args[1].type->tokens, "Vec<u8>");
  EXPECT_EQ(seg.args[1].type->path.segments[0].args.size(), 1u);
  EXPECT_TOKENS(seg.args[8].tokens, "Item<'b> = T");

  Type fn = parse_type_ok("Fn(A, &B) -> C");
  const PathSegment& f = fn.path.segments[0];
  ASSERT_EQ(f.args_kind, PathSegment::ArgsKind::Parenthesized);
  ASSERT_EQ(f.inputs.size(), 2u);
  EXPECT_EQ(f.inputs[1]->kind, TK::Reference);
  ASSERT_TRUE(f.output);
  EXPECT_TOKENS(f.output->tokens, "C");

  Type nested = parse_type_ok("Option<Vec<Cow<'a, [u8]>>>");
  const Type& vec = *nested.path.segments[0].args[0].type;
  const Type& cow = *vec.path.segments[0].args[0].type;
  EXPECT_TOKENS(cow.tokens, "Cow<'a, [u8]>");
  EXPECT_EQ(cow.path.segments[0].args[0].kind, AK::Lifetime);
  EXPECT_EQ(cow.path.segments[0].args[1].type->kind, TK::Slice);
}

TEST(ParseType, ChildTypes) {
  Type r = parse_type_ok("&'a mut [T]");
  EXPECT_TOKENS(r.lifetime, "'a");
  EXPECT_TRUE(r.mut_);
  ASSERT_TRUE(r.elem);
  EXPECT_EQ(r.elem->kind, TK::Slice);
  EXPECT_TOKENS(r.elem->elem->tokens, "T");

  Type plain = parse_type_ok("&str");
  EXPECT_TRUE(plain.lifetime.empty());
  EXPECT_FALSE(plain.mut_);
  EXPECT_TRUE(plain.elem->path.segments[0].ident == "str");

  Type array = parse_type_ok("[Vec<u8>; 4 + N]");
  EXPECT_TOKENS(array.elem->tokens, "Vec<u8>");
  EXPECT_TOKENS(array.len, "4 + N");

  Type tuple = parse_type_ok("(u8, &T, [u8; 2],)");
  ASSERT_EQ(tuple.elems.size(), 3u);
  EXPECT_EQ(tuple.elems[2]->kind, TK::Array);
  EXPECT_TRUE(parse_type_ok("()").elems.empty());
  EXPECT_EQ(parse_type_ok("(T)").elem->kind, TK::Path);

  Type ptr = parse_type_ok("*mut u8");
  EXPECT_TRUE(ptr.mut_);
  EXPECT_TOKENS(ptr.elem->tokens, "u8");
}

TEST(ParseType, Errors) {
  struct Case {
    const char* source;
    const char* message;
  };
  const Case cases[] = {
      {"", "unexpected end of input, expected type"},
      {"u8 u16", "unexpected token"},
      {"Vec<u8", "unexpected end of input, expected `,` or `>`"},
      {"*u8", "expected `mut` or `const` in raw pointer type"},
      {"<T as Tr>", "unexpected end of input, expected `::`"},
      {"dyn", "unexpected end of input, expected a trait bound"},
      {"struct", "expected type, found keyword `struct`"},
      {"[u8; ]", "unexpected end of input, expected expression"},
      {"(u8 u16)", "expected `,`"},
  };
  for (const Case& c : cases) {
    Result<Type> r = parse_type(lex_ok(c.source));
    ASSERT_FALSE(r) << c.source;
    EXPECT_EQ(r.error().message, c.message) << c.source;
  }
}

TEST(ParseType, DeepNestingIsAnErrorNotACrash) {
  std::string deep(10000, '&');
  deep += "u8";
  Result<Type> r = parse_type(lex_ok(deep));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "type is nested too deeply");
  std::string nested;
  for (int i = 0; i < 200; ++i) nested += "Vec<";
  nested += "u8" + std::string(200, '>');
  EXPECT_TRUE(parse_type(lex_ok(nested)));
}

TEST(ParseItem, NodeSpans) {
  Spanned s(R"(#[a] pub struct Foo<'a, T> { #[x] pub a: Vec<T>, b: &'a [u8] })");
  Result<Item> item = parse_item(s.tokens);
  ASSERT_TRUE(item) << item.error().message;
  EXPECT_EQ(s.text(item->span), s.source);
  EXPECT_EQ(s.text(item->attrs[0].span), "#[a]");
  EXPECT_EQ(s.text(item->generics.span), "<'a, T>");
  EXPECT_EQ(s.text(item->generics.params[1].span), "T");
  EXPECT_EQ(s.text(item->fields.fields[0].span), "#[x] pub a: Vec<T>");
  EXPECT_EQ(s.text(item->fields.fields[0].ty.span), "Vec<T>");
  EXPECT_EQ(s.text(item->fields.fields[1].span), "b: &'a [u8]");
  EXPECT_EQ(s.text(SpanRange::of(item->fields.group_span)), "{ #[x] pub a: Vec<T>, b: &'a [u8] }");
  EXPECT_EQ(s.text(SpanRange::of(item->name.span)), "Foo");

  Spanned e("enum E { #[a] A(u8) = 1 + 2, B }");
  Result<Item> en = parse_item(e.tokens);
  ASSERT_TRUE(en) << en.error().message;
  EXPECT_EQ(e.text(en->variants[0].span), "#[a] A(u8) = 1 + 2");
  EXPECT_EQ(e.text(en->variants[0].discriminant->span), "1 + 2");
  EXPECT_EQ(e.text(en->variants[1].span), "B");
}

TEST(ParseItem, ErrorsWithMessageAndPosition) {
  struct Case {
    const char* source;
    const char* message;
    const char* at;  // source text of the error's span
  };
  const Case cases[] = {
      {"", "unexpected end of input, expected one of: `struct`, `enum`, `union`", "<call site>"},
      {"fn foo() {}", "expected one of: `struct`, `enum`, `union`", "fn"},
      {"pub trait T {}", "expected one of: `struct`, `enum`, `union`", "trait"},
      {"union {}", "expected one of: `struct`, `enum`, `union`", "union"},
      {"struct", "unexpected end of input, expected identifier", "<call site>"},
      {"struct struct {}", "expected identifier, found keyword `struct`", "struct"},
      {"struct 3 {}", "expected identifier", "3"},
      {"struct A {} x", "unexpected token", "x"},
      {"struct A;;", "unexpected token", ";"},
      {"struct A", "unexpected end of input, expected `where`, `{`, `(` or `;`", "<call site>"},
      {"struct A where T: X", "unexpected end of input, expected `{` or `;`", "<call site>"},
      {"struct A(u8)", "unexpected end of input, expected `;`", "<call site>"},
      {"struct A { x u8 }", "expected `:`", "u8"},
      {"struct A { x: }", "unexpected end of input, expected type", "{ x: }"},
      {"struct A { x: u8 y: u8 }", "expected `,`", "y"},
      {"struct A { self: u8 }", "expected identifier, found keyword `self`", "self"},
      {"struct A<T U> {}", "expected `,` or `>`", "U"},
      {"struct A<const N> {}", "expected `:`", ">"},
      {"struct A { x: Vec<u8 }", "unexpected end of input, expected `,` or `>`", "{ x: Vec<u8 }"},
      {"enum E { A = , }", "expected expression", ","},
      {"enum E { A B }", "expected `,`", "B"},
      {"enum E;", "expected `{`", ";"},
      {"union U(u8);", "expected `{`", "(u8)"},
      {"#[derive(Debug) x] struct A;", "unexpected token", "x"},
      {"#[doc] x", "expected one of: `struct`, `enum`, `union`", "x"},
      {"#![inner] struct A;", "inner attributes are not permitted here", "#"},
      {"# struct A;", "expected `[`", "struct"},
      {"#[= 3] struct A;", "expected identifier", "="},
      {"#[doc =] struct A;", "unexpected end of input, expected expression", "[doc =]"},
  };
  for (const Case& c : cases) {
    Spanned s(c.source);
    Result<Item> r = parse_item(s.tokens);
    ASSERT_FALSE(r) << c.source;
    EXPECT_EQ(r.error().message, c.message) << c.source;
    EXPECT_EQ(s.text(r.error().span), c.at) << c.source;
  }
}

TEST(ParseIdent, NameArgument) {
  struct Case {
    const char* source;
    const char* message;  // empty: accepted
    const char* at;
  };
  const Case cases[] = {
      {"FooULE", "", ""},
      {"r#struct", "", ""},
      {"", "unexpected end of input, expected identifier", "<call site>"},
      {"struct", "expected identifier, found keyword `struct`", "struct"},
      {"Self", "expected identifier, found keyword `Self`", "Self"},
      {"_", "expected identifier", "_"},
      {"123", "expected identifier", "123"},
      {"Foo, Bar", "unexpected token", ","},
      {"Foo,", "unexpected token", ","},
      {"Foo::Bar", "unexpected token", ":"},
  };
  for (const Case& c : cases) {
    Spanned s(c.source);
    Result<Ident> r = parse_ident(s.tokens);
    if (*c.message == '\0') {
      ASSERT_TRUE(r) << c.source << ": " << r.error().message;
      continue;
    }
    ASSERT_FALSE(r) << c.source;
    EXPECT_EQ(r.error().message, c.message) << c.source;
    EXPECT_EQ(s.text(r.error().span), c.at) << c.source;
  }
  Result<Ident> raw = parse_ident(lex_ok("r#struct"));
  EXPECT_EQ(raw->text, "struct");
  EXPECT_TRUE(raw->raw);
}

TEST(ParseIdent, List) {
  EXPECT_TRUE(parse_ident_list({})->empty());
  Result<std::vector<Ident>> list = parse_ident_list(lex_ok("Serialize, Debug,"));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[1].text, "Debug");
  EXPECT_EQ(parse_ident_list(lex_ok("A B")).error().message, "expected `,`");
  EXPECT_EQ(parse_ident_list(lex_ok("A, yield")).error().message, "expected identifier, found keyword `yield`");
  EXPECT_EQ(parse_ident_list(lex_ok("A,,")).error().message, "expected identifier");
  EXPECT_EQ(parse_ident_list(lex_ok("packed(2)")).error().message, "expected `,`");
}

TEST(ParseIntLiteral, Values) {
  struct Case {
    const char* literal;
    std::optional<std::uint64_t> value;
  };
  const Case cases[] = {
      {"0", 0},
      {"42", 42},
      {"1_000_000", 1000000},
      {"0x2A", 42},
      {"0xffu8", 255},
      {"0o52", 42},
      {"0b10_1010", 42},
      {"7usize", 7},
      {"7i128", 7},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"0x1_0000_0000_0000_0000", std::nullopt},
      {"0x", std::nullopt},
      {"1.0", std::nullopt},
      {"1e3", std::nullopt},
      {"1f32", std::nullopt},
      {"1u7", std::nullopt},
      {"0b12", std::nullopt},
      {"\"1\"", std::nullopt},
      {"'a'", std::nullopt},
      {"b'a'", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_int_literal({TokenTree::literal(c.literal)}), c.value) << c.literal;
  // Anything but exactly one literal token.
  for (const char* source : {"-1", "1 2", "x", ""})
    EXPECT_EQ(parse_int_literal(lex_ok(source)), std::nullopt) << source;
  EXPECT_EQ(parse_int_literal({TokenTree::group(Delimiter::None, lex_ok("5"))}), 5u);
}

TEST(IsKeyword, StrictAndReservedOnly) {
  for (const char* kw : {"struct", "Self", "self", "type", "box", "yield", "async", "try", "dyn", "unsized", "abstract",
                         "as", "continue", "override", "while"})
    EXPECT_TRUE(is_keyword(kw)) << kw;
  for (const char* word :
       {"union", "_", "macro_rules", "Struct", "str", "u8", "auto", "default", "", "a", "yields", "é"})
    EXPECT_FALSE(is_keyword(word)) << word;
}

}  // namespace
}  // namespace tessera
