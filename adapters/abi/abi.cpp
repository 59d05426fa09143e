#include "adapters/abi/abi.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "adapters/abi/wire.h"
#include "macros/lib.h"

namespace tessera::abi {

namespace {

constexpr Str kOutOfMemory = "tessera-derive: out of memory while expanding the macro";

// Copies `n` bytes into a malloc'd buffer owned by the caller from now on.
bool hand_over(const uint8_t* data, size_t n, uint8_t** out, size_t* out_len) {
  auto* buffer = static_cast<uint8_t*>(std::malloc(n == 0 ? 1 : n));
  if (buffer == nullptr) return false;
  if (n != 0) std::memcpy(buffer, data, n);
  *out = buffer;
  *out_len = n;
  return true;
}

// A null pointer is a valid empty buffer; otherwise it must point at `len` bytes.
bool view(const uint8_t* data, size_t len, wire::Bytes& bytes) {
  if (data == nullptr && len != 0) return false;
  bytes = wire::Bytes{data, data == nullptr ? 0 : len};
  return true;
}

Answer message_answer(Str message, int status) {
  return Answer{reinterpret_cast<const uint8_t*>(message.ptr), message.len, status};
}

Answer malformed(Str message) { return message_answer(message, TESSERA_MALFORMED_INPUT); }

// The arguments of one tessera_expand call.
struct Request {
  uint32_t macro_index;
  const uint8_t* attr;
  size_t attr_len;
  const uint8_t* item;
  size_t item_len;
};

Answer expand(const Request& request) {
  if (request.macro_index >= kMacroCount) return malformed("tessera-derive: unknown macro index");
  const MacroDescriptor& macro = macro_registry()[request.macro_index];

  wire::Bytes item_bytes, attr_bytes;
  if (!view(request.item, request.item_len, item_bytes) || !view(request.attr, request.attr_len, attr_bytes))
    return malformed("tessera-derive: null buffer with a non-zero length");

  Tokens item_tokens;
  if (const Str* error = wire::decode(item_bytes, item_tokens))
    return malformed(cat({"tessera-derive: item: ", *error}));

  Tokens output;
  if (macro.kind == MacroKind::Derive) {
    output = macro.derive(item_tokens);
  } else {
    Tokens attr_tokens;
    if (const Str* error = wire::decode(attr_bytes, attr_tokens))
      return malformed(cat({"tessera-derive: attribute: ", *error}));
    output = macro.attribute(attr_tokens, item_tokens);
  }
  const wire::Bytes answer = wire::encode(output);
  return Answer{answer.ptr, answer.len, TESSERA_OK};
}

Answer expand_request(void* request) { return expand(*static_cast<const Request*>(request)); }

// An abort handler that jumps back into run_guarded. The handler comes
// first, so the guard is found from the handler's address.
struct Guard {
  AbortHandler handler;
  std::jmp_buf back;
};

[[noreturn]] void jump_back(AbortHandler* self) { std::longjmp(reinterpret_cast<Guard*>(self)->back, 1); }

}  // namespace

int run_guarded(Body body, void* context, uint8_t** out, size_t* out_len) {
  if (out == nullptr || out_len == nullptr) return TESSERA_MALFORMED_INPUT;
  *out = nullptr;
  *out_len = 0;

  // Everything the body allocates lives until the answer is handed over.
  ArenaScope scope;
  Guard guard{};
  guard.handler.jump = &jump_back;
  push_abort_handler(&guard.handler);
  Answer answer;
  if (setjmp(guard.back) == 0) {
    answer = body(context);
    pop_abort_handler(&guard.handler);
  } else {
    // internal_abort() has already removed the handler. The message ends at
    // its first NUL byte, if any, as the C string it always was at this boundary.
    const Str message = guard.handler.message;
    answer = message_answer(message.substr(0, message.find('\0')), TESSERA_INTERNAL_ABORT);
  }

  if (hand_over(answer.ptr, answer.len, out, out_len)) return answer.status;
  hand_over(reinterpret_cast<const uint8_t*>(kOutOfMemory.ptr), kOutOfMemory.len, out, out_len);
  return TESSERA_INTERNAL_ABORT;
}

}  // namespace tessera::abi

extern "C" int tessera_expand(uint32_t macro_index, const uint8_t* attr, size_t attr_len, const uint8_t* item,
                              size_t item_len, uint8_t** out, size_t* out_len) {
  tessera::abi::Request request{macro_index, attr, attr_len, item, item_len};
  return tessera::abi::run_guarded(&tessera::abi::expand_request, &request, out, out_len);
}

extern "C" void tessera_free(uint8_t* ptr, size_t /*len*/) { std::free(ptr); }
