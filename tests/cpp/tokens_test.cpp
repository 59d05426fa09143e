// The flat token model and the arena under it: groups built with
// open()/close() link their Open and Close, slices walk whole trees, copies
// are independent of their source, and printing spaces tokens as lexing
// them back requires.
#include "syntax/tokens.h"

#include <string>

#include "syntax/base.h"
#include "tests/cpp/test_util.h"

namespace tessera {
namespace {

using ::tessera::testing::ArenaTest;
using ::tessera::testing::lex_ok;
using ::tessera::testing::str;

// Gives each test its own arena, which `lex_ok` needs for its source copy. The trailing underscore
// keeps the fixture from hiding the `Tokens` type that the test bodies use.
class Tokens_ : public ArenaTest {};

TEST_F(Tokens_, NestedGroupsLinkOpenAndCloseBothWays) {
  TokenBuf buf;
  buf.push(ident_token("a"));
  buf.open(Delimiter::Parenthesis, 7);
  buf.push(ident_token("b"));
  buf.open(Delimiter::Bracket, 8);
  buf.close();
  buf.close();
  buf.push(punct_token(';'));
  const Tokens t = buf.view();
  ASSERT_EQ(t.size(), 7u);
  // a ( b [ ] ) ;
  EXPECT_EQ(t[1].match, 4u);
  // `match` is a distance, not an index: the parentheses sit at 1 and 5, so both hold 4. A slice
  // can therefore start anywhere without its links being rewritten.
  EXPECT_EQ(t[5].match, 4u);
  EXPECT_EQ(t[3].match, 1u);
  EXPECT_EQ(t[4].match, 1u);
  // `close()` takes no arguments, so the Close gets its span and delimiter from the Open it ends.
  EXPECT_EQ(t[5].span, 7u);
  EXPECT_EQ(t[5].delimiter, Delimiter::Parenthesis);
  EXPECT_EQ(t[4].span, 8u);
  EXPECT_EQ(str(to_string(t)), "a (b []) ;");
}

TEST_F(Tokens_, SlicesWalkWholeTrees) {
  // Twelve tokens but four trees: `x` at 0, the parentheses from 1 to 7, the brackets from 8 to
  // 10, and `y` at 11.
  const Tokens t = lex_ok("x (a, {b}) [c] y");
  EXPECT_EQ(t.trees(), 4u);
  EXPECT_EQ(t.next(0), 1u);
  EXPECT_EQ(t.next(1), 8u);  // past `( a , { b } )`
  const Tokens group = t.tree(1);
  EXPECT_TRUE(group.single());
  EXPECT_EQ(str(to_string(group)), "(a , {b})");
  EXPECT_EQ(str(to_string(t.inner(1))), "a , {b}");
  EXPECT_EQ(t.inner(1).trees(), 3u);
  EXPECT_FALSE(t.single());
  EXPECT_TRUE(t.slice(0, 1).single());
  EXPECT_EQ(Tokens().trees(), 0u);
  EXPECT_FALSE(Tokens().single());
}

TEST_F(Tokens_, BuiltSlicesAreCopiesOfTheirParts) {
  Token a = ident_token("a", 3);
  const Tokens inner = copy_one(a);
  // Changing the token after `copy_one` must not reach `inner`; the printed `a {a}` below checks
  // that.
  a.text = "changed";
  const Tokens grouped = group(Delimiter::Brace, inner, 5);
  // The empty part adds nothing, which leaves four tokens: `a` with span 3, then the Open of the
  // group with span 5.
  const Tokens joined = concat({inner, grouped, Tokens()});
  EXPECT_EQ(str(to_string(joined)), "a {a}");
  EXPECT_EQ(joined.front().span, 3u);
  EXPECT_EQ(joined[1].span, 5u);
  const Tokens moved = respan(joined, 9);
  for (const Token& t : moved) EXPECT_EQ(t.span, 9u);
  EXPECT_EQ(joined.front().span, 3u) << "respan copies";
  // The spans now differ (9 against 3 and 5), so this also shows that equality ignores them.
  EXPECT_TRUE(tokens_equal(moved, joined));
}

TEST_F(Tokens_, AppendingGrowsPastTheFirstBlockWithoutLosingTokens) {
  TokenBuf buf;
  for (int i = 0; i < 3000; ++i) {
    buf.open(Delimiter::Parenthesis);
    buf.push(literal_token("1"));
    buf.close();
  }
  // The source slice lies in the buffer's own storage, so its tokens must survive any growth that
  // the append causes.
  buf.append(buf.view().slice(0, 3));  // appending a part of itself
  const Tokens t = buf.view();
  EXPECT_EQ(t.trees(), 3001u);
  // Each group is Open, literal, Close, so every Open has distance 2 and `next` advances by 3,
  // through the appended copy as well.
  for (std::uint32_t i = 0; i < t.size(); i = t.next(i)) ASSERT_EQ(t[i].match, 2u) << i;
  // Three tokens are exactly the first group, so the cut falls between trees.
  buf.truncate(3);
  EXPECT_EQ(str(to_string(buf.view())), "(1)");
}

TEST_F(Tokens_, EqualityComparesSpacingOnlyWhereItShows) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"a + b", "a +b", true},       // spacing before an identifier is not observable
      {"a += b", "a + = b", false},  // between two punctuation characters it is
      {"'a", "'a", true},           {"f(x)", "f[x]", false},   {"f(x)", "f(x, y)", false},
      {"r#x", "x", false},          {"\"s\"", "\"t\"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(tokens_equal(lex_ok(c.a), lex_ok(c.b)), c.equal) << c.a << " vs " << c.b;
  Token joint_quote = punct_token('\'', Spacing::Joint);
  Token alone_quote = punct_token('\'', Spacing::Alone);
  // Built by hand so that the two tokens differ in nothing but spacing.
  EXPECT_FALSE(tokens_equal(one(joint_quote), one(alone_quote))) << "a quote's spacing makes a lifetime";
}

TEST_F(Tokens_, PrintedTextLexesBackToTheSameTokens) {
  for (const char* source : {"a::b<c>>= d", "x -> &'a [u8; 3] #[doc = r\"x\"]", "f ( ) { } [ ]", "r#type!(..=)"}) {
    const Tokens t = lex_ok(source);
    const std::string printed = str(to_string(t));
    // Compares tokens rather than text, since printing may space them differently from the source:
    // `f ( ) { } [ ]` need not come back character for character.
    EXPECT_TRUE(tokens_equal(lex_ok(printed), t)) << source << " printed as " << printed;
  }
  // Text starting `#!` other than `#![` would lex as a shebang line.
  const Token bang[] = {punct_token('#', Spacing::Joint), punct_token('!')};
  EXPECT_EQ(str(to_string(Tokens(bang, 2))), " #!");
}

TEST(Arena, ScopesNestAndFreeWhatTheyAllocated) {
  ArenaScope outer;
  Arena& outer_arena = arena();
  // Allocated before the inner scope opens, so it must still be readable after that scope has
  // freed its own memory.
  Str kept = copy_str("kept");
  {
    ArenaScope inner;
    EXPECT_NE(&arena(), &outer_arena);
    void* big = arena().alloc(1 << 20, 16);  // a block of its own
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(big) % 16, 0u);
    EXPECT_GE(arena().reserved(), std::size_t{1} << 20);
    Vec<int> v;
    // Enough pushes to make the vector grow repeatedly; the next loop checks that no element was
    // lost or moved out of order.
    for (int i = 0; i < 10000; ++i) v.push(i);
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(v[static_cast<std::size_t>(i)], i);
    // Erasing the first element shifts the rest down, so 1 is now in front and 9999 remain.
    v.erase(0);
    EXPECT_EQ(v.front(), 1);
    EXPECT_EQ(v.size(), 9999u);
  }
  EXPECT_EQ(&arena(), &outer_arena);
  EXPECT_EQ(str(kept), "kept");
  {
    // Switches the current arena like a nested scope does, and its end must bring the outer one
    // back.
    PermanentScope permanent;
    EXPECT_NE(&arena(), &outer_arena);
  }
  EXPECT_EQ(&arena(), &outer_arena);
}

TEST(Arena, ValuesAreDefaultConstructed) {
  ArenaScope scope;
  const Token* t = make<Token>(3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t[i].kind, TokenKind::Punct);
    EXPECT_EQ(t[i].delimiter, Delimiter::None);  // not zero: constructed
    EXPECT_TRUE(t[i].text.empty());
  }
  // `Str("def", 2)` covers only `de`, so the pieces join to `abcde`: `cat` has to go by the stored
  // length, not by the terminating null.
  EXPECT_EQ(str(cat({"a", "", "bc", Str("def", 2)})), "abcde");
  EXPECT_TRUE(cat({"", ""}).empty());
}

}  // namespace
}  // namespace tessera
