// Lexes every input with the new core's lexer and prints one line per token
// (and per lex error) in lex_dump_old's format, for the two to be diffed.
#include <cstdio>

#include "syntax/lexer.h"
#include "tools/core-diff/inputs.h"

namespace {

using namespace tessera;

// Totals over all inputs for the last line; a source that fails to lex adds to `errors` but adds
// no tokens.
struct Counts {
  std::size_t sources = 0, tokens = 0, errors = 0;
};

// There is no default, so a compiler can warn about a new kind; Close leaves the switch for the
// final return.
const char* kind_name(TokenKind k) {
  switch (k) {
    case TokenKind::Ident:
      return "ident";
    case TokenKind::Punct:
      return "punct";
    case TokenKind::Literal:
      return "literal";
    case TokenKind::Open:
      return "open";
    case TokenKind::Close:
      break;
  }
  return "close";
}

// The stream is flat: `(a)` gives open, ident and close, three tokens.
void dump(Tokens tokens, const SpanTable& spans, Counts& counts) {
  for (const Token& t : tokens) {
    ++counts.tokens;
    const SourceSpan& s = spans.at(t.span);
    // Enums are printed as numbers, so the two dumps agree only while both cores number them
    // alike. A zero `ch` prints as \x00.
    std::printf("%s ch=%s text=%s raw=%d spacing=%d delim=%d span=%u [%zu %zu %zu:%zu %zu:%zu]\n", kind_name(t.kind),
                core_diff::escaped(&t.ch, 1).c_str(), core_diff::escaped(t.text.ptr, t.text.len).c_str(), t.raw ? 1 : 0,
                static_cast<int>(t.spacing), static_cast<int>(t.delimiter), t.span, s.lo, s.hi, s.line, s.column,
                s.end_line, s.end_column);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Counts counts;
  for (const core_diff::Input& input : core_diff::read_inputs(argc, argv)) {
    ++counts.sources;
    std::printf("== %s\n", input.label.c_str());
    // One scope per input, declared before the tokens so that it outlives them.
    ArenaScope scope;
    SpanTable spans;
    Tokens tokens;
    if (const LexError* e = lex(Str(input.text.data(), input.text.size()), tokens, &spans)) {
      ++counts.errors;
      std::printf("error message=%s offset=%zu line=%zu column=%zu\n",
                  core_diff::escaped(e->message.ptr, e->message.len).c_str(), e->offset, e->line, e->column);
    } else {
      dump(tokens, spans, counts);
    }
    // Printed after an error too, so the diff also compares the spans recorded up to the failure.
    std::printf("spans %zu\n", spans.size());
  }
  std::printf("sources %zu, tokens %zu, lex errors %zu\n", counts.sources, counts.tokens, counts.errors);
  // Lex errors are part of the output to compare, so they do not change the exit status.
  return 0;
}
