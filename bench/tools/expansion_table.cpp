// Runs the core once on every request of a list and writes what it answered,
// so that the bridge-limit macro crate can hand rustc the same tokens without
// running the core.
//
// Input, one request a line: `macro_index TAB name TAB attr TAB item`.
// Output (binary, little-endian): "TBT1", u32 count, then per request
// u32 len + name, u32 len + the core's answer in the wire format,
// u32 len + the answer printed as Rust text.
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "adapters/abi/abi.h"
#include "adapters/abi/wire.h"
#include "syntax/base.h"
#include "syntax/lexer.h"

namespace {

struct Request {
  std::uint32_t macro_index = 0;
  std::string name, attr, item;
};

bool parse_request(const std::string& line, Request& out) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    std::size_t tab = line.find('\t', start);
    if (tab == std::string::npos) return false;
    parts.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  parts.push_back(line.substr(start));
  const std::string& index = parts[0];
  auto [end, ec] = std::from_chars(index.data(), index.data() + index.size(), out.macro_index);
  if (ec != std::errc() || end != index.data() + index.size()) return false;
  out.name = parts[1];
  out.attr = parts[2];
  out.item = parts[3];
  return true;
}

void put_u32(std::string& out, std::size_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void put_bytes(std::string& out, const void* data, std::size_t len) {
  put_u32(out, len);
  out.append(static_cast<const char*>(data), len);
}

// The answer in the wire format, as the rustc adapter would receive it.
// Span ids number the attribute's tokens first, then the item's, as the
// adapter numbers them.
bool expand(const Request& req, std::vector<std::uint8_t>& answer, std::string& text) {
  // One arena a request; tessera_expand makes its own for the expansion.
  tessera::ArenaScope arena;
  tessera::SpanTable spans;
  tessera::Tokens attr, item;
  const tessera::LexError* attr_error = tessera::lex(tessera::Str(req.attr.data(), req.attr.size()), attr, &spans);
  const tessera::LexError* item_error = tessera::lex(tessera::Str(req.item.data(), req.item.size()), item, &spans);
  if (attr_error != nullptr || item_error != nullptr) {
    std::cerr << req.name << ": does not lex\n";
    return false;
  }
  const tessera::wire::Bytes attr_wire = tessera::wire::encode(attr);
  const tessera::wire::Bytes item_wire = tessera::wire::encode(item);
  std::uint8_t* out = nullptr;
  std::size_t out_len = 0;
  int status =
      tessera_expand(req.macro_index, attr_wire.ptr, attr_wire.len, item_wire.ptr, item_wire.len, &out, &out_len);
  answer.assign(out, out + out_len);
  tessera_free(out, out_len);
  if (status != TESSERA_OK) {
    std::cerr << req.name << ": the core failed: " << std::string(answer.begin(), answer.end()) << "\n";
    return false;
  }
  tessera::Tokens decoded;
  if (const tessera::Str* error = tessera::wire::decode({answer.data(), answer.size()}, decoded)) {
    std::cerr << req.name << ": undecodable answer: " << std::string(error->ptr, error->len) << "\n";
    return false;
  }
  const tessera::Str printed = tessera::to_string(decoded);
  text.assign(printed.ptr, printed.len);
  if (text.find("compile_error") != std::string::npos) {
    std::cerr << req.name << ": the macro answered with a compile error: " << text << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: expansion_table REQUESTS OUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  std::string body;
  std::size_t count = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    Request req;
    if (!parse_request(line, req)) {
      std::cerr << "malformed request line: " << line << "\n";
      return 1;
    }
    std::vector<std::uint8_t> answer;
    std::string text;
    if (!expand(req, answer, text)) return 1;
    put_bytes(body, req.name.data(), req.name.size());
    put_bytes(body, answer.data(), answer.size());
    put_bytes(body, text.data(), text.size());
    ++count;
  }
  std::string head = "TBT1";
  put_u32(head, count);
  std::ofstream out(argv[2], std::ios::binary);
  out << head << body;
  return out ? 0 : 1;
}
