#include "host/abi/wire.h"

#include <limits>
#include <string_view>
#include <utility>

#include "host/diagnostics.h"

namespace tessera::wire {

namespace {

// ---- encoding ----

void put_u8(std::vector<std::uint8_t>& out, std::uint8_t v) { out.push_back(v); }

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put_text(std::vector<std::uint8_t>& out, const std::string& text) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) internal_abort("token text longer than 4 GiB");
  put_u32(out, static_cast<std::uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

void encode_into(std::vector<std::uint8_t>& out, const TokenStream& stream) {
  for (const TokenTree& t : stream) {
    switch (t.kind) {
      case TokenTree::Kind::Ident:
        put_u8(out, kIdent);
        put_u32(out, t.span);
        put_u8(out, t.raw ? 1 : 0);
        put_text(out, t.text);
        break;
      case TokenTree::Kind::Punct:
        put_u8(out, kPunct);
        put_u32(out, t.span);
        put_u8(out, static_cast<std::uint8_t>(t.ch));
        put_u8(out, t.spacing == Spacing::Joint ? 1 : 0);
        break;
      case TokenTree::Kind::Literal:
        put_u8(out, kLiteral);
        put_u32(out, t.span);
        put_text(out, t.text);
        break;
      case TokenTree::Kind::Group:
        put_u8(out, kGroupOpen);
        put_u8(out, static_cast<std::uint8_t>(t.delimiter));
        put_u32(out, t.span);
        encode_into(out, t.stream);
        put_u8(out, kGroupClose);
        break;
    }
  }
}

// ---- decoding ----

// The punctuation characters proc_macro accepts in a `Punct`.
bool is_punct_char(std::uint8_t c) {
  static constexpr std::string_view kChars = "=<>!~+-*/%^&|@.,;:#$?'";
  return c != 0 && kChars.find(static_cast<char>(c)) != std::string_view::npos;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<std::uint8_t>(s[i]);
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    std::uint32_t cp = 0, min = 0;
    if ((b0 & 0xE0) == 0xC0) {
      len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
      return false;
    }
    if (s.size() - i < len) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto b = static_cast<std::uint8_t>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// ASCII bytes of an identifier must be letters, digits or `_`, and it must
// not start with a digit; non-ASCII characters are left to the host.
bool is_plausible_ident(std::string_view s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b >= 0x80) continue;
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!word) return false;
  }
  return is_valid_utf8(s);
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

  bool text(std::string& out) {
    std::uint32_t len = 0;
    if (!u32(len) || bytes_.size() - pos_ < len) return false;
    out.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), len);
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
    // Open groups: the group token (its stream still empty) and the stream of
    // its parent that it will be appended to.
    std::vector<std::pair<TokenTree, TokenStream>> open;
    TokenStream current;
    for (;;) {
      const std::size_t at = in_.offset();
      std::uint8_t tag = 0;
      if (!in_.u8(tag)) return fail("truncated buffer: missing end of stream", at);
      switch (tag) {
        case kEnd:
          if (!open.empty()) return fail("unclosed group at end of stream", at);
          if (!in_.at_end()) return fail("bytes after end of stream", in_.offset());
          return Decoded{std::move(current), std::nullopt};
        case kIdent: {
          TokenTree t;
          if (auto err = read_ident(t)) return fail(err, at);
          current.push_back(std::move(t));
          break;
        }
        case kPunct: {
          TokenTree t;
          if (auto err = read_punct(t)) return fail(err, at);
          current.push_back(std::move(t));
          break;
        }
        case kLiteral: {
          TokenTree t;
          if (auto err = read_literal(t)) return fail(err, at);
          current.push_back(std::move(t));
          break;
        }
        case kGroupOpen: {
          if (open.size() >= kMaxDepth) return fail("groups nested too deeply", at);
          TokenTree g;
          if (auto err = read_group_open(g)) return fail(err, at);
          open.emplace_back(std::move(g), std::move(current));
          current = TokenStream();
          break;
        }
        case kGroupClose: {
          if (open.empty()) return fail("group close without open group", at);
          auto [group, parent] = std::move(open.back());
          open.pop_back();
          group.stream = std::move(current);
          current = std::move(parent);
          current.push_back(std::move(group));
          break;
        }
        default:
          return fail("unknown tag", at);
      }
    }
  }

 private:
  static Decoded fail(const char* what, std::size_t at) {
    return Decoded{{}, "malformed token buffer: " + std::string(what) + " at byte " + std::to_string(at)};
  }

  // Each reader returns nullptr on success, or what is wrong.
  const char* read_ident(TokenTree& t) {
    std::uint32_t span = 0;
    std::uint8_t raw = 0;
    std::string text;
    if (!in_.u32(span) || !in_.u8(raw) || !in_.text(text)) return "truncated identifier";
    if (raw > 1) return "invalid raw flag";
    if (!is_plausible_ident(text)) return "invalid identifier text";
    t = TokenTree::ident(std::move(text), span, raw == 1);
    return nullptr;
  }

  const char* read_punct(TokenTree& t) {
    std::uint32_t span = 0;
    std::uint8_t ch = 0, spacing = 0;
    if (!in_.u32(span) || !in_.u8(ch) || !in_.u8(spacing)) return "truncated punctuation";
    if (!is_punct_char(ch)) return "invalid punctuation character";
    if (spacing > 1) return "invalid spacing";
    t = TokenTree::punct(static_cast<char>(ch), spacing == 1 ? Spacing::Joint : Spacing::Alone, span);
    return nullptr;
  }

  const char* read_literal(TokenTree& t) {
    std::uint32_t span = 0;
    std::string text;
    if (!in_.u32(span) || !in_.text(text)) return "truncated literal";
    if (text.empty()) return "empty literal";
    if (!is_valid_utf8(text)) return "literal is not valid UTF-8";
    t = TokenTree::literal(std::move(text), span);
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
  std::vector<std::uint8_t> out;
  encode_into(out, stream);
  put_u8(out, kEnd);
  return out;
}

Decoded decode(std::span<const std::uint8_t> bytes) { return Decoder(bytes).run(); }

}  // namespace tessera::wire
