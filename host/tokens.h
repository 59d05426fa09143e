// Token model mirroring rustc's proc_macro: identifiers, punctuation, literals
// and delimited groups, each carrying a span id into the host's span table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessera {

// Index into the host's span table. 0 is the macro call site.
using SpanId = std::uint32_t;
inline constexpr SpanId kCallSite = 0;

enum class Delimiter : std::uint8_t { Parenthesis, Brace, Bracket, None };
enum class Spacing : std::uint8_t { Alone, Joint };

struct TokenTree;
using TokenStream = std::vector<TokenTree>;

struct TokenTree {
  enum class Kind : std::uint8_t { Ident, Punct, Literal, Group };

  Kind kind = Kind::Punct;
  Spacing spacing = Spacing::Alone;          // Punct only
  Delimiter delimiter = Delimiter::None;     // Group only
  bool raw = false;                          // Ident only: written `r#text`
  char ch = 0;                               // Punct only
  SpanId span = kCallSite;                   // Group: the whole group
  std::string text;                          // Ident (without `r#`), Literal (verbatim)
  TokenStream stream;                        // Group contents

  static TokenTree ident(std::string text, SpanId span = kCallSite, bool raw = false);
  static TokenTree punct(char ch, Spacing spacing = Spacing::Alone, SpanId span = kCallSite);
  static TokenTree literal(std::string text, SpanId span = kCallSite);
  static TokenTree group(Delimiter delimiter, TokenStream stream, SpanId span = kCallSite);

  bool is_ident() const { return kind == Kind::Ident; }
  bool is_ident(std::string_view t) const { return kind == Kind::Ident && !raw && text == t; }
  bool is_punct() const { return kind == Kind::Punct; }
  bool is_punct(char c) const { return kind == Kind::Punct && ch == c; }
  bool is_literal() const { return kind == Kind::Literal; }
  bool is_group() const { return kind == Kind::Group; }
  bool is_group(Delimiter d) const { return kind == Kind::Group && delimiter == d; }
};

// Appends `from` to `to`.
void append(TokenStream& to, const TokenStream& from);
void append(TokenStream& to, TokenStream&& from);

// Sets every span in the stream (recursively) to `span`.
void respan(TokenStream& stream, SpanId span);

// Structural equality ignoring spans. Spacing is compared only where it is
// observable: on a punctuation character followed by another one.
bool tokens_equal(const TokenStream& a, const TokenStream& b);

// Source text that lexes back to exactly these tokens: tokens separated by
// single spaces, except after a joint punctuation character.
std::string to_string(const TokenStream& stream);
std::string to_string(const TokenTree& tree);

}  // namespace tessera
