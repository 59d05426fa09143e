//! A libFuzzer target for the `tessera` runtime's byte parsers and the code
//! the derives generate for them.
//!
//! The first input byte picks a target (modulo their number); the rest is
//! the bytes that target parses. For every input nothing may panic (the
//! fuzzer is built with AddressSanitizer when nightly Rust is there, so
//! nothing may read out of bounds either), refused input must just be an
//! error, and accepted input must decode to values that re-encode, through
//! the public API, to the very same bytes. See `fuzz/README.md`.

pub mod checks;
pub mod reference;
pub mod seeds;
pub mod targets;
pub mod types;

/// A target: its name (also the prefix of its seed files) and the function
/// that reads its bytes and returns whether the runtime accepted them.
pub type Target = (&'static str, fn(&[u8]) -> bool);

pub const TARGETS: &[Target] = &[
    ("var_str_lists", targets::var_str_lists),
    ("var_u16_lists", targets::var_u16_lists),
    ("var_docs", targets::var_docs),
    ("mixed", targets::mixed),
    ("nested", targets::nested),
    ("deep", targets::deep),
    ("var_deep", targets::var_deep),
    ("fixed_styled", targets::fixed_styled),
    ("fixed_enums", targets::fixed_enums),
    ("map", targets::map),
    ("derive_ule", targets::derive_ule),
    ("derive_varule", targets::derive_varule),
    ("derive_varule_single", targets::derive_varule_single),
    ("fixed_options", targets::fixed_options),
];

/// Runs the target the first byte picks on the remaining bytes. Returns the
/// target's name and whether it accepted them; `None` for empty input.
pub fn run(data: &[u8]) -> Option<(&'static str, bool)> {
    let (&selector, rest) = data.split_first()?;
    let (name, target) = TARGETS[usize::from(selector) % TARGETS.len()];
    Some((name, target(rest)))
}

/// The byte that selects the target called `name`.
pub fn selector(name: &str) -> u8 {
    let index = TARGETS.iter().position(|(n, _)| *n == name);
    index
        .and_then(|i| u8::try_from(i).ok())
        .expect("a target of that name")
}
