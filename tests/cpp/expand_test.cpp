// tessera-expand's expansion of whole files: the snapshots in tests/expand,
// how macro uses are found and rewritten, and how failures are reported.
// TESSERA_UPDATE_SNAPSHOTS=1 rewrites each <name>.expanded.rs from its <name>.rs.
#include "adapters/cli/expand.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "adapters/cli/items.h"
#include "adapters/cli/layout.h"
#include "adapters/cli/trees.h"
#include "syntax/diagnostics.h"
#include "syntax/lexer.h"
#include "tests/cpp/shared_corpus.h"
#include "tests/cpp/test_util.h"

namespace tessera::cli {
namespace {

using testing::lex_ok;
using testing::str;

// Each test's tokens live in an arena of its own.
class ExpandSnapshots : public testing::ArenaTest {};
class ExpandFile : public testing::ArenaTest {};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string describe(const std::vector<Diagnostic>& diagnostics) {
  std::string out;
  for (const Diagnostic& d : diagnostics) out += "\n  " + d.message + (d.help ? " (" + *d.help + ")" : "");
  return out;
}

TEST_F(ExpandSnapshots, EachInputExpandsToItsSnapshot) {
  const char* names[] = {"ule_derive",        "varule_derive",     "make_ule_struct",
                         "make_ule_enum",     "make_ule_flags",    "make_varule_single",
                         "make_varule_multi", "make_varule_flags", "nested_module"};
  const char* update = std::getenv("TESSERA_UPDATE_SNAPSHOTS");
  const bool updating = update != nullptr && std::string(update) == "1";
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string base = std::string(TESSERA_EXPAND_DIR) + "/" + name;
    Expansion expansion = expand_file(lex_ok(read_file(base + ".rs")));
    ASSERT_TRUE(expansion.ok()) << describe(expansion.diagnostics);
    const std::string printed = layout(expansion.tokens);
    EXPECT_TRUE(tokens_equal(lex_ok(printed), expansion.tokens)) << "the layout does not re-lex to the expansion";
    if (updating) {
      std::ofstream(base + ".expanded.rs", std::ios::binary) << printed;
      continue;
    }
    EXPECT_TOKENS(expansion.tokens, read_file(base + ".expanded.rs"));
  }
}

// Whether any macro ran on the file: its tokens changed.
bool expands(std::string_view source) {
  Tokens input = lex_ok(source);
  Expansion e = expand_file(input);
  return !e.ok() || !tokens_equal(e.tokens, input);
}

TEST_F(ExpandFile, RecognisesTheMacrosBareAndByTheirPaths) {
  const struct {
    const char* source;
    bool expands;
  } cases[] = {
      {"#[derive(ULE)] #[repr(transparent)] struct A(u8);", true},
      {"#[derive(tessera::ule::ULE)] #[repr(transparent)] struct A(u8);", true},
      {"#[derive(::tessera::ule::VarULE)] #[repr(transparent)] struct A(str);", true},
      {"#[derive(tessera_derive::ULE)] #[repr(transparent)] struct A(u8);", true},
      {"#[make_ule(AULE)] struct A(u8);", true},
      {"#[tessera::make_varule(AULE)] struct A<'a>(&'a str);", true},
      {"#[::tessera::make_ule(AULE)] struct A(u8);", true},
      // Not ours: other crates' macros of the same name, helper attributes,
      // derives written as attributes and attributes written as derives.
      {"#[derive(serde::ULE)] struct A(u8);", false},
      {"#[other::make_ule(AULE)] struct A(u8);", false},
      {"#[tessera::derive(ULE)] struct A(u8);", false},
      {"#[ULE] struct A(u8);", false},
      {"#[derive(make_ule)] struct A(u8);", false},
      {"#[doc = \"#[derive(ULE)]\"] struct A(u8);", false},
  };
  for (const auto& c : cases) EXPECT_EQ(expands(c.source), c.expands) << c.source;
}

TEST_F(ExpandFile, RemovesOnlyOurDerivesAndAppendsTheirOutputAfterTheItem) {
  Expansion mixed = expand_file(lex_ok("#[derive(Clone, ULE, Copy)] #[repr(transparent)] struct A(u8); fn f() {}"));
  ASSERT_TRUE(mixed.ok()) << describe(mixed.diagnostics);
  Tokens derive_output = entry::ule_derive(lex_ok("#[derive(Clone, Copy)] #[repr(transparent)] struct A(u8);"));
  Tokens expected =
      concat({lex_ok("#[derive(Clone, Copy)] #[repr(transparent)] struct A(u8);"), derive_output, lex_ok("fn f() {}")});
  EXPECT_TRUE(tokens_equal(mixed.tokens, expected)) << str(to_string(mixed.tokens));

  // A list left empty takes its attribute along; both derives run, in order.
  Expansion both =
      expand_file(lex_ok("#[derive(ULE)] #[derive(VarULE)] #[repr(C, packed)] struct B { a: u8, b: [u8] }"));
  ASSERT_TRUE(both.ok()) << describe(both.diagnostics);
  Tokens item = lex_ok("#[repr(C, packed)] struct B { a: u8, b: [u8] }");
  Tokens expected_both = concat({item, entry::ule_derive(item), entry::varule_derive(item)});
  EXPECT_TRUE(tokens_equal(both.tokens, expected_both)) << str(to_string(both.tokens));
}

TEST_F(ExpandFile, LeavesEveryOtherKindOfItemAsWritten) {
  // Items whose ends are easy to misjudge, around a derive that must still be
  // found and expanded in place.
  const std::string others = R"(
    #![allow(unused)]
    extern crate alloc;
    use std::{borrow::Cow, fmt};
    const C: Cfg = Cfg { a: 1 };
    static S: [u8; 2] = { [0, 1] };
    impl<T: Tr<{ N }>> X<T> for Y where T: Fn() -> u8 {}
    macro_rules! m { () => {}; }
    m!(a; b);
    m! { c }
    pub(crate) const unsafe extern "C" fn f() -> impl Fn() { || {} }
    extern "C" { fn g(); }
    type T = dyn Fn(u8) -> u8;
    mod decl;
  )";
  const std::string item = "#[repr(transparent)] struct A(u8);";
  Expansion e = expand_file(lex_ok(others + "#[derive(ULE)]" + item + others));
  ASSERT_TRUE(e.ok()) << describe(e.diagnostics);
  Tokens expected = concat({lex_ok(others + item), entry::ule_derive(lex_ok(item)), lex_ok(others)});
  EXPECT_TRUE(tokens_equal(e.tokens, expected)) << str(to_string(e.tokens));
}

TEST_F(ExpandFile, SplitsEveryCorpusItemAsOneItem) {
  TESSERA_OPEN_CORPUS_OR_SKIP(corpus);
  // Each line is a JSON object; its "raw" member is the item as lexed from its source.
  std::vector<Tokens> items;
  TokenBuf file;
  for (std::string line; std::getline(corpus, line);) {
    std::optional<std::string> raw = ::tessera::testing::corpus_member(line, "raw");
    ASSERT_TRUE(raw) << line;
    items.push_back(lex_ok(*raw));
    file.append(items.back());
  }
  std::vector<RawItem> split = split_items(file.view());
  ASSERT_EQ(split.size(), items.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    ASSERT_TRUE(tokens_equal(split[i].tokens(), items[i])) << "item " << i << ": " << str(to_string(items[i]));
}

// A registry whose ULE derive aborts and whose make_ule emits two errors, one
// at the call site.
Tokens aborting_derive(Tokens) { internal_abort("Already verified that struct is not empty"); }
Tokens two_errors(Tokens, Tokens item) {
  return concat({to_compile_error(Error{"first", SpanRange{item[0].span, item.back().span}}),
                 to_compile_error(Error{"second", SpanRange{}})});
}
const MacroDescriptor kFakeMacros[] = {
    {MacroKind::Derive, "ULE", &aborting_derive, nullptr},
    {MacroKind::Attribute, "make_ule", nullptr, &two_errors},
};

TEST_F(ExpandFile, ReportsAbortsAndEveryCompileErrorWithTheirSpans) {
  SpanTable spans;
  const Tokens tokens = lex_ok("#[derive(Clone, ULE)] struct A; #[make_ule(X)] struct B;", &spans);
  ASSERT_FALSE(tokens.empty());
  const Trees s(tokens);  // indexed by tree, as the spans below are
  Expansion e = expand_file(tokens, kFakeMacros);
  ASSERT_EQ(e.diagnostics.size(), 3u);

  EXPECT_EQ(e.diagnostics[0].message, "proc-macro derive panicked");
  EXPECT_EQ(e.diagnostics[0].help, "message: Already verified that struct is not empty");
  const Token& ule = Trees(Trees(s.inner(1)).inner(1))[2];  // `ULE` inside `derive(...)`
  EXPECT_EQ(e.diagnostics[0].span.first, ule.span);
  EXPECT_EQ(e.diagnostics[0].span.last, ule.span);

  // `first` covers the item given to make_ule: `struct B;` without the attribute.
  EXPECT_EQ(e.diagnostics[1].message, "first");
  EXPECT_EQ(e.diagnostics[1].span.first, s[7].span);
  EXPECT_EQ(e.diagnostics[1].span.last, s[9].span);
  // `second` was at the call site, which is the whole attribute.
  EXPECT_EQ(e.diagnostics[2].message, "second");
  EXPECT_EQ(e.diagnostics[2].span.first, s[5].span);
  EXPECT_EQ(e.diagnostics[2].span.last, s[6].span);
}

}  // namespace
}  // namespace tessera::cli
