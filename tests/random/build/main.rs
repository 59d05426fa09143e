//! Build script of the randomized end-to-end checks: draws random type
//! definitions for the four macros from a seed and writes them, with their
//! model functions and checks, to `$OUT_DIR/random_types.rs`, which the test
//! `tests/random.rs` includes. Settings (environment variables):
//!
//! * `TESSERA_RANDOM_SEED`: the seed (default 1);
//! * `TESSERA_RANDOM_TYPES`: how many types to draw (default 40);
//! * `TESSERA_RANDOM_VALUES`: random values checked per type (default 6);
//! * `TESSERA_RANDOM_KNOWN_FAULTS`: `1` also draws constructs the macros
//!   refuse with a compile error (zero-sized companions, a sized field named
//!   `unsized_fields` beside several unsized ones), so the build fails (default 0).

mod checks;
mod defs;
mod draw;
mod exprs;
mod model;
mod rng;

use std::env;
use std::fs;
use std::path::PathBuf;

use checks::Checks;
use defs::Defs as DefWriter;
use draw::{Drawer, Knobs};
use exprs::Exprs;
use model::Def;
use rng::Rng;

fn setting(name: &str, default: u64) -> u64 {
    println!("cargo:rerun-if-env-changed={name}");
    match env::var(name) {
        Ok(text) => text
            .trim()
            .parse()
            .unwrap_or_else(|_| panic!("{name} must be a number, not {text:?}")),
        Err(_) => default,
    }
}

const HEADER: &str = r#"#[allow(unused_imports)]
use std::borrow::Cow;

#[allow(unused_imports)]
use tessera::ule::{encode_varule_to_box, AsULE, CharULE, RawBytesULE, VarULE, ULE};
#[allow(unused_imports)]
use tessera::{make_ule, make_varule, Tessera, TesseraFrom, TesseraSlice, VarTessera, VarTesseraSlice};
#[allow(unused_imports)]
use tessera_random::{
    all_chunks, char_ok, encode_index, fixed, keep_slice, keep_str, map, push_char, split_index, str_ok, var, Report, Rng,
};
"#;

fn main() {
    let seed = setting("TESSERA_RANDOM_SEED", 1);
    let types = setting("TESSERA_RANDOM_TYPES", 40) as usize;
    let values = setting("TESSERA_RANDOM_VALUES", 6);
    let knobs = Knobs {
        known_faults: setting("TESSERA_RANDOM_KNOWN_FAULTS", 0) != 0,
    };
    println!("cargo:rerun-if-changed=build");

    let mut rng = Rng::new(seed);
    let mut drawer = Drawer::new(&mut rng, knobs);
    drawer.draw_all(types);
    let defs = drawer.defs;

    let mut out = String::new();
    out.push_str(&format!(
        "// Drawn from seed {seed}: {types} types.\n\n{HEADER}\n"
    ));
    out.push_str(&format!(
        "pub const SEED: u64 = {seed};\npub const TYPES: usize = {types};\n"
    ));
    out.push_str(&format!(
        "pub const VALUES: usize = {values};\npub const KNOWN_FAULTS: bool = {};\n\n",
        knobs.known_faults
    ));

    let mut decoration = Rng::new(seed ^ 0x5EED_DEC0);
    let mut writer = DefWriter {
        x: Exprs { defs: &defs },
        rng: &mut decoration,
    };
    for def in &defs.order {
        let text = match *def {
            Def::UleStruct(i) => writer.ule_struct(&defs.ule_structs[i]),
            Def::UleEnum(i) => writer.ule_enum(&defs.ule_enums[i]),
            Def::PackedUle(i) => writer.packed_ule(&defs.packed_ules[i]),
            Def::PackedVar(i) => writer.packed_var(&defs.packed_vars[i]),
            Def::VarStruct(i) => writer.var_struct(&defs.var_structs[i]),
        };
        out.push_str(&text);
        out.push('\n');
    }

    let checks = Checks {
        x: Exprs { defs: &defs },
    };
    let mut names = Vec::new();
    for def in &defs.order {
        let (name, text) = match *def {
            Def::UleStruct(i) => (
                &defs.ule_structs[i].name,
                checks.ule_struct(&defs.ule_structs[i]),
            ),
            Def::UleEnum(i) => (&defs.ule_enums[i].name, checks.ule_enum(&defs.ule_enums[i])),
            Def::PackedUle(i) => (
                &defs.packed_ules[i].name,
                checks.packed_ule(&defs.packed_ules[i]),
            ),
            Def::PackedVar(i) => (
                &defs.packed_vars[i].name,
                checks.packed_var(&defs.packed_vars[i]),
            ),
            Def::VarStruct(i) => (
                &defs.var_structs[i].name,
                checks.var_struct(&defs.var_structs[i]),
            ),
        };
        names.push(name.clone());
        out.push_str(&text);
    }

    let entries: Vec<String> = names
        .iter()
        .map(|n| format!("(\"{n}\", check_{n})"))
        .collect();
    out.push_str(&format!(
        "\n/// Every type's check, in creation order.\npub const CHECKS: [(&str, Check); {}] = [\n    {}\n];\n",
        entries.len(),
        entries.join(",\n    ")
    ));

    let path =
        PathBuf::from(env::var_os("OUT_DIR").expect("cargo sets OUT_DIR")).join("random_types.rs");
    fs::write(&path, out).unwrap_or_else(|e| panic!("cannot write {}: {e}", path.display()));
}
