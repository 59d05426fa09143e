//! The flags the core is compiled with on each platform, and the C++
//! standard library it links. The build script is compiled for the host,
//! which for a proc macro is the platform the core is built for, so the
//! platform is told by `cfg` (see `build_tools.rs`).

#[cfg(any(windows, target_vendor = "apple"))]
use std::env;

#[cfg(target_vendor = "apple")]
use crate::tools::CLANG;
use crate::tools::{Family, GCC};
#[cfg(target_vendor = "apple")]
use crate::util::cargo;
use crate::util::{cargo_env, tool_env};

fn push_flags(args: &mut Vec<String>, flags: &[&str]) {
    for flag in flags {
        args.push(String::from(*flag));
    }
}

/// Flags for GCC and clang.
pub fn gnu_flags(root: &str, args: &mut Vec<String>, family: Family) {
    let level = cargo_env("OPT_LEVEL");
    let opt = if level == "0" || level == "1" {
        "-Og"
    } else {
        "-O2"
    };
    let flags = [
        "-std=c++20",
        "-fno-exceptions",
        "-fno-rtti",
        "-ffunction-sections",
        "-fdata-sections",
        "-Wall",
        "-Wextra",
        opt,
        // GCC's assembler then reads the assembly as the compiler writes it,
        // instead of from a temporary file afterwards (about 50 ms per unit
        // off the critical path); clang ignores it.
        "-pipe",
    ];
    push_flags(args, &flags);
    if cfg!(not(windows)) {
        push_flags(args, &["-fPIC"]);
    }
    // The unity files include .cpp files, and GCC warns about their
    // internal types as if they were in headers. At -Og GCC leaves out two
    // things the core does not need: inlining functions called once, which
    // makes it compile in 2% fewer instructions and run 5-7% faster, and
    // unwind tables (nothing unwinds through the core: no exceptions, and
    // its aborts return through the C ABI), 1% more.
    if family == GCC {
        push_flags(
            args,
            &[
                "-Wno-subobject-linkage",
                "-finline-functions-called-once",
                "-fno-asynchronous-unwind-tables",
            ],
        );
    }
    #[cfg(target_vendor = "apple")]
    apple_flags(args, family);
    if let Some(flag) = width_flag() {
        push_flags(args, &[flag]);
    }
    let mut include = String::from("-I");
    include.push_str(root);
    args.push(include);
}

/// `-arch` and `-mmacosx-version-min` on Apple's platforms.
#[cfg(target_vendor = "apple")]
fn apple_flags(args: &mut Vec<String>, family: Family) {
    // The host's architecture even where the compiler's default is the
    // other one (an x86_64 toolchain under Rosetta on an arm64 Mac).
    if family == CLANG {
        let triple = cargo_env("TARGET");
        let arch = if cfg!(target_arch = "aarch64") {
            if triple.starts_with("arm64e") {
                "arm64e"
            } else {
                "arm64"
            }
        } else if cfg!(target_arch = "x86_64") {
            if triple.starts_with("x86_64h") {
                "x86_64h"
            } else {
                "x86_64"
            }
        } else {
            "i386"
        };
        push_flags(args, &["-arch", arch]);
    }
    if cfg!(target_os = "macos") {
        let mut flag = String::from("-mmacosx-version-min=");
        flag.push_str(&macos_version_min());
        args.push(flag);
    }
}

/// Flags for `cl` and `clang-cl`. The C runtime is the DLL one (`/MD`), as
/// Rust's std links it, unless the host's Rust links it statically
/// (`+crt-static`, `/MT`); never the debug one (`/MDd`), which Rust does not link.
#[cfg(windows)]
pub fn msvc_flags(root: &str, args: &mut Vec<String>, clang_cl: bool) {
    let features = env::var("CARGO_CFG_TARGET_FEATURE").unwrap_or_default();
    let static_crt = features.split(',').any(|f| f == "crt-static");
    let flags = [
        "/nologo",
        "/std:c++20",
        "/EHsc",
        "/utf-8",
        "/W4",
        "/O2",
        if static_crt { "/MT" } else { "/MD" },
    ];
    push_flags(args, &flags);
    // cl is built for one architecture, clang-cl targets the host's.
    if clang_cl {
        if let Some(flag) = width_flag() {
            push_flags(args, &[flag]);
        }
    }
    let mut include = String::from("/I");
    include.push_str(root);
    args.push(include);
}

/// `-m64`, `-m32` (or `-mx32`) for the host, where GCC and clang know the
/// option: a multilib compiler may default to the other width. Apple's
/// compilers get `-arch` instead.
fn width_flag() -> Option<&'static str> {
    if cfg!(any(target_os = "aix", target_vendor = "apple")) {
        None
    } else if cfg!(all(target_arch = "x86_64", target_pointer_width = "32")) {
        Some("-mx32")
    } else if cfg!(any(
        target_arch = "x86_64",
        target_arch = "powerpc64",
        target_arch = "sparc64",
        target_arch = "s390x"
    )) {
        Some("-m64")
    } else if cfg!(any(
        target_arch = "x86",
        target_arch = "powerpc",
        target_arch = "sparc"
    )) {
        Some("-m32")
    } else {
        None
    }
}

/// The macOS version the objects are built for: `MACOSX_DEPLOYMENT_TARGET`,
/// else rustc's default for the architecture (11.0 on arm64, 10.12 on
/// x86_64), as rustc links the proc macro with it. At least 10.13, the first
/// macOS whose libc++ has `std::bad_optional_access`, which
/// `std::optional::value` throws; the proc macro only ever runs on the
/// machine that builds it, so this never narrows what a program runs on.
#[cfg(target_vendor = "apple")]
fn macos_version_min() -> String {
    cargo("rerun-if-env-changed", "MACOSX_DEPLOYMENT_TARGET");
    let version = match env::var("MACOSX_DEPLOYMENT_TARGET") {
        Ok(version) => version,
        Err(_) if cfg!(target_arch = "aarch64") => String::from("11.0"),
        Err(_) => String::from("10.12"),
    };
    let (major, minor) = version.split_once('.').unwrap_or((&version, "0"));
    let minor = minor.split('.').next().unwrap_or("0");
    match (crate::jobs::number(major), crate::jobs::number(minor)) {
        (Some(major), Some(minor)) if (major, minor) < (10, 13) => String::from("10.13"),
        _ => version,
    }
}

/// The C++ standard library to link: `CXXSTDLIB` (empty for none), else the
/// one `-stdlib=` in the compiler's arguments names, else GCC's own or
/// the platform's usual one for clang. None for MSVC, whose objects name
/// their runtime libraries.
pub fn cxx_stdlib(triple: &str, family: Family, args: &[String]) -> Option<String> {
    let mut var = String::new();
    if let Some(lib) = tool_env("CXXSTDLIB", triple, &mut var) {
        return if lib.is_empty() { None } else { Some(lib) };
    }
    if cfg!(target_env = "msvc") {
        return None;
    }
    let mut chosen = "";
    for arg in args {
        if arg.as_bytes().starts_with(b"-stdlib=") {
            chosen = &arg[8..arg.len()];
        }
    }
    let lib = if chosen == "libc++" {
        "c++"
    } else if chosen == "libstdc++" || family == GCC {
        // GCC brings its libstdc++ everywhere, Homebrew's on macOS too.
        "stdc++"
    } else if cfg!(any(
        target_vendor = "apple",
        target_os = "freebsd",
        target_os = "openbsd",
        // llvm-mingw (windows-gnullvm) ships libc++.
        all(windows, target_abi = "llvm")
    )) {
        "c++"
    } else if cfg!(target_os = "android") {
        "c++_shared"
    } else {
        // MinGW's libstdc++ is linked as a DLL (libstdc++-6.dll, found on
        // PATH beside g++ when rustc loads the proc macro), as the `cc`
        // crate links it; CXXSTDLIB=static=stdc++ links it statically.
        "stdc++"
    };
    Some(String::from(lib))
}
