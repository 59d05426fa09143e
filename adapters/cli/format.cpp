#include "adapters/cli/format.h"

#include "adapters/cli/layout.h"
#include "adapters/cli/rustfmt.h"
#include "adapters/cli/trees.h"
#include "syntax/lexer.h"

namespace tessera::cli {

namespace {

// Drops trailing commas (before a closing delimiter, a closing `>`, or the
// end of a where clause) and empty statements, and forgets the spacing of
// punctuation before a lifetime, recursively. Appends one level to `out`.
void normalize_into(Tokens tokens, TokenBuf& out) {
  const Trees s(tokens);
  const std::uint32_t start = out.size();  // this level's first token in `out`
  std::uint32_t last = 0;                  // this level's last tree in `out`, when out.size() > start
  bool in_where = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const Token& t = s[i];
    const bool empty = out.size() == start;
    const bool empty_statement = t.is_punct(';') && (empty || out[last].is_punct(';'));
    if (empty_statement) continue;
    const bool where_end = in_where && (t.is_punct(';') || t.is_open(Delimiter::Brace));
    // A comma is a leaf, so it is the last token when it is the last tree.
    if ((t.is_punct('>') || where_end) && !empty && out[last].is_punct(',')) out.truncate(out.size() - 1);
    if (t.is_ident("where")) in_where = true;
    if (where_end) in_where = false;
    last = out.size();
    if (t.is_open()) {
      out.open(t.delimiter, t.span);
      normalize_into(s.inner(i), out);
      out.close();
    } else {
      out.push(t);
      // `;` joins no operator, so whether it touches the next token is noise.
      if (t.is_punct(';')) out.back().spacing = Spacing::Alone;
    }
  }
  if (out.size() > start && out.back().is_punct(',')) out.truncate(out.size() - 1);
  // No operator ends in `'`, so whether a punctuation touches a lifetime
  // (`'a:'b`, `+'a`) is noise too. A punctuation is a leaf: the token after
  // it starts the next tree of the level, or closes the level.
  for (std::uint32_t i = start; i + 1 < out.size(); ++i)
    if (out[i].is_punct() && out[i + 1].is_punct('\'')) out[i].spacing = Spacing::Alone;
}

Tokens normalized(Tokens s) {
  TokenBuf out;
  out.reserve(s.size());
  normalize_into(s, out);
  return out.view();
}

}  // namespace

bool same_program_tokens(Tokens a, Tokens b) { return tokens_equal(normalized(a), normalized(b)); }

std::string format_tokens(Tokens tokens, bool use_rustfmt) {
  std::string text = layout(tokens);
  if (!use_rustfmt) return text;
  std::optional<std::string> formatted = run_rustfmt(text);
  if (!formatted) return text;
  Tokens relexed;
  if (lex(Str(formatted->data(), formatted->size()), relexed) != nullptr || !same_program_tokens(relexed, tokens))
    return text;
  return *formatted;
}

}  // namespace tessera::cli
