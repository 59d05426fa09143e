// The C ABI through which the Rust proc-macro adapter calls the core.
//
// Tokens travel in the wire format of adapters/abi/wire.h. The core
// allocates every answer buffer and the caller hands it back to
// tessera_free. Internal errors end the expansion with a message, never
// crossing this boundary any other way.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  TESSERA_OK = 0,              // *out holds the output tokens (wire format)
  TESSERA_INTERNAL_ABORT = 1,  // *out holds a UTF-8 message
  TESSERA_MALFORMED_INPUT = 2  // *out holds a UTF-8 message
};

// Runs macro `macro_index` (its position in the registry: 0 ULE, 1 VarULE,
// 2 make_ule, 3 make_varule). `attr` is read only by the attribute macros and
// may be null with length 0 for derives. On return *out is a buffer of
// *out_len bytes owned by the caller, to be released with tessera_free; it
// is null (length 0) only when even the message could not be allocated.
int tessera_expand(uint32_t macro_index, const uint8_t* attr, size_t attr_len, const uint8_t* item, size_t item_len,
                   uint8_t** out, size_t* out_len);

// Releases a buffer returned by tessera_expand. Null is allowed.
void tessera_free(uint8_t* ptr, size_t len);

#ifdef __cplusplus
}  // extern "C"

#include "syntax/base.h"

namespace tessera::abi {

// The answer of one guarded body: bytes in the current arena and a status.
struct Answer {
  const uint8_t* ptr = nullptr;
  size_t len = 0;
  int status = TESSERA_OK;
};
using Body = Answer (*)(void* context);

// Runs `body(context)` in a fresh arena and hands the answer over in *out,
// copied to a malloc'd buffer. An internal abort inside becomes
// TESSERA_INTERNAL_ABORT with its message.
int run_guarded(Body body, void* context, uint8_t** out, size_t* out_len);

}  // namespace tessera::abi
#endif
