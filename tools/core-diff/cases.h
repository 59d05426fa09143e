// The files of the differential run, shared by make_cases and run_cases.
// Integers are little-endian u32.
//
//   cases   := "TSCASES1" count case*
//   case    := origin_len origin[origin_len] macro flags
//              attr_len attr[attr_len] item_len item[item_len]
//   answers := "TSANSWR1" count answer*
//   answer  := status len bytes[len]
//
// origin is "SOURCE<TAB>DETAIL" (where the case comes from, for reports);
// macro is the index passed to tessera_expand; flags bit 0 / bit 1 pass the
// attribute / item buffer as a null pointer (with its length). attr and item
// are wire buffers (host/abi/wire.h), or arbitrary bytes for the wire
// fuzzer's inputs. An answer is tessera_expand's status and buffer.
//
// Only the C++ standard library is used here, so that run_cases links
// against nothing but the C ABI of the core it tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace core_diff {

inline constexpr char kCasesMagic[8] = {'T', 'S', 'C', 'A', 'S', 'E', 'S', '1'};
inline constexpr char kAnswersMagic[8] = {'T', 'S', 'A', 'N', 'S', 'W', 'R', '1'};

enum : std::uint32_t { kNullAttr = 1, kNullItem = 2 };

struct Case {
  std::string origin;
  std::uint32_t macro = 0;
  std::uint32_t flags = 0;
  std::vector<std::uint8_t> attr, item;
};

inline void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline void put_bytes(std::string& out, const void* data, std::size_t len) {
  put_u32(out, static_cast<std::uint32_t>(len));
  if (len != 0) out.append(static_cast<const char*>(data), len);
}

// Reads a whole file; false when it cannot be read.
inline bool read_file(const std::string& path, std::string& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  out.clear();
  char buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

// A bounds-checked reader over a loaded file.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}

  bool magic(const char (&expected)[8]) {
    if (bytes_.size() < 8 || bytes_.compare(0, 8, expected, 8) != 0) return false;
    pos_ = 8;
    return true;
  }
  bool u32(std::uint32_t& v) {
    if (bytes_.size() - pos_ < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes_[pos_ + i])) << (8 * i);
    pos_ += 4;
    return true;
  }
  template <class Out>
  bool bytes(Out& out) {
    std::uint32_t len;
    if (!u32(len) || bytes_.size() - pos_ < len) return false;
    out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
               bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + len));
    pos_ += len;
    return true;
  }
  bool at_end() const { return pos_ == bytes_.size(); }

 private:
  const std::string& bytes_;
  std::size_t pos_ = 0;
};

// Reads a cases file; false (with a message) when it is malformed.
inline bool read_cases(const std::string& path, std::vector<Case>& cases, std::string& error) {
  std::string bytes;
  if (!read_file(path, bytes)) {
    error = "cannot read " + path;
    return false;
  }
  Reader in(bytes);
  std::uint32_t count;
  if (!in.magic(kCasesMagic) || !in.u32(count)) {
    error = path + " is not a cases file";
    return false;
  }
  cases.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    Case& c = cases[i];
    if (!in.bytes(c.origin) || !in.u32(c.macro) || !in.u32(c.flags) || !in.bytes(c.attr) || !in.bytes(c.item)) {
      error = path + ": case " + std::to_string(i) + " is truncated";
      return false;
    }
  }
  if (!in.at_end()) {
    error = path + ": bytes after the last case";
    return false;
  }
  return true;
}

}  // namespace core_diff
