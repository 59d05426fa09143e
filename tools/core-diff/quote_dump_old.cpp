// Expands the cases of quote_cases.h with the current core's templates and
// runs its builders, printing every token (flat: a group as an open line, its
// contents and a close line) or the internal error; quote_dump_new prints the
// same for the new core, and the two outputs are diffed.
#include <cstdio>
#include <string>
#include <vector>

#include "host/diagnostics.h"
#include "host/lexer.h"
#include "host/quote.h"
#include "tools/core-diff/quote_cases.h"

namespace {

using namespace tessera;

// Expands every template case and runs every builder, printing the resulting token trees as flat
// lines. Results reach dump() only once the call has returned, so a call that throws InternalError
// leaves a single abort line and no tokens. Each call that may throw has its own try block, which
// lets the calls after it still run. The two counters grow in dump() and abort_line(), and main
// prints them last.
std::size_t g_tokens = 0, g_aborts = 0;

void dump(const TokenStream& s) {
  for (const TokenTree& t : s) {
    ++g_tokens;
    switch (t.kind) {
      case TokenTree::Kind::Ident:
        std::printf("  ident %s raw=%d span=%u\n", core_diff::escaped(t.text.view().data(), t.text.size()).c_str(),
                    t.raw ? 1 : 0, t.span);
        break;
      case TokenTree::Kind::Punct:
        std::printf("  punct %c spacing=%d span=%u\n", t.ch, static_cast<int>(t.spacing), t.span);
        break;
      case TokenTree::Kind::Literal:
        std::printf("  literal %s span=%u\n", core_diff::escaped(t.text.view().data(), t.text.size()).c_str(), t.span);
        break;
      case TokenTree::Kind::Group:
        // One tree node stands for both delimiters, so the close line is written from the same
        // node with the same span. It is counted separately below: "(y)" makes three tokens, as it
        // would in a flat list.
        std::printf("  open %d span=%u\n", static_cast<int>(t.delimiter), t.span);
        dump(t.stream);
        std::printf("  close %d span=%u\n", static_cast<int>(t.delimiter), t.span);
        ++g_tokens;
        break;
    }
  }
}

void abort_line(const InternalError& e) {
  ++g_aborts;
  // what() is a C string: the message up to a NUL byte, as the C ABI hands it over.
  std::printf("  abort %s\n", core_diff::escaped(e.what(), std::string(e.what()).size()).c_str());
}

// Spans in flat order from `next`, a group's Close sharing its Open's.
void number_spans(TokenStream& s, SpanId& next) {
  for (TokenTree& t : s) {
    t.span = next++;
    if (t.is_group()) number_spans(t.stream, next);
  }
}

TokenStream value_of(std::size_t index) {
  const core_diff::ValueSpec& spec = core_diff::value_specs()[index];
  LexResult r = lex(spec.source);
  if (!r.ok()) {
    // A value that fails to lex is a mistake in the table and not a result to compare, so the run
    // ends with status 1.
    std::printf("value %s does not lex\n", spec.source);
    std::exit(1);
  }
  TokenStream t = std::move(r.tokens);
  // Removes the last top-level tree, which for "Vec<u8>," is the comma. The tokens left keep the
  // spacing the lexer gave them while the comma was there.
  if (spec.drop_last) t.pop_back();
  // Numbering starts after the drop, at a base of its own for each value: index 2 begins at 300.
  // Spans in an expansion thus show which argument a token came from.
  SpanId next = static_cast<SpanId>(100 * (index + 1));
  number_spans(t, next);
  return t;
}

// The argument list is written out in braces at each call, so its length is fixed in the code and
// every count needs a case. The default stands for five, the most that quote_cases.h produces:
// four names and one extra.
TokenStream expand(const Template& tpl, const std::vector<std::string>& n, const std::vector<TokenStream>& v) {
  switch (n.size()) {
    case 0:
      return tpl.expand({});
    case 1:
      return tpl.expand({{n[0], v[0]}});
    case 2:
      return tpl.expand({{n[0], v[0]}, {n[1], v[1]}});
    case 3:
      return tpl.expand({{n[0], v[0]}, {n[1], v[1]}, {n[2], v[2]}});
    case 4:
      return tpl.expand({{n[0], v[0]}, {n[1], v[1]}, {n[2], v[2]}, {n[3], v[3]}});
    default:
      return tpl.expand({{n[0], v[0]}, {n[1], v[1]}, {n[2], v[2]}, {n[3], v[3]}, {n[4], v[4]}});
  }
}

void run_templates() {
  std::size_t index = 0;
  for (const core_diff::QuoteCase& c : core_diff::quote_cases()) {
    std::printf("== template %zu: %s\n", index++, core_diff::escaped(c.source.data(), c.source.size()).c_str());
    std::vector<std::string> names;
    std::vector<TokenStream> values;
    for (const auto& [name, value] : c.args) {
      names.push_back(name);
      // Lexed before the try block, since only the template and its expansion are under test.
      values.push_back(value_of(value));
    }
    try {
      // Building the template is inside the try as well, so an error in its source text gives an
      // abort line just like one in its arguments.
      Template tpl(c.source);
      dump(expand(tpl, names, values));
    } catch (const InternalError& e) {
      abort_line(e);
    }
  }
}

void run_builders() {
  for (const std::string& text : core_diff::builder_texts()) {
    std::printf("== builders of %s\n", core_diff::escaped(text.data(), text.size()).c_str());
    // The two calls return separate strings with the same contents; data() of one and size() of
    // the other stay usable until the whole printf statement ends.
    std::printf("  string_literal %s\n",
                core_diff::escaped(string_literal(text).data(), string_literal(text).size()).c_str());
    try {
      // Each builder gets a different span number, 3 to 8 across this loop, so a token that
      // carries the wrong span stands out.
      dump(TokenStream{make_ident(text, 3)});
    } catch (const InternalError& e) {
      abort_line(e);
    }
    try {
      dump(punct_seq(text, 4));
    } catch (const InternalError& e) {
      abort_line(e);
    }
    try {
      dump(lifetime(text, 5));
    } catch (const InternalError& e) {
      abort_line(e);
    }
    dump(TokenStream{lit_str(text, 6)});
    dump(to_compile_error(Error{text, {7, 8}}));
  }
  for (std::uint64_t v : {0ull, 1ull, 42ull, 255ull, 256ull, 18446744073709551615ull}) {
    std::printf("== integer %llu\n", static_cast<unsigned long long>(v));
    dump(TokenStream{lit_int(v, 1), lit_usize(v, 2)});
    try {
      // 256 and the largest 64-bit value do not fit in a u8, which is why only this literal has a
      // try block.
      dump(TokenStream{lit_u8(v, 3)});
    } catch (const InternalError& e) {
      abort_line(e);
    }
  }
  const std::size_t n = core_diff::value_specs().size();
  for (char sep : {',', ';', '+', '|', '\'', 'x', '\0'}) {
    for (std::size_t first = 0; first <= n; ++first) {
      for (std::size_t count : {0, 1, 2, 3}) {
        // Runs that would pass the end of the value list are skipped. At first = 23 only counts 0
        // and 1 remain, and at first = 24 only the empty run.
        if (first + count > n) continue;
        std::vector<TokenStream> items;
        for (std::size_t i = first; i < first + count; ++i) items.push_back(value_of(i));
        // The separator is printed as a number because one of them is NUL, which would put a zero
        // byte in the output as a character.
        std::printf("== join sep=%d first=%zu count=%zu\n", sep, first, count);
        try {
          dump(join(items, sep));
        } catch (const InternalError& e) {
          abort_line(e);
        }
        try {
          dump(join_terminated(items, sep));
        } catch (const InternalError& e) {
          abort_line(e);
        }
        if (sep == ',') dump(tuple_elems(items));
      }
    }
  }
}

}  // namespace

int main() {
  run_templates();
  run_builders();
  std::printf("tokens %zu aborts %zu\n", g_tokens, g_aborts);
}
