// The texts the tool has lexed (the input file, an `--attr` argument) and
// where their span ids point, so diagnostics can show file, line, column and
// the source line of any span. A map lives in the arena of the tool's run
// (its span table and the texts are there); create and use it in one scope.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/diagnostics.h"
#include "syntax/lexer.h"
#include "syntax/tokens.h"

namespace tessera::cli {

// A place in a source to underline: 1-based line and character column, the
// source line as displayed (tabs expanded to four spaces), and the display
// columns of the underline on it.
struct Location {
  std::string file;
  std::size_t line = 0;
  std::size_t column = 0;
  std::string line_text;
  std::size_t caret_start = 0;  // display columns before the first caret
  std::size_t caret_len = 1;    // at least 1
};

class SourceMap {
 public:
  // Lexes `text` into the shared span table and remembers which span ids
  // belong to it. The text is kept (copied to the arena, where the tokens
  // point into it) for rendering lines. Null on success, else the error.
  const LexError* add(std::string name, std::string_view text, Tokens& out);

  // The place of a node running from `span.first` to `span.last`; nothing for
  // the call site or ids this map did not hand out. A node spanning several
  // lines is underlined to the end of its first line.
  std::optional<Location> locate(SpanRange span) const;

  // The place of a byte offset in the most recently added source (a lexing error).
  Location locate_offset(std::size_t offset) const;

 private:
  struct Source {
    std::string name;
    std::string_view text;  // in the arena
    SpanId first_id = 0;    // ids [first_id, end_id) belong to this source
    SpanId end_id = 0;
    std::vector<std::size_t> line_starts;
  };

  const Source* source_of(SpanId id) const;
  static Location locate_bytes(const Source& source, std::size_t lo, std::size_t hi);

  SpanTable table_;
  std::vector<Source> sources_;
};

}  // namespace tessera::cli
