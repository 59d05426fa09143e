//! Compiles the C++ core into a static library for the proc-macro crate.
//!
//! The source list is `sources.txt` at the repository root, the same
//! list CMake reads. The sources are compiled as up to eight unity files of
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
//! This script is compiled on the critical path of every clean build, so it
//! keeps to loops and a few std types: no sorting, closures or threads
//! beyond the jobserver's reader (each generic instance is code rustc
//! generates at opt-level 0).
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
use std::process::Child;
use std::thread;
use std::time::Duration;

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
    // The core's directories: cargo looks at every file in them, so these
    // cover each source and header.
    for path in ["sources.txt", "syntax", "macros", "adapters/abi"] {
        println!("cargo:rerun-if-changed={}", root.join(path).display());
    }

    let tools = Toolchain::from_env(&root);
    let obj_dir = out_dir.join("core");
    // A few unity files instead of one object per source: the standard
    // headers are then parsed a few times rather than once per source.
    let unity = write_unity_files(&root, &sources, &obj_dir, jobs.limit);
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
    let text = match fs::read_to_string(list) {
        Ok(text) => text,
        Err(e) => tools::fatal(&format!("cannot read {}: {e}", list.display())),
    };
    let mut sources = Vec::new();
    for line in text.lines() {
        let line = line.trim();
        if !line.is_empty() && !line.starts_with('#') {
            sources.push(PathBuf::from(line));
        }
    }
    sources
}

/// Splits the sources into at most `units` (and at most eight) unity files
/// of about equal cost, and returns those files' absolute paths. Eight: with
/// that many jobs free, the longest compile takes about half of what it
/// takes with four units (1.87 -> 1.01 G instructions) for 12% more in all;
/// twelve were slower (each unit parses the shared headers again). A
/// source's cost is taken to be its size: the core includes only light
/// headers, so its compile time follows its own text. Largest first, each
/// source goes to the unit with the least so far; within a unit the list
/// order is kept.
fn write_unity_files(root: &Path, sources: &[PathBuf], dir: &Path, units: usize) -> Vec<PathBuf> {
    if let Err(e) = fs::create_dir_all(dir) {
        tools::fatal(&format!("cannot create {}: {e}", dir.display()));
    }
    let units = units.clamp(1, 8).min(sources.len().max(1));
    let mut size = Vec::new();
    for source in sources {
        size.push(fs::metadata(root.join(source)).map_or(0, |m| m.len()));
    }
    // Largest first (the earlier of equal ones first), each to the unit
    // with the least so far (the first of equal ones).
    let mut unit_of = vec![0; sources.len()];
    let mut load = vec![0u64; units];
    let mut placed = vec![false; sources.len()];
    for _ in 0..sources.len() {
        let mut next = usize::MAX;
        for i in 0..sources.len() {
            if !placed[i] && (next == usize::MAX || size[i] > size[next]) {
                next = i;
            }
        }
        let mut unit = 0;
        for u in 1..units {
            if load[u] < load[unit] {
                unit = u;
            }
        }
        placed[next] = true;
        unit_of[next] = unit;
        load[unit] += size[next];
    }
    let mut files = Vec::new();
    for unit in 0..units {
        let mut text = String::new();
        for i in 0..sources.len() {
            if unit_of[i] == unit {
                text.push_str("#include \"");
                text.push_str(&root.join(&sources[i]).display().to_string());
                text.push_str("\"\n");
            }
        }
        let path = dir.join(format!("unity_{unit}.cpp"));
        // Rewritten only when changed, so the file's time stamp stays put.
        if fs::read_to_string(&path).ok().as_deref() != Some(text.as_str()) {
            if let Err(e) = fs::write(&path, text) {
                tools::fatal(&format!("cannot write {}: {e}", path.display()));
            }
        }
        files.push(path);
    }
    files
}

/// Compiles each unity file to an object file beside it, as many at once as
/// the jobserver allows; the compilers' diagnostics become cargo warnings.
fn compile_objects(tools: &Toolchain, jobs: &Jobs, sources: &[PathBuf]) -> Vec<PathBuf> {
    let mut objects = Vec::new();
    for source in sources {
        objects.push(source.with_extension(tools.object_ext));
    }
    let failures = compile_all(tools, jobs, sources, &objects);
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

/// Runs the compiles as child processes: one on the build script's own job
/// slot, one more for each token the jobserver gives, which goes back as
/// soon as no compile is left for it. Polls every millisecond; returns the
/// failures' reports.
fn compile_all(tools: &Toolchain, jobs: &Jobs, sources: &[PathBuf], objects: &[PathBuf]) -> String {
    let mut tokens = jobs.tokens(sources.len() - 1);
    let mut running: Vec<(usize, Child)> = Vec::new();
    let mut next = 0;
    let mut failures = String::new();
    while next < sources.len() || !running.is_empty() {
        if next < sources.len() && running.len() >= tokens.slots(jobs.limit) {
            tokens.take();
        }
        while next < sources.len() && running.len() < tokens.slots(jobs.limit) {
            match tools.start_compile(&sources[next], &objects[next]) {
                Ok(child) => running.push((next, child)),
                Err(failure) => failures.push_str(&failure),
            }
            next += 1;
            if next == sources.len() {
                tokens.stop();
            }
        }
        let mut i = 0;
        while i < running.len() {
            match running[i].1.try_wait() {
                Ok(None) => i += 1,
                Ok(Some(status)) => {
                    let (unit, _) = running.swap_remove(i);
                    failures.push_str(&tools.finish_compile(&sources[unit], Some(status)));
                }
                Err(_) => {
                    let (unit, _) = running.swap_remove(i);
                    failures.push_str(&tools.finish_compile(&sources[unit], None));
                }
            }
        }
        // The first compile runs on the build script's own slot.
        tokens.keep((running.len() + sources.len() - next).saturating_sub(1));
        thread::sleep(Duration::from_millis(1));
    }
    failures
}
