//! Compiles the C++ core and links it into the proc-macro crate.
//!
//! The source list is `sources.txt` at the repository root, the same
//! list CMake reads. The sources are compiled as up to eight unity files of
//! about equal size, as many at once as cargo's jobserver allows. On Linux,
//! Android and the BSDs the objects are linked as they are
//! (`rustc-link-lib=static:+verbatim=unity_N.o`, which rustc hands to the
//! GNU-style linker as `-l:unity_N.o`); elsewhere they are archived first,
//! since rustc passes no `-l:` to macOS's ld64 and `link.exe` is given a
//! `.lib`. The core is built for the host, since rustc loads the proc
//! macro: for a proc macro cargo gives the build script the host's triple
//! in `TARGET` and the host's `CARGO_CFG_TARGET_*`, even in a cross build,
//! and the build script itself is compiled for the host, so its own `cfg`
//! tells the platform.
//!
//! The compiler is found here, without the `cc` crate (compiling it put
//! about 0.9 s on the critical path of every clean build): from `CXX`,
//! `CXXFLAGS`, `AR` (only where an archive is made) and `CXXSTDLIB` as `cc`
//! reads them, else `c++` and `ar`, or on windows-msvc Visual Studio's
//! `cl.exe` and `lib.exe` (see `build_tools.rs`, `build_flags.rs` and
//! `build_msvc.rs`). `build_jobs.rs` talks to the jobserver.
//!
//! This script is compiled on the critical path of every clean build, so it
//! keeps to loops, `&str` and a few std types, with no threads, closures or
//! sorting, and the other platforms' code left out by `cfg` (each generic
//! instance is code rustc generates at opt-level 0; see `build_util.rs`).
//! Compiling it takes 0.58 G instructions, about 0.46 G above an empty
//! `fn main`.
//!
//! The core is optimised even in debug builds, since it runs on every macro
//! call: -Og when cargo asks for opt-level 0 or 1 (the default for build
//! dependencies), -O2 otherwise. Measured on the whole core: -Og compiles
//! in 0.6 of the instructions of -O1 and 0.36 of -O2, and expands about 1.4
//! times slower than either; -O0 compiles only a quarter cheaper than -Og
//! but runs twice as slow.

// The loops index, and strings grow by `push_str`, rather than through
// iterator adapters, `unwrap_or_default` and `push(char)`: each of those is
// one more generic instance compiled at opt-level 0.
#![allow(
    clippy::manual_unwrap_or_default,
    clippy::needless_range_loop,
    clippy::single_char_add_str
)]

#[path = "build_flags.rs"]
mod flags;
#[path = "build_jobs.rs"]
mod jobs;
#[cfg(target_env = "msvc")]
#[path = "build_msvc.rs"]
mod msvc;
#[path = "build_tools.rs"]
mod tools;
#[path = "build_util.rs"]
mod util;

use std::fs;
use std::thread;
use std::time::Duration;

use jobs::Jobs;
use tools::Toolchain;
use util::{cargo, cargo_env, fail, fatal, forget, line_end, trim, Error};

fn main() {
    // First, before any file is opened: the jobserver's descriptors are
    // checked while nothing else can have taken their numbers.
    let jobs = Jobs::from_env();

    let root = cargo_env("CARGO_MANIFEST_DIR");
    let out_dir = cargo_env("OUT_DIR");
    let sources = read_source_list(&root);
    // The core's directories: cargo looks at every file in them, so these
    // cover each source and header.
    for path in &["sources.txt", "syntax", "macros", "adapters/abi"] {
        cargo("rerun-if-changed", &join(&root, path));
    }

    let tools = Toolchain::from_env(&root);
    let dir = join(&out_dir, "core");
    // A few unity files instead of one object per source: the standard
    // headers are then parsed a few times rather than once per source.
    let units = write_unity_files(&root, &sources, &dir, jobs.limit);
    let objects = compile_objects(&tools, &jobs, &dir, units);
    tools.link(&dir, &objects);
}

/// `dir/name`.
fn join(dir: &str, name: &str) -> String {
    let mut path = String::from(dir);
    path.push_str("/");
    path.push_str(name);
    path
}

/// `dir/unity_N.ext`.
fn unit_file(dir: &str, unit: usize, ext: &str) -> String {
    let mut path = join(dir, "unity_");
    path.push_str(&"01234567"[unit..unit + 1]);
    path.push_str(".");
    path.push_str(ext);
    path
}

/// One path per line of `sources.txt`, relative to the repository root;
/// `#` starts a comment line.
fn read_source_list(root: &str) -> Vec<String> {
    let list = join(root, "sources.txt");
    let text = match fs::read_to_string(list.as_str()) {
        Ok(text) => text,
        Err(e) => fail(Error::new(e), "cannot read ", &list),
    };
    let mut sources = Vec::new();
    let mut start = 0;
    while start < text.len() {
        let end = line_end(&text, start);
        let line = trim(&text[start..end]);
        if !line.is_empty() && line.as_bytes()[0] != b'#' {
            sources.push(String::from(line));
        }
        start = end + 1;
    }
    sources
}

/// Splits the sources into at most `units` (and at most eight) unity files
/// `dir/unity_N.cpp` of about equal cost, and returns how many there are.
/// Eight: with that many jobs free, the longest compile takes about half of
/// what it takes with four units (1.87 -> 1.01 G instructions) for 12% more
/// in all; twelve were slower (each unit parses the shared headers again). A
/// source's cost is taken to be its size: the core includes only light
/// headers, so its compile time follows its own text. Largest first, each
/// source goes to the unit with the least so far; within a unit the list
/// order is kept.
fn write_unity_files(root: &str, sources: &[String], dir: &str, units: usize) -> usize {
    match fs::create_dir_all(dir) {
        Ok(()) => {}
        Err(e) => fail(Error::new(e), "cannot create ", dir),
    }
    let mut units = if units > 8 { 8 } else { units };
    if units > sources.len() {
        units = sources.len();
    }
    if units == 0 {
        units = 1;
    }
    // One Vec type: the sizes, then (usize::MAX while not placed) the units.
    let mut size = Vec::new();
    let mut unit_of = Vec::new();
    for source in sources {
        size.push(match fs::metadata(join(root, source).as_str()) {
            Ok(meta) => meta.len() as usize,
            Err(e) => {
                forget(e);
                0
            }
        });
        unit_of.push(usize::MAX);
    }
    // Largest first (the earlier of equal ones first), each to the unit
    // with the least so far (the first of equal ones).
    let mut load = [0; 8];
    for _ in 0..sources.len() {
        let mut next = usize::MAX;
        for i in 0..sources.len() {
            if unit_of[i] == usize::MAX && (next == usize::MAX || size[i] > size[next]) {
                next = i;
            }
        }
        let mut unit = 0;
        for u in 1..units {
            if load[u] < load[unit] {
                unit = u;
            }
        }
        unit_of[next] = unit;
        load[unit] += size[next];
    }
    for unit in 0..units {
        let mut text = String::new();
        for i in 0..sources.len() {
            if unit_of[i] == unit {
                text.push_str("#include \"");
                text.push_str(root);
                text.push_str("/");
                text.push_str(&sources[i]);
                text.push_str("\"\n");
            }
        }
        let path = unit_file(dir, unit, "cpp");
        // Rewritten only when changed, so the file's time stamp stays put.
        let same = match fs::read_to_string(path.as_str()) {
            Ok(old) => old == text,
            Err(e) => {
                forget(e);
                false
            }
        };
        if !same {
            match fs::write(path.as_str(), text.as_bytes()) {
                Ok(()) => {}
                Err(e) => fail(Error::new(e), "cannot write ", &path),
            }
        }
    }
    units
}

/// Compiles each unity file to an object file beside it, as many at once as
/// the jobserver allows; the compilers' diagnostics become cargo warnings.
/// Returns the objects' paths.
fn compile_objects(tools: &Toolchain, jobs: &Jobs, dir: &str, units: usize) -> Vec<String> {
    let failures = compile_all(tools, jobs, dir, units);
    if !failures.is_empty() {
        // A compiler without C++20 fails on every file with pages of
        // errors; say so in one paragraph instead.
        if !tools.compiles_cxx20(dir) {
            fatal(&tools.no_cxx20("does not compile C++20"));
        }
        let mut message = String::from("compiling the C++ core failed:\n");
        message.push_str(&failures);
        fatal(&message);
    }
    let mut objects = Vec::new();
    for unit in 0..units {
        objects.push(unit_file(dir, unit, tools.object_ext));
    }
    objects
}

/// Runs the compiles as child processes: one on the build script's own job
/// slot, one more for each token the jobserver gives, which goes back as
/// soon as no compile is left for it. Polls every millisecond; returns the
/// failures' reports.
fn compile_all(tools: &Toolchain, jobs: &Jobs, dir: &str, units: usize) -> String {
    let mut tokens = jobs.tokens(units - 1);
    let mut children: Vec<Option<tools::Running>> = Vec::new();
    let mut running = 0;
    let mut failures = String::new();
    while children.len() < units || running > 0 {
        if children.len() < units && running >= tokens.slots(jobs.limit) {
            tokens.take();
        }
        while children.len() < units && running < tokens.slots(jobs.limit) {
            let unit = children.len();
            let source = unit_file(dir, unit, "cpp");
            let object = unit_file(dir, unit, tools.object_ext);
            match tools.start_compile(&source, &object, &unit_file(dir, unit, "log")) {
                Ok(child) => {
                    children.push(Some(child));
                    running += 1;
                }
                Err(failure) => {
                    children.push(None);
                    failures.push_str(&failure);
                }
            }
        }
        for unit in 0..children.len() {
            let status = match &mut children[unit] {
                Some(child) => match child.try_wait() {
                    Ok(None) => continue,
                    Ok(Some(status)) => Some(status),
                    Err(e) => {
                        forget(e);
                        None
                    }
                },
                None => continue,
            };
            children[unit] = None;
            running -= 1;
            let source = unit_file(dir, unit, "cpp");
            let log = unit_file(dir, unit, "log");
            failures.push_str(&tools.finish_compile(&source, &log, status));
        }
        // The first compile runs on the build script's own slot.
        tokens.keep((running + units - children.len()).saturating_sub(1));
        thread::sleep(Duration::from_millis(1));
    }
    failures
}
