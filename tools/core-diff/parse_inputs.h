// What the parser dumps add to the inputs of inputs.h, shared by
// parse_dump_old and parse_dump_new so that both see the same sources:
//   --drop-words   after each input, every variant of it with one
//                  space-separated word removed (the corpus writes one token
//                  per word), which reaches the parser's error paths without
//                  unbalancing delimiters more often than not.
#pragma once

#include <string>
#include <vector>

#include "tools/core-diff/inputs.h"

namespace core_diff {

struct ParseOptions {
  bool drop_words = false;
};

// Strips the parser's own flags from argv (in place) and returns them.
inline ParseOptions parse_options(int& argc, char** argv) {
  ParseOptions options;
  int kept = 1;
  for (int a = 1; a < argc; ++a) {
    if (std::string(argv[a]) == "--drop-words") {
      options.drop_words = true;
    } else {
      argv[kept++] = argv[a];
    }
  }
  argc = kept;
  return options;
}

// `text` with its n-th run of non-space characters removed, for every n.
inline std::vector<Input> drop_word_variants(const Input& input) {
  std::vector<Input> out;
  const std::string& s = input.text;
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == ' ' || s[i] == '\n') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < s.size() && s[end] != ' ' && s[end] != '\n') ++end;
    out.push_back({input.label + " drop " + std::to_string(n), s.substr(0, i) + s.substr(end)});
    ++n;
    i = end;
  }
  return out;
}

}  // namespace core_diff
