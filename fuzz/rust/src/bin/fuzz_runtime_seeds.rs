//! Writes the seed corpus of `fuzz_runtime`: one file per valid encoding
//! made by `tessera_fuzz::seeds`, named `<target>-<n>`, after checking that
//! its target accepts it.
//!
//!     fuzz_runtime_seeds DIR

use std::path::PathBuf;
use std::process::ExitCode;

fn main() -> ExitCode {
    let Some(dir) = std::env::args_os().nth(1).map(PathBuf::from) else {
        eprintln!("usage: fuzz_runtime_seeds DIR");
        return ExitCode::from(2);
    };
    if let Err(e) = std::fs::create_dir_all(&dir) {
        eprintln!("{}: {e}", dir.display());
        return ExitCode::FAILURE;
    }
    let seeds = tessera_fuzz::seeds::all();
    for (name, bytes) in &seeds {
        match tessera_fuzz::run(bytes) {
            Some((_, true)) => {}
            other => {
                eprintln!("seed {name} is not accepted: {other:?}");
                return ExitCode::FAILURE;
            }
        }
        if let Err(e) = std::fs::write(dir.join(name), bytes) {
            eprintln!("{}: {e}", dir.join(name).display());
            return ExitCode::FAILURE;
        }
    }
    println!("{} seeds written to {}", seeds.len(), dir.display());
    ExitCode::SUCCESS
}
