// The sources the lexer dumps read, shared by lex_dump_old and lex_dump_new so
// that both see exactly the same bytes in the same order. Command line:
//   FILE.jsonl         every line's "text" and "raw" string fields
//   FILE.cases         one source per line, with \\ \n \r \t \xHH escapes
//   --mutations FILE   every prefix of FILE and every change of one of its
//                      bytes to one of a few bytes that reach the error paths
//   FILE               the whole file as one source
//   --nul-split FILE   the whole file, and when it holds a NUL byte the text
//                      before the first one and the text after it (as the
//                      fuzz_source target splits its inputs)
// This is a tool beside the core, so it uses the standard library freely.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace core_diff {

struct Input {
  std::string label;
  std::string text;
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(2);
  }
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void append_utf8(std::string& out, unsigned long c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A JSON string starting at line[i] == '"'; leaves i past the closing quote.
inline std::string json_string(const std::string& line, std::size_t& i) {
  std::string out;
  ++i;
  auto hex4 = [&](std::size_t at) { return std::strtoul(line.substr(at, 4).c_str(), nullptr, 16); };
  while (i < line.size() && line[i] != '"') {
    if (line[i] != '\\') {
      out += line[i++];
      continue;
    }
    const char e = line[i + 1];
    i += 2;
    switch (e) {
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        unsigned long c = hex4(i);
        i += 4;
        if (c >= 0xD800 && c <= 0xDBFF && line.compare(i, 2, "\\u") == 0) {
          const unsigned long low = hex4(i + 2);
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          i += 6;
        }
        append_utf8(out, c);
        break;
      }
      default:
        out += e;
        break;  // \" \\ \/
    }
  }
  ++i;
  return out;
}

// The "text" and "raw" fields of one flat JSON object, in that order.
inline void json_fields(const std::string& line, const std::string& where, std::vector<Input>& out) {
  std::string text, raw;
  bool has_text = false, has_raw = false;
  std::size_t i = line.find('{');
  if (i == std::string::npos) return;
  ++i;
  for (;;) {
    while (i < line.size() && line[i] != '"' && line[i] != '}') ++i;
    if (i >= line.size() || line[i] == '}') break;
    const std::string key = json_string(line, i);
    while (i < line.size() && (line[i] == ':' || line[i] == ' ')) ++i;
    if (i < line.size() && line[i] == '"') {
      std::string value = json_string(line, i);
      if (key == "text") text = std::move(value), has_text = true;
      if (key == "raw") raw = std::move(value), has_raw = true;
    } else {
      while (i < line.size() && line[i] != ',' && line[i] != '}') ++i;  // a number, true, false or null
    }
    while (i < line.size() && (line[i] == ',' || line[i] == ' ')) ++i;
  }
  if (has_text) out.push_back({where + " text", text});
  if (has_raw) out.push_back({where + " raw", raw});
}

inline std::string unescape_case(const std::string& line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\' || i + 1 == line.size()) {
      out += line[i];
      continue;
    }
    const char e = line[++i];
    if (e == 'n') {
      out += '\n';
    } else if (e == 'r') {
      out += '\r';
    } else if (e == 't') {
      out += '\t';
    } else if (e == 'x') {
      out += static_cast<char>(std::strtoul(line.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += e;
    }
  }
  return out;
}

inline bool ends_with(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t to = text.find('\n', from);
    if (to == std::string::npos) to = text.size();
    lines.push_back(text.substr(from, to - from));
    from = to + 1;
  }
  return lines;
}

inline std::vector<Input> read_inputs(int argc, char** argv) {
  std::vector<Input> inputs;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "--mutations" && a + 1 < argc) {
      const std::string path = argv[++a];
      const std::string base = read_file(path);
      const char replacements[] = {'"', '\'', '\\', '/', '*', '#', 'r', 'b', '(', '}', '\n', '\xFF', '\xE2', '0', 'e'};
      for (std::size_t n = 0; n <= base.size(); ++n)
        inputs.push_back({path + " prefix " + std::to_string(n), base.substr(0, n)});
      for (std::size_t i = 0; i < base.size(); ++i) {
        for (char c : replacements) {
          std::string s = base;
          s[i] = c;
          inputs.push_back({path + " byte " + std::to_string(i) + "=" + std::to_string(c & 0xFF), s});
        }
      }
    } else if (arg == "--nul-split" && a + 1 < argc) {
      const std::string path = argv[++a];
      const std::string text = read_file(path);
      inputs.push_back({path, text});
      const std::size_t nul = text.find('\0');
      if (nul != std::string::npos) {
        inputs.push_back({path + " before NUL", text.substr(0, nul)});
        inputs.push_back({path + " after NUL", text.substr(nul + 1)});
      }
    } else if (ends_with(arg, ".jsonl")) {
      const std::vector<std::string> lines = lines_of(read_file(arg));
      for (std::size_t n = 0; n < lines.size(); ++n) json_fields(lines[n], arg + ":" + std::to_string(n + 1), inputs);
    } else if (ends_with(arg, ".cases")) {
      const std::vector<std::string> lines = lines_of(read_file(arg));
      for (std::size_t n = 0; n < lines.size(); ++n)
        inputs.push_back({arg + ":" + std::to_string(n + 1), unescape_case(lines[n])});
    } else {
      inputs.push_back({arg, read_file(arg)});
    }
  }
  return inputs;
}

// Token texts and messages with every byte outside printable ASCII (and the
// backslash) as \xHH, so that a dump is one line per token.
inline std::string escaped(const char* p, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(p[i]);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += static_cast<char>(b);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      out += buf;
    }
  }
  return out;
}

}  // namespace core_diff
