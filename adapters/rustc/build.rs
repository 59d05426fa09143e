//! Compiles the C++ core into a static library for the proc-macro crate.
//!
//! The source list is `sources.txt` at the repository root, the same
//! list CMake reads. The sources are compiled as up to four unity files of
//! about equal size, as many at once as cargo's jobserver allows, and
//! archived. The core is built for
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
//! call: -Og when cargo asks for opt-level 0 or 1 (the default for build
//! dependencies), -O2 otherwise. Measured on the whole core: -Og compiles
//! in 0.6 of the instructions of -O1 and 0.36 of -O2, and expands about 1.4
//! times slower than either; -O0 compiles only a quarter cheaper than -Og
//! but runs twice as slow.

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

/// Splits the sources into at most `units` (and at most four) unity files
/// of about equal cost, and returns those files' absolute paths. A source's
/// cost is taken to be its size: the core includes only light headers, so
/// its compile time follows its own text. Largest first, each source goes to
/// the unit with the least so far; within a unit the list order is kept.
fn write_unity_files(root: &Path, sources: &[PathBuf], dir: &Path, units: usize) -> Vec<PathBuf> {
    fs::create_dir_all(dir).unwrap_or_else(|e| panic!("cannot create {}: {}", dir.display(), e));
    let units = units.clamp(1, 4).min(sources.len().max(1));
    let mut by_size = Vec::new();
    for (i, source) in sources.iter().enumerate() {
        let size = fs::metadata(root.join(source)).map_or(0, |m| m.len());
        by_size.push((size, i));
    }
    by_size.sort_by(|a, b| b.0.cmp(&a.0).then(a.1.cmp(&b.1)));
    let mut load = vec![0u64; units];
    let mut members = vec![Vec::new(); units];
    for (size, i) in by_size {
        let mut unit = 0;
        for u in 1..units {
            if load[u] < load[unit] {
                unit = u;
            }
        }
        load[unit] += size;
        members[unit].push(i);
    }
    let mut files = Vec::new();
    for (u, mut chunk) in members.into_iter().enumerate() {
        chunk.sort_unstable();
        let mut text = String::new();
        for i in chunk {
            text.push_str(&format!(
                "#include \"{}\"\n",
                root.join(&sources[i]).display()
            ));
        }
        let path = dir.join(format!("unity_{u}.cpp"));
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

/// Every header of the core: the `.h` files under `syntax/`, `macros/` and
/// `adapters/abi/`.
fn headers(root: &Path) -> Vec<PathBuf> {
    let mut found = Vec::new();
    let mut pending = vec![
        root.join("syntax"),
        root.join("macros"),
        root.join("adapters/abi"),
    ];
    while let Some(dir) = pending.pop() {
        let Ok(entries) = fs::read_dir(&dir) else {
            continue;
        };
        for entry in entries.flatten() {
            let path = entry.path();
            if path.is_dir() {
                pending.push(path);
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
