//! Byte mutations of valid encodings. Each mutated input must either be
//! refused, or be valid by the model and decode to a value that encodes back
//! to exactly the same bytes. Validation must never panic.

use std::panic::{catch_unwind, AssertUnwindSafe};

use crate::Report;

/// One encoding under test and how to judge changed copies of it.
pub struct Subject<'a> {
    pub what: &'a str,
    /// Whether the generated validation accepts the bytes.
    pub accept: &'a dyn Fn(&[u8]) -> bool,
    /// Whether the model calls the bytes valid.
    pub valid: &'a dyn Fn(&[u8]) -> bool,
    /// Decodes accepted bytes and encodes the result again.
    pub reencode: &'a dyn Fn(&[u8]) -> Vec<u8>,
}

/// Every other value at every position, every truncation, two extensions.
pub fn mutate_every_byte(report: &mut Report, subject: &Subject<'_>, bytes: &[u8]) {
    let mut copy = bytes.to_vec();
    for i in 0..bytes.len() {
        for x in 0..=255u8 {
            if x != bytes[i] {
                copy[i] = x;
                judge(report, subject, &copy, || {
                    format!("byte {i} set to {x:#04x}")
                });
            }
        }
        copy[i] = bytes[i];
    }
    truncate_and_extend(report, subject, bytes);
}

/// A few telling values at every position (for long container encodings),
/// every truncation, two extensions.
pub fn mutate_some_bytes(report: &mut Report, subject: &Subject<'_>, bytes: &[u8]) {
    let mut copy = bytes.to_vec();
    for i in 0..bytes.len() {
        let b = bytes[i];
        let mut tried = [b; 10];
        let candidates = [
            0x00,
            0x01,
            0x02,
            0x7F,
            0x80,
            0xFF,
            b ^ 0x01,
            b ^ 0x80,
            b.wrapping_add(1),
            b.wrapping_sub(1),
        ];
        for (n, x) in candidates.into_iter().enumerate() {
            if tried[..n].contains(&x) || x == b {
                continue;
            }
            tried[n] = x;
            copy[i] = x;
            judge(report, subject, &copy, || {
                format!("byte {i} set to {x:#04x}")
            });
        }
        copy[i] = b;
    }
    truncate_and_extend(report, subject, bytes);
}

fn truncate_and_extend(report: &mut Report, subject: &Subject<'_>, bytes: &[u8]) {
    for len in 0..bytes.len() {
        judge(report, subject, &bytes[..len], || {
            format!("truncated to {len} bytes")
        });
    }
    for extra in [0x00, 0xFF] {
        let mut longer = bytes.to_vec();
        longer.push(extra);
        judge(report, subject, &longer, || {
            format!("extended by {extra:#04x}")
        });
    }
}

/// Judges one input as a mutation of a valid encoding.
pub fn judge(
    report: &mut Report,
    subject: &Subject<'_>,
    bytes: &[u8],
    change: impl Fn() -> String,
) {
    report.mutations += 1;
    let describe = |verdict: &str| {
        format!(
            "{} {}: {verdict}; bytes {:02x?}",
            subject.what,
            change(),
            bytes
        )
    };
    let accepted = match catch_unwind(AssertUnwindSafe(|| (subject.accept)(bytes))) {
        Ok(accepted) => accepted,
        Err(_) => {
            report.panics += 1;
            report.fault(describe("validation panicked"));
            return;
        }
    };
    let valid = (subject.valid)(bytes);
    match (accepted, valid) {
        (false, false) => report.refused_invalid += 1,
        (false, true) => {
            report.refused_valid += 1;
            report.fault(describe("refused, but valid by the model"));
        }
        (true, false) => {
            report.accepted_invalid += 1;
            report.fault(describe("accepted, but invalid by the model"));
        }
        (true, true) => match catch_unwind(AssertUnwindSafe(|| (subject.reencode)(bytes))) {
            Ok(again) if again == bytes => report.accepted_valid += 1,
            Ok(again) => {
                report.accepted_invalid += 1;
                report.fault(describe(&format!(
                    "accepted, but encodes back to {again:02x?}"
                )));
            }
            Err(_) => {
                report.panics += 1;
                report.fault(describe("decoding or encoding again panicked"));
            }
        },
    }
}
