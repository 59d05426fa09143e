//! Links clang's libFuzzer runtime (with its `main`) into the `fuzz_runtime`
//! binary, and tells the code whether AddressSanitizer is on.
//!
//! The archive is `TESSERA_LIBFUZZER` if set, else
//! `libclang_rt.fuzzer-x86_64.a` in the directory `clang -print-runtime-dir`
//! names, else the first match under `/usr/lib/llvm-*/lib/clang/*/lib/linux`
//! (Debian's `libclang-rt-14-dev`).

use std::env;
use std::path::PathBuf;
use std::process::Command;

const ARCHIVE: &str = "libclang_rt.fuzzer-x86_64.a";

fn main() {
    println!("cargo:rerun-if-env-changed=TESSERA_LIBFUZZER");
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rustc-check-cfg=cfg(tessera_fuzz_asan)");

    // RUSTFLAGS of the target code, as cargo passes them to build scripts.
    let flags = env::var("CARGO_ENCODED_RUSTFLAGS").unwrap_or_default();
    if flags.split('\x1f').any(|f| f == "-Zsanitizer=address") {
        println!("cargo:rustc-cfg=tessera_fuzz_asan");
    }

    let archive = find_archive().unwrap_or_else(|| {
        panic!(
            "{ARCHIVE} not found: install libclang-rt-14-dev (.ci/install-deps) \
             or set TESSERA_LIBFUZZER to its path"
        )
    });
    // Only the fuzz binary gets libFuzzer's main; the seed writer keeps its own.
    println!(
        "cargo:rustc-link-arg-bin=fuzz_runtime={}",
        archive.display()
    );
    // libFuzzer is C++ and uses the C++ standard library.
    println!("cargo:rustc-link-arg-bin=fuzz_runtime=-lstdc++");
}

fn find_archive() -> Option<PathBuf> {
    if let Some(path) = env::var_os("TESSERA_LIBFUZZER") {
        return Some(PathBuf::from(path));
    }
    let from_clang = Command::new("clang")
        .arg("-print-runtime-dir")
        .output()
        .ok()
        .filter(|out| out.status.success())
        .map(|out| PathBuf::from(String::from_utf8_lossy(&out.stdout).trim()).join(ARCHIVE))
        .filter(|path| path.is_file());
    from_clang.or_else(|| {
        let mut found: Vec<PathBuf> = std::fs::read_dir("/usr/lib")
            .ok()?
            .flatten()
            .filter(|e| e.file_name().to_string_lossy().starts_with("llvm-"))
            .flat_map(|llvm| {
                std::fs::read_dir(llvm.path().join("lib/clang"))
                    .into_iter()
                    .flatten()
            })
            .flatten()
            .map(|version| version.path().join("lib/linux").join(ARCHIVE))
            .filter(|path| path.is_file())
            .collect();
        found.sort();
        found.pop()
    })
}
