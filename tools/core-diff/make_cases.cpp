// Writes the cases of the differential run (cases.h): macro calls as the
// Rust adapter would make them, from every source of inputs the project has.
//
//   make_cases OUT [--corpus FILE.jsonl] [--rust LABEL PATH]... [--docs LABEL PATH]...
//              [--wire-damages] [--fuzz-wire DIR] [--fuzz-source DIR] [--fuzz-structured DIR]
//
// --corpus: both forms (`text`, `raw`) of every item, under the two derives
//   and under the attribute macros with `FooULE` and a few malformed names.
// --rust: every use of the four macros in a Rust file, or in every .rs file
//   under a directory. Files are expanded by the tessera-expand CLI's own
//   expander (adapters/cli/expand.h) with a macro table that records each call
//   before making it, so each macro gets the item exactly as the CLI hands it
//   over: a derive the item less its own derive entry, an attribute macro the
//   item less that attribute; the derives and attributes of the macros'
//   outputs are recorded too. Items nested in function bodies, impls and
//   blocks (which the CLI does not expand) are found by expanding the
//   contents of every brace group as well.
// --docs: the same for the Rust examples in the doc comments of .rs files
//   and in the ```rust blocks of .md files.
// --wire-damages: each refusal of the wire decoder, null buffers and unknown
//   macro indices, on a valid call.
// --fuzz-*: the committed inputs of the three fuzz targets, mapped to macro
//   calls exactly as each target maps them (fuzz/fuzz_*.cpp).
//
// Corpus and file cases get span ids as the adapter numbers them: every
// token a fresh id, in order, attribute first, from 1. The fuzz cases keep
// the spans their targets give them (call-site ids included). Cases with the
// same macro and bytes are written once, with the first origin.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "adapters/abi/wire.h"
#include "adapters/cli/expand.h"
#include "fuzz/check.h"
#include "fuzz/mutate.h"
#include "fuzz/seeds.h"
#include "macros/lib.h"
#include "syntax/base.h"
#include "syntax/lexer.h"
#include "tools/core-diff/cases.h"

using namespace tessera;

namespace {

constexpr const char* kMacroNames[] = {"ULE", "VarULE", "make_ule", "make_varule"};
constexpr std::uint32_t kUle = 0, kVarUle = 1, kMakeUle = 2, kMakeVarUle = 3;

bool is_attribute_index(std::uint32_t macro) { return macro == kMakeUle || macro == kMakeVarUle; }

// ---- the cases, deduplicated, with counts per source and macro ----

class CaseSet {
 public:
  void add(const std::string& source, const std::string& detail, std::uint32_t macro, std::uint32_t flags,
           std::vector<std::uint8_t> attr, std::vector<std::uint8_t> item) {
    std::string key;
    core_diff::put_u32(key, macro);
    core_diff::put_u32(key, flags);
    core_diff::put_bytes(key, attr.data(), attr.size());
    core_diff::put_bytes(key, item.data(), item.size());
    ++offered_[source];
    if (!seen_.insert(std::move(key)).second) return;
    ++kept_[source][macro < 4 ? kMacroNames[macro] : "unknown index"];
    cases_.push_back({source + "\t" + detail, macro, flags, std::move(attr), std::move(item)});
  }

  bool write(const std::string& path) const {
    std::string out(core_diff::kCasesMagic, 8);
    core_diff::put_u32(out, static_cast<std::uint32_t>(cases_.size()));
    for (const core_diff::Case& c : cases_) {
      core_diff::put_bytes(out, c.origin.data(), c.origin.size());
      core_diff::put_u32(out, c.macro);
      core_diff::put_u32(out, c.flags);
      core_diff::put_bytes(out, c.attr.data(), c.attr.size());
      core_diff::put_bytes(out, c.item.data(), c.item.size());
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
  }

  void print_counts() const {
    for (const auto& [source, per_macro] : kept_) {
      std::size_t total = 0;
      std::string detail;
      for (const auto& [macro, n] : per_macro) {
        total += n;
        detail += " " + macro + " " + std::to_string(n);
      }
      std::fprintf(stderr, "  %-16s %7zu cases (%zu calls before dedup):%s\n", source.c_str(), total,
                   offered_.at(source), detail.c_str());
    }
    std::fprintf(stderr, "  %-16s %7zu cases\n", "total", cases_.size());
  }

 private:
  std::vector<core_diff::Case> cases_;
  std::unordered_set<std::string> seen_;
  std::map<std::string, std::size_t> offered_;
  std::map<std::string, std::map<std::string, std::size_t>> kept_;
};

CaseSet cases;

// ---- inputs as the adapter encodes them ----

// A copy of the tokens with fresh span ids from `next` on, one a token and
// one a group (its Close has its Open's).
Tokens renumber(Tokens stream, SpanId& next) {
  Token* out = make_raw<Token>(stream.size());
  for (std::uint32_t i = 0; i < stream.size(); ++i) {
    out[i] = stream[i];
    out[i].span = stream[i].is_close() ? out[i - stream[i].match].span : next++;
  }
  return Tokens(out, stream.size());
}

std::vector<std::uint8_t> bytes_of(wire::Bytes bytes) { return {bytes.ptr, bytes.ptr + bytes.len}; }

// Adds one call with the adapter's span ids: attribute first, then the item.
void add_adapter_call(const std::string& source, const std::string& detail, std::uint32_t macro, Tokens attr,
                      Tokens item) {
  SpanId next = 1;
  attr = renumber(attr, next);
  item = renumber(item, next);
  cases.add(source, detail, macro, 0, bytes_of(wire::encode(attr)), bytes_of(wire::encode(item)));
}

Str arena_copy(std::string_view text) { return copy_str(Str(text.data(), text.size())); }

// The tokens point into the text: it is copied into the arena first.
std::optional<Tokens> lex_text(std::string_view text) {
  Tokens tokens;
  if (lex(arena_copy(text), tokens) != nullptr) return std::nullopt;
  return tokens;
}

// ---- the corpus ----

void append_utf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::optional<unsigned> hex4(std::string_view s, std::size_t at) {
  if (at + 4 > s.size()) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char ch = s[i];
    const int digit = ch >= '0' && ch <= '9'   ? ch - '0'
                      : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                      : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                               : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

// The value of the JSON string member `key` of a one-line object.
std::optional<std::string> json_string(std::string_view line, std::string_view key) {
  const std::string pattern = "\"" + std::string(key) + "\": \"";
  std::size_t at = line.find(pattern);
  if (at == std::string_view::npos) return std::nullopt;
  std::string out;
  for (std::size_t i = at + pattern.size(); i < line.size(); ++i) {
    const char ch = line[i];
    if (ch == '"') return out;
    if (ch != '\\') {
      out += ch;
      continue;
    }
    if (++i >= line.size()) return std::nullopt;
    switch (line[i]) {
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'u': {
        std::optional<unsigned> cp = hex4(line, i + 1);
        if (!cp) return std::nullopt;
        i += 4;
        if (*cp >= 0xD800 && *cp < 0xDC00 && line.substr(i + 1, 2) == "\\u") {
          std::optional<unsigned> low = hex4(line, i + 3);
          if (!low) return std::nullopt;
          *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
          i += 6;
        }
        append_utf8(out, *cp);
        break;
      }
      default:
        out += line[i];  // `"`, `\`, `/`
        break;
    }
  }
  return std::nullopt;
}

// The attribute arguments each corpus item gets under the attribute macros:
// the usual name and a few that must be refused.
constexpr const char* kCorpusAttrs[] = {"FooULE", "", "A, B", "1"};

bool add_corpus(const std::string& path) {
  std::string text;
  if (!core_diff::read_file(path, text)) {
    std::fprintf(stderr, "make_cases: cannot read %s\n", path.c_str());
    return false;
  }
  // Each line's tokens go to an arena of their own; these live for the whole file.
  ArenaScope file_arena;
  std::vector<Tokens> attrs;
  for (const char* a : kCorpusAttrs) attrs.push_back(*lex_text(a));
  const Tokens repr_packed = *lex_text("#[repr(C, packed)]"), repr_u8 = *lex_text("#[repr(u8)]");
  std::size_t line_no = 0, unlexed = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    ++line_no;
    ArenaScope line_arena;
    for (const char* form : {"text", "raw"}) {
      std::optional<std::string> source = json_string(line, form);
      std::optional<Tokens> item = source ? lex_text(*source) : std::nullopt;
      if (!item) {
        ++unlexed;
        continue;
      }
      const std::string where = "line " + std::to_string(line_no) + " (" + form + ")";
      add_adapter_call("corpus", where + " ULE", kUle, {}, *item);
      add_adapter_call("corpus", where + " VarULE", kVarUle, {}, *item);
      for (std::size_t a = 0; a < attrs.size(); ++a)
        for (std::uint32_t macro : {kMakeUle, kMakeVarUle})
          add_adapter_call("corpus", where + " " + kMacroNames[macro] + "(" + kCorpusAttrs[a] + ")", macro, attrs[a],
                           *item);
      // Few corpus items have the representation the macros ask for, so they
      // also go with it, to reach the code past that check.
      add_adapter_call("corpus-repr", where + " #[repr(C, packed)] ULE", kUle, {}, concat({repr_packed, *item}));
      add_adapter_call("corpus-repr", where + " #[repr(C, packed)] VarULE", kVarUle, {}, concat({repr_packed, *item}));
      if (json_string(line, "kind") == "enum")
        add_adapter_call("corpus-repr", where + " #[repr(u8)] make_ule(FooULE)", kMakeUle, attrs[0],
                         concat({repr_u8, *item}));
    }
  }
  if (unlexed != 0)
    std::fprintf(stderr, "make_cases: %s: %zu item forms missing or not lexed\n", path.c_str(), unlexed);
  return true;
}

// ---- Rust files, through the CLI's expander ----

// What the recording macros need to know about the file being expanded.
struct Recording {
  std::string source;
  std::string file;
  std::size_t first_line = 1;  // the file's line of the text's first line
  const SpanTable* spans = nullptr;
};
const Recording* recording = nullptr;

// The line of the first token of `item` that comes from the file.
std::string place_of(Tokens item) {
  for (const Token& t : item)
    if (t.span != kCallSite && t.span < recording->spans->size())
      return recording->file + ":" + std::to_string(recording->spans->at(t.span).line + recording->first_line - 1) +
             (item.front().span == kCallSite ? " (in an expansion)" : "");
  return recording->file + " (in an expansion)";
}

void record(std::uint32_t macro, Tokens attr, Tokens item) {
  add_adapter_call(recording->source, place_of(item) + " " + kMacroNames[macro], macro, attr, item);
}

Tokens record_ule(Tokens item) {
  record(kUle, {}, item);
  return entry::ule_derive(item);
}
Tokens record_varule(Tokens item) {
  record(kVarUle, {}, item);
  return entry::varule_derive(item);
}
Tokens record_make_ule(Tokens attr, Tokens item) {
  record(kMakeUle, attr, item);
  return entry::make_ule(attr, item);
}
Tokens record_make_varule(Tokens attr, Tokens item) {
  record(kMakeVarUle, attr, item);
  return entry::make_varule(attr, item);
}

const MacroDescriptor kRecordingMacros[] = {
    {MacroKind::Derive, "ULE", record_ule, nullptr},
    {MacroKind::Derive, "VarULE", record_varule, nullptr},
    {MacroKind::Attribute, "make_ule", nullptr, record_make_ule},
    {MacroKind::Attribute, "make_varule", nullptr, record_make_varule},
};

// Expands `stream` as a file when it holds items (a file, or the contents of
// a brace group), and looks for brace groups inside it.
void expand_everywhere(Tokens stream, bool holds_items) {
  if (holds_items) cli::expand_file(stream, kRecordingMacros);
  for (std::uint32_t i = 0; i < stream.size(); i = stream.next(i))
    if (stream[i].is_open()) expand_everywhere(stream.inner(i), stream[i].is_open(Delimiter::Brace));
}

std::size_t rust_files = 0, unlexed_files = 0;

// Records every macro call in `text`, which starts at line `first_line` of `file`.
void add_rust_text(const std::string& source, const std::string& file, const std::string& text,
                   std::size_t first_line) {
  ArenaScope arena;
  SpanTable spans;
  Tokens lexed;
  if (const LexError* error = lex(arena_copy(text), lexed, &spans)) {
    std::fprintf(stderr, "make_cases: %s:%zu does not lex (%s), skipped\n", file.c_str(), error->line + first_line - 1,
                 fuzz::text(error->message).c_str());
    ++unlexed_files;
    return;
  }
  const Recording r{source, file, first_line, &spans};
  recording = &r;
  expand_everywhere(lexed, true);
  recording = nullptr;
}

// The Rust examples of a file: the fenced code blocks of its doc comments
// (`///`, `//!`) in a .rs file, its ```rust blocks in a .md file. Lines
// that rustdoc hides (`# ` in front) are kept without the mark, as rustdoc
// compiles them.
struct Example {
  std::size_t first_line;
  std::string text;
};

std::vector<Example> examples_of(const std::filesystem::path& path, const std::string& text) {
  const bool markdown = path.extension() == ".md";
  std::vector<Example> out;
  bool in_block = false, rust_block = false;
  std::size_t line_no = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    ++line_no;
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    if (!markdown) {
      // A fence written as an attribute, `#![cfg_attr(.., doc = "```")]`,
      // maybe in two lines for two configurations.
      if (line.starts_with("#") && line.find("doc = \"```") != std::string_view::npos) {
        if (!in_block) out.push_back({line_no + 1, ""});
        in_block = rust_block = true;
        continue;
      }
      if (!line.starts_with("///") && !line.starts_with("//!")) {
        in_block = false;
        continue;
      }
      line.remove_prefix(3);
      if (line.starts_with(" ")) line.remove_prefix(1);
    }
    if (line.starts_with("```")) {
      const std::string_view info = line.substr(3);
      if (!in_block) {
        // In doc comments a block is Rust unless its info says another language.
        rust_block = markdown ? info.starts_with("rust")
                              : info.empty() || info.starts_with("rust") || info.starts_with("ignore") ||
                                    info.starts_with("no_run") || info.starts_with("compile_fail") ||
                                    info.starts_with("should_panic");
        if (rust_block) out.push_back({line_no + 1, ""});
      }
      in_block = !in_block;
      continue;
    }
    if (!in_block || !rust_block) continue;
    if (line == "#")
      line = "";
    else if (line.starts_with("# "))
      line.remove_prefix(2);
    out.back().text.append(line);
    out.back().text += '\n';
  }
  return out;
}

void add_rust_file(const std::string& source, const std::filesystem::path& path, bool docs) {
  std::string text;
  if (!core_diff::read_file(path.string(), text)) {
    std::fprintf(stderr, "make_cases: cannot read %s\n", path.c_str());
    ++unlexed_files;
    return;
  }
  ++rust_files;
  if (!docs) {
    add_rust_text(source, path.string(), text, 1);
    return;
  }
  for (const Example& e : examples_of(path, text)) add_rust_text(source, path.string(), e.text, e.first_line);
}

// A file, or every .rs file under a directory (and every .md file, for docs).
bool add_rust(const std::string& source, const std::string& where, bool docs) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(where, ec)) {
    add_rust_file(source, where, docs);
    return true;
  }
  if (!std::filesystem::is_directory(where, ec)) {
    std::fprintf(stderr, "make_cases: no file or directory %s\n", where.c_str());
    return false;
  }
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(where))
    if (entry.is_regular_file() && (entry.path().extension() == ".rs" || (docs && entry.path().extension() == ".md")))
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& f : files) add_rust_file(source, f, docs);
  return true;
}

// ---- the fuzz corpora ----

std::vector<std::filesystem::path> files_in(const std::string& dir) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.is_regular_file()) files.push_back(entry.path());
  if (ec) std::fprintf(stderr, "make_cases: cannot list %s\n", dir.c_str());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// fuzz_wire.cpp: byte 0 the macro index (taken whole when its top bit is
// set, else its low two bits; bit 6 passes a non-empty item as a null
// pointer), bytes 1-2 the attribute's length, the attribute, the item.
// Empty buffers go as null pointers.
void add_fuzz_wire(const std::string& dir) {
  for (const auto& path : files_in(dir)) {
    std::string data;
    if (!core_diff::read_file(path.string(), data) || data.size() < 3) continue;
    const auto* d = reinterpret_cast<const std::uint8_t*>(data.data());
    const std::uint32_t index = d[0] & 0x80 ? d[0] : d[0] & 3;
    const std::size_t attr_len = std::min<std::size_t>(d[1] | d[2] << 8, data.size() - 3);
    const std::string attr = data.substr(3, attr_len), item = data.substr(3 + attr_len);
    const bool null_item = (d[0] & 0x40) != 0 && !item.empty();
    std::uint32_t flags = 0;
    if (attr.empty()) flags |= core_diff::kNullAttr;
    if (item.empty() || null_item) flags |= core_diff::kNullItem;
    cases.add("fuzz_wire", path.filename().string(), index, flags, bytes_of(attr), bytes_of(item));
  }
}

// fuzz_source.cpp: the text before a NUL byte is the attribute argument, the
// rest the item, lexed into one span table (item first). All four macros get
// an empty argument, the attribute macros also a call-site `FooULE` and,
// with a NUL, the lexed argument.
void add_fuzz_source(const std::string& dir) {
  const Token name = ident_token("FooULE");
  for (const auto& path : files_in(dir)) {
    std::string data;
    if (!core_diff::read_file(path.string(), data)) continue;
    ArenaScope arena;
    const std::string_view text(data);
    const std::size_t marker = text.find('\0');
    SpanTable spans;
    Tokens item;
    const std::string_view item_text = marker == std::string_view::npos ? text : text.substr(marker + 1);
    if (lex(Str(item_text.data(), item_text.size()), item, &spans) != nullptr) continue;
    const std::string file = path.filename().string();
    const std::vector<std::uint8_t> item_bytes = bytes_of(wire::encode(item));
    auto add_all = [&](Tokens attr, const std::string& attr_name, bool derives) {
      for (std::uint32_t macro = 0; macro < 4; ++macro)
        if (derives || is_attribute_index(macro))
          cases.add("fuzz_source", file + " " + kMacroNames[macro] + attr_name, macro, 0, bytes_of(wire::encode(attr)),
                    item_bytes);
    };
    add_all({}, "", true);
    add_all(one(name), "(FooULE)", false);
    if (marker != std::string_view::npos) {
      Tokens attr;
      if (lex(Str(text.data(), marker), attr, &spans) == nullptr) add_all(attr, "(its argument)", false);
    }
  }
}

// fuzz_structured.cpp's attribute_for: mostly the seed's own name,
// sometimes an empty, malformed or odd one.
Tokens attribute_for(const fuzz::LexedSeed& seed, fuzz::ByteReader& in) {
  const std::uint8_t choice = in.next() % 16;
  if (choice == 0) return {};
  if (choice == 1) return fuzz::dictionary_token(in);
  TokenBuf name;
  if (seed.attr.empty())
    name.push(ident_token("FooULE"));
  else
    name.append(seed.attr);
  if (choice == 2) {
    name.push(punct_token(','));
    name.append(fuzz::dictionary_token(in));
  }
  return name.view();
}

// fuzz_structured.cpp: byte 0 picks the seed, byte 1 the donor, then the
// attribute; the rest is an edit program applied to the seed's item. All
// four macros get the result.
void add_fuzz_structured(const std::string& dir) {
  const auto& seeds = fuzz::lexed_seeds();
  for (const auto& path : files_in(dir)) {
    std::string data;
    if (!core_diff::read_file(path.string(), data)) continue;
    ArenaScope arena;
    fuzz::ByteReader in({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
    const fuzz::LexedSeed& seed = seeds[in.next() % seeds.size()];
    const fuzz::LexedSeed& donor = seeds[in.next() % seeds.size()];
    const Tokens attr = attribute_for(seed, in);
    Tokens item = seed.item;
    fuzz::apply_edits(item, donor.item, in);
    const std::vector<std::uint8_t> attr_bytes = bytes_of(wire::encode(attr)),
                                    item_bytes = bytes_of(wire::encode(item));
    for (std::uint32_t macro = 0; macro < 4; ++macro)
      cases.add("fuzz_structured", path.filename().string() + " " + kMacroNames[macro], macro, 0, attr_bytes,
                item_bytes);
  }
}

// ---- damaged wire buffers ----

using Bytes = std::vector<std::uint8_t>;

// Offset of the first token with `tag` in a wire buffer the encoder wrote.
std::size_t find_tag(const Bytes& b, std::uint8_t tag) {
  auto u32_at = [&](std::size_t at) {
    return static_cast<std::size_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                    static_cast<std::uint32_t>(b[at + 3]) << 24);
  };
  for (std::size_t at = 0; at < b.size();) {
    if (b[at] == tag) return at;
    switch (b[at]) {
      case wire::kIdent:
        at += 10 + u32_at(at + 6);
        break;
      case wire::kPunct:
        at += 7;
        break;
      case wire::kLiteral:
        at += 9 + u32_at(at + 5);
        break;
      case wire::kGroupOpen:
        at += 6;
        break;
      default:
        at += 1;
        break;
    }
  }
  std::fprintf(stderr, "make_cases: no token with tag %u in the damage base\n", tag);
  std::exit(1);
}

// One damaged copy of a buffer.
struct Damage {
  const char* what;
  Bytes bytes;
};

Bytes with_byte(Bytes b, std::size_t at, std::uint8_t v) {
  b[at] = v;
  return b;
}

Bytes spliced(const Bytes& b, std::size_t at, std::size_t remove, const Bytes& insert) {
  Bytes out(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(at));
  out.insert(out.end(), insert.begin(), insert.end());
  out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(at + remove), b.end());
  return out;
}

// Every way the decoder refuses a buffer, applied to a valid one.
std::vector<Damage> damages_of(const Bytes& b) {
  auto text_token = [](std::uint8_t tag, std::string_view text, std::uint8_t raw) {
    Bytes t{tag, 9, 0, 0, 0};
    if (tag == wire::kIdent) t.push_back(raw);
    std::string len;
    core_diff::put_u32(len, static_cast<std::uint32_t>(text.size()));
    t.insert(t.end(), len.begin(), len.end());
    t.insert(t.end(), text.begin(), text.end());
    return t;
  };
  const std::size_t ident = find_tag(b, wire::kIdent), punct = find_tag(b, wire::kPunct),
                    literal = find_tag(b, wire::kLiteral), group = find_tag(b, wire::kGroupOpen);
  auto nested = [](std::size_t depth) {
    Bytes out;
    for (std::size_t i = 0; i < depth; ++i) out.insert(out.end(), {wire::kGroupOpen, 0, 1, 0, 0, 0});
    out.insert(out.end(), depth, wire::kGroupClose);
    return out;
  };
  return {
      {"empty buffer", {}},
      {"no end", Bytes(b.begin(), b.end() - 1)},
      {"cut in the first token", Bytes(b.begin(), b.begin() + 3)},
      {"cut in the middle", Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(b.size() / 2))},
      {"byte after the end", spliced(b, b.size(), 0, {0})},
      {"unknown tag", with_byte(b, 0, 9)},
      {"close without open", spliced(b, 0, 0, {wire::kGroupClose})},
      {"unclosed group", spliced(b, b.size() - 1, 0, {wire::kGroupOpen, 1, 0, 0, 0, 0})},
      {"raw flag 2", with_byte(b, ident + 5, 2)},
      {"identifier starting with a digit", spliced(b, ident, 0, text_token(wire::kIdent, "1a", 0))},
      {"identifier with a dash", spliced(b, ident, 0, text_token(wire::kIdent, "a-b", 0))},
      {"empty identifier", spliced(b, ident, 0, text_token(wire::kIdent, "", 0))},
      {"identifier not UTF-8", spliced(b, ident, 0, text_token(wire::kIdent, "a\xff", 0))},
      {"non-ASCII identifier", spliced(b, ident, 0, text_token(wire::kIdent, "\xc3\xa9t\xc3\xa9", 0))},
      {"raw identifier", spliced(b, ident, 0, text_token(wire::kIdent, "type", 1))},
      {"punctuation `a`", with_byte(b, punct + 5, 'a')},
      {"spacing 2", with_byte(b, punct + 6, 2)},
      {"empty literal", spliced(b, literal, 0, text_token(wire::kLiteral, "", 0))},
      {"literal not UTF-8", spliced(b, literal, 0, text_token(wire::kLiteral, "\"\xc0\x80\"", 0))},
      {"delimiter 4", with_byte(b, group + 1, 4)},
      {"invisible group", with_byte(b, group + 1, 3)},
      {"groups 512 deep", spliced(b, 0, 0, nested(wire::kMaxDepth))},
      {"groups 513 deep", spliced(b, 0, 0, nested(wire::kMaxDepth + 1))},
  };
}

// The item and attribute of a valid call, then each damaged in turn, under
// every macro; null buffers and unknown macro indices.
void add_wire_damages() {
  ArenaScope arena;
  SpanTable spans;
  Tokens item, attr, odd_attr;
  lex("#[repr(C, packed)] pub struct Foo { a: u8, b: [u16; 2], c: (char, bool) }", item, &spans);
  lex("FooULE", attr, &spans);
  lex("FooULE, [u8; 2]", odd_attr, &spans);
  const Bytes item_bytes = bytes_of(wire::encode(item)), attr_bytes = bytes_of(wire::encode(attr));
  for (const Damage& d : damages_of(item_bytes))
    for (std::uint32_t macro = 0; macro < 4; ++macro)
      cases.add("wire_damaged", std::string("item: ") + d.what + " " + kMacroNames[macro], macro, 0, attr_bytes,
                d.bytes);
  for (const Damage& d : damages_of(bytes_of(wire::encode(odd_attr))))
    for (std::uint32_t macro = 0; macro < 4; ++macro)
      cases.add("wire_damaged", std::string("attr: ") + d.what + " " + kMacroNames[macro], macro, 0, d.bytes,
                item_bytes);
  for (std::uint32_t macro = 0; macro < 4; ++macro) {
    const std::string name = kMacroNames[macro];
    cases.add("wire_damaged", "null item " + name, macro, core_diff::kNullItem, attr_bytes, item_bytes);
    cases.add("wire_damaged", "null attr " + name, macro, core_diff::kNullAttr, attr_bytes, item_bytes);
    cases.add("wire_damaged", "null empty attr " + name, macro, core_diff::kNullAttr, {}, item_bytes);
    cases.add("wire_damaged", "null empty item " + name, macro, core_diff::kNullItem, attr_bytes, {});
    cases.add("wire_damaged", "both damaged " + name, macro, 0, with_byte(attr_bytes, 0, 9), Bytes(3, 1));
  }
  for (std::uint32_t index : {4u, 255u, 0xFFFFFFFFu})
    cases.add("wire_damaged", "macro index " + std::to_string(index), index, 0, attr_bytes, item_bytes);
}

int usage() {
  std::fprintf(stderr,
               "usage: make_cases OUT [--corpus FILE.jsonl] [--rust LABEL PATH]... [--docs LABEL PATH]...\n"
               "                  [--wire-damages] [--fuzz-wire DIR]\n"
               "                  [--fuzz-source DIR] [--fuzz-structured DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string out = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string_view option = argv[i];
    const bool has_value = i + 1 < argc;
    if (option == "--corpus" && has_value) {
      if (!add_corpus(argv[++i])) return 1;
    } else if ((option == "--rust" || option == "--docs") && i + 2 < argc) {
      if (!add_rust(argv[i + 1], argv[i + 2], option == "--docs")) return 1;
      i += 2;
    } else if (option == "--fuzz-wire" && has_value) {
      add_fuzz_wire(argv[++i]);
    } else if (option == "--fuzz-source" && has_value) {
      add_fuzz_source(argv[++i]);
    } else if (option == "--wire-damages") {
      add_wire_damages();
    } else if (option == "--fuzz-structured" && has_value) {
      add_fuzz_structured(argv[++i]);
    } else {
      return usage();
    }
  }
  if (!cases.write(out)) {
    std::fprintf(stderr, "make_cases: cannot write %s\n", out.c_str());
    return 1;
  }
  std::fprintf(stderr, "make_cases: %s (%zu files read, %zu sources skipped)\n", out.c_str(), rust_files,
               unlexed_files);
  cases.print_counts();
  return 0;
}
