// Quasi-quotation: generators write the code they emit as Rust source in a
// template; `#name` interpolates a named argument; `#[` and `#!` stay literal.
// A template is lexed once (keep it in a function-local static) into the
// permanent arena; its fixed tokens carry the call-site span, interpolated
// tokens keep their own. Repetitions are C++ loops plus the join helpers.
//
//   static const Template tpl(R"(
//       if bytes.len() < #size_const {
//           return Err(tessera::TesseraError::parse::<#name>());
//       }
//   )");
//   Tokens out = tpl.expand({{"name", name}, {"size_const", size_const}});
#pragma once

#include <cstdint>
#include <initializer_list>

#include "syntax/syntax.h"
#include "syntax/tokens.h"

namespace tessera {

// One named template argument: a slice of tokens, or one token held in the
// argument itself. Plain data, so an argument list costs no constructors.
struct Arg {
  Str name;
  Tokens value;
  union {  // set only by the one-token constructors, as most arguments are slices
    Token single;
  };
  bool is_single = false;

  Arg(Str n, Tokens v) : name(n), value(v) {}
  Arg(Str n, const Token& t) : name(n), single(t), is_single(true) {}
  Arg(Str n, const Ident& i) : name(n), single(i.token()), is_single(true) {}
  Arg(Str n, const Type& t) : name(n), value(t.tokens) {}
  Arg(Str n, const Visibility& v) : name(n), value(v.tokens) {}
  Arg(Str n, const Expr& e) : name(n), value(e.tokens) {}

  Tokens tokens() const { return is_single ? one(single) : value; }
};

class Template {
 public:
  // A template from a string literal is constant-initialised (a static one
  // needs no guard) and lexed on its first expansion. An unlexable template,
  // or one that writes a `#(...)` repetition, is an internal error when it is
  // expanded. A `#` before anything but an identifier stays literal.
  consteval Template(const char* source) : source_(source) {}  // NOLINT: string literals
  // Lexes a copy of `source` at once, for sources that do not outlive the template.
  explicit Template(Str source);

  Tokens expand(std::initializer_list<Arg> args) const;
  void expand_into(TokenBuf& out, std::initializer_list<Arg> args) const;

  struct Compiled;

 private:
  // The compiled form; the first expansion compiles it.
  const Compiled& compiled() const {
    if (const Compiled* done = __atomic_load_n(&compiled_, __ATOMIC_ACQUIRE)) return *done;
    return compile_first();
  }
  const Compiled& compile_first() const;

  Str source_;
  mutable const Compiled* compiled_ = nullptr;  // set once, by the first expansion or the constructor
};

// --- token builders (call-site span unless one is given) ---

// An identifier; `r#name` makes a raw one. Anything else is an internal error.
Token make_ident(Str text, SpanId span = kCallSite);
Token lit_str(Str text, SpanId span = kCallSite);
Token lit_int(std::uint64_t value, SpanId span = kCallSite);    // `3`
Token lit_usize(std::uint64_t value, SpanId span = kCallSite);  // `3usize`
Token lit_u8(std::uint64_t value, SpanId span = kCallSite);     // `3u8`
// A run of punctuation characters, joint within the run: punct_seq("::").
Tokens punct_seq(Str chars, SpanId span = kCallSite);
// A lifetime: `'a` (quote joint, then the identifier).
Tokens lifetime(Str name, SpanId span = kCallSite);

// The slices separated by `sep`, no trailing separator.
Tokens join(const Vec<Tokens>& items, char sep = ',');
// The same, appended to `out` (the tokens already there are left as they are).
void join_into(TokenBuf& out, const Vec<Tokens>& items, char sep = ',');
// The elements of a tuple: `A, B`, or `A,` for one (a tuple, not parentheses).
Tokens tuple_elems(const Vec<Tokens>& items);
// Each slice followed by `sep`.
Tokens join_terminated(const Vec<Tokens>& items, char sep = ';');

}  // namespace tessera
