/*
 * Maps span ids and byte offsets back to lines and columns for error display. Adding a text copies
 * it, indexes its line starts and lexes it into the shared table, recording the range of ids it
 * received. A lookup finds the source by that range, reads the byte bounds from the table and has
 * locate_bytes turn them into a Location.
 */
#include "adapters/cli/source_map.h"

#include <algorithm>
#include <utility>

namespace tessera::cli {

namespace {

// Shared by display_width and expand_tabs, which must agree or the carets drift away from the
// text.
constexpr std::size_t kTabWidth = 4;

// Such bytes have the form 10xxxxxx. Skipping them counts `é` (C3 A9) once, at its lead byte.
bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The list starts with 0 even for empty text, so each offset has a line: `a\nb` gives 0 and 2.
std::vector<std::size_t> line_starts_of(std::string_view text) {
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  return starts;
}

// Display width of text[from, to): one column per character, four per tab.
std::size_t display_width(std::string_view text, std::size_t from, std::size_t to) {
  std::size_t width = 0;
  for (std::size_t i = from; i < to; ++i) {
    if (text[i] == '\t')
      width += kTabWidth;
    else if (!is_utf8_continuation(text[i]))
      ++width;
  }
  return width;
}

std::size_t char_count(std::string_view text, std::size_t from, std::size_t to) {
  std::size_t n = 0;
  for (std::size_t i = from; i < to; ++i)
    if (!is_utf8_continuation(text[i])) ++n;
  return n;
}

std::string expand_tabs(std::string_view line) {
  std::string out;
  for (char c : line) {
    if (c == '\t')
      out.append(kTabWidth, ' ');
    else
      out += c;
  }
  return out;
}

}  // namespace

const LexError* SourceMap::add(std::string name, std::string_view text, Tokens& out) {
  const Str copy = copy_str(Str(text.data(), text.size()));
  Source source;
  source.name = std::move(name);
  source.text = std::string_view(copy.ptr, copy.len);
  source.line_starts = line_starts_of(source.text);
  // Ids are handed out in table order, so the table size before and after lexing bounds this
  // source's ids. The source is stored before lexing so that locate_offset can show a lexing error
  // in it.
  source.first_id = static_cast<SpanId>(table_.size());
  sources_.push_back(std::move(source));
  Source& added = sources_.back();
  const LexError* error = lex(copy, out, &table_);
  added.end_id = static_cast<SpanId>(table_.size());
  return error;
}

const SourceMap::Source* SourceMap::source_of(SpanId id) const {
  for (const Source& s : sources_)
    if (id >= s.first_id && id < s.end_id) return &s;
  return nullptr;
}

Location SourceMap::locate_bytes(const Source& source, std::size_t lo, std::size_t hi) {
  const std::string_view text = source.text;
  lo = std::min(lo, text.size());
  hi = std::clamp(hi, lo, text.size());
  auto after = std::upper_bound(source.line_starts.begin(), source.line_starts.end(), lo);
  std::size_t line_index = static_cast<std::size_t>(after - source.line_starts.begin()) - 1;
  std::size_t line_start = source.line_starts[line_index];
  std::size_t line_end = text.find('\n', line_start);
  if (line_end == std::string_view::npos) line_end = text.size();
  std::size_t caret_end = std::min(hi, line_end);

  std::string_view line = text.substr(line_start, line_end - line_start);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

  Location loc;
  loc.file = source.name;
  loc.line = line_index + 1;
  // The column counts a tab as one character while the caret start counts four: for `x` after a
  // single tab, column is 2 and `caret_start` is 4.
  loc.column = char_count(text, line_start, lo) + 1;
  loc.line_text = expand_tabs(line);
  loc.caret_start = display_width(text, line_start, lo);
  // An empty range, such as one at the newline or the end of the text, still gets one caret.
  loc.caret_len = std::max<std::size_t>(1, display_width(text, lo, caret_end));
  return loc;
}

std::optional<Location> SourceMap::locate(SpanRange span) const {
  if (span.first == kCallSite) return std::nullopt;
  const Source* source = source_of(span.first);
  if (source == nullptr) return std::nullopt;
  const SourceSpan& first = table_.at(span.first);
  std::size_t hi = first.hi;
  // The last token only extends the underline when it comes from the same text.
  if (span.last != kCallSite && source_of(span.last) == source) {
    const SourceSpan& last = table_.at(span.last);
    // If the last token does not end beyond the start of the first, the underline covers the first
    // token alone.
    if (last.hi > first.lo) hi = last.hi;
  }
  return locate_bytes(*source, first.lo, hi);
}

Location SourceMap::locate_offset(std::size_t offset) const {
  if (sources_.empty()) return Location{};
  return locate_bytes(sources_.back(), offset, offset + 1);
}

}  // namespace tessera::cli
