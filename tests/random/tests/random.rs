//! Seeded random types, expanded by the real macros, checked against the
//! model in the harness: values round-trip through the containers and the
//! generated conversions, and every mutation of their bytes is refused or
//! decodes to a value that encodes to the very same bytes. The build script
//! (`build/main.rs`) documents the settings.

// Names follow the generated types (`random_Us3`, `VARIANTS_En2`), and the
// random definitions are written in deliberately unusual ways: visibilities
// such as `pub(self)`, private types in public fields, literals like `0b1_01u8`.
#![allow(non_snake_case, non_upper_case_globals, private_interfaces)]
#![allow(
    clippy::needless_pub_self,
    clippy::unusual_byte_groupings,
    clippy::inconsistent_digit_grouping,
    clippy::mistyped_literal_suffixes,
    clippy::redundant_closure
)]

use std::panic::{catch_unwind, AssertUnwindSafe};
use std::process::ExitCode;
use std::time::Instant;

/// The check of one generated type.
type Check = fn(&mut Rng, &mut Report);

include!(concat!(env!("OUT_DIR"), "/random_types.rs"));

fn main() -> ExitCode {
    let start = Instant::now();
    let mut report = Report::default();
    for (n, (name, check)) in CHECKS.iter().enumerate() {
        report.begin(name);
        let mut r = Rng::new(SEED ^ (n as u64 + 1).wrapping_mul(0x9E37_79B9_7F4A_7C15));
        if catch_unwind(AssertUnwindSafe(|| check(&mut r, &mut report))).is_err() {
            report.panics += 1;
            report.fault("the check panicked".to_string());
        }
    }
    println!(
        "seed {SEED}, {TYPES} types, {VALUES} values per type, known faults {}",
        if KNOWN_FAULTS { "included" } else { "left out" }
    );
    print!("{}", report.summary());
    println!("time: {:.1?}", start.elapsed());
    if report.faults == 0 && report.types == TYPES {
        ExitCode::SUCCESS
    } else {
        ExitCode::FAILURE
    }
}
