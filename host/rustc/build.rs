//! Compiles the C++ core into a static library for the proc-macro crate.
//!
//! The source list is `sources.txt` at the repository root, the same list
//! CMake reads. The sources are compiled as up to four unity files on
//! `NUM_JOBS` threads and archived with `ar`. The compiler is found here,
//! from the `CXX`, `CXXFLAGS`, `AR` and `CXXSTDLIB` variables as the `cc`
//! crate reads them, without depending on `cc`: that crate only found the
//! compiler and archived, and compiling it put about 0.9 s on the critical
//! path of every clean build.
//!
//! The core is optimised even in debug builds, since it runs on every macro
//! call: -O1 when cargo asks for opt-level 0 or 1 (the default for build
//! dependencies), which compiles in about three quarters of the time of -O2
//! and runs about as fast; -O2 otherwise.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;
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

    let compiler = Compiler::from_env(&root);
    let obj_dir = out_dir.join("core");
    // A few unity files instead of one object per source: the standard
    // headers are then parsed a few times rather than once per source.
    let unity = write_unity_files(&root, &sources, &obj_dir, job_count());
    let objects = compile_objects(&compiler, &unity);

    let archive = out_dir.join(if compiler.msvc {
        "tessera_core.lib"
    } else {
        "libtessera_core.a"
    });
    archive_objects(&archive, &objects, compiler.msvc);
    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static=tessera_core");
    if let Some(stdlib) = cxx_stdlib() {
        println!("cargo:rustc-link-lib={stdlib}");
    }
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
fn job_count() -> usize {
    env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .unwrap_or_else(|| thread::available_parallelism().map_or(1, |n| n.get()))
        .max(1)
}

/// A cargo environment variable that is always set.
fn cargo_env(name: &str) -> String {
    env::var(name).unwrap_or_else(|_| panic!("{name} is set by cargo"))
}

/// `NAME` the way the `cc` crate looks it up: `NAME_<target>`,
/// `NAME_<target with underscores>`, `HOST_NAME` (a proc macro is built for
/// the host), then `NAME`.
fn tool_env(name: &str) -> Option<String> {
    let target = cargo_env("TARGET");
    [
        format!("{name}_{target}"),
        format!("{name}_{}", target.replace('-', "_")),
        format!("HOST_{name}"),
        name.to_string(),
    ]
    .iter()
    .find_map(|var| {
        println!("cargo:rerun-if-env-changed={var}");
        env::var(var).ok()
    })
}

/// The C++ compiler, its leading arguments (from `CXX="ccache g++"` or
/// `CXX="g++ -m32"`) and every flag the core is compiled with.
struct Compiler {
    program: String,
    args: Vec<String>,
    msvc: bool,
}

impl Compiler {
    fn from_env(root: &Path) -> Compiler {
        let msvc_target = cargo_env("CARGO_CFG_TARGET_ENV") == "msvc";
        let (program, mut args) = match tool_env("CXX") {
            // A path that exists is one program, even with spaces in it.
            Some(cxx) if Path::new(&cxx).exists() => (cxx, Vec::new()),
            Some(cxx) => {
                let mut words = cxx.split_whitespace().map(str::to_string);
                let program = words.next().unwrap_or_else(|| "c++".to_string());
                (program, words.collect())
            }
            None if msvc_target => ("cl.exe".to_string(), Vec::new()),
            None => ("c++".to_string(), Vec::new()),
        };
        let stem = Path::new(&program)
            .file_stem()
            .map(|s| s.to_string_lossy().to_lowercase())
            .unwrap_or_default();
        let msvc = stem == "cl" || stem == "clang-cl";
        let clang = !msvc && is_clang(&program, &args);
        let opt = match cargo_env("OPT_LEVEL").as_str() {
            "0" | "1" => "1",
            _ => "2",
        };
        let include = root.display();
        if msvc {
            args.extend(["/nologo", "/std:c++20", "/EHsc", "/W4", "/O2"].map(String::from));
            args.push(format!("/I{include}"));
        } else {
            args.extend(
                [
                    "-std=c++20",
                    "-ffunction-sections",
                    "-fdata-sections",
                    "-Wall",
                    "-Wextra",
                ]
                .map(String::from),
            );
            args.push(format!("-O{opt}"));
            if cargo_env("CARGO_CFG_TARGET_OS") != "windows" {
                args.push("-fPIC".to_string());
            }
            // The unity files include .cpp files, and GCC warns about their
            // internal types as if they were in headers.
            if !clang {
                args.push("-Wno-subobject-linkage".to_string());
            }
            args.push(format!("-I{include}"));
        }
        // The user's flags come last, so that they win.
        if let Some(flags) = tool_env("CXXFLAGS") {
            args.extend(flags.split_whitespace().map(str::to_string));
        }
        Compiler {
            program,
            args,
            msvc,
        }
    }

    fn command(&self) -> Command {
        let mut cmd = Command::new(&self.program);
        cmd.args(&self.args);
        cmd
    }
}

/// Whether the compiler is clang, which does not know GCC's -Wno-subobject-linkage.
fn is_clang(program: &str, args: &[String]) -> bool {
    Command::new(program)
        .args(args)
        .arg("--version")
        .output()
        .map(|out| String::from_utf8_lossy(&out.stdout).contains("clang"))
        .unwrap_or(false)
}

/// The C++ standard library to link: `CXXSTDLIB` (empty for none), else the
/// platform's usual one.
fn cxx_stdlib() -> Option<String> {
    if let Some(lib) = tool_env("CXXSTDLIB") {
        return (!lib.is_empty()).then_some(lib);
    }
    if cargo_env("CARGO_CFG_TARGET_ENV") == "msvc" {
        return None;
    }
    let lib = match cargo_env("CARGO_CFG_TARGET_OS").as_str() {
        "macos" | "ios" | "freebsd" | "openbsd" => "c++",
        "android" => "c++_shared",
        _ => "stdc++",
    };
    Some(lib.to_string())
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

/// Compiles the unity files at once (there are no more of them than jobs),
/// each to an object file beside it.
fn compile_objects(compiler: &Compiler, sources: &[PathBuf]) -> Vec<PathBuf> {
    let ext = if compiler.msvc { "obj" } else { "o" };
    let objects: Vec<PathBuf> = sources.iter().map(|s| s.with_extension(ext)).collect();
    let failures: Vec<String> = thread::scope(|scope| {
        let workers: Vec<_> = sources
            .iter()
            .zip(&objects)
            .map(|(source, object)| scope.spawn(move || compile_one(compiler, source, object)))
            .collect();
        workers
            .into_iter()
            .filter_map(|w| w.join().expect("a compile worker panicked").err())
            .collect()
    });
    if !failures.is_empty() {
        panic!("compiling the C++ core failed:\n{}", failures.join("\n"));
    }
    objects
}

/// Runs the compiler on one file; its diagnostics are passed on as cargo warnings.
fn compile_one(compiler: &Compiler, source: &Path, object: &Path) -> Result<(), String> {
    let mut cmd = compiler.command();
    if compiler.msvc {
        let mut out = std::ffi::OsString::from("/Fo");
        out.push(object);
        cmd.arg(out).arg("/c").arg(source);
    } else {
        cmd.arg("-o").arg(object).arg("-c").arg(source);
    }
    let output = run(&mut cmd)?;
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

/// Writes the objects into a fresh static library: `ar crs`, or MSVC's `lib`.
fn archive_objects(archive: &Path, objects: &[PathBuf], msvc: bool) {
    // `ar` adds to an existing archive; start from nothing.
    let _ = fs::remove_file(archive);
    let tool = tool_env("AR").unwrap_or_else(|| if msvc { "lib.exe" } else { "ar" }.to_string());
    let mut words = tool.split_whitespace();
    let mut cmd = Command::new(words.next().unwrap_or("ar"));
    cmd.args(words);
    if msvc {
        let mut out = std::ffi::OsString::from("/OUT:");
        out.push(archive);
        cmd.arg("/NOLOGO").arg(out);
    } else {
        cmd.arg("crs").arg(archive);
    }
    cmd.args(objects);
    let output = run(&mut cmd).unwrap_or_else(|e| panic!("{e}"));
    if !output.status.success() {
        panic!(
            "archiving the C++ core failed ({}):\n{}{}",
            output.status,
            String::from_utf8_lossy(&output.stdout),
            String::from_utf8_lossy(&output.stderr)
        );
    }
}

fn run(cmd: &mut Command) -> Result<std::process::Output, String> {
    cmd.output()
        .map_err(|e| format!("cannot run {:?}: {}", cmd, e))
}
