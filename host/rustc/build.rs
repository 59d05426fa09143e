//! Compiles the C++ core into a static library for the proc-macro crate.
//!
//! The source list is `sources.txt` at the repository root, the same list
//! CMake reads. The core is optimised even in debug builds: it is a build
//! dependency the user compiles once and then runs on every macro call.
//! cc's own parallel mode needs the `jobserver` crate, which is not always
//! at hand, so the objects are compiled here on a few threads and cc only
//! archives them and emits the link metadata.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::thread;

fn main() {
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

    let mut build = cc::Build::new();
    build
        .cpp(true)
        .include(&root)
        .opt_level(2)
        .debug(false)
        .warnings(true)
        .extra_warnings(true);
    if build.get_compiler().is_like_msvc() {
        build.flag("/std:c++20").flag("/EHsc");
    } else {
        build.flag("-std=c++20");
    }

    // A few unity files instead of one object per source: the standard
    // headers are then parsed a few times rather than once per source, which
    // cuts a clean build's compile time by about two thirds at -j2.
    build.flag_if_supported("-Wno-subobject-linkage");
    let unity = write_unity_files(
        &root,
        &sources,
        &out_dir.join("core"),
        job_count(sources.len()),
    );
    let objects = compile_objects(&build.get_compiler(), &root, &unity, &out_dir.join("core"));
    for object in &objects {
        build.object(object);
    }
    build.compile("tessera_core");
}

/// One path per line, relative to the repository root; `#` starts a comment line.
fn read_source_list(list: &Path) -> Vec<PathBuf> {
    let text = fs::read_to_string(list)
        .unwrap_or_else(|e| panic!("cannot read {}: {}", list.display(), e));
    text.lines()
        .map(str::trim)
        .filter(|line| !line.is_empty() && !line.starts_with('#'))
        .map(PathBuf::from)
        .collect()
}

/// How many compiles may run at once: cargo's NUM_JOBS, else the machine's parallelism.
fn job_count(limit: usize) -> usize {
    env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .unwrap_or_else(|| thread::available_parallelism().map_or(1, |n| n.get()))
        .clamp(1, limit.max(1))
}

/// Splits the sources, in list order, into at most `units` (and at most four)
/// files that include them, and returns those files' absolute paths.
fn write_unity_files(root: &Path, sources: &[PathBuf], dir: &Path, units: usize) -> Vec<PathBuf> {
    fs::create_dir_all(dir).unwrap_or_else(|e| panic!("cannot create {}: {}", dir.display(), e));
    let units = units.clamp(1, 4).min(sources.len().max(1));
    let per_unit = sources.len().div_ceil(units).max(1);
    sources
        .chunks(per_unit)
        .enumerate()
        .map(|(i, chunk)| {
            let text: String = chunk
                .iter()
                .map(|s| format!("#include \"{}\"\n", root.join(s).display()))
                .collect();
            let path = dir.join(format!("unity_{i}.cpp"));
            // Rewritten only when changed, so the file's time stamp stays put.
            if fs::read_to_string(&path).ok().as_deref() != Some(text.as_str()) {
                fs::write(&path, text)
                    .unwrap_or_else(|e| panic!("cannot write {}: {}", path.display(), e));
            }
            path
        })
        .collect()
}

fn rerun_if_changed(path: &Path) {
    println!("cargo:rerun-if-changed={}", path.display());
}

/// Every header of the core: the `.h` files under `host/` and `src/`,
/// except the adapters', which the core never includes.
fn headers(root: &Path) -> Vec<PathBuf> {
    let skip = [root.join("host/rustc"), root.join("host/cli")];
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
    found.sort();
    found
}

/// Compiles every source to an object file in `obj_dir`, `NUM_JOBS` at a time.
fn compile_objects(
    compiler: &cc::Tool,
    root: &Path,
    sources: &[PathBuf],
    obj_dir: &Path,
) -> Vec<PathBuf> {
    let objects: Vec<PathBuf> = sources
        .iter()
        .map(|s| obj_dir.join(s).with_extension("o"))
        .collect();
    for object in &objects {
        let parent = object.parent().expect("an object path has a parent");
        fs::create_dir_all(parent)
            .unwrap_or_else(|e| panic!("cannot create {}: {}", parent.display(), e));
    }

    let jobs = job_count(sources.len());
    let next = AtomicUsize::new(0);
    let failures: Vec<String> = thread::scope(|scope| {
        let workers: Vec<_> = (0..jobs)
            .map(|_| {
                scope.spawn(|| {
                    let mut failed = Vec::new();
                    loop {
                        let i = next.fetch_add(1, Ordering::Relaxed);
                        let Some(source) = sources.get(i) else { break };
                        if let Err(message) = compile_one(compiler, &root.join(source), &objects[i])
                        {
                            failed.push(message);
                        }
                    }
                    failed
                })
            })
            .collect();
        workers
            .into_iter()
            .flat_map(|w| w.join().expect("a compile worker panicked"))
            .collect()
    });
    if !failures.is_empty() {
        panic!("compiling the C++ core failed:\n{}", failures.join("\n"));
    }
    objects
}

/// Runs the compiler on one file; its diagnostics are passed on as cargo warnings.
fn compile_one(compiler: &cc::Tool, source: &Path, object: &Path) -> Result<(), String> {
    let mut cmd: Command = compiler.to_command();
    if compiler.is_like_msvc() {
        let mut out = std::ffi::OsString::from("/Fo");
        out.push(object);
        cmd.arg(out).arg("/c").arg(source);
    } else {
        cmd.arg("-o").arg(object).arg("-c").arg(source);
    }
    let output = cmd
        .output()
        .map_err(|e| format!("cannot run {:?}: {}", cmd, e))?;
    let diagnostics = String::from_utf8_lossy(&output.stderr);
    for line in diagnostics.lines() {
        println!("cargo:warning={}", line);
    }
    if output.status.success() {
        Ok(())
    } else {
        Err(format!(
            "{} ({})\n{}",
            source.display(),
            output.status,
            diagnostics
        ))
    }
}
