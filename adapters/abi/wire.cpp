/*
 * Converts a token sequence to a flat byte stream and back. Encoding makes two passes:
 * encoded_size() measures the tokens, then Writer fills one arena buffer of that size without
 * checking bounds, so the two must agree on the bytes of each token kind. Decoding is one loop in
 * Decoder over a Reader that checks the bytes left before each read. It stops at the first problem
 * and returns a message, and it hands tokens out only after an END at depth zero.
 */
#include "adapters/abi/wire.h"

#include <cstring>

#include "syntax/lex/chars.h"

namespace tessera::wire {

namespace {

// ---- encoding ----

// Bytes `tokens` take, without the final END. Open and Close together take
// the 7 bytes of a group: tag, delimiter and span, then the close tag.
std::size_t encoded_size(Tokens tokens) {
  std::size_t n = 0;
  // These sizes must match what Writer emits, byte for byte, because Writer has no end pointer to
  // stop at. An identifier `ab` takes 1 + 4 + 1 + 4 + 2 = 12 bytes.
  for (const Token& t : tokens) {
    switch (t.kind) {
      case TokenKind::Ident:
        n += 10 + t.text.size();  // tag, span, raw, length, text
        break;
      case TokenKind::Punct:
        n += 7;  // tag, span, char, spacing
        break;
      case TokenKind::Literal:
        n += 9 + t.text.size();  // tag, span, length, text
        break;
      case TokenKind::Open:
        n += 6;  // open tag, delimiter, span
        break;
      case TokenKind::Close:
        n += 1;  // close tag
        break;
    }
  }
  return n;
}

// Writes into a buffer already sized by encoded_size().
class Writer {
 public:
  explicit Writer(std::uint8_t* at) : at_(at) {}

  void write(Tokens tokens) {
    for (const Token& t : tokens) {
      switch (t.kind) {
        case TokenKind::Ident:
          u8(kIdent);
          u32(t.span);
          u8(t.raw ? 1 : 0);
          text(t.text);
          break;
        case TokenKind::Punct:
          u8(kPunct);
          u32(t.span);
          u8(static_cast<std::uint8_t>(t.ch));
          u8(t.spacing == Spacing::Joint ? 1 : 0);
          break;
        case TokenKind::Literal:
          u8(kLiteral);
          u32(t.span);
          text(t.text);
          break;
        case TokenKind::Open:
          u8(kGroupOpen);
          u8(static_cast<std::uint8_t>(t.delimiter));
          u32(t.span);
          break;
        case TokenKind::Close:
          u8(kGroupClose);
          break;
      }
    }
  }
  // Public because encode() writes the final END itself, after the tokens.
  void u8(std::uint8_t v) { *at_++ = v; }

 private:
  void u32(std::uint32_t v) {
    // Shifting byte by byte fixes the order as little-endian on any host: 0x01020304 is stored as
    // 04 03 02 01.
    at_[0] = static_cast<std::uint8_t>(v);
    at_[1] = static_cast<std::uint8_t>(v >> 8);
    at_[2] = static_cast<std::uint8_t>(v >> 16);
    at_[3] = static_cast<std::uint8_t>(v >> 24);
    at_ += 4;
  }
  void text(Str text) {
    u32(text.len);
    // memcpy must not be given a null pointer even for zero bytes, and an empty text may have one.
    if (text.len != 0) std::memcpy(at_, text.ptr, text.len);
    at_ += text.len;
  }

  std::uint8_t* at_;
};

// ---- decoding ----

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(Str s) {
  for (std::size_t i = 0; i < s.size();) {
    const lexing::CodePoint cp = lexing::decode_utf8(s, i);
    // Size zero marks an invalid sequence. It also has to end the loop, since `i` would no longer
    // advance.
    if (cp.size == 0) return false;
    i += cp.size;
  }
  return true;
}

// ASCII bytes of an identifier must be letters, digits or `_`, and it must
// not start with a digit; non-ASCII characters are left to the host.
bool is_plausible_ident(Str s) {
  // The empty test comes first so that s[0] exists.
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  bool ascii = true;
  for (char c : s) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b >= 0x80) {
      ascii = false;
      // Scanning goes on after a non-ASCII byte, so an ASCII character such as `-` later in the
      // text is still refused.
      continue;
    }
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!word) return false;
  }
  // Pure ASCII is already valid UTF-8, so only texts with other bytes pay for the second scan.
  return ascii || is_valid_utf8(s);
}

// Bounds-checked cursor over the input. `pos_` never exceeds `bytes_.len`, so `bytes_.len - pos_`
// cannot wrap, and comparing that remainder avoids an overflowing `pos_ + n`.
class Reader {
 public:
  explicit Reader(Bytes bytes) : bytes_(bytes) {}

  std::size_t offset() const { return pos_; }
  bool at_end() const { return pos_ == bytes_.len; }

  bool u8(std::uint8_t& v) {
    if (bytes_.len - pos_ < 1) return false;
    v = bytes_.ptr[pos_++];
    return true;
  }

  bool u32(std::uint32_t& v) {
    if (bytes_.len - pos_ < 4) return false;
    v = 0;
    // The cast comes before the shift so that the top byte is not shifted into the sign bit of an
    // int. The bytes 2C 01 00 00 give 44 + 256 = 300.
    for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(bytes_.ptr[pos_ + k]) << (8 * k);
    pos_ += 4;
    return true;
  }

  // The text stays in the buffer; the token points at it.
  bool text(Str& out) {
    std::uint32_t len = 0;
    // u32() has already moved past the length field, so the remainder compared here is what
    // follows it. If the text is too short, the length stays consumed; the decoder gives up at
    // that point anyway.
    if (!u32(len) || bytes_.len - pos_ < len) return false;
    out = Str(reinterpret_cast<const char*>(bytes_.ptr + pos_), len);
    pos_ += len;
    return true;
  }

 private:
  Bytes bytes_;
  std::size_t pos_ = 0;
};

class Decoder {
 public:
  explicit Decoder(Bytes bytes) : in_(bytes) {}

  // Tokens are appended as they come; the buffer links every Open to its
  // Close when the group closes.
  const Str* run(Tokens& out) {
    TokenBuf tokens;
    // Nesting is a counter rather than recursion, so deep input uses no extra call stack.
    std::uint32_t depth = 0;  // groups open
    for (;;) {
      // Errors inside a token are reported at its tag, not at the bad field: with a tag at byte 7,
      // a bad raw flag at byte 12 is reported as byte 7.
      const std::size_t at = in_.offset();
      std::uint8_t tag = 0;
      if (!in_.u8(tag)) return fail("truncated buffer: missing end of stream", at);
      Token t;
      switch (tag) {
        case kEnd:
          if (depth != 0) return fail("unclosed group at end of stream", at);
          // Here the offset is that of the first surplus byte, not of the END tag.
          if (!in_.at_end()) return fail("bytes after end of stream", in_.offset());
          out = tokens.view();
          return nullptr;
        case kIdent:
          if (const char* err = read_ident(t)) return fail(err, at);
          tokens.push(t);
          break;
        case kPunct:
          if (const char* err = read_punct(t)) return fail(err, at);
          tokens.push(t);
          break;
        case kLiteral:
          if (const char* err = read_literal(t)) return fail(err, at);
          tokens.push(t);
          break;
        case kGroupOpen:
          // Checked before the group is counted, so 512 nested groups pass and the 513th is
          // refused.
          if (depth >= kMaxDepth) return fail("groups nested too deeply", at);
          if (const char* err = read_group_open(t)) return fail(err, at);
          tokens.open(t.delimiter, t.span);
          ++depth;
          break;
        case kGroupClose:
          // Keeps `depth` from wrapping below zero and close() from being called with no open
          // group.
          if (depth == 0) return fail("group close without open group", at);
          tokens.close();
          --depth;
          break;
        default:
          return fail("unknown tag", at);
      }
    }
  }

 private:
  // Builds, for example, "malformed token buffer: unknown tag at byte 12". A non-null result is
  // itself the failure signal.
  static const Str* fail(const char* what, std::size_t at) {
    StrBuf message;
    message.add("malformed token buffer: ").add(Str::of(what)).add(" at byte ").add_uint(at);
    Str* error = make<Str>();
    *error = message.str();
    return error;
  }

  // Each reader returns nullptr on success, or what is wrong.
  const char* read_ident(Token& t) {
    std::uint32_t span = 0;
    std::uint8_t raw = 0;
    Str text;
    // The short-circuit order is the order of the fields on the wire, so these reads must not be
    // rearranged.
    if (!in_.u32(span) || !in_.u8(raw) || !in_.text(text)) return "truncated identifier";
    if (raw > 1) return "invalid raw flag";
    if (!is_plausible_ident(text)) return "invalid identifier text";
    t = ident_token(text, span, raw == 1);
    return nullptr;
  }

  const char* read_punct(Token& t) {
    std::uint32_t span = 0;
    std::uint8_t ch = 0, spacing = 0;
    if (!in_.u32(span) || !in_.u8(ch) || !in_.u8(spacing)) return "truncated punctuation";
    if (!lexing::is_punct_char(static_cast<char>(ch))) return "invalid punctuation character";
    if (spacing > 1) return "invalid spacing";
    t = punct_token(static_cast<char>(ch), spacing == 1 ? Spacing::Joint : Spacing::Alone, span);
    return nullptr;
  }

  const char* read_literal(Token& t) {
    std::uint32_t span = 0;
    Str text;
    if (!in_.u32(span) || !in_.text(text)) return "truncated literal";
    if (text.empty()) return "empty literal";
    if (!is_valid_utf8(text)) return "literal is not valid UTF-8";
    t = literal_token(text, span);
    return nullptr;
  }

  const char* read_group_open(Token& g) {
    std::uint8_t delimiter = 0;
    std::uint32_t span = 0;
    if (!in_.u8(delimiter) || !in_.u32(span)) return "truncated group";
    // None is the highest delimiter value accepted. Testing the raw byte before the cast keeps out
    // values that name no delimiter.
    if (delimiter > static_cast<std::uint8_t>(Delimiter::None)) return "invalid delimiter";
    g.kind = TokenKind::Open;
    g.delimiter = static_cast<Delimiter>(delimiter);
    g.span = span;
    return nullptr;
  }

  Reader in_;
};

}  // namespace

Bytes encode(Tokens tokens) {
  // The extra byte is the END tag, so an empty sequence still encodes to one byte.
  const std::size_t size = encoded_size(tokens) + 1;
  auto* out = make_raw<std::uint8_t>(size);
  Writer writer(out);
  writer.write(tokens);
  writer.u8(kEnd);
  return Bytes{out, size};
}

const Str* decode(Bytes bytes, Tokens& out) {
  // After a failure the caller sees an empty sequence rather than tokens left from earlier use.
  out = Tokens();
  return Decoder(bytes).run(out);
}

}  // namespace tessera::wire
