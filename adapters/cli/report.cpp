/*
 * Builds the text of diagnostics as strings and leaves the printing to the caller.
 */
#include "adapters/cli/report.h"

namespace tessera::cli {

std::string render_error(const std::string& message, const std::optional<Location>& where,
                         const std::optional<std::string>& help) {
  std::string out = "error: " + message + "\n";
  if (!where) {
    if (help) out += "  = help: " + *help + "\n";
    return out + "\n";
  }
  const std::string line_number = std::to_string(where->line);
  const std::string pad(line_number.size(), ' ');
  out += pad + "--> " + where->file + ":" + line_number + ":" + std::to_string(where->column) + "\n";
  out += pad + " |\n";
  out += line_number + " | " + where->line_text + "\n";
  out += pad + " | " + std::string(where->caret_start, ' ') + std::string(where->caret_len, '^') + "\n";
  if (help) {
    out += pad + " |\n";
    out += pad + " = help: " + *help + "\n";
  }
  return out + "\n";
}

std::string render_abort_summary(std::size_t error_count) {
  if (error_count == 1) return "error: aborting due to 1 previous error\n";
  return "error: aborting due to " + std::to_string(error_count) + " previous errors\n";
}

}  // namespace tessera::cli
