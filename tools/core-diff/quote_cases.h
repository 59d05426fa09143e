// The template cases quote_dump_old and quote_dump_new expand, generated the
// same way by both: random templates over punctuation, identifiers, literals,
// `#`, groups and placeholders, written with and without spaces, expanded
// with values that end or start with punctuation, lifetimes, groups or
// nothing; now and then with an argument missing, unknown or given twice.
// Then the builders on a fixed list of inputs.
// This is a tool beside the core, so it uses the standard library freely.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace core_diff {

// A value: lexed from `source`, less its last token when `drop_last` (so
// that the last one keeps the spacing it had before a punctuation character).
struct ValueSpec {
  const char* source;
  bool drop_last;
};

inline const std::vector<ValueSpec>& value_specs() {
  static const std::vector<ValueSpec> specs = {
      {"", false},     {"Vec<u8>", false}, {"Vec<u8>,", true}, {"'a", false},  {"&", false},  {"&,", true},
      {">", false},    {">>", false},      {"x", false},       {"(y)", false}, {"::", false}, {"=", false},
      {"a::b", false}, {"[u8; 4]", false}, {"'static", false}, {"-1", false},  {"!", false},  {"#", false},
      {"#[a]", false}, {"\"s\"", false},   {"T:", true},       {"<T>", false}, {"$", false},  {"{ }", false},
  };
  return specs;
}

struct QuoteCase {
  std::string source;
  std::vector<std::pair<std::string, std::size_t>> args;  // name, index into value_specs()
};

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint32_t below(std::uint32_t n) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state_ >> 33) % n;
  }

 private:
  std::uint64_t state_;
};

inline QuoteCase random_case(Rng& rng) {
  static const char* const kFragments[] = {"#a", "#b", "#c", "#d", "<", ">",     "=",  "&",    "'x",
                                           "::", ",",  ";",  "x",  "1", "\"s\"", "#",  "#[a]", "#!",
                                           "-",  "!",  "+",  "'_", "$", ".",     "#a", "#b",   "#a"};
  static const char* const kOpen[] = {"(", "[", "{"};
  static const char* const kClose[] = {")", "]", "}"};
  QuoteCase c;
  std::vector<int> open;
  const std::uint32_t length = 1 + rng.below(14);
  for (std::uint32_t i = 0; i < length; ++i) {
    const std::uint32_t pick = rng.below(10);
    if (pick == 0) {
      const int d = static_cast<int>(rng.below(3));
      c.source += kOpen[d];
      open.push_back(d);
    } else if (pick == 1 && !open.empty()) {
      c.source += kClose[open.back()];
      open.pop_back();
    } else {
      c.source += kFragments[rng.below(sizeof kFragments / sizeof kFragments[0])];
    }
    if (rng.below(2) == 0) c.source += ' ';
  }
  while (!open.empty()) {
    c.source += kClose[open.back()];
    open.pop_back();
  }
  // Arguments for the placeholders written, in a shuffled order.
  std::vector<std::string> names;
  for (const char* name : {"a", "b", "c", "d"})
    if (c.source.find(std::string("#") + name) != std::string::npos) names.push_back(name);
  for (std::size_t i = names.size(); i > 1; --i)
    std::swap(names[i - 1], names[rng.below(static_cast<std::uint32_t>(i))]);
  for (const std::string& name : names)
    c.args.push_back({name, rng.below(static_cast<std::uint32_t>(value_specs().size()))});
  switch (rng.below(24)) {
    case 0:
      if (!c.args.empty()) c.args.pop_back();  // missing
      break;
    case 1:
      c.args.push_back({"zz", 1});  // no such placeholder
      break;
    case 2:
      if (!c.args.empty()) c.args.push_back(c.args.front());  // twice
      break;
    default:
      break;
  }
  return c;
}

inline std::vector<QuoteCase> quote_cases() {
  std::vector<QuoteCase> cases = {
      {"Foo<#a>", {{"a", 2}}},
      {"let x: #a = y; let z: #a;", {{"a", 2}}},
      {"&#a T, & #a U, <#a>", {{"a", 3}}},
      {"a =#a= b", {{"a", 0}}},
      {"#a::#b", {{"a", 8}, {"b", 8}}},
      {"#(#a),*", {{"a", 8}}},
      {"fn f() { \"open }", {}},
      {"fn f() {\n  'ab }", {}},
      {"#a0 #a1 #a2 #a3 #a4 #a5 #a6 #a7 #a8 #a9 #b0 #b1 #b2 #b3 #b4 #b5 #b6 #b7 #b8 #b9 "
       "#c0 #c1 #c2 #c3 #c4 #c5 #c6 #c7 #c8 #c9 #d0 #d1 #d2",
       {}},
      {"/// doc #a\nstruct #a;", {{"a", 8}}},
  };
  Rng rng(20240601);
  for (int i = 0; i < 30000; ++i) cases.push_back(random_case(rng));
  return cases;
}

// Inputs of the builders.
inline std::vector<std::string> builder_texts() {
  std::vector<std::string> texts = {"",       "a",         "r#type", "r#",  "größe", "1a",  "Foo<T>", "_",
                                    "'a",     "'",         "::",     "->",  ":a",    "=>=", "a\"b",   "\\",
                                    "\n\r\t", "é✓🦀", "r#r#x",  "a b", "_1",    "'_",  "#",      "$"};
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  texts.push_back(bytes);
  texts.push_back(std::string("nul\0x", 5));
  texts.push_back("\xE2\x82");
  texts.push_back("\xF0\x9F\xA6");
  return texts;
}

inline std::string escaped(const char* p, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c < 0x20 || c >= 0x7F || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace core_diff
