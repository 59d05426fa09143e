//! The host's C++ compiler and archiver, and the flags the core is built with.
//!
//! Each variable is read as the `cc` crate reads it: `CXX_<triple>`,
//! `CXX_<triple with underscores>`, `HOST_CXX`, then `CXX`, where the triple
//! is the host's. `CXX` may start with a launcher (`ccache g++`,
//! `sccache cl`): the compiler's kind is told from the first word after the
//! launchers, by its name for `cl` and `clang-cl`, else by what
//! `--version` prints.
//!
//! The build script is compiled for the host, and for a proc macro the host
//! is also the platform the core is built for (cargo's `TARGET` and
//! `CARGO_CFG_TARGET_*` describe it even in a cross build). So what depends
//! on the platform is chosen with `cfg` here rather than from those
//! variables, and the code for other platforms is not compiled at all.
//!
//! The code keeps to loops, `&str` and a few std types (see `build_util.rs`):
//! it is compiled on the critical path of every clean build.

#[cfg(target_env = "msvc")]
use std::env;
#[cfg(target_env = "msvc")]
use std::ffi::OsString;
use std::fs::{self, File};
use std::mem::ManuallyDrop;
#[cfg(target_env = "msvc")]
use std::path::Path;
use std::process::{Child, Command, ExitStatus};

#[cfg(windows)]
use crate::flags::msvc_flags;
use crate::flags::{cxx_stdlib, gnu_flags};
#[cfg(target_env = "msvc")]
use crate::msvc;
use crate::util::{
    cargo, cargo_env, contains, fatal, forget, line_end, named, push_error, push_shown, push_words,
    stem, stem_with_ext, tool_env, trim, words, Error,
};

/// A compile that was started; see [`Toolchain::start_compile`].
pub type Running = ManuallyDrop<Child>;

/// Programs that run the compiler named after them.
const LAUNCHERS: [&str; 6] = [
    "ccache",
    "sccache",
    "distcc",
    "icecc",
    "buildcache",
    "cachepot",
];

/// The kind of compiler, which decides the command-line style. Plain
/// numbers: a derived `PartialEq` would make rustc check this crate's impls
/// against all of std's.
pub type Family = u8;
pub const GCC: Family = 0;
pub const CLANG: Family = 1;
/// MSVC's `cl` or LLVM's `clang-cl`: MSVC's options, diagnostics on stdout.
pub const MSVC: Family = 2;

/// A program, its leading arguments and (for Visual Studio's tools) extra
/// environment.
struct Tool {
    words: Vec<String>,
    #[cfg(target_env = "msvc")]
    env: Vec<(OsString, OsString)>,
}

impl Tool {
    fn command(&self) -> ManuallyDrop<Command> {
        #[allow(unused_mut)]
        let mut cmd = command(&self.words, 0);
        #[cfg(target_env = "msvc")]
        for (key, value) in &self.env {
            cmd.env(key, value);
        }
        cmd
    }
}

/// A command running `words[from]` with the words after it. Never dropped:
/// the few commands of a build script may leak, and a `Command`'s drop
/// code alone is about a tenth of the script's machine code.
fn command(words: &[String], from: usize) -> ManuallyDrop<Command> {
    let mut cmd = ManuallyDrop::new(Command::new(words[from].as_str()));
    for at in from + 1..words.len() {
        cmd.arg(words[at].as_str());
    }
    cmd
}

/// How the core is compiled, archived and linked on this host.
pub struct Toolchain {
    compiler: Tool,
    family: Family,
    /// Visual Studio's environment, for `lib.exe`.
    #[cfg(target_env = "msvc")]
    vs_env: Vec<(OsString, OsString)>,
    /// The variables to name when no compiler or archiver can be run.
    hint: String,
    /// Which compiler this is and where it came from, for error messages.
    origin: String,
    triple: String,
    pub object_ext: &'static str,
    /// What `cargo:rustc-link-lib=` gets for the C++ standard library.
    stdlib: Option<String>,
}

impl Toolchain {
    pub fn from_env(root: &str) -> Toolchain {
        let triple = cargo_env("TARGET");
        let mut var = String::new();
        let cxx = tool_env("CXX", &triple, &mut var);
        let mut words = match &cxx {
            Some(value) => words(value),
            None => Vec::new(),
        };
        if words.is_empty() {
            words.push(String::from(if cfg!(target_env = "msvc") {
                "cl.exe"
            } else {
                "c++"
            }));
        }
        let mut at = 0;
        while at + 1 < words.len() && is_launcher(stem(&words[at])) {
            at += 1;
        }
        let name = stem(&words[at]);
        let mut origin = String::from("`");
        if let Some(value) = &cxx {
            origin.push_str(value);
            origin.push_str("` (from ");
            origin.push_str(&var);
            origin.push_str(")");
        } else {
            origin.push_str(&words[at]);
            origin.push_str("` (the default; CXX is not set)");
        }
        // Only on Windows does an MSVC-style compiler make objects that the
        // host's linker takes.
        let clang_cl = cfg!(windows) && named(name, "clang-cl", true);
        let family = if clang_cl || (cfg!(windows) && named(name, "cl", false)) {
            MSVC
        } else {
            probe_family(&words, at, &origin, &triple)
        };
        let mut hint = String::from("Set CXX (or CXX_");
        hint.push_str(&triple);
        hint.push_str(" or HOST_CXX) to a C++20 compiler");
        if cfg!(not(any(
            target_os = "linux",
            target_os = "android",
            target_os = "freebsd",
            target_os = "netbsd",
            target_os = "openbsd",
            target_os = "dragonfly"
        ))) {
            hint.push_str(" and AR to its archiver");
        }

        #[cfg(target_env = "msvc")]
        let (vs_env, env) = {
            let (vs_env, vs_note) = vs_environment();
            hint = msvc::hint(&triple, &vs_note);
            let env = if family == MSVC {
                vs_env.clone()
            } else {
                Vec::new()
            };
            if cxx.is_none() {
                // The default compiler is looked up now, for a clear error.
                match msvc::find_program("cl.exe", &env) {
                    Some(path) => words[0] = path.display().to_string(),
                    None => fatal(&format!("cl.exe is not on PATH. {hint}")),
                }
            }
            (vs_env, env)
        };

        #[cfg(windows)]
        if family == MSVC {
            msvc_flags(root, &mut words, clang_cl);
        }
        if family != MSVC {
            gnu_flags(root, &mut words, family);
        }
        // The user's flags come last, so that they win.
        if let Some(flags) = tool_env("CXXFLAGS", &triple, &mut var) {
            push_words(&mut words, &flags);
        }
        let stdlib = cxx_stdlib(&triple, family, &words);
        let compiler = Tool {
            words,
            #[cfg(target_env = "msvc")]
            env,
        };
        Toolchain {
            compiler,
            family,
            #[cfg(target_env = "msvc")]
            vs_env,
            hint,
            origin,
            triple,
            object_ext: if family == MSVC { "obj" } else { "o" },
            stdlib,
        }
    }

    /// Starts the compiler on one file, its output going to the file `log`.
    /// The child and the log's descriptors are never dropped: their drop
    /// code (closing a descriptor, checked in debug builds, with the error
    /// report that check prints) would be generated here.
    pub fn start_compile(&self, source: &str, object: &str, log: &str) -> Result<Running, String> {
        let mut cmd = self.compiler.command();
        if self.family == MSVC {
            let mut out = String::from("/Fo");
            out.push_str(object);
            cmd.arg(out.as_str()).arg("/c").arg(source);
        } else {
            cmd.arg("-o").arg(object).arg("-c").arg(source);
        }
        let mut failure = String::new();
        match File::create(log) {
            Ok(log) => {
                let log = ManuallyDrop::new(log);
                match log.try_clone() {
                    Ok(copy) => {
                        let copy = ManuallyDrop::new(copy);
                        cmd.stdout(ManuallyDrop::into_inner(copy));
                    }
                    Err(e) => forget(e),
                }
                cmd.stderr(ManuallyDrop::into_inner(log));
                match cmd.spawn() {
                    Ok(child) => return Ok(ManuallyDrop::new(child)),
                    Err(e) => failure = self.cannot_run(Error::new(e), &cmd),
                }
            }
            Err(e) => {
                let e = Error::new(e);
                failure.push_str(log);
                failure.push_str(": ");
                push_error(&mut failure, e);
            }
        }
        failure.push_str("\n");
        Err(failure)
    }

    /// After a compile ended: its diagnostics (on stdout for `cl`) become
    /// cargo warnings if it succeeded; else returns the failure's report.
    pub fn finish_compile(&self, source: &str, log: &str, status: Option<ExitStatus>) -> String {
        let output = match fs::read(log) {
            Ok(output) => output,
            Err(e) => {
                forget(e);
                Vec::new()
            }
        };
        let output = String::from_utf8_lossy(&output);
        // cl prints the name of the file it compiles, then its diagnostics.
        let name = &source[source.len() - stem_with_ext(source)..source.len()];
        let ok = matches!(status, Some(status) if status.success());
        let mut diagnostics = String::new();
        let mut start = 0;
        while start < output.len() {
            let next = line_end(&output, start);
            let mut end = next;
            if end > start && output.as_bytes()[end - 1] == b'\r' {
                end -= 1;
            }
            let line = &output[start..end];
            start = next + 1;
            if self.family == MSVC && trim(line) == name {
                continue;
            }
            if ok {
                cargo("warning", line);
            } else {
                diagnostics.push_str(line);
                diagnostics.push_str("\n");
            }
        }
        if ok {
            return String::new();
        }
        let mut report = String::from(source);
        match status {
            Some(status) => {
                report.push_str(" (");
                push_shown(&mut report, &status);
                report.push_str(")\n");
            }
            None => report.push_str(" (its end was not seen)\n"),
        }
        report.push_str(&diagnostics);
        report.push_str("\n");
        report
    }

    /// Whether the compiler, with the flags the core gets, compiles C++20:
    /// asked after the core failed to compile, to tell a compiler that is too
    /// old from a real error.
    pub fn compiles_cxx20(&self, dir: &str) -> bool {
        let mut probe = String::from(dir);
        probe.push_str("/cxx20_probe.");
        let stem = probe.len();
        probe.push_str("cpp");
        let text = "#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 202002L\n\
                    #error \"C++20 is not enabled\"\n#endif\n#include <concepts>\n\
                    template <class T> concept Copyable = std::copyable<T>;\n\
                    static_assert(Copyable<int>);\n";
        match fs::write(probe.as_str(), text.as_bytes()) {
            Ok(()) => {}
            Err(e) => {
                forget(e);
                return false;
            }
        }
        let mut object = String::from(&probe[0..stem]);
        object.push_str(self.object_ext);
        let mut log = String::from(&probe[0..stem]);
        log.push_str("log");
        match self.start_compile(&probe, &object, &log) {
            Ok(mut child) => match child.wait() {
                Ok(status) => status.success(),
                Err(e) => {
                    forget(e);
                    false
                }
            },
            Err(_) => false,
        }
    }

    /// The one paragraph for a compiler that cannot build the core.
    pub fn no_cxx20(&self, why: &str) -> String {
        no_cxx20(&self.origin, why, &self.triple)
    }

    fn cannot_run(&self, error: Error, cmd: &Command) -> String {
        let mut text = String::from("cannot run ");
        text.push_str(&cmd.get_program().to_string_lossy());
        text.push_str(": ");
        push_error(&mut text, error);
        text.push_str(". ");
        text.push_str(&self.hint);
        text
    }

    /// Tells cargo to link the objects (`unity_N.o` in `dir`) into the proc
    /// macro. A GNU-style linker takes them as they are (rustc passes
    /// `-l:unity_N.o`), so no archive is made.
    #[cfg(any(
        target_os = "linux",
        target_os = "android",
        target_os = "freebsd",
        target_os = "netbsd",
        target_os = "openbsd",
        target_os = "dragonfly"
    ))]
    pub fn link(&self, dir: &str, objects: &[String]) {
        let mut search = String::from("native=");
        search.push_str(dir);
        cargo("rustc-link-search", &search);
        for object in objects {
            let mut lib = String::from("static:+verbatim=");
            lib.push_str(&object[dir.len() + 1..object.len()]);
            cargo("rustc-link-lib", &lib);
        }
        self.link_stdlib();
    }

    /// Archives the objects into a static library in `dir`, `ar crs` or
    /// `lib /OUT:`, and tells cargo to link it: rustc adds no `-l:` for
    /// macOS's ld64, and `link.exe` is given libraries.
    #[cfg(not(any(
        target_os = "linux",
        target_os = "android",
        target_os = "freebsd",
        target_os = "netbsd",
        target_os = "openbsd",
        target_os = "dragonfly"
    )))]
    pub fn link(&self, dir: &str, objects: &[String]) {
        let mut archive = String::from(dir);
        archive.push_str(if cfg!(target_env = "msvc") {
            "/tessera_core.lib"
        } else {
            "/libtessera_core.a"
        });
        // `ar` adds to an existing archive; start from nothing.
        match fs::remove_file(archive.as_str()) {
            Ok(()) => {}
            Err(e) => forget(e),
        }
        let (archiver, lib_style) = archiver(self);
        let mut cmd = archiver.command();
        if lib_style {
            let mut out = String::from("/OUT:");
            out.push_str(&archive);
            cmd.arg("/NOLOGO").arg(out.as_str());
        } else {
            cmd.arg("crs").arg(archive.as_str());
        }
        for object in objects {
            cmd.arg(object.as_str());
        }
        let output = match cmd.output() {
            Ok(output) => output,
            Err(e) => fatal(&self.cannot_run(Error::new(e), &cmd)),
        };
        if !output.status.success() {
            let mut message = String::from("archiving the C++ core failed (");
            push_shown(&mut message, &output.status);
            message.push_str("):\n");
            message.push_str(&String::from_utf8_lossy(&output.stdout));
            message.push_str(&String::from_utf8_lossy(&output.stderr));
            fatal(&message);
        }
        let mut search = String::from("native=");
        search.push_str(dir);
        cargo("rustc-link-search", &search);
        cargo("rustc-link-lib", "static=tessera_core");
        self.link_stdlib();
    }

    fn link_stdlib(&self) {
        if let Some(stdlib) = &self.stdlib {
            cargo("rustc-link-lib", stdlib);
        }
    }
}

fn is_launcher(name: &str) -> bool {
    for launcher in &LAUNCHERS {
        if named(name, launcher, false) {
            return true;
        }
    }
    false
}

/// On a windows-msvc host outside a developer prompt (which sets INCLUDE),
/// the environment of Visual Studio's tools, or why there is none.
#[cfg(target_env = "msvc")]
fn vs_environment() -> (Vec<(OsString, OsString)>, String) {
    if env::var_os("INCLUDE").is_some() {
        return (Vec::new(), String::new());
    }
    match msvc::developer_env(&cargo_env("CARGO_CFG_TARGET_ARCH")) {
        Ok(vars) => (vars, String::new()),
        Err(why) => (Vec::new(), why),
    }
}

fn no_cxx20(origin: &str, why: &str, triple: &str) -> String {
    let mut text = String::from(
        "tessera-derive needs a C++20 compiler to build its macro core, and the compiler it \
         tried, ",
    );
    text.push_str(origin);
    text.push_str(", ");
    text.push_str(why);
    text.push_str(
        ". Known to work: g++ 11 or 12, and clang 14 or newer (with libstdc++ or libc++). Set \
         CXX to one of them, for example `CXX=clang++ cargo build`; CXX_",
    );
    text.push_str(triple);
    text.push_str(" and HOST_CXX, when set, are used before CXX.");
    text
}

/// Tells clang from GCC by what `--version` prints (Apple's `g++` and
/// FreeBSD's `c++` are clang); a wrapper around `cl` shows Microsoft's banner.
fn probe_family(words: &[String], at: usize, origin: &str, triple: &str) -> Family {
    let mut cmd = command(words, at);
    cmd.arg("--version");
    let mut output = match cmd.output() {
        Ok(output) => output,
        Err(e) => {
            let e = Error::new(e);
            let mut why = String::from("cannot be run (");
            push_error(&mut why, e);
            why.push_str(")");
            fatal(&no_cxx20(origin, &why, triple))
        }
    };
    output.stdout.extend_from_slice(&output.stderr);
    if contains(&output.stdout, b"clang") {
        CLANG
    } else if cfg!(windows) && contains(&output.stdout, b"Microsoft") {
        MSVC
    } else {
        GCC
    }
}

/// `AR`, else `ar`; on windows-msvc the `lib.exe` (or `llvm-lib`) beside
/// the compiler, else the one on Visual Studio's PATH. Returns whether it
/// takes `lib.exe`'s options. Only read where an archive is made.
#[cfg(not(any(
    target_os = "linux",
    target_os = "android",
    target_os = "freebsd",
    target_os = "netbsd",
    target_os = "openbsd",
    target_os = "dragonfly"
)))]
fn archiver(tools: &Toolchain) -> (Tool, bool) {
    let mut var = String::new();
    let mut words = match tool_env("AR", &tools.triple, &mut var) {
        Some(value) => words(&value),
        None => Vec::new(),
    };
    #[cfg(target_env = "msvc")]
    if words.is_empty() {
        let dir = Path::new(&tools.compiler.words[0])
            .parent()
            .unwrap_or(Path::new(""));
        let mut found = msvc::find_program("lib.exe", &tools.vs_env);
        for name in ["llvm-lib.exe", "lib.exe"] {
            if dir.join(name).is_file() {
                found = Some(dir.join(name));
            }
        }
        words.push(match found {
            Some(path) => path.display().to_string(),
            None => String::from("lib.exe"),
        });
    }
    if words.is_empty() {
        words.push(String::from("ar"));
    }
    let stem = stem(&words[0]);
    let lib_style = named(stem, "lib", false) || named(stem, "llvm-lib", false);
    (
        Tool {
            words,
            #[cfg(target_env = "msvc")]
            env: if lib_style {
                tools.vs_env.clone()
            } else {
                Vec::new()
            },
        },
        lib_style,
    )
}
