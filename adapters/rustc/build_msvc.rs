//! Visual Studio's C++ tools on a windows-msvc host.
//!
//! In a developer prompt (INCLUDE set) `cl.exe` and `lib.exe` are on PATH
//! and the build script uses that environment as it is. Elsewhere, which is
//! how rustup's MSVC toolchains are mostly used, it asks `vswhere.exe` (the
//! Visual Studio Installer's locator, at a fixed place since Visual Studio
//! 2017) for the newest installation with the C++ tools, runs its
//! `vcvarsall.bat` for the host's architecture and runs `cl` and `lib` with
//! the PATH, INCLUDE and LIB that it sets. `CXX` and `AR` override the
//! programs; the environment is the same.
//!
//! The `cc` crate finds Visual Studio too, and cargo would build it only on
//! Windows hosts as a `[target.'cfg(windows)'.build-dependencies]` entry
//! (cargo matches a build dependency's platform against the host, also for
//! a proc macro in a cross build). But it would still be resolved on every
//! platform, in Cargo.lock and in an offline registry, for this one lookup.

use std::env;
use std::ffi::OsString;
use std::path::PathBuf;

/// What to tell the user when no compiler could be run.
pub fn hint(triple: &str, note: &str) -> String {
    let mut hint = String::new();
    if !note.is_empty() {
        hint.push_str(note);
        hint.push_str(". ");
    }
    hint.push_str("The C++ core of tessera-derive needs a C++20 compiler for ");
    hint.push_str(triple);
    hint.push_str(
        ": install Visual Studio or its Build Tools with the \"Desktop development with \
         C++\" workload, run cargo from a Developer Command Prompt, or set CXX (or CXX_",
    );
    hint.push_str(triple);
    hint.push_str(") to cl.exe or clang-cl and AR to lib.exe or llvm-lib");
    hint
}

#[cfg(windows)]
pub use self::vs::developer_env;

/// Finding Visual Studio, which only a Windows host can do.
#[cfg(windows)]
mod vs {
    use std::env;
    use std::ffi::{OsStr, OsString};
    use std::os::windows::process::CommandExt;
    use std::path::PathBuf;
    use std::process::Command;

    /// The variables `vcvarsall.bat` sets or changes for the host's
    /// architecture (`x86_64`, `x86`, `aarch64`), from the newest Visual Studio
    /// with the C++ tools for it.
    pub fn developer_env(arch: &str) -> Result<Vec<(OsString, OsString)>, String> {
        let (vcvars_arch, component) = match arch {
            "x86_64" => ("x64", "Microsoft.VisualStudio.Component.VC.Tools.x86.x64"),
            "x86" => ("x86", "Microsoft.VisualStudio.Component.VC.Tools.x86.x64"),
            "aarch64" => ("arm64", "Microsoft.VisualStudio.Component.VC.Tools.ARM64"),
            _ => return Err(format!("no Visual Studio tools are known for {arch}")),
        };
        let vswhere = ["ProgramFiles(x86)", "ProgramFiles"]
            .iter()
            .filter_map(env::var_os)
            .map(|dir| PathBuf::from(dir).join(r"Microsoft Visual Studio\Installer\vswhere.exe"))
            .find(|path| path.is_file())
            .ok_or("no Visual Studio Installer (vswhere.exe) was found")?;
        let output = Command::new(&vswhere)
            .args(["-latest", "-products", "*", "-requires", component])
            .args(["-property", "installationPath", "-utf8"])
            .output()
            .map_err(|e| format!("cannot run {}: {e}", vswhere.display()))?;
        let install = String::from_utf8_lossy(&output.stdout)
            .lines()
            .map(str::trim)
            .find(|line| !line.is_empty())
            .map(PathBuf::from)
            .ok_or_else(|| format!("vswhere found no Visual Studio with {component}"))?;
        let vcvarsall = install.join(r"VC\Auxiliary\Build\vcvarsall.bat");
        if !vcvarsall.is_file() {
            return Err(format!("{} is missing", vcvarsall.display()));
        }

        // `cmd /u` prints `set`'s output as UTF-16, so that no code page mangles it.
        let line = format!("call \"{}\" {vcvars_arch} >nul & set", vcvarsall.display());
        let output = cmd_line(&line)
            .output()
            .map_err(|e| format!("cannot run {}: {e}", vcvarsall.display()))?;
        let vars = parse_set(&decode(&output.stdout));
        if !vars.iter().any(|(k, _)| k.eq_ignore_ascii_case("INCLUDE")) {
            return Err(format!(
                "{} {vcvars_arch} set no INCLUDE: {}",
                vcvarsall.display(),
                decode(&output.stderr).trim()
            ));
        }
        Ok(vars
            .into_iter()
            .filter(|(k, v)| env::var_os(k).as_deref() != Some(OsStr::new(v)))
            .map(|(k, v)| (OsString::from(k), OsString::from(v)))
            .collect())
    }

    /// `cmd /d /u /s /c "LINE"`: with /s, cmd strips the outer quotes and runs
    /// LINE as written, quoted paths included.
    fn cmd_line(line: &str) -> Command {
        let shell = env::var_os("ComSpec").unwrap_or_else(|| "cmd.exe".into());
        let mut cmd = Command::new(shell);
        cmd.args(["/d", "/u", "/s", "/c"])
            .raw_arg(format!("\"{line}\""));
        cmd
    }

    /// UTF-16LE (from `cmd /u`) when it looks so, else UTF-8.
    fn decode(bytes: &[u8]) -> String {
        if bytes.len() >= 2 && bytes[1] == 0 {
            let units: Vec<u16> = bytes
                .chunks_exact(2)
                .map(|c| u16::from_le_bytes([c[0], c[1]]))
                .collect();
            String::from_utf16_lossy(&units)
        } else {
            String::from_utf8_lossy(bytes).into_owned()
        }
    }

    /// `NAME=VALUE` lines, as `set` prints them.
    fn parse_set(text: &str) -> Vec<(String, String)> {
        text.lines()
            .filter_map(|line| line.trim_end_matches('\r').split_once('='))
            .filter(|(k, _)| !k.is_empty() && !k.contains(' '))
            .map(|(k, v)| (k.to_string(), v.to_string()))
            .collect()
    }
}

/// `name` in the PATH of `vars` if they set one, else in the process's PATH.
pub fn find_program(name: &str, vars: &[(OsString, OsString)]) -> Option<PathBuf> {
    let mut path = env::var_os("PATH");
    for (key, value) in vars {
        if matches!(key.to_str(), Some("PATH" | "Path" | "path")) {
            path = Some(value.clone());
        }
    }
    for dir in env::split_paths(&path?) {
        let candidate = dir.join(name);
        if candidate.is_file() {
            return Some(candidate);
        }
    }
    None
}
