//! Compiles the C++ core into a static library for the proc-macro crate.
//!
//! The source list is `sources.txt` at the repository root, the same list
//! CMake reads. The sources are compiled as up to four unity files, as many
//! at once as cargo's jobserver allows, and archived. The core is built for
//! the host, since rustc loads the proc macro: for a proc macro cargo gives
//! the build script the host's triple in `TARGET` and the host's
//! `CARGO_CFG_TARGET_*`, even in a cross build.
//!
//! The compiler is found here, without the `cc` crate (compiling it put
//! about 0.9 s on the critical path of every clean build): from `CXX`,
//! `CXXFLAGS`, `AR` and `CXXSTDLIB` as `cc` reads them, else `c++` and `ar`,
//! or on windows-msvc Visual Studio's `cl.exe` and `lib.exe` (see
//! `build_tools.rs` and `build_msvc.rs`). `build_jobs.rs` talks to the
//! jobserver.
//!
//! The core is optimised even in debug builds, since it runs on every macro
//! call: -O1 when cargo asks for opt-level 0 or 1 (the default for build
//! dependencies), which compiles in about three quarters of the time of -O2
//! and runs about as fast; -O2 otherwise.

#[path = "build_jobs.rs"]
mod jobs;
#[path = "build_msvc.rs"]
mod msvc;
#[path = "build_tools.rs"]
mod tools;

use std::env;
use std::fs;
use std::path::{Path, PathBuf};

use jobs::Jobs;
use tools::Toolchain;

fn main() {
    // First, before any file is opened: the jobserver's descriptors are
    // checked while nothing else can have taken their numbers.
    let jobs = Jobs::from_env();

    let root = PathBuf::from(
        env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR is set by cargo"),
    );
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR is set by cargo"));

    let list = root.join("sources.txt");
    let sources = read_source_list(&list);
    rerun_if_changed(&list);
    for source in &sources {
        rerun_if_changed(&root.join(source));
    }
    for header in headers(&root) {
        rerun_if_changed(&header);
    }

    let tools = Toolchain::from_env(&root);
    let obj_dir = out_dir.join("core");
    // A few unity files instead of one object per source: the standard
    // headers are then parsed a few times rather than once per source.
    let unity = write_unity_files(&root, &sources, &obj_dir, jobs.limit());
    let objects = compile_objects(&tools, &jobs, &unity);

    let archive = out_dir.join(tools.archive_name);
    tools.archive(&archive, &objects);
    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static=tessera_core");
    if let Some(stdlib) = &tools.stdlib {
        println!("cargo:rustc-link-lib={stdlib}");
    }
}

/// One path per line, relative to the repository root; `#` starts a comment line.
fn read_source_list(list: &Path) -> Vec<PathBuf> {
    let text = fs::read_to_string(list)
        .unwrap_or_else(|e| panic!("cannot read {}: {}", list.display(), e));
    let mut sources = Vec::new();
    for line in text.lines() {
        let line = line.trim();
        if !line.is_empty() && !line.starts_with('#') {
            sources.push(PathBuf::from(line));
        }
    }
    sources
}

/// Splits the sources, in list order, into at most `units` (and at most four)
/// files that include them, and returns those files' absolute paths.
fn write_unity_files(root: &Path, sources: &[PathBuf], dir: &Path, units: usize) -> Vec<PathBuf> {
    fs::create_dir_all(dir).unwrap_or_else(|e| panic!("cannot create {}: {}", dir.display(), e));
    let units = units.clamp(1, 4).min(sources.len().max(1));
    let per_unit = sources.len().div_ceil(units).max(1);
    let mut files = Vec::new();
    for (i, chunk) in sources.chunks(per_unit).enumerate() {
        let mut text = String::new();
        for source in chunk {
            text.push_str(&format!("#include \"{}\"\n", root.join(source).display()));
        }
        let path = dir.join(format!("unity_{i}.cpp"));
        // Rewritten only when changed, so the file's time stamp stays put.
        if fs::read_to_string(&path).ok().as_deref() != Some(text.as_str()) {
            fs::write(&path, text)
                .unwrap_or_else(|e| panic!("cannot write {}: {}", path.display(), e));
        }
        files.push(path);
    }
    files
}

fn rerun_if_changed(path: &Path) {
    println!("cargo:rerun-if-changed={}", path.display());
}

/// Every header of the core: the `.h` files under `host/` and `src/`,
/// except the rustc adapter's, which the core never includes.
fn headers(root: &Path) -> Vec<PathBuf> {
    let skip = [root.join("host/rustc")];
    let mut found = Vec::new();
    let mut pending = vec![root.join("host"), root.join("src")];
    while let Some(dir) = pending.pop() {
        let Ok(entries) = fs::read_dir(&dir) else {
            continue;
        };
        for entry in entries.flatten() {
            let path = entry.path();
            if path.is_dir() {
                if !skip.contains(&path) {
                    pending.push(path);
                }
            } else if path.extension().is_some_and(|ext| ext == "h") {
                found.push(path);
            }
        }
    }
    // In directory order: cargo does not mind the order.
    found
}

/// Compiles each unity file to an object file beside it, as many at once as
/// `jobs` allows; the compilers' diagnostics become cargo warnings.
fn compile_objects(tools: &Toolchain, jobs: &Jobs, sources: &[PathBuf]) -> Vec<PathBuf> {
    let mut objects = Vec::new();
    for source in sources {
        objects.push(source.with_extension(tools.object_ext));
    }
    let compile = |i: usize| tools.compile(&sources[i], &objects[i]);
    let mut failures = String::new();
    for result in jobs.run(sources.len(), &compile) {
        if let Err(failure) = result {
            failures.push_str(&failure);
            failures.push('\n');
        }
    }
    if !failures.is_empty() {
        // A compiler without C++20 fails on every file with pages of
        // errors; say so in one paragraph instead.
        let dir = sources[0].parent().unwrap_or(Path::new("."));
        if tools.check_cxx20(dir).is_err() {
            tools::fatal(&tools.no_cxx20("does not compile C++20"));
        }
        tools::fatal(&format!("compiling the C++ core failed:\n{failures}"));
    }
    objects
}
