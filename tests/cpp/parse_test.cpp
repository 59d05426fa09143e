// The parser and the printer: the structure generators read
// from items and types, node spans, the messages and positions of parse
// errors, the identifier and integer-literal readers, macro_rules invisible
// groups, and printing back to exactly the tokens that were parsed.
#include "syntax/parse.h"

#include <gtest/gtest.h>

#include <string>

#include "syntax/lexer.h"
#include "syntax/print.h"

namespace tessera {
namespace {

using TK = Type::Kind;
using AK = GenericArgument::Kind;

// The length is passed along because a Str is a pointer and a count; the copy is an owned string,
// which gtest can print and compare with literals.
std::string text(Str s) { return std::string(s.ptr, s.len); }
std::string str(Tokens tokens) { return text(to_string(tokens)); }

// Each test runs in an arena of its own.
class Parse : public ::testing::Test {
 protected:
  // Lexes a copy of `source` in the arena (token texts point into it).
  Tokens lex_ok(const std::string& source, SpanTable* spans = nullptr) {
    Tokens out;
    // Callers often pass a temporary string, so the text is copied first: token texts point into
    // what was lexed and would dangle once `source` is gone. With `spans` null no table is
    // requested.
    const LexError* e = lex(copy_str(Str(source.data(), source.size())), out, spans);
    // ASSERT macros return from a void function and can't be used in a helper that returns a
    // value. A failure is therefore recorded here and the test goes on with whatever `out` holds.
    EXPECT_EQ(e, nullptr) << source << ": " << (e ? text(e->message) : "");
    return out;
  }

  Item parse_item_ok(const std::string& source) {
    Item item;
    // The lexed tokens are passed as a temporary view, while the item keeps slices of the token
    // storage behind it. That storage must outlast this call, which the fixture's arena scope
    // provides for.
    const Error* e = parse_item(lex_ok(source), item);
    EXPECT_EQ(e, nullptr) << source << ": " << (e ? text(e->message) : "");
    return item;
  }

  Type parse_type_ok(const std::string& source) {
    Type ty;
    // Works like parse_item_ok: a parse error marks the test as failed, but the partly filled type
    // is still returned, so later checks in the same test may fail as a consequence.
    const Error* e = parse_type(lex_ok(source), ty);
    EXPECT_EQ(e, nullptr) << source << ": " << (e ? text(e->message) : "");
    return ty;
  }

  // Whether `actual` equals the tokens of `expected` (spans ignored).
  ::testing::AssertionResult TokensEq(Tokens actual, const std::string& expected) {
    // The expected text goes through the same lexer, so layout between tokens does not matter:
    // `pub (crate)` in a source matches an expected `pub(crate)`. On a mismatch both sides are
    // shown as text.
    if (tokens_equal(actual, lex_ok(expected))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "actual `" << str(actual) << "`, expected `" << expected << "`";
  }

 private:
  // gtest builds a fresh fixture for each test, so this scope opens before the body and closes
  // after it. That is why helpers can hand out Tokens and nodes by value with no owner; none of
  // them may be kept beyond the test.
  ArenaScope scope_;
};

// A macro rather than a function, so that gtest reports the file and line of the calling test.
// `expected` is source text, not a token list.
#define EXPECT_TOKENS(actual, expected) EXPECT_TRUE(TokensEq((actual), (expected)))

// Source text lexed with a span table, so that spans can be turned back into text.
struct Spanned {
  // Must hold the same bytes that were lexed, since the offsets in `table` are applied to this
  // string and not to the arena copy.
  std::string source;
  SpanTable table;
  Tokens tokens;

  // The source text from the first token of `range` to its last one.
  std::string text(SpanRange range) const {
    // The call-site span stands for no place in the source, so it is answered before the table is
    // asked. The error tests use this marker for input that ended at the top level.
    if (range.first == kCallSite) return "<call site>";
    // `lo` and `hi` are offsets with `hi` exclusive. In `u8 u16` the second token has lo 3 and hi
    // 6, so substr(3, 3) gives `u16`. For a longer range, `lo` comes from the first span and `hi`
    // from the last.
    return source.substr(table.at(range.first).lo, table.at(range.last).hi - table.at(range.first).lo);
  }
};

class ParseSpanned : public Parse {
 protected:
  Spanned spanned(const std::string& source) {
    Spanned s{source, {}, {}};
    // The table is filled in place, inside the object to be returned. Returning `s` leaves the
    // tokens valid, because their texts point into the arena copy and not into `s.source`.
    s.tokens = lex_ok(source, &s.table);
    return s;
  }
};

TEST_F(Parse, NamedStructWithAttributesGenericsAndFields) {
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
  // The source above packs the awkward forms into one item: a lifetime with a colon but no bounds,
  // a default after a bound list, an attribute on a parameter and a raw field name.
  EXPECT_TRUE(item.is_struct());
  EXPECT_EQ(text(item.name.text), "Foo");
  EXPECT_TOKENS(item.vis.tokens, "pub(crate)");

  ASSERT_EQ(item.attrs.size(), 3u);
  EXPECT_TRUE(item.attrs[0].path.is_ident("derive"));
  EXPECT_EQ(item.attrs[0].args_kind, Attribute::ArgsKind::Delimited);
  EXPECT_EQ(item.attrs[0].args_delimiter, Delimiter::Parenthesis);
  // For a delimited attribute `args` holds what is between the delimiters, which are kept apart in
  // `args_delimiter`. For the name-value form below it holds the value after the `=`.
  EXPECT_TOKENS(item.attrs[1].args, "C, packed");
  EXPECT_EQ(item.attrs[2].args_kind, Attribute::ArgsKind::NameValue);
  EXPECT_TOKENS(item.attrs[2].args, R"("text")");

  const Generics& g = item.generics;
  // The three counts select by kind from one list in source order: 3 lifetimes, 2 types and 1
  // const make the 6 entries of `params`, with the const `N` at index 4 between `T` and `U`.
  EXPECT_EQ(g.lifetimes(), 3u);
  EXPECT_EQ(g.type_params(), 2u);
  EXPECT_EQ(g.const_params(), 1u);
  ASSERT_EQ(g.params.size(), 6u);
  EXPECT_TRUE(g.params[0].colon);
  EXPECT_TOKENS(g.params[0].lifetime, "'a");
  // `lifetime` keeps the apostrophe and `name` drops it, so the two can't be compared as text
  // without allowing for that.
  EXPECT_EQ(text(g.params[0].name.text), "a");
  EXPECT_TOKENS(g.params[0].bounds, "'b + 'c");
  // `'b:` has a colon and no bounds, while `'c` has neither. Empty `bounds` alone can't tell them
  // apart, hence the separate `colon` flag.
  EXPECT_TRUE(g.params[1].colon);
  EXPECT_TRUE(g.params[1].bounds.empty());
  EXPECT_FALSE(g.params[2].colon);
  EXPECT_EQ(text(g.params[3].name.text), "T");
  // The bound list runs to the `=` of the default. The `>` that closes `Trait<X>` and the one
  // after `for<'d>` must not be mistaken for the end of the generics.
  EXPECT_TOKENS(g.params[3].bounds, "?Sized + Trait<X> + 'a + for<'d> Fn(&'d u8)");
  EXPECT_TOKENS(g.params[3].default_value, "u8");
  EXPECT_EQ(g.params[4].kind, GenericParam::Kind::Const);
  ASSERT_NE(g.params[4].const_type, nullptr);
  EXPECT_TOKENS(g.params[4].const_type->tokens, "usize");
  EXPECT_TOKENS(g.params[4].default_value, "3");
  EXPECT_EQ(g.params[5].attrs.size(), 1u);
  // A parameter's `tokens` include its attributes, unlike `name` and `bounds`. Likewise
  // `where_clause` below includes the `where` keyword itself.
  EXPECT_TOKENS(g.params[5].tokens, "#[cfg(x)] U");
  EXPECT_TOKENS(g.where_clause, "where T: Clone, 'a: 'b");

  ASSERT_EQ(item.fields.kind, Fields::Kind::Named);
  ASSERT_EQ(item.fields.size(), 3u);
  EXPECT_TRUE(item.fields.trailing_comma);
  const Field& id = item.fields.fields[0];
  EXPECT_EQ(id.attrs.size(), 1u);
  EXPECT_TOKENS(id.vis.tokens, "pub");
  EXPECT_EQ(text(id.name.text), "id");
  EXPECT_TOKENS(id.ty.tokens, "u32");
  EXPECT_TOKENS(item.fields.fields[1].vis.tokens, "pub(in crate::a)");
  EXPECT_TOKENS(item.fields.fields[1].ty.tokens, "Cow<'a, str>");
  // The `r#` prefix is removed from the text and remembered in `raw`. Code that looks at the text
  // alone would take this field's name for the keyword `type`.
  EXPECT_EQ(text(item.fields.fields[2].name.text), "type");
  EXPECT_TRUE(item.fields.fields[2].name.raw);
  EXPECT_EQ(item.fields.fields[2].ty.kind, TK::Array);
}

TEST_F(Parse, TupleAndUnitStructs) {
  // The where clause of a tuple struct follows its fields; `pub (u8, u16)` is
  // a public field of tuple type, `pub (crate) u8` a restricted one.
  Item tuple = parse_item_ok("struct P<T>(pub (u8, u16), pub (crate) u8, T,) where T: Copy;");
  ASSERT_EQ(tuple.fields.kind, Fields::Kind::Unnamed);
  ASSERT_EQ(tuple.fields.size(), 3u);
  EXPECT_TRUE(tuple.fields.trailing_comma);
  EXPECT_FALSE(tuple.fields.fields[0].named());
  EXPECT_TOKENS(tuple.fields.fields[0].vis.tokens, "pub");
  EXPECT_EQ(tuple.fields.fields[0].ty.kind, TK::Tuple);
  EXPECT_TOKENS(tuple.fields.fields[1].vis.tokens, "pub(crate)");
  EXPECT_TOKENS(tuple.fields.fields[1].ty.tokens, "u8");
  EXPECT_TOKENS(tuple.generics.where_clause, "where T: Copy");
  EXPECT_TRUE(tuple.semi.present);

  // These four have no fields at all, so `empty()` can't distinguish them; `kind` records whether
  // the source had no list, braces or parentheses.
  const struct {
    const char* source;
    Fields::Kind kind;
  } units[] = {{"struct U;", Fields::Kind::Unit},
               {"struct U<T> where T: Copy;", Fields::Kind::Unit},
               {"struct U {}", Fields::Kind::Named},
               {"struct U();", Fields::Kind::Unnamed}};
  for (const auto& u : units) {
    Item unit = parse_item_ok(u.source);
    EXPECT_TRUE(unit.fields.empty()) << u.source;
    EXPECT_FALSE(unit.fields.trailing_comma) << u.source;
    EXPECT_EQ(unit.fields.kind, u.kind) << u.source;
  }
}

TEST_F(Parse, EnumVariantsAndDiscriminants) {
  // The discriminants test where an expression ends at a comma. Commas inside `::<A, B>`, a
  // qualified path, the type after `as` or a brace group belong to the expression. In `a < b,` the
  // `<` is a comparison; read as the start of an argument list, it would run on into `K`.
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
  EXPECT_FALSE(item.variants[0].has_discriminant);
  EXPECT_FALSE(item.variants[0].eq.present);
  EXPECT_EQ(item.variants[1].fields.kind, Fields::Kind::Unnamed);
  EXPECT_EQ(item.variants[1].fields.size(), 2u);
  EXPECT_EQ(item.variants[2].fields.kind, Fields::Kind::Named);
  EXPECT_EQ(text(item.variants[2].fields.fields[0].name.text), "x");
  const char* discriminants[] = {
      "1 << 3", "foo::<A, B>(1, 2)", "<T as Tr<X, Y>>::N", "1 as Foo<A, B>", "{ let x = 1, 2; 3 }", "a < b", "-1"};
  for (std::size_t i = 0; i < std::size(discriminants); ++i) {
    // The first three variants have no discriminant, so entry 0 belongs to `D` at index 3 and
    // entry 6 to `K` at index 9, the last of the ten.
    const Variant& v = item.variants[3 + i];
    ASSERT_TRUE(v.has_discriminant) << text(v.name.text);
    EXPECT_TRUE(v.eq.present && v.eq.token.is_punct('='));
    EXPECT_TOKENS(v.discriminant.tokens, discriminants[i]);
  }
  EXPECT_TRUE(parse_item_ok("enum E { A, }").variants_trailing_comma);
  EXPECT_TRUE(parse_item_ok("enum E {}").variants.empty());
}

TEST_F(Parse, UnionAndContextualKeyword) {
  Item u = parse_item_ok("pub union U { a: u8, b: f32 }");
  EXPECT_TRUE(u.is_union());
  EXPECT_EQ(u.fields.size(), 2u);
  // `union` is only a keyword before a name; as a name it is an identifier.
  EXPECT_EQ(text(parse_item_ok("struct union;").name.text), "union");
  // A raw name is stored without its prefix even where the prefix was not needed, so `r#A` and `A`
  // have the same text and differ in `raw`.
  EXPECT_EQ(text(parse_item_ok("struct r#A;").name.text), "A");
}

TEST_F(Parse, InvisibleGroupsFromMacroFragments) {
  // `$vis struct S { #[$meta] x: $ty }` as macro_rules hands it over: each
  // fragment in a group without delimiters.
  TokenBuf tokens;
  // `group` adds a complete group, whereas `open` must be matched by a later `close`. Below, the
  // first `close` ends the bracket of the attribute and the second the brace of the struct body.
  tokens.group(Delimiter::None, lex_ok("pub"));
  tokens.append(lex_ok("struct S"));
  tokens.open(Delimiter::Brace);
  tokens.push(punct_token('#'));
  tokens.open(Delimiter::Bracket);
  tokens.group(Delimiter::None, lex_ok("derive(Debug)"));
  tokens.close();
  tokens.append(lex_ok("x:"));
  tokens.group(Delimiter::None, lex_ok("Vec<u8>"));
  tokens.close();
  Item item;
  const Error* e = parse_item(tokens.view(), item);
  // gtest evaluates the streamed message on failure alone, so `e` is not dereferenced when it is
  // null. The loops below that stream `e->message` rely on the same behaviour.
  ASSERT_EQ(e, nullptr) << text(e->message);
  EXPECT_EQ(item.vis.tokens.size(), 3u);  // the group: Open, `pub`, Close
  // The attribute's whole content sits in one invisible group, so the parser has to look inside it
  // to find the path `derive` and the arguments `Debug`.
  EXPECT_TRUE(item.fields.fields[0].attrs[0].path.is_ident("derive"));
  EXPECT_TOKENS(item.fields.fields[0].attrs[0].args, "Debug");
  const Type& ty = item.fields.fields[0].ty;
  // The group stays visible in the tree as a type of its own, with the real type in `elem`. Code
  // that asks whether a field is a path has to step through this level first.
  EXPECT_EQ(ty.kind, TK::Group);
  ASSERT_NE(ty.elem, nullptr);
  EXPECT_EQ(ty.elem->kind, TK::Path);
  EXPECT_TOKENS(ty.elem->tokens, "Vec<u8>");
  // Printing gives back the invisible groups too; the comparison is with the buffer built by hand,
  // including its Open and Close tokens without delimiters.
  EXPECT_TRUE(tokens_equal(to_tokens(item), tokens.view()));

  // An empty `$vis` is an empty group; a `$lit` a group around a literal.
  TokenBuf empty_vis;
  empty_vis.group(Delimiter::None, {});
  empty_vis.append(lex_ok("struct S;"));
  ASSERT_EQ(parse_item(empty_vis.view(), item), nullptr);
  // Open and Close with nothing between them. `vis.tokens` is thus not empty although no
  // visibility was written, so `vis.tokens.empty()` is no test for a private item. The reused
  // `item` also shows that its earlier visibility is replaced.
  EXPECT_EQ(item.vis.tokens.size(), 2u);
  TokenBuf lit;
  lit.group(Delimiter::None, lex_ok("5"));
  std::uint64_t value = 0;
  // The literal reader looks through an invisible group, but it refuses real parentheses: `(1)` is
  // among the rejected inputs of IntLiteralValues.
  EXPECT_TRUE(parse_int_literal(lit.view(), value));
  EXPECT_EQ(value, 5u);
}

TEST_F(Parse, NodeTokensAreSlicesOfTheInput) {
  const Tokens input = lex_ok("#[a(b)] pub struct S<T: X> where T: Y { #[c] pub x: Vec<T>, y: [u8; 2] }");
  Item item;
  ASSERT_EQ(parse_item(input, item), nullptr);
  // A slice may end exactly at the end of the input, hence `<=` for its end. Since nodes point
  // into the input instead of copying it, the input tokens must live as long as the item does.
  auto inside = [&](Tokens t) { return t.ptr >= input.begin() && t.ptr + t.len <= input.end(); };
  EXPECT_TRUE(inside(item.attrs[0].tokens));
  EXPECT_TRUE(inside(item.attrs[0].args));
  EXPECT_TRUE(inside(item.vis.tokens));
  EXPECT_TRUE(inside(item.generics.tokens));
  EXPECT_TRUE(inside(item.generics.params[0].bounds));
  EXPECT_TRUE(inside(item.generics.where_clause));
  for (const Field& f : item.fields.fields) EXPECT_TRUE(inside(f.ty.tokens));
  EXPECT_TRUE(inside(item.fields.fields[0].vis.tokens));
  EXPECT_TRUE(inside(item.fields.fields[1].ty.len));
}

TEST_F(Parse, TypeKindsAndTokens) {
  // Several kinds can't be told from the first token. `(T)` is Paren and `(T,)` a tuple because of
  // the comma; `[T]` becomes an array through `;`; `A + Send` starts as a path and turns into a
  // trait object at the `+`; `for<'a>` leads to either a function pointer or a trait object.
  const struct {
    const char* source;
    TK kind;
  } cases[] = {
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
  for (const auto& c : cases) {
    Type ty = parse_type_ok(c.source);
    EXPECT_EQ(ty.kind, c.kind) << c.source;
    // Comparing the tokens with the complete source checks that the node covers the type from its
    // first token to its last, not just that the kind was recognised.
    EXPECT_TOKENS(ty.tokens, c.source);
  }
}

TEST_F(Parse, TypePathStructure) {
  Type qualified = parse_type_ok("<Vec<T> as a::Tr<u8>>::X");
  ASSERT_NE(qualified.path.qself, nullptr);
  // `position` counts the leading segments that belong to the trait. The segments here are `a`,
  // `Tr` and `X`, so 2 means that `X`, at index 2, is the first one after the `>`. Without an `as`
  // part it is 0, as in the next case.
  EXPECT_EQ(qualified.path.qself->position, 2u);
  EXPECT_TOKENS(qualified.path.qself->type->tokens, "Vec<T>");
  ASSERT_EQ(qualified.path.segments.size(), 3u);
  EXPECT_EQ(text(qualified.path.segments[2].ident.text), "X");

  Type self_only = parse_type_ok("<T>::X");
  ASSERT_NE(self_only.path.qself, nullptr);
  EXPECT_EQ(self_only.path.qself->position, 0u);
  EXPECT_EQ(self_only.path.segments.size(), 1u);

  Type rooted = parse_type_ok("::a::B");
  EXPECT_TRUE(rooted.path.leading_colon);
  EXPECT_EQ(rooted.path.segments.size(), 2u);
  EXPECT_EQ(rooted.path.qself, nullptr);

  // Each argument kind, and the nested `>>` closing two lists.
  Type args = parse_type_ok("Foo<'a, Vec<u8>, 3, { N }, -1, true, Item = u8, Item: Bound, Item<'b> = T, N = 4>");
  const PathSegment& seg = args.path.segments[0];
  ASSERT_EQ(seg.args_kind, PathSegment::ArgsKind::AngleBracketed);
  // Literals, a negative number, `true` and a braced block are constants. With a name in front,
  // `:` makes a constraint, and after `=` the right side decides: `Item = u8` is an associated
  // type, `N = 4` an associated constant.
  const AK kinds[] = {AK::Lifetime, AK::Type,      AK::Const,      AK::Const,     AK::Const,
                      AK::Const,    AK::AssocType, AK::Constraint, AK::AssocType, AK::AssocConst};
  ASSERT_EQ(seg.args.size(), std::size(kinds));
  for (std::size_t i = 0; i < std::size(kinds); ++i) EXPECT_EQ(seg.args[i].kind, kinds[i]) << str(seg.args[i].tokens);
  ASSERT_NE(seg.args[1].type, nullptr);
  EXPECT_TOKENS(seg.args[1].type->tokens, "Vec<u8>");
  EXPECT_EQ(seg.args[1].type->path.segments[0].args.size(), 1u);
  EXPECT_TOKENS(seg.args[8].tokens, "Item<'b> = T");

  Type fn = parse_type_ok("Fn(A, &B) -> C");
  // The parenthesized form fills `inputs` and `output`; the angle-bracketed form fills `args`.
  // `args_kind` says which of them to read.
  const PathSegment& f = fn.path.segments[0];
  ASSERT_EQ(f.args_kind, PathSegment::ArgsKind::Parenthesized);
  ASSERT_EQ(f.inputs.size(), 2u);
  EXPECT_EQ(f.inputs[1]->kind, TK::Reference);
  ASSERT_NE(f.output, nullptr);
  EXPECT_TOKENS(f.output->tokens, "C");

  Type nested = parse_type_ok("Option<Vec<Cow<'a, [u8]>>>");
  // The source ends in three `>` with no space. The first must close `Cow`, the second `Vec` and
  // the third `Option`; taking more than one at a time would leave an outer list unclosed.
  const Type& vec = *nested.path.segments[0].args[0].type;
  const Type& cow = *vec.path.segments[0].args[0].type;
  EXPECT_TOKENS(cow.tokens, "Cow<'a, [u8]>");
  EXPECT_EQ(cow.path.segments[0].args[0].kind, AK::Lifetime);
  EXPECT_EQ(cow.path.segments[0].args[1].type->kind, TK::Slice);
}

TEST_F(Parse, ChildTypes) {
  Type r = parse_type_ok("&'a mut [T]");
  EXPECT_TOKENS(r.lifetime, "'a");
  EXPECT_TRUE(r.mut_);
  ASSERT_NE(r.elem, nullptr);
  EXPECT_EQ(r.elem->kind, TK::Slice);
  EXPECT_TOKENS(r.elem->elem->tokens, "T");

  Type plain = parse_type_ok("&str");
  EXPECT_TRUE(plain.lifetime.empty());
  EXPECT_FALSE(plain.mut_);
  EXPECT_TRUE(plain.elem->path.segments[0].ident == "str");

  Type array = parse_type_ok("[Vec<u8>; 4 + N]");
  EXPECT_TOKENS(array.elem->tokens, "Vec<u8>");
  // `len` is everything after the `;` up to the closing bracket, kept as tokens and not evaluated.
  EXPECT_TOKENS(array.len, "4 + N");

  Type tuple = parse_type_ok("(u8, &T, [u8; 2],)");
  // The comma after the last element adds no element. A tuple keeps its children in `elems`, while
  // the parenthesized type below has its single child in `elem`.
  ASSERT_EQ(tuple.elems.size(), 3u);
  EXPECT_EQ(tuple.elems[2]->kind, TK::Array);
  EXPECT_TRUE(parse_type_ok("()").elems.empty());
  EXPECT_EQ(parse_type_ok("(T)").elem->kind, TK::Path);

  Type ptr = parse_type_ok("*mut u8");
  EXPECT_TRUE(ptr.mut_);
  EXPECT_TOKENS(ptr.elem->tokens, "u8");
}

TEST_F(ParseSpanned, TypeErrors) {
  // The position of an "unexpected end" error depends on where the input ran out. At the top level
  // there is no token left, so the call site is reported; inside a group it is the whole group, as
  // in `[u8; ]`. Angle brackets form no group, so `Vec<u8` counts as ending at the top level.
  const struct {
    const char* source;
    const char* message;
    const char* at;  // source text of the error's span
  } cases[] = {
      {"", "unexpected end of input, expected type", "<call site>"},
      {"u8 u16", "unexpected token", "u16"},
      {"Vec<u8", "unexpected end of input, expected `,` or `>`", "<call site>"},
      {"*u8", "expected `mut` or `const` in raw pointer type", "u8"},
      {"<T as Tr>", "unexpected end of input, expected `::`", "<call site>"},
      {"dyn", "unexpected end of input, expected a trait bound", "<call site>"},
      {"struct", "expected type, found keyword `struct`", "struct"},
      {"[u8; ]", "unexpected end of input, expected expression", "[u8; ]"},
      {"[u8 3]", "expected `;` or `]`", "3"},
      {"(u8 u16)", "expected `,`", "u16"},
      {"Fn(u8) -> ", "unexpected end of input, expected type", "<call site>"},
      {"fn(x u8)", "expected `,`", "u8"},
      {"for<'a>", "unexpected end of input, expected identifier", "<call site>"},
  };
  for (const auto& c : cases) {
    Spanned s = spanned(c.source);
    Type ty;
    const Error* e = parse_type(s.tokens, ty);
    // ASSERT rather than EXPECT, because the next lines dereference `e` and a null would crash the
    // whole test program instead of failing one test.
    ASSERT_NE(e, nullptr) << c.source;
    EXPECT_EQ(text(e->message), c.message) << c.source;
    EXPECT_EQ(s.text(e->span), c.at) << c.source;
  }
}

TEST_F(ParseSpanned, DeepNestingIsAnErrorNotACrash) {
  // The limit counts types and bounds on the way down, through groups too;
  // the error is at the first one past it.
  // (The lexer allows 256 nested groups: a reference in each makes 2 levels.)
  std::string groups, inner_groups;
  // The limit is 256 levels. Each `(&` uses two, one for the parentheses and one for the
  // reference, so 128 pairs fill it and the 129th `(` is the first beyond. Its group holds pairs
  // 129 to 150, which makes the 22 pairs of `inner_groups`.
  for (int i = 0; i < 150; ++i) groups += "(&";
  for (int i = 0; i < 22; ++i) inner_groups += "(&";
  groups += "u8" + std::string(150, ')');
  inner_groups += "u8" + std::string(22, ')');
  // Both sides of the limit are tried. 255 references plus `u8` are 256 types and pass; with 256
  // references `u8` is the 257th and is reported. Parenthesized bounds count the same way, so `Tr`
  // inside 255 parentheses passes and inside 256 does not.
  const struct {
    std::string source;
    bool item;
    const char* message;  // empty: accepted
    std::string at;
  } cases[] = {
      {std::string(10000, '&') + "u8", false, "type is nested too deeply", "&"},
      {std::string(255, '&') + "u8", false, "", ""},
      {std::string(256, '&') + "u8", false, "type is nested too deeply", "u8"},
      {"struct A { x: " + groups + " }", true, "type is nested too deeply", inner_groups},
      {"struct A<T: " + std::string(255, '(') + "Tr" + std::string(255, ')') + ">;", true, "", ""},
      {"struct A<T: " + std::string(256, '(') + "Tr" + std::string(256, ')') + ">;", true, "bound is nested too deeply",
       "Tr"},
  };
  for (const auto& c : cases) {
    Spanned s = spanned(c.source);
    Item item;
    Type ty;
    // A bound can't be parsed on its own through parse_type in the form needed here, so those
    // cases are wrapped in a struct and go through parse_item.
    const Error* e = c.item ? parse_item(s.tokens, item) : parse_type(s.tokens, ty);
    if (*c.message == '\0') {
      EXPECT_EQ(e, nullptr) << c.source.substr(0, 40) << ": " << text(e->message);
      continue;
    }
    ASSERT_NE(e, nullptr) << c.source.substr(0, 40);
    EXPECT_EQ(text(e->message), c.message);
    EXPECT_EQ(s.text(e->span), c.at) << c.source.substr(0, 40);
  }
  // 200 `Vec` types and the `u8` make 201 levels, which is under the limit. The 200 `>` in a row
  // also have to close one list each.
  std::string nested;
  for (int i = 0; i < 200; ++i) nested += "Vec<";
  nested += "u8" + std::string(200, '>');
  parse_type_ok(nested);
}

TEST_F(ParseSpanned, NodeSpans) {
  Spanned s = spanned(R"(#[a] pub struct Foo<'a, T> { #[x] pub a: Vec<T>, b: &'a [u8] })");
  Item item;
  ASSERT_EQ(parse_item(s.tokens, item), nullptr);
  EXPECT_EQ(s.text(item.span), s.source);
  EXPECT_EQ(s.text(item.attrs[0].span), "#[a]");
  EXPECT_EQ(s.text(item.generics.span), "<'a, T>");
  EXPECT_EQ(s.text(item.generics.params[1].span), "T");
  // A field's span starts at its first attribute and stops before the comma. The type's span below
  // is a narrower range within it.
  EXPECT_EQ(s.text(item.fields.fields[0].span), "#[x] pub a: Vec<T>");
  EXPECT_EQ(s.text(item.fields.fields[0].ty.span), "Vec<T>");
  EXPECT_EQ(s.text(item.fields.fields[1].span), "b: &'a [u8]");
  EXPECT_EQ(s.text(item.fields.fields[1].ty.span), "&'a [u8]");
  // `group_span` is one span that covers the delimiters and all between them; `SpanRange::of`
  // turns it into a range whose first and last are the same.
  EXPECT_EQ(s.text(SpanRange::of(item.fields.group_span)), "{ #[x] pub a: Vec<T>, b: &'a [u8] }");
  EXPECT_EQ(s.text(SpanRange::of(item.name.span)), "Foo");

  Spanned e = spanned("enum E { #[a] A(u8) = 1 + 2, B }");
  Item en;
  ASSERT_EQ(parse_item(e.tokens, en), nullptr);
  // A variant's span reaches from its attributes to the end of its discriminant, again without the
  // comma.
  EXPECT_EQ(e.text(en.variants[0].span), "#[a] A(u8) = 1 + 2");
  EXPECT_EQ(e.text(en.variants[0].discriminant.span), "1 + 2");
  EXPECT_EQ(e.text(en.variants[1].span), "B");
  EXPECT_EQ(e.text(SpanRange::of(en.variants_span)), "{ #[a] A(u8) = 1 + 2, B }");
}

TEST_F(ParseSpanned, ItemErrorsWithMessageAndPosition) {
  // The two "unexpected end" positions show up again: `struct A { x: }` ends inside the braces and
  // reports the group, `struct A(u8)` ends after them and reports the call site. A group met as
  // the wrong token is also shown whole, as `(u8)` is for the union.
  const struct {
    const char* source;
    const char* message;
    const char* at;  // source text of the error's span
  } cases[] = {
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
      {"struct A { x: [u8; 3] y: u8 }", "expected `,`", "y"},
      {"struct A(pub(in a::b c) u8);", "unexpected token", "c"},
      {"enum E { A = , }", "expected expression", ","},
      {"enum E { A B }", "expected `,`", "B"},
      {"enum E { A(u8) B }", "expected `,`", "B"},
      {"enum E;", "expected `{`", ";"},
      {"union U(u8);", "expected `{`", "(u8)"},
      {"#[derive(Debug) x] struct A;", "unexpected token", "x"},
      {"#[a b] struct A;", "expected `(`, `[`, `{` or `=`", "b"},
      {"#[doc] x", "expected one of: `struct`, `enum`, `union`", "x"},
      {"#![inner] struct A;", "inner attributes are not permitted here", "#"},
      {"# struct A;", "expected `[`", "struct"},
      {"#[= 3] struct A;", "expected identifier", "="},
      {"#[doc =] struct A;", "unexpected end of input, expected expression", "[doc =]"},
  };
  for (const auto& c : cases) {
    Spanned s = spanned(c.source);
    Item item;
    const Error* e = parse_item(s.tokens, item);
    ASSERT_NE(e, nullptr) << c.source;
    EXPECT_EQ(text(e->message), c.message) << c.source;
    EXPECT_EQ(s.text(e->span), c.at) << c.source;
  }
}

TEST_F(ParseSpanned, IdentArgument) {
  // The input must be exactly one identifier, so even a trailing comma is refused here, though
  // parse_ident_list accepts one. `Foo::Bar` is reported at a single `:` because the lexer yields
  // each colon as its own token.
  const struct {
    const char* source;
    const char* message;  // empty: accepted
    const char* at;
  } cases[] = {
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
  for (const auto& c : cases) {
    Spanned s = spanned(c.source);
    Ident ident;
    const Error* e = parse_ident(s.tokens, ident);
    if (*c.message == '\0') {
      ASSERT_EQ(e, nullptr) << c.source << ": " << text(e->message);
      EXPECT_TRUE(ident.present());
      continue;
    }
    ASSERT_NE(e, nullptr) << c.source;
    EXPECT_EQ(text(e->message), c.message) << c.source;
    EXPECT_EQ(s.text(e->span), c.at) << c.source;
  }
  Ident raw;
  // The prefix is what lets the keyword through: plain `struct` is refused above. The result
  // carries the bare text, so `raw` must be kept with it when the name is printed.
  ASSERT_EQ(parse_ident(lex_ok("r#struct"), raw), nullptr);
  EXPECT_EQ(text(raw.text), "struct");
  EXPECT_TRUE(raw.raw);
}

TEST_F(Parse, IdentList) {
  Vec<Ident> list;
  ASSERT_EQ(parse_ident_list({}, list), nullptr);
  EXPECT_TRUE(list.empty());
  // One trailing comma is allowed and adds no entry. A second one is an error, as `A,,` shows
  // below: after a comma comes either an identifier or the end of the input.
  ASSERT_EQ(parse_ident_list(lex_ok("Serialize, Debug,"), list), nullptr);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(text(list[1].text), "Debug");
  const struct {
    const char* source;
    const char* message;
  } errors[] = {
      {"A B", "expected `,`"},
      {"A, yield", "expected identifier, found keyword `yield`"},
      {"A,,", "expected identifier"},
      {"packed(2)", "expected `,`"},
  };
  for (const auto& c : errors) {
    Vec<Ident> idents;
    const Error* e = parse_ident_list(lex_ok(c.source), idents);
    ASSERT_NE(e, nullptr) << c.source;
    EXPECT_EQ(text(e->message), c.message) << c.source;
  }
}

TEST_F(Parse, IntLiteralValues) {
  // The values can be checked by hand: `0x2A` is 2 * 16 + 10, `0o52` is 5 * 8 + 2 and `0b10_1010`
  // is 32 + 8 + 2, all 42. In `0xffu8` the digits end at the `u`, which leaves 255 and the suffix
  // `u8`. UINT64_MAX is accepted and the next number, written in decimal or hex, is refused
  // instead of wrapping.
  const struct {
    const char* literal;
    bool ok;
    std::uint64_t value;
  } cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"1_000_000", true, 1000000},
      {"0x2A", true, 42},
      {"0xffu8", true, 255},
      {"0o52", true, 42},
      {"0b10_1010", true, 42},
      {"7usize", true, 7},
      {"7i128", true, 7},
      {"18446744073709551615", true, UINT64_MAX},
      {"18446744073709551616", false, 0},
      {"0x1_0000_0000_0000_0000", false, 0},
      {"0x", false, 0},
      {"1.0", false, 0},
      {"1e3", false, 0},
      {"1f32", false, 0},
      {"1u7", false, 0},
      {"0b12", false, 0},
      {"\"1\"", false, 0},
      {"'a'", false, 0},
      {"b'a'", false, 0},
  };
  for (const auto& c : cases) {
    // The token is made directly rather than lexed, so spellings such as `0x` and `0b12` reach the
    // literal reader and it is the reader that refuses them.
    const Token lit = literal_token(Str::of(c.literal));
    // A start value that no case expects. It must still be there after a refusal, which pins the
    // rule that parse_int_literal leaves its output alone when it returns false.
    std::uint64_t value = 12345;
    EXPECT_EQ(parse_int_literal(one(lit), value), c.ok) << c.literal;
    EXPECT_EQ(value, c.ok ? c.value : 12345u) << c.literal;
  }
  // Anything but exactly one literal token.
  for (const char* source : {"-1", "1 2", "x", "", "(1)"}) {
    // `-1` fails because the sign is a token of its own, which makes two tokens where one literal
    // is required.
    std::uint64_t value = 0;
    EXPECT_FALSE(parse_int_literal(lex_ok(source), value)) << source;
  }
}

TEST(IsKeyword, StrictAndReservedOnly) {
  for (const char* kw : {"struct", "Self", "self", "type", "box", "yield", "async", "try", "dyn", "unsized", "abstract",
                         "as", "continue", "override", "while"})
    EXPECT_TRUE(is_keyword(Str::of(kw))) << kw;
  // `union` has to stay out of the keyword list, or `struct union;` could not be parsed. The match
  // is exact in case and length: `Struct` and `yields` are ordinary words.
  for (const char* word :
       {"union", "_", "macro_rules", "Struct", "str", "u8", "auto", "default", "", "a", "yields", "é"})
    EXPECT_FALSE(is_keyword(Str::of(word))) << word;
  // Words of a keyword's length that hash to its slot (`name` and `else`,
  // and words that differ from `type`, `while`, `continue` only between
  // the characters the hash reads): only the comparison refuses them.
  for (const char* word : {"name", "tape", "waile", "cantinue"}) EXPECT_FALSE(is_keyword(Str::of(word))) << word;
}

// Every field of two tokens, spans included (tokens_equal ignores spans).
bool same_tokens(Tokens a, Tokens b) {
  // Compared first because the loop uses indices of `a` to read `b`.
  if (a.len != b.len) return false;
  for (std::uint32_t i = 0; i < a.len; ++i) {
    const Token& x = a[i];
    const Token& y = b[i];
    if (x.kind != y.kind || x.delimiter != y.delimiter || x.spacing != y.spacing || x.raw != y.raw || x.ch != y.ch ||
        x.span != y.span || x.match != y.match || !(x.text == y.text))
      return false;
  }
  return true;
}

TEST_F(ParseSpanned, PrintRoundTripsExactly) {
  // Spacing is part of the tokens: `>,` and `:&` are joint, `> ,` and `: &` are not.
  const char* items[] = {
      ("#[repr(C, packed)] pub(crate) struct A<'a: 'b, T: ?Sized = u8, const N: usize = 3> where T: X { a: u8, b: "
       "&'a [T; N], }"),
      "struct A{a:&u8,#[x]b:Vec<u8>,c:Vec<Vec<u8>>}",
      "pub struct P<T>(pub (u8, u16), T) where T: Copy;",
      "struct U<T> where T: Copy;",
      "struct U;",
      "struct E {}",
      "enum E<T> where T: X { A = 1 << 2, B(u8), C { x: u8, }, D = foo::<A, B>(), }",
      "enum E { A=1,B=2 }",
      "union U { a: u8, b: [u16; 2] }",
      "/// doc\n#[a] enum E { #[b] A { #[c] x: u8 } = 1, }",
  };
  for (const char* source : items) {
    Spanned s = spanned(source);
    Item item;
    const Error* e = parse_item(s.tokens, item);
    ASSERT_EQ(e, nullptr) << source << ": " << text(e->message);
    const Tokens printed = to_tokens(item);
    // Spans are compared too, so it is not enough to print an equal comma or colon: each separator
    // has to be the original token, kept in the node. One made afresh with a call-site span would
    // fail here.
    EXPECT_TRUE(same_tokens(printed, s.tokens)) << source << "\n  printed: " << str(printed);
  }
}

TEST_F(Parse, PrintRemovedAttributesDisappear) {
  Item item = parse_item_ok(R"(
    #[derive(Debug)] #[tessera::derive(Hash)] pub struct Foo<'a> {
        #[tessera::varule(NameULE)] #[doc = "n"] pub name: Cow<'a, str>,
        #[tessera::varule(X)] id: u32
    }
  )");
  // Index 1 is `tessera::derive(Hash)`. The printed result lacks it because to_tokens works from
  // the item's parts, not from the stored slice of the input, which still contains the removed
  // attribute.
  item.attrs.erase(1);
  item.fields.fields[0].attrs.erase(0);
  item.fields.fields[1].attrs.clear();
  EXPECT_TOKENS(to_tokens(item),
                R"(#[derive(Debug)] pub struct Foo<'a> { #[doc = "n"] pub name: Cow<'a, str>, id: u32 })");
  // Printed alone, a field has no comma after it, although one followed it in the source.
  EXPECT_TOKENS(to_tokens(item.fields.fields[0]), R"(#[doc = "n"] pub name: Cow<'a, str>)");
}

TEST_F(Parse, PrintChangedNodesGetTheirSeparators) {
  Item item = parse_item_ok("struct S { a: u8, b: u16 }");
  // Dropping the last field drops the comma that followed the new last one.
  Field b = item.fields.fields[1];
  // `b` was copied out just before, since it is pushed back further down. After the pop, `a` still
  // holds the comma that stood after it, and the printer must leave that out because the struct
  // had no trailing comma.
  item.fields.fields.pop();
  EXPECT_TOKENS(to_tokens(item), "struct S { a: u8 }");
  // Fields without their own separators, as a generator builds them, get
  // commas between them and a `:` after the name.
  item.fields.fields[0].colon = Sep{};
  item.fields.fields[0].comma = Sep{};
  item.fields.fields.push(b);
  // This field was followed by a comma in its own struct. As the new last field of `S` it is
  // printed without one, since `S` has no trailing comma. `b`, which had none, gets one because a
  // field now follows it.
  item.fields.fields.push(parse_item_ok("struct T { c: u32, }").fields.fields[0]);
  EXPECT_TOKENS(to_tokens(item), "struct S { a: u8, b: u16, c: u32 }");

  Item en = parse_item_ok("enum E { A = 1, B = 2, }");
  // Here the enum did have a trailing comma, so after the pop the new last variant keeps one.
  // Clearing `variants_trailing_comma` below removes it.
  en.variants.pop();
  EXPECT_TOKENS(to_tokens(en), "enum E { A = 1, }");
  en.variants_trailing_comma = false;
  // Clearing the stored `=` does not remove the discriminant. The value is still printed, and the
  // printer supplies an `=` in front of it.
  en.variants[0].eq = Sep{};
  EXPECT_TOKENS(to_tokens(en), "enum E { A = 1 }");

  // A generated item without a keyword token or a `;` gets call-site ones.
  Item unit = parse_item_ok("struct U;");
  // The item remains a struct without its keyword token, and the printer still writes `struct`.
  // The same goes for the `;` cleared on the next line.
  unit.keyword = Ident{};
  unit.semi = Sep{};
  const Tokens printed = to_tokens(unit);
  EXPECT_TOKENS(printed, "struct U;");
  // With no source token to take a span from, the new keyword carries the call-site span. TokensEq
  // ignores spans, so this needs a check of its own.
  EXPECT_EQ(printed[0].span, kCallSite);
}

}  // namespace
}  // namespace tessera
