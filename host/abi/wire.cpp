#include "host/abi/wire.h"

#include <bit>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>
#include <utility>

#include "host/diagnostics.h"
#include "host/lex/chars.h"

namespace tessera::wire {

namespace {

// ---- encoding ----

// Bytes `stream` takes, without the final END. Token text never exceeds
// 2^32 - 1 bytes (Text refuses longer), so every length fits its u32.
std::size_t encoded_size(const TokenStream& stream) {
  std::size_t n = 0;
  for (const TokenTree& t : stream) {
    switch (t.kind) {
      case TokenTree::Kind::Ident:
        n += 10 + t.text.size();  // tag, span, raw, length, text
        break;
      case TokenTree::Kind::Punct:
        n += 7;  // tag, span, char, spacing
        break;
      case TokenTree::Kind::Literal:
        n += 9 + t.text.size();  // tag, span, length, text
        break;
      case TokenTree::Kind::Group:
        n += 7 + encoded_size(t.stream);  // open tag, delimiter, span, contents, close tag
        break;
    }
  }
  return n;
}

// Writes into a buffer already sized by encoded_size().
class Writer {
 public:
  Writer(std::uint8_t* at, std::uint8_t* end) : at_(at), end_(end) {}

  void write(const TokenStream& stream) {
    for (const TokenTree& t : stream) {
      switch (t.kind) {
        case TokenTree::Kind::Ident:
          u8(kIdent);
          u32(t.span);
          u8(t.raw ? 1 : 0);
          text(t.text);
          break;
        case TokenTree::Kind::Punct:
          u8(kPunct);
          u32(t.span);
          u8(static_cast<std::uint8_t>(t.ch));
          u8(t.spacing == Spacing::Joint ? 1 : 0);
          break;
        case TokenTree::Kind::Literal:
          u8(kLiteral);
          u32(t.span);
          text(t.text);
          break;
        case TokenTree::Kind::Group:
          u8(kGroupOpen);
          u8(static_cast<std::uint8_t>(t.delimiter));
          u32(t.span);
          write(t.stream);
          u8(kGroupClose);
          break;
      }
    }
  }
  void u8(std::uint8_t v) { *at_++ = v; }

 private:
  void u32(std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(at_, &v, 4);
    } else {
      at_[0] = static_cast<std::uint8_t>(v);
      at_[1] = static_cast<std::uint8_t>(v >> 8);
      at_[2] = static_cast<std::uint8_t>(v >> 16);
      at_[3] = static_cast<std::uint8_t>(v >> 24);
    }
    at_ += 4;
  }
  void text(const Text& text) {
    const std::size_t size = text.size();
    u32(static_cast<std::uint32_t>(size));
    if (size <= Text::kInlineCapacity && static_cast<std::size_t>(end_ - at_) >= 16) {
      // Short text is stored inline in 16 bytes: copy them all at once (the
      // bytes past its end are overwritten by what follows).
      std::memcpy(at_, text.data(), 16);
    } else if (size > 0) {
      std::memcpy(at_, text.data(), size);
    }
    at_ += size;
  }

  std::uint8_t* at_;
  std::uint8_t* end_;
};

// ---- decoding ----

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const lexing::CodePoint cp = lexing::decode_utf8(s, i);
    if (cp.size == 0) return false;
    i += cp.size;
  }
  return true;
}

// ASCII bytes of an identifier must be letters, digits or `_`, and it must
// not start with a digit; non-ASCII characters are left to the host.
bool is_plausible_ident(std::string_view s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  bool ascii = true;
  for (char c : s) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b >= 0x80) {
      ascii = false;
      continue;
    }
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!word) return false;
  }
  return ascii || is_valid_utf8(s);
}

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t offset() const { return pos_; }
  bool at_end() const { return pos_ == bytes_.size(); }

  bool u8(std::uint8_t& v) {
    if (bytes_.size() - pos_ < 1) return false;
    v = bytes_[pos_++];
    return true;
  }

  bool u32(std::uint32_t& v) {
    if (bytes_.size() - pos_ < 4) return false;
    v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(bytes_[pos_ + k]) << (8 * k);
    pos_ += 4;
    return true;
  }

  // The text stays in the buffer; the caller copies it into its token.
  bool text(std::string_view& out) {
    std::uint32_t len = 0;
    if (!u32(len) || bytes_.size() - pos_ < len) return false;
    out = std::string_view(reinterpret_cast<const char*>(bytes_.data() + pos_), len);
    pos_ += len;
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

class Decoder {
 public:
  explicit Decoder(std::span<const std::uint8_t> bytes) : in_(bytes) {}

  Decoded run() {
    // The tokens of every open group, innermost last, and for each open
    // group its token (stream still empty) and where its contents start in
    // `pending`. A group's stream is stored once, at its final size, when it
    // closes.
    std::vector<TokenTree> pending;
    std::vector<std::pair<TokenTree, std::size_t>> open;
    for (;;) {
      const std::size_t at = in_.offset();
      std::uint8_t tag = 0;
      if (!in_.u8(tag)) return fail("truncated buffer: missing end of stream", at);
      switch (tag) {
        case kEnd:
          if (!open.empty()) return fail("unclosed group at end of stream", at);
          if (!in_.at_end()) return fail("bytes after end of stream", in_.offset());
          return Decoded{take_from(pending, 0), std::nullopt};
        case kIdent: {
          TokenTree& t = pending.emplace_back();
          if (auto err = read_ident(t)) return fail(err, at);
          break;
        }
        case kPunct: {
          TokenTree& t = pending.emplace_back();
          if (auto err = read_punct(t)) return fail(err, at);
          break;
        }
        case kLiteral: {
          TokenTree& t = pending.emplace_back();
          if (auto err = read_literal(t)) return fail(err, at);
          break;
        }
        case kGroupOpen: {
          if (open.size() >= kMaxDepth) return fail("groups nested too deeply", at);
          TokenTree g;
          if (auto err = read_group_open(g)) return fail(err, at);
          open.emplace_back(std::move(g), pending.size());
          break;
        }
        case kGroupClose: {
          if (open.empty()) return fail("group close without open group", at);
          auto [group, first] = std::move(open.back());
          open.pop_back();
          group.stream = take_from(pending, first);
          pending.push_back(std::move(group));
          break;
        }
        default:
          return fail("unknown tag", at);
      }
    }
  }

 private:
  // Moves pending[first..] into a stream of exactly that size.
  static TokenStream take_from(std::vector<TokenTree>& pending, std::size_t first) {
    const auto from = pending.begin() + static_cast<std::ptrdiff_t>(first);
    TokenStream stream(std::make_move_iterator(from), std::make_move_iterator(pending.end()));
    pending.erase(from, pending.end());
    return stream;
  }

  static Decoded fail(const char* what, std::size_t at) {
    return Decoded{{}, "malformed token buffer: " + std::string(what) + " at byte " + std::to_string(at)};
  }

  // Each reader returns nullptr on success, or what is wrong.
  const char* read_ident(TokenTree& t) {
    std::uint32_t span = 0;
    std::uint8_t raw = 0;
    std::string_view text;
    if (!in_.u32(span) || !in_.u8(raw) || !in_.text(text)) return "truncated identifier";
    if (raw > 1) return "invalid raw flag";
    if (!is_plausible_ident(text)) return "invalid identifier text";
    t = TokenTree::ident(text, span, raw == 1);
    return nullptr;
  }

  const char* read_punct(TokenTree& t) {
    std::uint32_t span = 0;
    std::uint8_t ch = 0, spacing = 0;
    if (!in_.u32(span) || !in_.u8(ch) || !in_.u8(spacing)) return "truncated punctuation";
    if (!lexing::is_punct_char(static_cast<char>(ch))) return "invalid punctuation character";
    if (spacing > 1) return "invalid spacing";
    t = TokenTree::punct(static_cast<char>(ch), spacing == 1 ? Spacing::Joint : Spacing::Alone, span);
    return nullptr;
  }

  const char* read_literal(TokenTree& t) {
    std::uint32_t span = 0;
    std::string_view text;
    if (!in_.u32(span) || !in_.text(text)) return "truncated literal";
    if (text.empty()) return "empty literal";
    if (!is_valid_utf8(text)) return "literal is not valid UTF-8";
    t = TokenTree::literal(text, span);
    return nullptr;
  }

  const char* read_group_open(TokenTree& g) {
    std::uint8_t delimiter = 0;
    std::uint32_t span = 0;
    if (!in_.u8(delimiter) || !in_.u32(span)) return "truncated group";
    if (delimiter > static_cast<std::uint8_t>(Delimiter::None)) return "invalid delimiter";
    g = TokenTree::group(static_cast<Delimiter>(delimiter), {}, span);
    return nullptr;
  }

  Reader in_;
};

}  // namespace

std::vector<std::uint8_t> encode(const TokenStream& stream) {
  std::vector<std::uint8_t> out(encoded_size(stream) + 1);
  Writer writer(out.data(), out.data() + out.size());
  writer.write(stream);
  writer.u8(kEnd);
  return out;
}

Decoded decode(std::span<const std::uint8_t> bytes) { return Decoder(bytes).run(); }

}  // namespace tessera::wire
