// The wire codec: round trips, the exact byte layout, and malformed buffers
// refused with their messages.
#include "adapters/abi/wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessera::wire {
namespace {

using ByteVec = std::vector<std::uint8_t>;

// Goes by the length, since a Str need not end in a NUL, and copies, so that gtest can compare and
// print the text.
std::string str(Str s) { return std::string(s.ptr, s.len); }

class Wire : public ::testing::Test {
 protected:
  // gtest builds a fresh fixture for each test, so this scope opens before the body and closes
  // after it; Tokens and Bytes made in a test must not be kept past it.
  ArenaScope scope_;
};

// Borrows from `b`: the vector must stay alive and unresized while the result, or a text decoded
// from it, is read.
Bytes view(const ByteVec& b) { return Bytes{b.data(), b.size()}; }
ByteVec vec(Bytes b) { return ByteVec(b.ptr, b.ptr + b.len); }

// Equality of everything the wire carries, spans and spacing included.
::testing::AssertionResult Identical(Tokens a, Tokens b) {
  // Checked first, so that the loop cannot index past the shorter stream.
  if (a.len != b.len) return ::testing::AssertionFailure() << "sizes " << a.len << " vs " << b.len;
  for (std::uint32_t i = 0; i < a.len; ++i) {
    const Token& x = a[i];
    const Token& y = b[i];
    // `match` is the distance between an Open and its Close, so comparing it catches groups paired
    // wrongly even when the kinds agree.
    const bool same = x.kind == y.kind && x.span == y.span && x.text == y.text && x.raw == y.raw && x.ch == y.ch &&
                      x.spacing == y.spacing && x.delimiter == y.delimiter && x.match == y.match;
    if (!same) return ::testing::AssertionFailure() << "token " << i << " differs";
  }
  return ::testing::AssertionSuccess();
}

// Covers what the encoding has to tell apart: raw and plain identifiers, multibyte text, both
// spacings, all four delimiters, nested and empty groups, and the smallest and largest span.
Tokens sample_tokens() {
  TokenBuf out;
  out.push(ident_token("match", 1, /*raw=*/true));
  out.push(ident_token("größe", 2));
  // `::` is two tokens that share span 3, so a span need not be unique; only the first is Joint.
  out.push(punct_token(':', Spacing::Joint, 3));
  out.push(punct_token(':', Spacing::Alone, 3));
  out.open(Delimiter::Parenthesis, 4);
  // A lifetime `'a` is a Joint quote followed by an identifier, not one token.
  out.push(punct_token('\'', Spacing::Joint, 5));
  out.push(ident_token("a", 6));
  out.push(punct_token(',', Spacing::Alone, 7));
  out.close();
  out.open(Delimiter::Brace, 0xFFFFFFFFu);
  out.open(Delimiter::Parenthesis, 8);
  out.push(literal_token("\"größe \\\" 🦀\"", 9));
  out.open(Delimiter::None, 10);
  out.push(ident_token("x", 11));
  out.close();
  // An empty group: its Close follows at once, so the match distance is 1.
  out.open(Delimiter::Bracket, 12);
  out.close();
  // close() takes no argument and ends the innermost open group, here the parenthesis with span 8;
  // the next call ends the brace.
  out.close();
  out.close();
  out.push(literal_token("1_000u64", 0));
  return out.view();
}

TEST_F(Wire, RoundTripKeepsEveryTokenSpanAndSpacing) {
  for (const Tokens& tokens : {Tokens(), sample_tokens()}) {
    const Bytes bytes = encode(tokens);
    Tokens decoded;
    const Str* error = decode(bytes, decoded);
    // The streamed text is evaluated only when the assertion fails, so `*error` is never read
    // while null.
    ASSERT_EQ(error, nullptr) << str(*error);
    EXPECT_TRUE(Identical(decoded, tokens));
    // The texts are views of the buffer, not copies.
    for (const Token& t : decoded)
      if (!t.text.empty()) {
        EXPECT_GE(reinterpret_cast<const std::uint8_t*>(t.text.ptr), bytes.ptr);
        EXPECT_LE(reinterpret_cast<const std::uint8_t*>(t.text.end()), bytes.ptr + bytes.len);
      }
    // Encoding the decoded tokens again must give the same bytes, not merely a buffer that means
    // the same.
    EXPECT_EQ(vec(encode(decoded)), vec(bytes));
  }
}

// The Rust adapter writes and reads this layout independently.
TEST_F(Wire, LayoutIsLittleEndianTagged) {
  TokenBuf tokens;
  // The four bytes of this span differ, so a wrong byte order would show: 0x01020304 is written 4,
  // 3, 2, 1.
  tokens.push(ident_token("ab", 0x01020304, true));
  tokens.open(Delimiter::Bracket, 7);
  tokens.push(punct_token('#', Spacing::Joint, 2));
  tokens.close();
  tokens.push(literal_token("1", 5));
  // An identifier is tag, span, raw flag, length and text, 10 bytes before the text; a literal has
  // no raw flag, so 9. A group open puts the delimiter before the span, while punctuation puts
  // character and spacing after it. A close is its tag alone, so the decoder has to give it the
  // span of its Open.
  const ByteVec expected{kIdent,      4, 3, 2, 1, 1,   2, 0, 0, 0,   'a', 'b',  //
                         kGroupOpen,  2, 7, 0, 0, 0,                            //
                         kPunct,      2, 0, 0, 0, '#', 1,                       //
                         kGroupClose,                                           //
                         kLiteral,    5, 0, 0, 0, 1,   0, 0, 0, '1',            //
                         kEnd};
  EXPECT_EQ(vec(encode(tokens.view())), expected);
  EXPECT_EQ(vec(encode(Tokens())), ByteVec{kEnd});
}

TEST_F(Wire, EveryTruncationIsRefused) {
  const ByteVec full = vec(encode(sample_tokens()));
  // Stops short of full.size(), as the whole buffer is valid. The longest prefix lacks just the
  // kEnd byte and must still be refused.
  for (std::size_t len = 0; len < full.size(); ++len) {
    Tokens out;
    EXPECT_NE(decode(Bytes{full.data(), len}, out), nullptr) << "prefix of " << len << " bytes accepted";
    EXPECT_TRUE(out.empty());
  }
}

// Each level takes 6 bytes to open and 1 to close, and kEnd adds one: depth 2 gives 12 + 2 + 1 =
// 15 bytes.
ByteVec nested(std::size_t depth) {
  ByteVec b;
  for (std::size_t i = 0; i < depth; ++i) b.insert(b.end(), {kGroupOpen, 0, 0, 0, 0, 0});
  b.insert(b.end(), depth, kGroupClose);
  b.push_back(kEnd);
  return b;
}

TEST_F(Wire, DepthLimit) {
  Tokens out;
  // The temporary buffer is gone after this statement. That is fine for `out` because groups carry
  // no text to view.
  const Str* error = decode(view(nested(kMaxDepth)), out);
  ASSERT_EQ(error, nullptr) << str(*error);
  ASSERT_EQ(out.len, 2 * kMaxDepth);
  // Each level gives an Open and a Close, and the outermost Close comes last. With a limit of 3
  // there would be 6 tokens and a distance of 5.
  EXPECT_EQ(out[0].match, 2 * kMaxDepth - 1);
  EXPECT_TRUE(out.single());
  error = decode(view(nested(kMaxDepth + 1)), out);
  ASSERT_NE(error, nullptr);
  // The refused open comes after kMaxDepth opens of 6 bytes each, and the message gives the offset
  // of its tag.
  EXPECT_EQ(str(*error), "malformed token buffer: groups nested too deeply at byte " + std::to_string(6 * kMaxDepth));
}

TEST_F(Wire, MalformedBuffersAreRefusedWithTheirMessage) {
  struct Case {
    const char* name;
    ByteVec bytes;
    const char* message;  // after "malformed token buffer: "
  };
  // The offset is that of the refused token's tag, not of the bad byte: raw flag 2 sits at byte 5
  // but is reported at byte 0. In "inside a group" two opens of 6 bytes put the punctuation at
  // byte 12. A buffer that stops between tokens reports its own size instead, as "no end" does
  // with 7. The huge length must be refused without wrapping around when it is compared with what
  // remains.
  const std::vector<Case> cases = {
      {"empty buffer", {}, "truncated buffer: missing end of stream at byte 0"},
      {"no end", {kPunct, 0, 0, 0, 0, '+', 0}, "truncated buffer: missing end of stream at byte 7"},
      {"unknown tag", {9, kEnd}, "unknown tag at byte 0"},
      {"bytes after end", {kEnd, kEnd}, "bytes after end of stream at byte 1"},
      {"close without open", {kGroupClose, kEnd}, "group close without open group at byte 0"},
      {"unclosed group", {kGroupOpen, 0, 0, 0, 0, 0, kEnd}, "unclosed group at end of stream at byte 6"},
      {"ident length past end", {kIdent, 0, 0, 0, 0, 0, 100, 0, 0, 0, 'a', kEnd}, "truncated identifier at byte 0"},
      {"huge length", {kLiteral, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, '1', kEnd}, "truncated literal at byte 0"},
      {"empty ident", {kIdent, 0, 0, 0, 0, 0, 0, 0, 0, 0, kEnd}, "invalid identifier text at byte 0"},
      {"ident starting with digit",
       {kPunct, 0, 0, 0, 0, '+', 0, kIdent, 0, 0, 0, 0, 0, 2, 0, 0, 0, '1', 'a', kEnd},
       "invalid identifier text at byte 7"},
      {"ident with a space",
       {kIdent, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'a', ' ', 'b', kEnd},
       "invalid identifier text at byte 0"},
      {"ident with bad UTF-8",
       {kIdent, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0xC3, 0x28, kEnd},
       "invalid identifier text at byte 0"},
      {"raw flag 2", {kIdent, 0, 0, 0, 0, 2, 1, 0, 0, 0, 'a', kEnd}, "invalid raw flag at byte 0"},
      {"punct letter", {kPunct, 0, 0, 0, 0, 'a', 0, kEnd}, "invalid punctuation character at byte 0"},
      {"punct NUL", {kPunct, 0, 0, 0, 0, 0, 0, kEnd}, "invalid punctuation character at byte 0"},
      {"punct spacing 2", {kPunct, 0, 0, 0, 0, '+', 2, kEnd}, "invalid spacing at byte 0"},
      {"truncated punct", {kPunct, 0, 0, 0, 0, '+'}, "truncated punctuation at byte 0"},
      {"empty literal", {kLiteral, 0, 0, 0, 0, 0, 0, 0, 0, kEnd}, "empty literal at byte 0"},
      {"overlong UTF-8", {kLiteral, 0, 0, 0, 0, 2, 0, 0, 0, 0xC0, 0xAF, kEnd}, "literal is not valid UTF-8 at byte 0"},
      {"surrogate", {kLiteral, 0, 0, 0, 0, 3, 0, 0, 0, 0xED, 0xA0, 0x80, kEnd}, "literal is not valid UTF-8 at byte 0"},
      {"above U+10FFFF",
       {kLiteral, 0, 0, 0, 0, 4, 0, 0, 0, 0xF4, 0x90, 0x80, 0x80, kEnd},
       "literal is not valid UTF-8 at byte 0"},
      {"cut multibyte", {kLiteral, 0, 0, 0, 0, 2, 0, 0, 0, '"', 0xE2, kEnd}, "literal is not valid UTF-8 at byte 0"},
      {"delimiter 4", {kGroupOpen, 4, 0, 0, 0, 0, kGroupClose, kEnd}, "invalid delimiter at byte 0"},
      {"truncated group", {kGroupOpen, 1, 0, 0}, "truncated group at byte 0"},
      {"inside a group",
       {kGroupOpen, 1, 0, 0, 0, 0, kGroupOpen, 0, 0, 0, 0, 0, kPunct, 0, 0, 0, 0, 'x', 0, kGroupClose, kEnd},
       "invalid punctuation character at byte 12"},
  };
  for (const Case& c : cases) {
    // Starts with tokens in it, so the check for empty below proves that a refusal clears `out`.
    Tokens out = sample_tokens();
    const Str* error = decode(view(c.bytes), out);
    // Ends the test at the first accepted buffer, because the next line reads `*error`.
    ASSERT_NE(error, nullptr) << c.name << " was accepted";
    EXPECT_EQ(str(*error), std::string("malformed token buffer: ") + c.message) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
  }
}

TEST_F(Wire, NonAsciiIdentifiersAreLeftToTheHost) {
  // Valid UTF-8 past ASCII passes whatever the characters are; ASCII must be a word.
  const ByteVec emoji{kIdent, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0xF0, 0x9F, 0xA6, 0x80, kEnd};
  Tokens out;
  ASSERT_EQ(decode(view(emoji), out), nullptr);
  // Must hold before out[0] is read.
  ASSERT_EQ(out.len, 1u);
  EXPECT_EQ(str(out[0].text), "🦀");
  EXPECT_EQ(vec(encode(out)), emoji);
}

}  // namespace
}  // namespace tessera::wire
