/*
 * Turns the argument list into an Options value or the first UsageError met. parse_options goes
 * through the arguments once from left to right, splitting options at their `=` and collecting
 * file names. It then checks the rules that need the whole line, such as the number of files and
 * whether `--attr` has a fitting `--macro`. Because those checks come last, options and files may
 * stand in any order.
 */
#include "adapters/cli/options.h"

#include <string_view>

namespace tessera::cli {

namespace {

// Splits `--name=value` into its two halves; a bare `--name` has no value.
std::pair<std::string_view, std::optional<std::string_view>> split_option(std::string_view arg) {
  // Only the first `=` splits, so `--attr=a=b` gives `--attr` and `a=b`. `--attr=` yields an empty
  // value, which is not the same as a missing one.
  std::size_t eq = arg.find('=');
  if (eq == std::string_view::npos) return {arg, std::nullopt};
  return {arg.substr(0, eq), arg.substr(eq + 1)};
}

}  // namespace

std::string usage_text() {
  return "Usage: tessera-expand [--no-fmt] FILE\n"
         "       tessera-expand --macro NAME [--attr TOKENS] [--no-fmt] [FILE]\n"
         "\n"
         "Expands the tessera macros (#[derive(ULE)], #[derive(VarULE)], #[make_ule(..)],\n"
         "#[make_varule(..)]) in a Rust source file and prints the expanded file.\n"
         "FILE `-` reads standard input; with --macro, so does a missing FILE.\n"
         "\n"
         "Options:\n"
         "  --macro NAME    run one macro (ULE, VarULE, make_ule, make_varule) on the single\n"
         "                  item in FILE and print only that macro's output\n"
         "  --attr TOKENS   with --macro make_ule/make_varule: the attribute's arguments\n"
         "                  (the companion type name, e.g. --attr FooULE)\n"
         "  --no-fmt        do not run rustfmt; use the built-in layout\n"
         "  -h, --help      print this help\n"
         "  -V, --version   print the version\n";
}

std::variant<Options, UsageError> parse_options(const std::vector<std::string>& args) {
  Options opts;
  std::vector<std::string> files;
  bool only_files = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone dash and an empty string count as files. After `--` everything does, even a second
    // `--`.
    if (only_files || arg == "-" || arg.empty() || arg[0] != '-') {
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      only_files = true;
      continue;
    }
    auto [name, inline_value] = split_option(arg);
    // Options that take a value accept `--opt value` and `--opt=value`.
    auto value = [&, inline_value = inline_value]() -> std::optional<std::string> {
      if (inline_value) return std::string(*inline_value);
      // Advancing the loop's own `i` keeps the value from being parsed again as an argument. It is
      // taken as it stands, even if it starts with a dash.
      if (i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    if (name == "-h" || name == "--help") {
      opts.action = Options::Action::Help;
    } else if (name == "-V" || name == "--version") {
      opts.action = Options::Action::Version;
    } else if (name == "--no-fmt" && !inline_value) {
      // With a value attached, as in `--no-fmt=yes`, this branch is not taken and the argument
      // ends up as an unknown option.
      opts.format = false;
    } else if (name == "--macro") {
      std::optional<std::string> v = value();
      if (!v) return UsageError{"`--macro` needs a macro name (ULE, VarULE, make_ule or make_varule)"};
      std::optional<MacroName> m = macro_named(*v);
      if (!m) return UsageError{"unknown macro `" + *v + "` (expected ULE, VarULE, make_ule or make_varule)"};
      opts.single = m;
    } else if (name == "--attr") {
      std::optional<std::string> v = value();
      if (!v) return UsageError{"`--attr` needs the attribute's argument tokens"};
      opts.attr = std::move(v);
    } else {
      return UsageError{"unknown option `" + arg + "`"};
    }
  }
  // Help and version need no input, so the file and `--attr` rules are skipped; a bad option met
  // in the loop has still been reported.
  if (opts.action != Options::Action::Expand) return opts;
  if (files.size() > 1) return UsageError{"expected one input file, got " + std::to_string(files.size())};
  if (!files.empty()) opts.input = files.front();
  if (files.empty() && !opts.single) return UsageError{"no input file given (use `-` for standard input)"};
  if (opts.attr && !opts.single) return UsageError{"`--attr` only applies together with `--macro`"};
  // Dereferencing `single` is valid here because the check above has already returned when it is
  // empty.
  if (opts.attr && !is_attribute_macro(*opts.single))
    return UsageError{std::string("`--attr` only applies to make_ule and make_varule, not ") +
                      macro_display_name(*opts.single)};
  return opts;
}

}  // namespace tessera::cli
