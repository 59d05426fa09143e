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
#include <utility>
#include <vector>

#include "host/syntax.h"
#include "host/tokens.h"

namespace tessera {

// A value to interpolate. Streams and tokens passed by lvalue are referenced,
// not copied; they must outlive the expand() call (they always do in an
// argument list).
class Interp {
 public:
  Interp(const TokenStream& s) : first_(s.begin()), last_(s.end()) {}  // NOLINT
  Interp(TokenStream&& s)                                              // NOLINT
      : owned_(std::move(s)), first_(std::as_const(owned_).begin()), last_(first_ + owned_.size()) {}
  Interp(const TokenTree& t) : first_(&t), last_(&t + 1) {}                       // NOLINT
  Interp(TokenTree&& t) : one_(std::move(t)), first_(&one_), last_(&one_ + 1) {}  // NOLINT
  Interp(const Ident& i) : one_(i.token()), first_(&one_), last_(&one_ + 1) {}    // NOLINT
  Interp(const Type& t) : Interp(t.tokens) {}                                     // NOLINT
  Interp(const Visibility& v) : Interp(v.tokens) {}                               // NOLINT
  Interp(const Expr& e) : Interp(e.tokens) {}                                     // NOLINT
  Interp(const std::optional<TokenStream>& s)                                     // NOLINT: absent prints nothing
      : first_(s ? s->begin() : nullptr), last_(s ? s->end() : nullptr) {}

  Interp(const Interp&) = delete;
  Interp& operator=(const Interp&) = delete;

  const TokenTree* begin() const { return first_; }
  const TokenTree* end() const { return last_; }
  std::size_t size() const { return static_cast<std::size_t>(last_ - first_); }

 private:
  TokenStream owned_;
  TokenTree one_;
  const TokenTree* first_;
  const TokenTree* last_;
};

struct Arg {
  std::string_view name;
  Interp value;
};

class Template {
 public:
  // Lexes the source; an unlexable template, or one that writes a `#(...)`
  // repetition, is an internal error. A `#` before anything but an
  // identifier stays literal. The lexed tokens are kept for the rest of the
  // process (shared by every template with the same source), so expansions
  // copy them without counting references.
  explicit Template(std::string_view source);

  TokenStream expand(std::initializer_list<Arg> args) const;
  void expand_into(TokenStream& out, std::initializer_list<Arg> args) const;

  struct Compiled;

 private:
  const Compiled* compiled_;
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
// The elements of a tuple: `A, B`, or `A,` for one (a tuple, not parentheses).
TokenStream tuple_elems(const std::vector<TokenStream>& items);
// Each stream followed by `sep`.
TokenStream join_terminated(const std::vector<TokenStream>& items, char sep = ';');

}  // namespace tessera
