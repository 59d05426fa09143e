// Quasi-quotation: generators write the code they emit as Rust source in a
// template; `#name` interpolates a named argument; `#[` and `#!` stay literal.
// A template is lexed once (keep it in a function-local static) and its fixed
// tokens carry the call-site span; interpolated tokens keep their own spans.
// Repetitions are C++ loops plus the join helpers below.
//
//   static const Template tpl(R"(
//       if bytes.len() < #size_const {
//           return Err(tessera::TesseraError::parse::<#name>());
//       }
//   )");
//   TokenStream out = tpl.expand({{"name", name}, {"size_const", size_const}});
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/syntax.h"
#include "host/tokens.h"

namespace tessera {

// A value to interpolate. Streams passed by lvalue are referenced, not copied;
// they must outlive the expand() call (they always do in an argument list).
class Interp {
 public:
  Interp(const TokenStream& s) : ref_(&s) {}                        // NOLINT
  Interp(TokenStream&& s) : owned_(std::move(s)), ref_(&owned_) {}  // NOLINT
  Interp(const TokenTree& t) : owned_{t}, ref_(&owned_) {}          // NOLINT
  Interp(TokenTree&& t) : ref_(&owned_) { owned_.push_back(std::move(t)); }  // NOLINT
  Interp(const Ident& i) : owned_{i.token()}, ref_(&owned_) {}      // NOLINT
  Interp(const Type& t) : ref_(&t.tokens) {}                        // NOLINT
  Interp(const Visibility& v) : ref_(&v.tokens) {}                  // NOLINT
  Interp(const Expr& e) : ref_(&e.tokens) {}                        // NOLINT
  Interp(const std::optional<TokenStream>& s) : ref_(s ? &*s : &owned_) {}  // NOLINT: absent prints nothing

  Interp(const Interp&) = delete;
  Interp& operator=(const Interp&) = delete;

  const TokenStream& tokens() const { return *ref_; }

 private:
  TokenStream owned_;
  const TokenStream* ref_;
};

struct Arg {
  std::string_view name;
  Interp value;
};

class Template {
 public:
  // Lexes the source; an unlexable template, or one that writes a `#(...)`
  // repetition, is an internal error. A `#` before anything but an
  // identifier stays literal.
  explicit Template(std::string_view source);

  TokenStream expand(std::initializer_list<Arg> args) const;
  void expand_into(TokenStream& out, std::initializer_list<Arg> args) const;

 private:
  TokenStream tokens_;  // placeholders are Punct('#') tokens whose text is the name
  std::vector<std::string> names_;  // distinct placeholder names; a placeholder's span is its index here
};

// --- token builders (call-site span unless one is given) ---

TokenTree make_ident(std::string_view text, SpanId span = kCallSite);
// `"text"` with Rust escapes.
std::string string_literal(std::string_view text);
TokenTree lit_str(std::string_view text, SpanId span = kCallSite);
TokenTree lit_int(std::uint64_t value, SpanId span = kCallSite);    // `3`
TokenTree lit_usize(std::uint64_t value, SpanId span = kCallSite);  // `3usize`
TokenTree lit_u8(std::uint64_t value, SpanId span = kCallSite);     // `3u8`
// A run of punctuation characters, joint within the run: punct_seq("::").
TokenStream punct_seq(std::string_view chars, SpanId span = kCallSite);
// A lifetime: `'a` (quote joint, then the identifier).
TokenStream lifetime(std::string_view name, SpanId span = kCallSite);
TokenTree group(Delimiter delimiter, TokenStream stream, SpanId span = kCallSite);

// The streams separated by `sep`, no trailing separator.
TokenStream join(const std::vector<TokenStream>& items, char sep = ',');
// Each stream followed by `sep`.
TokenStream join_terminated(const std::vector<TokenStream>& items, char sep = ';');

}  // namespace tessera
