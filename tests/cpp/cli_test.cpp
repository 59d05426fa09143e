// The tessera-expand command as users run it: options and exit statuses,
// file and single-macro modes, and rustc-style diagnostics on stderr.
#include "adapters/cli/cli.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "adapters/cli/report.h"
#include "macros/lib.h"
#include "tests/cpp/test_util.h"

namespace tessera::cli {
namespace {

using testing::lex_ok;

// Each test's tokens live in an arena of its own (the tool makes its own for each run).
class Cli : public testing::ArenaTest {};

// The exit status starts at -1, which no test here expects, so a run that never set it could not
// pass as a success.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs the whole tool inside the test process: string streams stand in for the three standard
// streams, and run_cli returns the exit status instead of ending the process. `input` is what the
// tool reads as standard input, both for the `-` argument and in single-macro mode. Left empty, it
// suits runs that stop at their options or name a file.
Outcome run(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  Outcome r;
  r.status = run_cli(args, in, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

TEST_F(Cli, HelpAndVersionGoToStdout) {
  for (const char* flag : {"--help", "-h"}) {
    Outcome r = run({flag});
    EXPECT_EQ(r.status, 0) << flag;
    // Searching backwards from position 0 can only match at index 0, so this is a prefix test; the
    // rest of the help text may change freely.
    EXPECT_EQ(r.out.rfind("Usage: tessera-expand", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
  }
  for (const char* flag : {"--version", "-V"}) {
    Outcome r = run({flag});
    EXPECT_EQ(r.status, 0) << flag;
    EXPECT_EQ(r.out, "tessera-expand 0.1.0\n");
  }
}

TEST_F(Cli, BadUsageExitsWithTwoAndSaysWhy) {
  // The messages cover both spellings of an option's value, `--macro ule` and `--macro=ULE`, and a
  // flag that takes none, where `--no-fmt=yes` is unknown as a whole. Macro names are
  // case-sensitive: `ule` is refused although `ULE` exists.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--bogus", "a.rs"}, "unknown option `--bogus`"},
      {{"--no-fmt=yes", "a.rs"}, "unknown option `--no-fmt=yes`"},
      {{}, "no input file given (use `-` for standard input)"},
      {{"a.rs", "b.rs"}, "expected one input file, got 2"},
      {{"--macro"}, "`--macro` needs a macro name (ULE, VarULE, make_ule or make_varule)"},
      {{"--macro", "ule"}, "unknown macro `ule` (expected ULE, VarULE, make_ule or make_varule)"},
      {{"--attr", "X", "a.rs"}, "`--attr` only applies together with `--macro`"},
      {{"--macro=ULE", "--attr=X"}, "`--attr` only applies to make_ule and make_varule, not ULE"},
  };
  for (const auto& c : cases) {
    Outcome r = run(c.args);
    // Status 2 is kept for wrong usage; input that cannot be read or expanded gives 1, as the
    // later tests check.
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_EQ(r.out, "");
    // The message must be the first line of stderr, whereas the hint checked next may stand
    // anywhere after it.
    EXPECT_EQ(r.err.rfind(std::string("error: ") + c.message + "\n", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("For more information, try `--help`."), std::string::npos) << r.err;
  }
}

TEST_F(Cli, FileModePrintsTheExpandedFile) {
  // A path on disk, checked against its snapshot.
  const std::string input = std::string(TESSERA_EXPAND_DIR) + "/varule_derive.rs";
  Outcome from_file = run({"--no-fmt", input});
  // Stops here on failure, since the output would be no expansion to lex and compare.
  ASSERT_EQ(from_file.status, 0) << from_file.err;
  EXPECT_EQ(from_file.err, "");
  std::ostringstream expected;
  // Copies the whole snapshot through its stream buffer. If the file cannot be opened, nothing is
  // copied and `expected` stays empty.
  expected << std::ifstream(std::string(TESSERA_EXPAND_DIR) + "/varule_derive.expanded.rs").rdbuf();
  EXPECT_TOKENS(lex_ok(from_file.out), expected.str());

  // Standard input, with other items around the macro use.
  const std::string item = "#[repr(transparent)] struct A(u8);";
  Outcome from_stdin = run({"--no-fmt", "-"}, "fn before() {}\n#[derive(ULE)]\n" + item + "\nfn after() {}\n");
  ASSERT_EQ(from_stdin.status, 0) << from_stdin.err;
  // The derive is handed the item without its `#[derive(ULE)]` line, and its output goes directly
  // after that item, before `after`. Comparing tokens rather than text leaves whitespace out of
  // the check.
  Tokens want = concat({lex_ok("fn before() {}" + item), entry::ule_derive(lex_ok(item)), lex_ok("fn after() {}")});
  EXPECT_TRUE(tokens_equal(lex_ok(from_stdin.out), want)) << from_stdin.out;
}

TEST_F(Cli, MacroModePrintsOnlyThatMacrosOutput) {
  const std::string sized = "#[repr(C, packed)] struct A { a: u8, b: u16 }";
  const std::string unsized = "struct A<'a> { id: u32, name: Cow<'a, str> }";
  const struct {
    std::vector<std::string> args;
    std::string item;
    // Made by calling the macro's entry function directly, so the test holds the tool to the
    // library's output and does not pin that output itself.
    Tokens expected;
  } cases[] = {
      {{"--macro", "ULE"}, sized, entry::ule_derive(lex_ok(sized))},
      {{"--macro", "VarULE"},
       "#[repr(transparent)] struct A(str);",
       entry::varule_derive(lex_ok("#[repr(transparent)] struct A(str);"))},
      {{"--macro", "make_ule", "--attr", "AULE"},
       "struct A(u8);",
       entry::make_ule(lex_ok("AULE"), lex_ok("struct A(u8);"))},
      {{"--macro=make_varule", "--attr=AULE"}, unsized, entry::make_varule(lex_ok("AULE"), lex_ok(unsized))},
  };
  for (const auto& c : cases) {
    // The case is const, so its arguments are copied before `--no-fmt` is added. No file is named:
    // the item comes from standard input.
    std::vector<std::string> args = c.args;
    args.push_back("--no-fmt");
    Outcome r = run(args, c.item);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(tokens_equal(lex_ok(r.out), c.expected)) << c.args[0] << ":\n" << r.out;
  }
}

TEST_F(Cli, ErrorsOfEachMacroAreShownLikeRustc) {
  // Positions count from 1 and the carets cover the reported span. In `pub struct Foo<T> {` the
  // `<` is the 15th character, hence 3:15 and three carets for `<T>`. In the tab case `b` is
  // character 10, but the tab is drawn four wide, so the carets start three places further right,
  // under place 13. The left margin widens with the line number, as 12 shows.
  const struct {
    std::vector<std::string> args;
    const char* input;
    // All of stderr but its last line; the loop below appends the summary, which is the same for
    // every case.
    const char* expected;
  } cases[] = {
      {{"-"},
       "#[derive(ULE)]\n#[repr(C, packed)]\npub struct Foo<T> {\n    a: T,\n}\n",
       "error: derive(ULE) must be applied to a struct without any generics\n"
       " --> <stdin>:3:15\n"
       "  |\n"
       "3 | pub struct Foo<T> {\n"
       "  |               ^^^\n"
       "\n"},
      // The derive list is gone from the input the derive sees, so the item
      // starts at `enum`; a node over several lines is underlined to the end
      // of its first line.
      {{"-"},
       "#[derive(VarULE)]\nenum Q {\n    A,\n}\n",
       "error: derive(VarULE) must be applied to a #[repr(C, packed)] or #[repr(transparent)] type\n"
       " --> <stdin>:2:1\n"
       "  |\n"
       "2 | enum Q {\n"
       "  | ^^^^^^^^\n"
       "\n"},
      {{"-"},
       "#[make_ule(struct)] struct A(u8);",
       "error: expected identifier, found keyword `struct`\n"
       " --> <stdin>:1:12\n"
       "  |\n"
       "1 | #[make_ule(struct)] struct A(u8);\n"
       "  |            ^^^^^^\n"
       "\n"},
      // Columns count characters, not bytes; tabs are shown as four spaces.
      {{"-"},
       "\n\n\n\n\n\n\n\n#[tessera::make_varule(WULE)]\nstruct W {\n\ta: u32,\n\t/* \u00e9 */ b: Box<u16>,\n}\n",
       "error: Cannot automatically detect corresponding VarULE type for non-str path type inside a Box\n"
       "  --> <stdin>:12:10\n"
       "   |\n"
       "12 |     /* \u00e9 */ b: Box<u16>,\n"
       "   |             ^^^^^^^^^^^\n"
       "\n"},
      // A message over two lines comes out as written.
      {{"-"},
       "#[make_varule(AULE)] struct A { a: Vec<u8, A> }",
       "error: Can only automatically detect corresponding VarULE types for path types with at most one lifetime "
       "and at most one generic parameter. VarTesseraFormat\n"
       "            types are not currently supported\n"
       " --> <stdin>:1:33\n"
       "  |\n"
       "1 | #[make_varule(AULE)] struct A { a: Vec<u8, A> }\n"
       "  |                                 ^^^^^^^^^^^^^\n"
       "\n"},
      {{"--macro", "make_varule", "--attr", "AULE, B"},
       "struct A<'a>(&'a str);",
       "error: unexpected token\n"
       " --> <--attr>:1:5\n"
       "  |\n"
       "1 | AULE, B\n"
       "  |     ^\n"
       "\n"},
      // Errors at the call site of a macro run on its own have no place.
      {{"--macro", "make_ule"}, "struct A(u8);", "error: unexpected end of input, expected identifier\n\n"},
      {{"-"},
       "struct A {\n  x: \"open }\n",
       "error: unterminated double quote string\n"
       " --> <stdin>:2:6\n"
       "  |\n"
       "2 |   x: \"open }\n"
       "  |      ^\n"
       "\n"},
  };
  for (const auto& c : cases) {
    Outcome r = run(c.args, c.input);
    EXPECT_EQ(r.status, 1) << c.input;
    // Nothing may reach stdout on failure, so a caller that redirects it never gets half an
    // expansion.
    EXPECT_EQ(r.out, "") << c.input;
    EXPECT_EQ(r.err, std::string(c.expected) + "error: aborting due to 1 previous error\n") << c.input;
  }
}

TEST_F(Cli, ReportsEveryErrorOfAFileAndPrintsNothing) {
  // The first two uses fail and the third is valid. Expansion has to go on past the first error to
  // find the second, and the good third item must still not be printed.
  Outcome r =
      run({"-"}, "#[derive(ULE)] struct A(u8);\n#[make_ule(X, Y)] struct B(u8);\n#[make_ule(CULE)] struct C(u8);\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  std::size_t first = r.err.find("error: derive(ULE) must be applied to a #[repr(C, packed)]");
  std::size_t second = r.err.find("error: unexpected token\n --> <stdin>:2:13\n");
  // Both searches need their own check: a missing second message would give npos, the largest
  // value, and the order test below would pass.
  EXPECT_NE(first, std::string::npos) << r.err;
  EXPECT_NE(second, std::string::npos) << r.err;
  EXPECT_LT(first, second);
  EXPECT_TRUE(r.err.ends_with("\nerror: aborting due to 2 previous errors\n")) << r.err;
}

TEST_F(Cli, AbortsShowTheirMessageAsHelp) {
  // The column in the arrow line and the caret offset are separate values. Here 10 is printed as
  // given, while 16 is the count of characters before `ULE` in the source line and 3 is its
  // length.
  Location where{"a.rs", 7, 10, "#[derive(Clone, ULE)]", 16, 3};
  EXPECT_EQ(render_error("proc-macro derive panicked", where, "message: internal error"),
            "error: proc-macro derive panicked\n"
            " --> a.rs:7:10\n"
            "  |\n"
            "7 | #[derive(Clone, ULE)]\n"
            "  |                 ^^^\n"
            "  |\n"
            "  = help: message: internal error\n"
            "\n");
}

TEST_F(Cli, UnreadableInputIsAnError) {
  // A missing file is a failed run, status 1, and not wrong usage. The reason after the path is
  // the system's own text for the error.
  Outcome r = run({"/nonexistent/input.rs"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "error: couldn't read `/nonexistent/input.rs`: No such file or directory\n");
}

}  // namespace
}  // namespace tessera::cli
