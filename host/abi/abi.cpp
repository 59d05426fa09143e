/*
 * Runs a macro on wire-encoded tokens for a C caller and returns the result as a malloc'd buffer.
 * tessera_expand packs its arguments into a Request and passes it through run_guarded to expand,
 * which checks the index and pointers, decodes, calls the registry's macro and encodes its output.
 * Bad input comes back as a status with a message, while exceptions are caught in run_guarded, the
 * one place that fills *out.
 */
#include "host/abi/abi.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "host/abi/wire.h"
#include "host/diagnostics.h"
#include "src/lib.h"

namespace tessera::abi {

namespace {

constexpr std::string_view kOutOfMemory = "tessera-derive: out of memory while expanding the macro";
constexpr std::string_view kUnknownException = "tessera-derive: unexpected exception while expanding the macro";

void set_message(std::vector<uint8_t>& answer, std::string_view message) {
  answer.assign(message.begin(), message.end());
}

// Copies `n` bytes into a malloc'd buffer owned by the caller from now on.
bool hand_over(const uint8_t* data, size_t n, uint8_t** out, size_t* out_len) {
  // malloc pairs with the std::free in tessera_free. An empty answer still asks for 1 byte,
  // because malloc(0) may return null, which would be taken for running out of memory.
  auto* buffer = static_cast<uint8_t*>(std::malloc(n == 0 ? 1 : n));
  if (buffer == nullptr) return false;
  // An empty vector's data() may be null, and memcpy must not be given null even for 0 bytes.
  if (n != 0) std::memcpy(buffer, data, n);
  *out = buffer;
  *out_len = n;
  return true;
}

// A null pointer is a valid empty buffer; otherwise it must point at `len` bytes.
bool view(const uint8_t* data, size_t len, std::span<const uint8_t>& bytes) {
  if (data == nullptr && len != 0) return false;
  bytes = data == nullptr ? std::span<const uint8_t>() : std::span<const uint8_t>(data, len);
  return true;
}

int malformed(std::vector<uint8_t>& answer, std::string_view message) {
  set_message(answer, message);
  return TESSERA_MALFORMED_INPUT;
}

// The arguments of one tessera_expand call.
struct Request {
  uint32_t macro_index;
  const uint8_t* attr;
  size_t attr_len;
  const uint8_t* item;
  size_t item_len;
};

int expand(const Request& request, std::vector<uint8_t>& answer) {
  const auto& registry = macro_registry();
  if (request.macro_index >= registry.size()) return malformed(answer, "tessera-derive: unknown macro index");
  const MacroDescriptor& macro = registry[request.macro_index];

  std::span<const uint8_t> item_bytes, attr_bytes;
  // Both buffers are checked even for a derive, so a null attr with length 5 is refused although a
  // derive would not read it.
  if (!view(request.item, request.item_len, item_bytes) || !view(request.attr, request.attr_len, attr_bytes))
    return malformed(answer, "tessera-derive: null buffer with a non-zero length");

  wire::Decoded item_tokens = wire::decode(item_bytes);
  if (!item_tokens.ok()) return malformed(answer, "tessera-derive: item: " + *item_tokens.error);

  TokenStream output;
  // A derive leaves the attribute bytes undecoded, so malformed ones go unnoticed there.
  if (macro.kind == MacroKind::Derive) {
    output = macro.derive(item_tokens.tokens);
  } else {
    wire::Decoded attr_tokens = wire::decode(attr_bytes);
    if (!attr_tokens.ok()) return malformed(answer, "tessera-derive: attribute: " + *attr_tokens.error);
    output = macro.attribute(attr_tokens.tokens, item_tokens.tokens);
  }
  answer = wire::encode(output);
  return TESSERA_OK;
}

int expand_request(void* request, std::vector<uint8_t>& answer) {
  return expand(*static_cast<const Request*>(request), answer);
}

}  // namespace

int run_guarded(Body body, void* context, uint8_t** out, size_t* out_len) noexcept {
  if (out == nullptr || out_len == nullptr) return TESSERA_MALFORMED_INPUT;
  *out = nullptr;
  *out_len = 0;

  std::vector<uint8_t> answer;
  std::string_view fixed_message;  // used when the answer cannot be built
  // Stays in force when body throws, since the assignment from its return value then never
  // happens.
  int status = TESSERA_INTERNAL_ABORT;
  try {
    status = body(context, answer);
  } catch (const InternalError& e) {
    // Copying the message allocates and can itself throw; an exception leaving this noexcept
    // function would end the process.
    try {
      set_message(answer, e.what());
    } catch (...) {
      fixed_message = kOutOfMemory;
    }
  } catch (const std::bad_alloc&) {
    fixed_message = kOutOfMemory;
  } catch (...) {
    fixed_message = kUnknownException;
  }

  if (fixed_message.empty() && hand_over(answer.data(), answer.size(), out, out_len)) return status;
  if (fixed_message.empty()) fixed_message = kOutOfMemory;
  // The result can be ignored: if this allocation fails as well, *out and *out_len keep the null
  // and 0 set at the start.
  hand_over(reinterpret_cast<const uint8_t*>(fixed_message.data()), fixed_message.size(), out, out_len);
  return TESSERA_INTERNAL_ABORT;
}

}  // namespace tessera::abi

extern "C" int tessera_expand(uint32_t macro_index, const uint8_t* attr, size_t attr_len, const uint8_t* item,
                              size_t item_len, uint8_t** out, size_t* out_len) {
  tessera::abi::Request request{macro_index, attr, attr_len, item, item_len};
  return tessera::abi::run_guarded(&tessera::abi::expand_request, &request, out, out_len);
}

extern "C" void tessera_free(uint8_t* ptr, size_t /*len*/) { std::free(ptr); }
