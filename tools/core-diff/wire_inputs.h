// The buffers wire_dump_old and wire_dump_new decode, shared so that both see
// the same bytes in the same order. For every file named on the command line
// (fuzz_wire inputs: a macro selector byte, a two-byte attribute length, the
// attribute buffer, the item buffer): the whole file, its attribute and its
// item buffer, and of those two every prefix and every change of one byte to
// one of a few values that reach the decoder's checks. The first three are
// printed in full, the others as a hash of the answer.
// This is a tool beside the core, so it uses the standard library freely.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace core_diff {

struct WireInput {
  std::string label;
  std::vector<std::uint8_t> bytes;
  bool full;  // print the re-encoded bytes, not only their hash
};

inline std::vector<std::uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(2);
  }
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void add_variants(const std::string& label, const std::vector<std::uint8_t>& base, std::vector<WireInput>& out) {
  static const std::uint8_t kValues[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x7F,
                                         0x80, 0xC0, 0xED, 0xFF, '\'', 'a',  '#',  '9'};
  out.push_back({label, base, true});
  for (std::size_t n = 0; n < base.size(); ++n)
    out.push_back(
        {label + " prefix " + std::to_string(n), std::vector<std::uint8_t>(base.begin(), base.begin() + n), false});
  for (std::size_t i = 0; i < base.size(); ++i) {
    for (std::uint8_t v : kValues) {
      if (base[i] == v) continue;
      std::vector<std::uint8_t> changed = base;
      changed[i] = v;
      out.push_back({label + " byte " + std::to_string(i) + "=" + std::to_string(v), changed, false});
    }
  }
}

// `depth` nested groups, closed or not.
inline std::vector<std::uint8_t> nested_groups(std::size_t depth, bool closed) {
  std::vector<std::uint8_t> b;
  for (std::size_t i = 0; i < depth; ++i) b.insert(b.end(), {4, static_cast<std::uint8_t>(i % 4), 1, 0, 0, 0});
  if (closed) b.insert(b.end(), depth, 5);
  b.push_back(0);
  return b;
}

inline std::vector<WireInput> read_wire_inputs(int argc, char** argv) {
  std::vector<WireInput> out;
  // The depth limit (512), which no corpus file reaches.
  out.push_back({"nested 512", nested_groups(512, true), true});
  out.push_back({"nested 513", nested_groups(513, true), true});
  out.push_back({"nested 600 unclosed", nested_groups(600, false), true});
  out.push_back({"nested 100 unclosed", nested_groups(100, false), true});
  for (int a = 1; a < argc; ++a) {
    const std::string path = argv[a];
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::vector<std::uint8_t> file = read_bytes(path);
    out.push_back({name + " whole", file, true});
    if (file.size() < 3) continue;
    const std::size_t attr_len = std::min<std::size_t>(file[1] | file[2] << 8, file.size() - 3);
    add_variants(name + " attr", std::vector<std::uint8_t>(file.begin() + 3, file.begin() + 3 + attr_len), out);
    add_variants(name + " item", std::vector<std::uint8_t>(file.begin() + 3 + attr_len, file.end()), out);
  }
  return out;
}

// FNV-1a, enough to tell two answers apart.
inline std::uint64_t hash_bytes(const std::uint8_t* p, std::size_t n) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// Prints one answer: the re-encoded bytes (or their hash), or the refusal.
inline void print_answer(const WireInput& in, bool ok, const std::uint8_t* bytes, std::size_t n, std::size_t tokens,
                         const std::string& error) {
  std::printf("%s: ", in.label.c_str());
  if (!ok) {
    std::printf("error %s\n", error.c_str());
    return;
  }
  const bool same = n == in.bytes.size() && std::equal(bytes, bytes + n, in.bytes.begin());
  std::printf("ok tokens=%zu bytes=%zu %s ", tokens, n, same ? "same" : "DIFFERENT");
  if (in.full) {
    for (std::size_t i = 0; i < n; ++i) std::printf("%02x", bytes[i]);
    std::printf("\n");
  } else {
    std::printf("%016llx\n", static_cast<unsigned long long>(hash_bytes(bytes, n)));
  }
}

}  // namespace core_diff
