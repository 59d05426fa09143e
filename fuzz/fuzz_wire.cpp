// The C ABI on arbitrary buffers. Input layout: one byte selecting the
// macro index (an index past the registry when its top bit is set; bit 6
// passes the item as a null pointer with its length, which must be
// refused), two
// bytes (little-endian) of attribute length, the attribute buffer, then the
// item buffer. Checks the wire decoder on both buffers (a decoded buffer
// re-encodes to the same bytes) and that tessera_expand answers exactly
// what a direct call of the entry point gives.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "adapters/abi/abi.h"
#include "adapters/abi/wire.h"
#include "fuzz/check.h"
#include "syntax/base.h"

using namespace tessera;
using namespace tessera::fuzz;

namespace {

struct Decoded {
  Tokens tokens;
  const Str* error = nullptr;  // set when the buffer was refused

  bool ok() const { return error == nullptr; }
};

Decoded decode_checked(wire::Bytes bytes, const char* what) {
  Decoded decoded;
  decoded.error = wire::decode(bytes, decoded.tokens);
  if (decoded.ok()) {
    const wire::Bytes again = wire::encode(decoded.tokens);
    if (!std::equal(again.ptr, again.ptr + again.len, bytes.ptr, bytes.ptr + bytes.len))
      report_finding(std::string(what) + ": decoded buffer re-encodes to other bytes", text(to_string(decoded.tokens)));
  } else if (decoded.error->empty()) {
    report_finding(std::string(what) + ": refused without a message", "");
  }
  return decoded;
}

std::string text_of(const std::uint8_t* out, std::size_t len) {
  return out == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(out), len);
}

// A copy of the answer in the current arena: the tokens decoded from it
// point into it, and the core's buffer is freed at once.
wire::Bytes keep(const std::uint8_t* out, std::size_t len) {
  std::uint8_t* copy = make_raw<std::uint8_t>(len);
  if (len != 0) std::memcpy(copy, out, len);
  return wire::Bytes{copy, len};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // Everything one input makes is freed when it is done.
  ArenaScope arena;
  const std::uint32_t index = data[0] & 0x80 ? data[0] : data[0] & 3;
  const std::size_t attr_len = std::min<std::size_t>(data[1] | data[2] << 8, size - 3);
  const wire::Bytes attr_bytes{data + 3, attr_len}, item_bytes{data + 3 + attr_len, size - 3 - attr_len};

  const bool null_item = (data[0] & 0x40) != 0 && item_bytes.len != 0;

  const Decoded attr = decode_checked(attr_bytes, "attribute");
  const Decoded item = decode_checked(item_bytes, "item");

  // Empty buffers are passed as null pointers, as the adapter may.
  std::uint8_t* out = nullptr;
  std::size_t out_len = 0;
  const int status =
      tessera_expand(index, attr_len == 0 ? nullptr : attr_bytes.ptr, attr_len,
                     item_bytes.len == 0 || null_item ? nullptr : item_bytes.ptr, item_bytes.len, &out, &out_len);
  const std::string message = status == TESSERA_OK ? std::string() : text_of(out, out_len);
  Decoded answer;
  if (status == TESSERA_OK) answer.error = wire::decode(keep(out, out_len), answer.tokens);
  tessera_free(out, out_len);

  const bool known = index < kAllMacros.size();
  const Macro macro = known ? kAllMacros[index] : Macro::UleDerive;
  const bool well_formed = known && !null_item && item.ok() && (!is_attribute(macro) || attr.ok());
  switch (status) {
    case TESSERA_OK:
      if (!well_formed) report_finding("malformed input answered with tokens", "index " + std::to_string(index));
      if (!answer.ok()) report_finding("answer does not decode", text(*answer.error));
      if (!identical(answer.tokens, run_macro(macro, attr.tokens, item.tokens)))
        report_finding("tessera_expand answers differently from the entry point", text(to_string(answer.tokens)));
      Case(attr.tokens, item.tokens).check(macro, answer.tokens);
      break;
    case TESSERA_MALFORMED_INPUT:
      if (well_formed) report_finding("well-formed input refused", message);
      if (message.empty()) report_finding("refusal without a message", "");
      break;
    case TESSERA_INTERNAL_ABORT:
      report_finding("internal abort through the C ABI", message);
    default:
      report_finding("unknown status " + std::to_string(status), message);
  }
  return 0;
}
