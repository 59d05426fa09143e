#include "host/cli/format.h"

#include "host/cli/layout.h"
#include "host/cli/rustfmt.h"
#include "host/lexer.h"

namespace tessera::cli {

namespace {

// Drops trailing commas (before a closing delimiter, a closing `>`, or the
// end of a where clause) and empty statements, and forgets the spacing of
// punctuation before a lifetime, recursively.
TokenStream normalized(const TokenStream& s) {
  TokenStream out;
  out.reserve(s.size());
  bool in_where = false;
  for (const TokenTree& t : s) {
    const bool empty_statement = t.is_punct(';') && (out.empty() || out.back().is_punct(';'));
    if (empty_statement) continue;
    const bool where_end = in_where && (t.is_punct(';') || t.is_group(Delimiter::Brace));
    if ((t.is_punct('>') || where_end) && !out.empty() && out.back().is_punct(',')) out.pop_back();
    if (t.is_ident("where")) in_where = true;
    if (where_end) in_where = false;
    if (t.is_group()) {
      out.push_back(TokenTree::group(t.delimiter, normalized(t.stream), t.span));
    } else {
      out.push_back(t);
      // `;` joins no operator, so whether it touches the next token is noise.
      if (t.is_punct(';')) out.back().spacing = Spacing::Alone;
    }
  }
  if (!out.empty() && out.back().is_punct(',')) out.pop_back();
  // No operator ends in `'`, so whether a punctuation touches a lifetime
  // (`'a:'b`, `+'a`) is noise too.
  for (std::size_t i = 0; i + 1 < out.size(); ++i)
    if (out[i].is_punct() && out[i + 1].is_punct('\'')) out[i].spacing = Spacing::Alone;
  return out;
}

}  // namespace

bool same_program_tokens(const TokenStream& a, const TokenStream& b) {
  return tokens_equal(normalized(a), normalized(b));
}

std::string format_tokens(const TokenStream& tokens, bool use_rustfmt) {
  std::string text = layout(tokens);
  if (!use_rustfmt) return text;
  std::optional<std::string> formatted = run_rustfmt(text);
  if (!formatted) return text;
  LexResult relexed = lex(*formatted);
  if (!relexed.ok() || !same_program_tokens(relexed.tokens, tokens)) return text;
  return *formatted;
}

}  // namespace tessera::cli
