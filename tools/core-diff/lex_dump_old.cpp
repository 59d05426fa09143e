// Lexes every input with the current core's lexer and prints one line per
// token (and per lex error) for lex_dump_new's output to be diffed against.
#include <cstdio>

#include "host/lexer.h"
#include "tools/core-diff/inputs.h"

namespace {

using namespace tessera;

struct Counts {
  std::size_t sources = 0, tokens = 0, errors = 0;
};

// dump() handles groups itself and never passes one here, so "group" does not appear in the
// output.
const char* kind_name(TokenTree::Kind k) {
  switch (k) {
    case TokenTree::Kind::Ident:
      return "ident";
    case TokenTree::Kind::Punct:
      return "punct";
    case TokenTree::Kind::Literal:
      return "literal";
    case TokenTree::Kind::Group:
      break;
  }
  return "group";
}

// Takes the kind as text because one group tree prints two lines, "open" and "close", with the
// same span and delimiter. The format string must stay identical to the one in lex_dump_new, or
// every token line would differ.
void token_line(const char* kind, const TokenTree& t, const SpanTable& spans) {
  const SourceSpan& s = spans.at(t.span);
  std::printf("%s ch=%s text=%s raw=%d spacing=%d delim=%d span=%u [%zu %zu %zu:%zu %zu:%zu]\n", kind,
              core_diff::escaped(&t.ch, 1).c_str(), core_diff::escaped(t.text.data(), t.text.size()).c_str(),
              t.raw ? 1 : 0, static_cast<int>(t.spacing), static_cast<int>(t.delimiter), t.span, s.lo, s.hi, s.line,
              s.column, s.end_line, s.end_column);
}

// Flattens the tree by recursion, one call per level of nesting.
void dump(const TokenStream& stream, const SpanTable& spans, Counts& counts) {
  for (const TokenTree& t : stream) {
    if (t.kind != TokenTree::Kind::Group) {
      ++counts.tokens;
      token_line(kind_name(t.kind), t, spans);
      continue;
    }
    // A group counts as two tokens, so `(a)` adds 3 in all, as in a flat stream with separate Open
    // and Close tokens.
    counts.tokens += 2;
    token_line("open", t, spans);
    // Has to run between the two lines, so that the contents appear in source order.
    dump(t.stream, spans, counts);
    token_line("close", t, spans);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Counts counts;
  for (const core_diff::Input& input : core_diff::read_inputs(argc, argv)) {
    ++counts.sources;
    std::printf("== %s\n", input.label.c_str());
    // A new table for each input, so span ids and the count below do not carry over from the
    // previous source.
    SpanTable spans;
    LexResult result = lex(input.text, &spans);
    if (!result.ok()) {
      ++counts.errors;
      // Read only in this branch, where ok() has said that there is an error.
      const LexError& e = *result.error;
      std::printf("error message=%s offset=%zu line=%zu column=%zu\n",
                  core_diff::escaped(e.message.data(), e.message.size()).c_str(), e.offset, e.line, e.column);
    } else {
      dump(result.tokens, spans, counts);
    }
    std::printf("spans %zu\n", spans.size());
  }
  std::printf("sources %zu, tokens %zu, lex errors %zu\n", counts.sources, counts.tokens, counts.errors);
  return 0;
}
