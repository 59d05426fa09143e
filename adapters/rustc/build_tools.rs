//! The host's C++ compiler and archiver, and the flags the core is built with.
//!
//! Each variable is read as the `cc` crate reads it: `CXX_<triple>`,
//! `CXX_<triple with underscores>`, `HOST_CXX`, then `CXX`, where the triple
//! is the host's. `CXX` may start with a launcher (`ccache g++`,
//! `sccache cl`): the compiler's kind is told from the first word after the
//! launchers, by its name for `cl` and `clang-cl`, else by what
//! `--version` prints.
//!
//! The code keeps to loops and a few std types: it is compiled on the
//! critical path of every clean build, so it should compile fast.

use std::env;
use std::ffi::OsString;
use std::fs::{self, File};
use std::io;
use std::path::{Path, PathBuf};
use std::process::{Child, Command, ExitStatus};

use crate::msvc;

/// The platform the core is built for, from cargo's `CARGO_CFG_TARGET_*`:
/// for a proc macro's build script they describe the host.
pub struct Host {
    pub triple: String,
    pub arch: String,
    pub os: String,
    pub env: String,
    pub abi: String,
    pub vendor: String,
    pub pointer_width: String,
    pub features: String,
}

impl Host {
    fn from_env() -> Host {
        Host {
            triple: cargo_env("TARGET"),
            arch: cargo_env("CARGO_CFG_TARGET_ARCH"),
            os: cargo_env("CARGO_CFG_TARGET_OS"),
            env: optional_env("CARGO_CFG_TARGET_ENV"),
            abi: optional_env("CARGO_CFG_TARGET_ABI"),
            vendor: optional_env("CARGO_CFG_TARGET_VENDOR"),
            pointer_width: optional_env("CARGO_CFG_TARGET_POINTER_WIDTH"),
            features: optional_env("CARGO_CFG_TARGET_FEATURE"),
        }
    }

    fn is_msvc(&self) -> bool {
        self.env == "msvc"
    }

    fn is_apple(&self) -> bool {
        self.vendor == "apple"
    }
}

/// A cargo environment variable that is always set.
fn cargo_env(name: &str) -> String {
    match env::var(name) {
        Ok(value) => value,
        Err(_) => panic!("{name} is set by cargo"),
    }
}

fn optional_env(name: &str) -> String {
    env::var(name).unwrap_or_default()
}

/// `NAME` the way the `cc` crate looks it up for the host: `NAME_<triple>`,
/// `NAME_<triple with underscores>`, `HOST_NAME`, then `NAME`.
fn tool_env(name: &str, triple: &str) -> Option<String> {
    tool_env_named(name, triple).map(|(value, _)| value)
}

/// As [`tool_env`], with the name of the variable that was set.
fn tool_env_named(name: &str, triple: &str) -> Option<(String, String)> {
    let mut underscored = String::new();
    for c in triple.chars() {
        underscored.push(if c == '-' { '_' } else { c });
    }
    let vars = [
        format!("{name}_{triple}"),
        format!("{name}_{underscored}"),
        format!("HOST_{name}"),
        name.to_string(),
    ];
    for var in &vars {
        println!("cargo:rerun-if-env-changed={var}");
        if let Ok(value) = env::var(var) {
            return Some((value, var.clone()));
        }
    }
    None
}

/// A command line from a variable: a path that exists is one word, even
/// with spaces in it; anything else is split at whitespace.
fn words(value: &str) -> Vec<String> {
    let mut words = Vec::new();
    if Path::new(value).exists() {
        words.push(value.to_string());
    } else {
        for word in value.split_whitespace() {
            words.push(word.to_string());
        }
    }
    words
}

fn push_flags(args: &mut Vec<String>, flags: &[&str]) {
    for flag in flags {
        args.push(flag.to_string());
    }
}

/// A program's name without directory or extension, in lower case.
fn stem(word: &str) -> String {
    match Path::new(word).file_stem() {
        Some(stem) => stem.to_string_lossy().to_lowercase(),
        None => String::new(),
    }
}

/// Programs that run the compiler named after them.
const LAUNCHERS: &[&str] = &[
    "ccache",
    "sccache",
    "distcc",
    "icecc",
    "buildcache",
    "cachepot",
];

/// The kind of compiler, which decides the command-line style.
#[derive(Clone, Copy, PartialEq, Eq)]
pub enum Family {
    Gcc,
    Clang,
    /// MSVC's `cl` or LLVM's `clang-cl`: MSVC's options, diagnostics on stdout.
    Msvc,
}

/// A program, its leading arguments and extra environment.
pub struct Tool {
    program: String,
    args: Vec<String>,
    env: Vec<(OsString, OsString)>,
}

impl Tool {
    fn new(mut words: Vec<String>, env: Vec<(OsString, OsString)>) -> Tool {
        let program = words.remove(0);
        Tool {
            program,
            args: words,
            env,
        }
    }

    fn command(&self) -> Command {
        let mut cmd = Command::new(&self.program);
        cmd.args(&self.args);
        for (key, value) in &self.env {
            cmd.env(key, value);
        }
        cmd
    }
}

/// How the core is compiled, archived and linked on this host.
pub struct Toolchain {
    compiler: Tool,
    family: Family,
    archiver: Tool,
    /// `lib.exe`'s options (`/OUT:`) rather than `ar`'s.
    lib_style: bool,
    /// The variables to name when no compiler or archiver can be run.
    hint: String,
    /// Which compiler this is and where it came from, for error messages.
    origin: String,
    pub object_ext: &'static str,
    pub archive_name: &'static str,
    /// What `cargo:rustc-link-lib=` gets for the C++ standard library.
    pub stdlib: Option<String>,
}

impl Toolchain {
    pub fn from_env(root: &Path) -> Toolchain {
        let host = Host::from_env();
        let (vs_env, vs_note) = vs_environment(&host);

        let cxx_var = tool_env_named("CXX", &host.triple);
        let cxx = cxx_var.as_ref().map(|(value, _)| value.clone());
        let mut words = words(cxx.as_deref().unwrap_or(""));
        if words.is_empty() {
            words.push(if host.is_msvc() { "cl.exe" } else { "c++" }.to_string());
        }
        let mut at = 0;
        while at + 1 < words.len() && LAUNCHERS.contains(&stem(&words[at]).as_str()) {
            at += 1;
        }
        let name = stem(&words[at]);
        let origin = match &cxx_var {
            Some((value, var)) => format!("`{value}` (from {var})"),
            None => format!("`{}` (the default; CXX is not set)", words[at]),
        };
        let clang_cl = name.starts_with("clang-cl");
        let mut hint = format!(
            "Set CXX (or CXX_{} or HOST_CXX) to a C++20 compiler and AR to its archiver",
            host.triple
        );
        let family = if name == "cl" || clang_cl {
            Family::Msvc
        } else {
            probe_family(&words[at..], &origin, &host.triple)
        };
        let mut env = Vec::new();
        if host.is_msvc() {
            hint = msvc::hint(&host.triple, &vs_note);
            if family == Family::Msvc {
                env.clone_from(&vs_env);
            }
            if cxx.is_none() {
                // The default compiler is looked up now, for a clear error.
                match msvc::find_program("cl.exe", &env) {
                    Some(path) => words[0] = path.display().to_string(),
                    None => panic!("cl.exe is not on PATH. {hint}"),
                }
            }
        }

        if family == Family::Msvc {
            msvc_flags(&host, root, &mut words, clang_cl);
        } else {
            gnu_flags(&host, root, &mut words, family);
        }
        // The user's flags come last, so that they win.
        if let Some(flags) = tool_env("CXXFLAGS", &host.triple) {
            for flag in flags.split_whitespace() {
                words.push(flag.to_string());
            }
        }
        let stdlib = cxx_stdlib(&host, family, &words);
        let compiler = Tool::new(words, env);
        let (archiver, lib_style) = archiver(&host, &compiler, vs_env);
        Toolchain {
            compiler,
            family,
            archiver,
            lib_style,
            hint,
            origin,
            object_ext: if family == Family::Msvc { "obj" } else { "o" },
            archive_name: if host.is_msvc() {
                "tessera_core.lib"
            } else {
                "libtessera_core.a"
            },
            stdlib,
        }
    }

    /// Starts the compiler on one file, its output going to a log file
    /// beside the object.
    pub fn start_compile(&self, source: &Path, object: &Path) -> Result<Child, String> {
        let mut cmd = self.compiler.command();
        if self.family == Family::Msvc {
            let mut out = OsString::from("/Fo");
            out.push(object);
            cmd.arg(out).arg("/c").arg(source);
        } else {
            cmd.arg("-o").arg(object).arg("-c").arg(source);
        }
        let log = match File::create(source.with_extension("log")) {
            Ok(log) => log,
            Err(e) => return Err(format!("{}: {e}\n", source.display())),
        };
        if let Ok(copy) = log.try_clone() {
            cmd.stdout(copy);
        }
        cmd.stderr(log);
        match cmd.spawn() {
            Ok(child) => Ok(child),
            Err(e) => Err(self.cannot_run(&cmd, &e) + "\n"),
        }
    }

    /// After a compile ended: its diagnostics (on stdout for `cl`) become
    /// cargo warnings if it succeeded; else returns the failure's report.
    pub fn finish_compile(&self, source: &Path, status: Option<ExitStatus>) -> String {
        let output = fs::read(source.with_extension("log")).unwrap_or_default();
        let mut diagnostics = String::new();
        // cl prints the name of the file it compiles, then its diagnostics.
        let name = source.file_name().unwrap_or_default().to_string_lossy();
        for line in String::from_utf8_lossy(&output).lines() {
            if self.family != Family::Msvc || line.trim() != name {
                diagnostics.push_str(line);
                diagnostics.push('\n');
            }
        }
        match status {
            Some(status) if status.success() => {
                for line in diagnostics.lines() {
                    println!("cargo:warning={line}");
                }
                String::new()
            }
            Some(status) => format!("{} ({status})\n{diagnostics}\n", source.display()),
            None => format!(
                "{} (its end was not seen)\n{diagnostics}\n",
                source.display()
            ),
        }
    }

    /// Runs the compiler on one file and waits for it.
    fn compile(&self, source: &Path, object: &Path) -> String {
        match self.start_compile(source, object) {
            Ok(mut child) => self.finish_compile(source, child.wait().ok()),
            Err(failure) => failure,
        }
    }

    /// Writes the objects into a fresh static library: `ar crs`, or `lib /OUT:`.
    pub fn archive(&self, archive: &Path, objects: &[PathBuf]) {
        // `ar` adds to an existing archive; start from nothing.
        let _ = std::fs::remove_file(archive);
        let mut cmd = self.archiver.command();
        if self.lib_style {
            let mut out = OsString::from("/OUT:");
            out.push(archive);
            cmd.arg("/NOLOGO").arg(out);
        } else {
            cmd.arg("crs").arg(archive);
        }
        cmd.args(objects);
        let output = match cmd.output() {
            Ok(output) => output,
            Err(e) => panic!("{}", self.cannot_run(&cmd, &e)),
        };
        if !output.status.success() {
            panic!(
                "archiving the C++ core failed ({}):\n{}{}",
                output.status,
                String::from_utf8_lossy(&output.stdout),
                String::from_utf8_lossy(&output.stderr)
            );
        }
    }

    /// Whether the compiler, with the flags the core gets, compiles C++20:
    /// asked after the core failed to compile, to tell a compiler that is too
    /// old from a real error. `Err` holds what the compiler said.
    pub fn check_cxx20(&self, dir: &Path) -> Result<(), String> {
        let probe = dir.join("cxx20_probe.cpp");
        let text = "#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 202002L\n\
                    #error \"C++20 is not enabled\"\n#endif\n#include <concepts>\n\
                    template <class T> concept Copyable = std::copyable<T>;\n\
                    static_assert(Copyable<int>);\n";
        if let Err(e) = fs::write(&probe, text) {
            return Err(e.to_string());
        }
        let failure = self.compile(&probe, &probe.with_extension(self.object_ext));
        if failure.is_empty() {
            Ok(())
        } else {
            Err(failure)
        }
    }

    /// The one paragraph for a compiler that cannot build the core.
    pub fn no_cxx20(&self, why: &str) -> String {
        no_cxx20(&self.origin, why, &Host::from_env().triple)
    }

    fn cannot_run(&self, cmd: &Command, error: &io::Error) -> String {
        format!(
            "cannot run {:?}: {}. {}",
            cmd.get_program(),
            error,
            self.hint
        )
    }
}

/// On a windows-msvc host outside a developer prompt (which sets INCLUDE),
/// the environment of Visual Studio's tools, or why there is none.
#[cfg(windows)]
fn vs_environment(host: &Host) -> (Vec<(OsString, OsString)>, String) {
    if !host.is_msvc() || env::var_os("INCLUDE").is_some() {
        return (Vec::new(), String::new());
    }
    match msvc::developer_env(&host.arch) {
        Ok(vars) => (vars, String::new()),
        Err(why) => (Vec::new(), why),
    }
}

#[cfg(not(windows))]
fn vs_environment(_: &Host) -> (Vec<(OsString, OsString)>, String) {
    (Vec::new(), String::new())
}

/// Ends the build script with one paragraph on stderr, without the
/// backtrace note a panic adds.
pub fn fatal(paragraph: &str) -> ! {
    eprintln!("error: {paragraph}");
    std::process::exit(1)
}

fn no_cxx20(origin: &str, why: &str, triple: &str) -> String {
    format!(
        "tessera-derive needs a C++20 compiler to build its macro core, and the compiler it tried, \
         {origin}, {why}. Known to work: g++ 11 or 12, and clang 14 or newer (with libstdc++ or \
         libc++). Set CXX to one of them, for example `CXX=clang++ cargo build`; CXX_{triple} and \
         HOST_CXX, when set, are used before CXX."
    )
}

/// Tells clang from GCC by what `--version` prints (Apple's `g++` and
/// FreeBSD's `c++` are clang); a wrapper around `cl` shows Microsoft's banner.
fn probe_family(compiler: &[String], origin: &str, triple: &str) -> Family {
    let mut cmd = Command::new(&compiler[0]);
    cmd.args(&compiler[1..]).arg("--version");
    let output = match cmd.output() {
        Ok(output) => output,
        Err(e) => fatal(&no_cxx20(origin, &format!("cannot be run ({e})"), triple)),
    };
    let mut text = output.stdout;
    text.extend_from_slice(&output.stderr);
    let has = |word: &[u8]| text.windows(word.len()).any(|w| w == word);
    if has(b"clang") {
        Family::Clang
    } else if has(b"Microsoft") {
        Family::Msvc
    } else {
        Family::Gcc
    }
}

/// Flags for GCC and clang.
fn gnu_flags(host: &Host, root: &Path, args: &mut Vec<String>, family: Family) {
    let opt = match cargo_env("OPT_LEVEL").as_str() {
        "0" | "1" => "-Og",
        _ => "-O2",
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
    if host.os != "windows" {
        push_flags(args, &["-fPIC"]);
    }
    // The unity files include .cpp files, and GCC warns about their
    // internal types as if they were in headers.
    if family == Family::Gcc {
        push_flags(args, &["-Wno-subobject-linkage"]);
    }
    if host.is_apple() {
        // The host's architecture even where the compiler's default is the
        // other one (an x86_64 toolchain under Rosetta on an arm64 Mac).
        if family == Family::Clang {
            if let Some(arch) = apple_arch(host) {
                push_flags(args, &["-arch", arch]);
            }
        }
        if host.os == "macos" {
            args.push(format!("-mmacosx-version-min={}", macos_version_min(host)));
        }
    } else if let Some(flag) = width_flag(host) {
        push_flags(args, &[flag]);
    }
    args.push(format!("-I{}", root.display()));
}

/// Flags for `cl` and `clang-cl`. The C runtime is the DLL one (`/MD`), as
/// Rust's std links it, unless the host's Rust links it statically
/// (`+crt-static`, `/MT`); never the debug one (`/MDd`), which Rust does not link.
fn msvc_flags(host: &Host, root: &Path, args: &mut Vec<String>, clang_cl: bool) {
    let static_crt = host.features.split(',').any(|f| f == "crt-static");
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
    if clang_cl && (host.arch == "x86_64" || host.arch == "x86") {
        if let Some(flag) = width_flag(host) {
            push_flags(args, &[flag]);
        }
    }
    args.push(format!("/I{}", root.display()));
}

/// `-m64`, `-m32` (or `-mx32`) as the host's triple says, where GCC and
/// clang know the option: a multilib compiler may default to the other width.
fn width_flag(host: &Host) -> Option<&'static str> {
    if host.os == "aix" {
        return None;
    }
    match (host.arch.as_str(), host.pointer_width.as_str()) {
        ("x86_64", "32") => Some("-mx32"),
        ("x86_64" | "powerpc64" | "sparc64" | "s390x", _) => Some("-m64"),
        ("x86" | "powerpc" | "sparc", _) => Some("-m32"),
        _ => None,
    }
}

/// The name of the host's architecture for `-arch`.
fn apple_arch(host: &Host) -> Option<&'static str> {
    match host.arch.as_str() {
        "aarch64" if host.triple.starts_with("arm64e") => Some("arm64e"),
        "aarch64" => Some("arm64"),
        "x86_64" if host.triple.starts_with("x86_64h") => Some("x86_64h"),
        "x86_64" => Some("x86_64"),
        "x86" => Some("i386"),
        _ => None,
    }
}

/// The macOS version the objects are built for: `MACOSX_DEPLOYMENT_TARGET`,
/// else rustc's default for the architecture (11.0 on arm64, 10.12 on
/// x86_64), as rustc links the proc macro with it. At least 10.13, the first
/// macOS whose libc++ has `std::bad_optional_access`, which
/// `std::optional::value` throws; the proc macro only ever runs on the
/// machine that builds it, so this never narrows what a program runs on.
fn macos_version_min(host: &Host) -> String {
    println!("cargo:rerun-if-env-changed=MACOSX_DEPLOYMENT_TARGET");
    let version = match env::var("MACOSX_DEPLOYMENT_TARGET") {
        Ok(version) => version,
        Err(_) if host.arch == "aarch64" => "11.0".to_string(),
        Err(_) => "10.12".to_string(),
    };
    let (major, minor) = version.split_once('.').unwrap_or((&version, "0"));
    let minor = minor.split('.').next().unwrap_or("0");
    match (major.parse::<usize>(), minor.parse::<usize>()) {
        (Ok(major), Ok(minor)) if (major, minor) < (10, 13) => "10.13".to_string(),
        _ => version,
    }
}

/// The C++ standard library to link: `CXXSTDLIB` (empty for none), else the
/// one `-stdlib=` in the compiler's arguments names, else GCC's own or
/// the platform's usual one for clang. None for MSVC, whose objects name
/// their runtime libraries.
fn cxx_stdlib(host: &Host, family: Family, args: &[String]) -> Option<String> {
    if let Some(lib) = tool_env("CXXSTDLIB", &host.triple) {
        return if lib.is_empty() { None } else { Some(lib) };
    }
    if host.is_msvc() {
        return None;
    }
    let mut chosen = None;
    for arg in args {
        if let Some(lib) = arg.strip_prefix("-stdlib=") {
            chosen = Some(lib);
        }
    }
    let lib = match chosen {
        Some("libc++") => "c++",
        Some("libstdc++") => "stdc++",
        // GCC brings its libstdc++ everywhere, Homebrew's on macOS too.
        _ if family == Family::Gcc => "stdc++",
        _ => match host.os.as_str() {
            "macos" | "ios" | "tvos" | "watchos" | "visionos" | "freebsd" | "openbsd" => "c++",
            "android" => "c++_shared",
            // llvm-mingw (windows-gnullvm) ships libc++.
            "windows" if host.abi == "llvm" => "c++",
            // MinGW's libstdc++ is linked as a DLL (libstdc++-6.dll, found on
            // PATH beside g++ when rustc loads the proc macro), as the `cc`
            // crate links it; CXXSTDLIB=static=stdc++ links it statically.
            _ => "stdc++",
        },
    };
    Some(lib.to_string())
}

/// `AR`, else `ar`; on windows-msvc the `lib.exe` (or `llvm-lib`) beside
/// the compiler, else the one on Visual Studio's PATH. Returns whether it
/// takes `lib.exe`'s options.
fn archiver(host: &Host, compiler: &Tool, vs_env: Vec<(OsString, OsString)>) -> (Tool, bool) {
    let mut words = words(&tool_env("AR", &host.triple).unwrap_or_default());
    if words.is_empty() && host.is_msvc() {
        let dir = Path::new(&compiler.program)
            .parent()
            .unwrap_or(Path::new(""));
        let mut found = msvc::find_program("lib.exe", &vs_env);
        for name in ["llvm-lib.exe", "lib.exe"] {
            if dir.join(name).is_file() {
                found = Some(dir.join(name));
            }
        }
        words.push(match found {
            Some(path) => path.display().to_string(),
            None => "lib.exe".to_string(),
        });
    } else if words.is_empty() {
        words.push("ar".to_string());
    }
    let lib_style = matches!(stem(&words[0]).as_str(), "lib" | "llvm-lib");
    let env = if host.is_msvc() && lib_style {
        vs_env
    } else {
        Vec::new()
    };
    (Tool::new(words, env), lib_style)
}
