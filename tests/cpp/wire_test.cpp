#include "host/abi/wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/tokens.h"

namespace tessera::wire {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Equality of everything the wire carries, spans and spacing included.
::testing::AssertionResult Identical(const TokenStream& a, const TokenStream& b) {
  if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes " << a.size() << " vs " << b.size();
  for (std::size_t i = 0; i < a.size(); ++i) {
    const TokenTree& x = a[i];
    const TokenTree& y = b[i];
    const bool same = x.kind == y.kind && x.span == y.span && x.text == y.text && x.raw == y.raw && x.ch == y.ch &&
                      x.spacing == y.spacing && x.delimiter == y.delimiter;
    if (!same)
      return ::testing::AssertionFailure() << "token " << i << ": `" << to_string(x) << "` vs `" << to_string(y) << "`";
    if (x.is_group()) {
      auto inner = Identical(x.stream, y.stream);
      if (!inner) return inner << " inside group " << i;
    }
  }
  return ::testing::AssertionSuccess();
}

TokenStream sample_stream() {
  using T = TokenTree;
  TokenStream lifetime_group{T::punct('\'', Spacing::Joint, 5), T::ident("a", 6), T::punct(',', Spacing::Alone, 7)};
  TokenStream inner{T::literal("\"größe \\\" 🦀\"", 9), T::group(Delimiter::None, {T::ident("x", 11)}, 10),
                    T::group(Delimiter::Bracket, {}, 12)};
  return {
      T::ident("match", 1, /*raw=*/true),
      T::ident("größe", 2),
      T::punct(':', Spacing::Joint, 3),
      T::punct(':', Spacing::Alone, 3),
      T::group(Delimiter::Parenthesis, lifetime_group, 4),
      T::group(Delimiter::Brace, {T::group(Delimiter::Parenthesis, inner, 8)}, 0xFFFFFFFFu),
      T::literal("1_000u64", 0),
  };
}

TEST(Wire, RoundTripKeepsEveryTokenSpanAndSpacing) {
  for (const TokenStream& stream : {TokenStream{}, sample_stream()}) {
    Decoded decoded = decode(encode(stream));
    ASSERT_TRUE(decoded.ok()) << *decoded.error;
    EXPECT_TRUE(Identical(decoded.tokens, stream));
  }
}

// The Rust adapter writes and reads this layout independently.
TEST(Wire, LayoutIsLittleEndianTagged) {
  TokenStream stream{TokenTree::ident("ab", 0x01020304, true),
                     TokenTree::group(Delimiter::Bracket, {TokenTree::punct('#', Spacing::Joint, 2)}, 7),
                     TokenTree::literal("1", 5)};
  Bytes expected{kIdent,      4, 3, 2, 1, 1,   2, 0, 0, 0,   'a', 'b',  //
                 kGroupOpen,  2, 7, 0, 0, 0,                            //
                 kPunct,      2, 0, 0, 0, '#', 1,                       //
                 kGroupClose,                                           //
                 kLiteral,    5, 0, 0, 0, 1,   0, 0, 0, '1',            //
                 kEnd};
  EXPECT_EQ(encode(stream), expected);
}

TEST(Wire, EveryTruncationIsRefused) {
  Bytes full = encode(sample_stream());
  for (std::size_t len = 0; len < full.size(); ++len) {
    Bytes prefix(full.begin(), full.begin() + static_cast<long>(len));
    EXPECT_FALSE(decode(prefix).ok()) << "prefix of " << len << " bytes accepted";
  }
}

Bytes nested(std::size_t depth) {
  Bytes b;
  for (std::size_t i = 0; i < depth; ++i) b.insert(b.end(), {kGroupOpen, 0, 0, 0, 0, 0});
  b.insert(b.end(), depth, kGroupClose);
  b.push_back(kEnd);
  return b;
}

TEST(Wire, DepthLimit) {
  Decoded deepest = decode(nested(kMaxDepth));
  ASSERT_TRUE(deepest.ok()) << *deepest.error;
  EXPECT_FALSE(decode(nested(kMaxDepth + 1)).ok());
}

TEST(Wire, MalformedBuffersAreRefusedWithAReason) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"empty buffer", {}, "missing end of stream"},
      {"unknown tag", {9, kEnd}, "unknown tag"},
      {"bytes after end", {kEnd, kEnd}, "after end of stream"},
      {"close without open", {kGroupClose, kEnd}, "without open group"},
      {"unclosed group", {kGroupOpen, 0, 0, 0, 0, 0, kEnd}, "unclosed group"},
      {"ident length past end", {kIdent, 0, 0, 0, 0, 0, 100, 0, 0, 0, 'a', kEnd}, "truncated identifier"},
      {"huge length", {kLiteral, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, '1', kEnd}, "truncated literal"},
      {"empty ident", {kIdent, 0, 0, 0, 0, 0, 0, 0, 0, 0, kEnd}, "invalid identifier"},
      {"ident starting with digit", {kIdent, 0, 0, 0, 0, 0, 2, 0, 0, 0, '1', 'a', kEnd}, "invalid identifier"},
      {"ident with a space", {kIdent, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'a', ' ', 'b', kEnd}, "invalid identifier"},
      {"ident with bad UTF-8", {kIdent, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0xC3, 0x28, kEnd}, "invalid identifier"},
      {"raw flag 2", {kIdent, 0, 0, 0, 0, 2, 1, 0, 0, 0, 'a', kEnd}, "raw flag"},
      {"punct letter", {kPunct, 0, 0, 0, 0, 'a', 0, kEnd}, "punctuation character"},
      {"punct NUL", {kPunct, 0, 0, 0, 0, 0, 0, kEnd}, "punctuation character"},
      {"punct spacing 2", {kPunct, 0, 0, 0, 0, '+', 2, kEnd}, "spacing"},
      {"empty literal", {kLiteral, 0, 0, 0, 0, 0, 0, 0, 0, kEnd}, "empty literal"},
      {"overlong UTF-8", {kLiteral, 0, 0, 0, 0, 2, 0, 0, 0, 0xC0, 0xAF, kEnd}, "UTF-8"},
      {"surrogate", {kLiteral, 0, 0, 0, 0, 3, 0, 0, 0, 0xED, 0xA0, 0x80, kEnd}, "UTF-8"},
      {"above U+10FFFF", {kLiteral, 0, 0, 0, 0, 4, 0, 0, 0, 0xF4, 0x90, 0x80, 0x80, kEnd}, "UTF-8"},
      {"cut multibyte", {kLiteral, 0, 0, 0, 0, 2, 0, 0, 0, '"', 0xE2, kEnd}, "UTF-8"},
      {"delimiter 4", {kGroupOpen, 4, 0, 0, 0, 0, kGroupClose, kEnd}, "delimiter"},
  };
  for (const Case& c : cases) {
    Decoded d = decode(c.bytes);
    ASSERT_FALSE(d.ok()) << c.name << " was accepted";
    EXPECT_NE(d.error->find(c.reason), std::string::npos) << c.name << ": " << *d.error;
    EXPECT_TRUE(d.tokens.empty()) << c.name;
  }
}

}  // namespace
}  // namespace tessera::wire
