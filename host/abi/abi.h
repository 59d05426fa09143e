// The C ABI through which the Rust proc-macro adapter calls the core.
//
// Token streams travel in the wire format of host/abi/wire.h. The core
// allocates every answer buffer and the caller hands it back to
// tessera_free; no exception crosses this boundary.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <vector>
#endif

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

namespace tessera::abi {

// Fills `answer` and returns the status code that goes with it.
using Body = int (*)(void* context, std::vector<uint8_t>& answer);

// Runs `body(context, answer)` and hands the answer over in *out. Any
// exception becomes TESSERA_INTERNAL_ABORT with a message: an InternalError's
// own, a fixed one for anything else.
int run_guarded(Body body, void* context, uint8_t** out, size_t* out_len) noexcept;

}  // namespace tessera::abi
#endif
