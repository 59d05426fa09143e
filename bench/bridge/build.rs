//! Embeds the expansion table named by `TESSERA_BRIDGE_TABLE` (written by
//! bench/tools/expansion_table.cpp from the core's real answers).

use std::env;
use std::fs;
use std::path::PathBuf;

fn main() {
    println!("cargo:rerun-if-env-changed=TESSERA_BRIDGE_TABLE");
    let table = env::var_os("TESSERA_BRIDGE_TABLE")
        .expect("TESSERA_BRIDGE_TABLE names the expansion table");
    let table = PathBuf::from(table);
    println!("cargo:rerun-if-changed={}", table.display());
    let out =
        PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR is set by cargo")).join("table.bin");
    fs::copy(&table, &out).unwrap_or_else(|e| panic!("cannot copy {}: {}", table.display(), e));
}
