//! The libFuzzer entry points; libFuzzer's own `main` (linked in by
//! build.rs) drives them.
#![no_main]

use std::os::raw::c_char;

/// Called once before fuzzing: says whether AddressSanitizer is on.
#[no_mangle]
pub extern "C" fn LLVMFuzzerInitialize(_argc: *mut i32, _argv: *mut *mut *mut c_char) -> i32 {
    let mode = if cfg!(tessera_fuzz_asan) {
        "with AddressSanitizer"
    } else {
        "without AddressSanitizer"
    };
    eprintln!(
        "fuzz_runtime: {} targets, {mode}",
        tessera_fuzz::TARGETS.len()
    );
    0
}

/// Called for every input; a failed check panics, and the panic aborts.
/// libFuzzer's signature is a safe function taking a raw pointer, which it
/// promises is valid, hence the allowed lint.
#[allow(clippy::not_unsafe_ptr_arg_deref)]
#[no_mangle]
pub extern "C" fn LLVMFuzzerTestOneInput(data: *const u8, size: usize) -> i32 {
    let bytes: &[u8] = if size == 0 || data.is_null() {
        &[]
    } else {
        // SAFETY: libFuzzer passes a readable buffer of `size` bytes that it
        // does not change or free until this call returns.
        unsafe { std::slice::from_raw_parts(data, size) }
    };
    tessera_fuzz::run(bytes);
    0
}
