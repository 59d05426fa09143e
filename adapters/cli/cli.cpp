/*
 * Runs the command from parsed arguments to exit status. run_cli() answers help and version
 * requests directly and passes the rest to expand(), which reads the input, turns it into tokens
 * through a SourceMap, expands them and prints the result. Output goes to `out` only when there is
 * no error; otherwise the errors are rendered to `err`, with spans resolved through the same
 * SourceMap.
 */
#include "adapters/cli/cli.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "adapters/cli/expand.h"
#include "adapters/cli/format.h"
#include "adapters/cli/options.h"
#include "adapters/cli/report.h"
#include "adapters/cli/source_map.h"

namespace tessera::cli {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitErrors = 1;
constexpr int kExitUsage = 2;

std::optional<std::string> read_all(std::istream& in) {
  std::ostringstream text;
  // An empty input inserts nothing and sets failbit on `text`, not on `in`, so it yields an empty
  // string rather than a failure.
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

std::optional<std::string> read_input(const std::string& path, std::istream& in, std::string& problem) {
  if (path == "-") {
    std::optional<std::string> text = read_all(in);
    if (!text) problem = "couldn't read standard input";
    return text;
  }
  // Binary mode keeps line endings untranslated, so byte offsets in the text match the file.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    problem = "couldn't read `" + path + "`: " + std::strerror(errno);
    return std::nullopt;
  }
  std::optional<std::string> text = read_all(file);
  if (!text) problem = "couldn't read `" + path + "`";
  return text;
}

int report_usage_error(const std::string& message, std::ostream& err) {
  // Only the part of the usage text before its first blank line is shown, or all of it if there is
  // none.
  err << "error: " << message << "\n\n"
      << usage_text().substr(0, usage_text().find("\n\n")) << "\n\n"
      << "For more information, try `--help`.\n";
  return kExitUsage;
}

// Lexing yields a single error, hence the fixed count of 1 in the summary.
int report_lex_error(const SourceMap& sources, const LexError& error, std::ostream& err) {
  err << render_error(std::string(error.message.ptr, error.message.len), sources.locate_offset(error.offset))
      << render_abort_summary(1);
  return kExitErrors;
}

int report_diagnostics(const SourceMap& sources, const std::vector<Diagnostic>& diagnostics, std::ostream& err) {
  for (const Diagnostic& d : diagnostics) err << render_error(d.message, sources.locate(d.span), d.help);
  err << render_abort_summary(diagnostics.size());
  return kExitErrors;
}

int expand(const Options& opts, std::istream& in, std::ostream& out, std::ostream& err) {
  std::string problem;
  std::optional<std::string> text = read_input(opts.input, in, problem);
  if (!text) {
    err << "error: " << problem << "\n";
    // Unreadable input counts as an input error (1), not as bad usage (2).
    return kExitErrors;
  }
  // The run is one expansion: the texts, their tokens and spans, and every
  // macro's output live in this arena until the output is written.
  ArenaScope arena;
  // Declared after the arena, so it is destroyed before the arena is released.
  SourceMap sources;
  Tokens file;
  if (const LexError* error = sources.add(opts.input == "-" ? "<stdin>" : opts.input, *text, file))
    return report_lex_error(sources, *error, err);

  Expansion expansion;
  if (opts.single) {
    Tokens attr;
    if (opts.attr) {
      // The attribute text joins the same source map as the input, so a diagnostic can point into
      // either one.
      if (const LexError* error = sources.add("<--attr>", *opts.attr, attr))
        return report_lex_error(sources, *error, err);
    }
    expansion = expand_single(*opts.single, attr, file);
  } else {
    expansion = expand_file(file);
  }
  // One failing macro suppresses the whole output, including the parts that expanded well.
  if (!expansion.ok()) return report_diagnostics(sources, expansion.diagnostics, err);
  out << format_tokens(expansion.tokens, opts.format);
  return kExitOk;
}

}  // namespace

int run_cli(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  std::variant<Options, UsageError> parsed = parse_options(args);
  if (auto* usage = std::get_if<UsageError>(&parsed)) return report_usage_error(usage->message, err);
  const Options& opts = std::get<Options>(parsed);
  switch (opts.action) {
    case Options::Action::Help:
      out << usage_text();
      return kExitOk;
    case Options::Action::Version:
      out << "tessera-expand " << kVersion << "\n";
      return kExitOk;
    case Options::Action::Expand:
      return expand(opts, in, out, err);
  }
  // The three actions above have all returned by now; this gives the function a value on every
  // path.
  return kExitOk;
}

}  // namespace tessera::cli
