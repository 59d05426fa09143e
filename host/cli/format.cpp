#include "host/cli/format.h"

#include "host/cli/layout.h"
#include "host/cli/rustfmt.h"
#include "host/lexer.h"

namespace tessera::cli {

namespace {

// Drops trailing commas (before a closing delimiter or a closing `>`) and
// empty statements, recursively.
TokenStream normalized(const TokenStream& s) {
  TokenStream out;
  out.reserve(s.size());
  for (const TokenTree& t : s) {
    const bool empty_statement = t.is_punct(';') && (out.empty() || out.back().is_punct(';'));
    if (empty_statement) continue;
    if (t.is_punct('>') && !out.empty() && out.back().is_punct(',')) out.pop_back();  // `Tr<A, B,>`
    if (t.is_group()) {
      out.push_back(TokenTree::group(t.delimiter, normalized(t.stream), t.span));
    } else {
      out.push_back(t);
      // `;` joins no operator, so whether it touches the next token is noise.
      if (t.is_punct(';')) out.back().spacing = Spacing::Alone;
    }
  }
  if (!out.empty() && out.back().is_punct(',')) out.pop_back();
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
